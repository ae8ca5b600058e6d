// The master password window: the first master password, the rules of a
// new password, a change with the re-encipherment of every stored access
// password, and the two failures that roll the change back and end the program.

#include <QtTest>

#include "VaultFixture.h"

namespace {
// Seeded as the vault's master password in the change tests.
const QString kOld = QStringLiteral("alt-Kennwort");
// The new password contains a blank and a non-ASCII letter.
const QString kNew = QStringLiteral("Neu Wört 9");

// The log lines of the re-encipherment, without their date and time.
QStringList ReencipherLines(const QString &log) {
    QStringList out;
    for (const QString &line : log.split(QStringLiteral("\r\n"))) {
        const qsizetype at = line.indexOf(QStringLiteral(": "));
        // Blank lines and lines without a separator carry no message.
        if (at < 0) continue;
        const QString message = line.mid(at + 2);
        if (message.startsWith(QStringLiteral("Kennwort im Zugangsdatensatz")) || message.startsWith(QStringLiteral("select")) ||
            message.startsWith(QStringLiteral("AnzahlZugangsdaten")) || message.startsWith(QStringLiteral("----")) ||
            message.startsWith(QStringLiteral("MasterKennwort/PassPhrase")) || message.startsWith(QStringLiteral("Zugangsdatensatz")) ||
            message.startsWith(QStringLiteral("Rollback")))
            out << message;
    }
    return out;
}
}  // namespace

class TestMasterPassword : public QObject {
    Q_OBJECT
private slots:
    void theFirstMasterPassword_data() {
        // withRow decides whether the settings row exists before the start. firstState is the
        // status the first key stroke switches to.
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<QString>("firstState");
        // With a settings row that holds no digest, typing edits that row.
        QTest::newRow("settings row without digest") << true << QStringLiteral("Edit");
        // Without a settings row, typing inserts one.
        QTest::newRow("no settings row") << false << QStringLiteral("Insert");
    }
    void theFirstMasterPassword() {
        QFETCH(bool, withRow);
        QFETCH(QString, firstState);
        VaultFixture f;
        // Removes the settings row before the start, leaving the vault with no master password and
        // no row to edit.
        if (!withRow) f.Exec(QStringLiteral("delete from TBLALLGEMEIN"));
        QVERIFY(f.app->Start());
        // One second earlier, so a timestamp stored within the same second still compares as not
        // earlier.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        // Adding a project first asks for a master password and opens the window.
        f.dialogs.AnswerModal([&](QDialog *d) {
            auto &w = *static_cast<TfrmMasterKW *>(d);
            // A first master password cannot be changed, so the change button is off and its label
            // hidden.
            QCOMPARE(w.WindowState(), TfrmMasterKW::TWindowState::New);
            QVERIFY(!w.BtnKWAendern->isEnabled());
            QVERIFY(w.LabelKWAendern->isHidden());
            QVERIFY(vaultui::HasEntryLook(w.EditKennwort1) && vaultui::HasEntryLook(w.EditKennwort2) &&
                    vaultui::HasEntryLook(w.DBMemoPassphrase));
            // Saving stays off until something is typed.
            QVERIFY(!w.BtnSaveMasterKW->isEnabled());
            QCOMPARE(w.StatusBarMasterKW->PanelText(0), QStringLiteral("Browse"));
            QCOMPARE(w.EditKennwort1->echoMode(), QLineEdit::Password);
            // Key_G without Shift types a lowercase g. The first stroke switches the status to
            // Edit or Insert and enables saving.
            QTest::keyClick(w.EditKennwort1, Qt::Key_G);
            QCOMPARE(w.StatusBarMasterKW->PanelText(0), firstState);
            QVERIFY(w.BtnSaveMasterKW->isEnabled());
            // Together with the g this makes the six characters "geheim", matching the repetition.
            TypeText(w.EditKennwort1, QStringLiteral("eheim"));
            TypeText(w.EditKennwort2, QStringLiteral("geheim"));
            TypeText(w.DBMemoPassphrase, QStringLiteral("Katze"));
            QTest::mouseClick(w.BtnSaveMasterKW, Qt::LeftButton);
            QVERIFY(!w.isVisible());
        });
        f.Main().BtnInsert->trigger();
        // The request for a master password comes first, and nothing else is shown.
        QCOMPARE(f.MessageTexts(), QStringList{QStringLiteral("Ein Masterkennwort muss zu Beginn eingegeben werden")});
        QCOMPARE(f.dialogs.Unexpected, 0);

        // A new vault is hardened: no digest of the password is stored.
        QVERIFY(f.CommittedHardenedOpensWith(QStringLiteral("geheim")));
        // The check is case-sensitive: one changed case fails.
        QVERIFY(!f.CommittedHardenedOpensWith(QStringLiteral("geheiM")));
        const auto row = f.Committed(QStringLiteral("select PASSPHRASE, ZEITSTEMPEL from TBLALLGEMEIN"));
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.first().at(0).toString(), QStringLiteral("Katze"));
        // The timestamp is written on save, not left from an earlier state.
        QVERIFY(row.first().at(1).toDateTime() >= before);
        // The re-encipherment flag is cleared once the save is done.
        QVERIFY(!f.app->Vault.NeuverschluesselungAktiv);

        // Waits until the last expected line has been written before comparing.
        QVERIFY(f.WaitForLog(QStringLiteral("AnzahlZugangsdaten: 0")));
        // With no records, the run ends after logging a count of 0.
        QCOMPARE(ReencipherLines(f.LogText()),
                 (QStringList{QStringLiteral("MasterKennwort/PassPhrase wurden gesichert"),
                              QStringLiteral("---- Anfang: Neuverschlüsselung der Zugangsdaten ----"),
                              QStringLiteral("select count (tblzugangsdaten.id) from tblzugangsdaten"),
                              QStringLiteral("AnzahlZugangsdaten: 0")}));

        // Now a project can be added.
        f.Main().BtnInsert->trigger();
        // Once a master password exists, the same button starts a new project.
        QCOMPARE(f.Dm().IBDataSetProjekt->State(), TDataSetState::dsInsert);
    }

    void aNewPasswordMustBeLongEnoughAndRepeatedExactly_data() {
        // first and second are typed into the two edits. refusal is the expected error, if any;
        // saved is the password that must open the vault, if any.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("saved");
        // Six characters is the shortest accepted length.
        QTest::newRow("six characters") << "abcdef" << "abcdef" << QString() << "abcdef";
        QTest::newRow("five characters") << "abcde" << "abcde" << "Kennwörter müssen mindestens 6 Zeichen besitzen." << QString();
        // The repetition must match exactly, including case.
        QTest::newRow("repetition differs in case") << "Geheim" << "geheim" << "Bitte Kennwörter übereinstimmend eingeben."
                                                    << QString();
        // Only 20 of the 26 typed characters are taken, so the first edit holds the first 20,
        // which equal the repetition.
        QTest::newRow("more than 20 typed") << "abcdefghijklmnopqrstuvwxyz" << "abcdefghijklmnopqrst" << QString()
                                            << "abcdefghijklmnopqrst";
        // Umlauts, ß and a blank are kept as typed.
        QTest::newRow("umlauts") << "Schlüssel ß" << "Schlüssel ß" << QString() << "Schlüssel ß";
    }
    void aNewPasswordMustBeLongEnoughAndRepeatedExactly() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, refusal);
        QFETCH(QString, saved);
        VaultFixture f;
        QVERIFY(f.app->Start());
        f.OpenMasterWindow([&](TfrmMasterKW &w) {
            VaultFixture::TypeAndSave(w, first, second);
            if (refusal.isEmpty()) {
                QVERIFY(!w.isVisible());
                return;
            }
            // After a refusal the window stays open and both edits are emptied, so the user types
            // them again.
            QVERIFY(w.isVisible());
            QVERIFY(w.EditKennwort1->text().isEmpty() && w.EditKennwort2->text().isEmpty());
            // Leave without saving.
            f.dialogs.AnswerMessage(mbYes);
            w.close();
        });
        if (refusal.isEmpty()) {
            QVERIFY(f.CommittedHardenedOpensWith(saved));
            QCOMPARE(f.MessageTexts(), QStringList{});
        } else {
            // No digest is committed after a refusal.
            QCOMPARE(f.CommittedDigest(), QString());
            const auto messages = f.dialogs.Messages();
            QCOMPARE(messages.first().Text, refusal);
            QCOMPARE(messages.first().Caption, QStringLiteral("Fehler"));
            QCOMPARE(messages.first().Icon, TMsgIcon::None);
            // A short beep comes right before the refusal.
            qsizetype at = 0;
            while (f.dialogs.Calls.at(at).Kind != QLatin1String("message")) ++at;
            QVERIFY(at > 0);
            QCOMPARE(f.dialogs.Calls.at(at - 1).Kind, QStringLiteral("beep"));
            // Only one refusal per press.
            QCOMPARE(messages.size(), 2);
            QCOMPARE(messages.last().Text,
                     QStringLiteral("Daten wurden noch nicht gespeichert. Fenster ohne zu speichern schließen?"));
        }
    }

    void theKeysSaveOrClose_data() {
        // focus is the object name of the widget given the key.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("saved");
        // Enter in either edit saves.
        QTest::newRow("Enter in the repetition") << "EditKennwort2" << "Return" << true;
        QTest::newRow("Enter in the first edit") << "EditKennwort1" << "Return" << true;
        // Ctrl+S saves even from the hint memo.
        QTest::newRow("Ctrl+S in the hint") << "DBMemoPassphrase" << "Ctrl+S" << true;
        // In the memo, Enter only adds a line break; nothing is saved and the window stays open.
        QTest::newRow("Enter in the hint breaks the line") << "DBMemoPassphrase" << "Return" << false;
        // Escape asks before closing; with Yes the window closes without a save.
        QTest::newRow("Escape asks, then closes unsaved") << "EditKennwort2" << "Esc" << false;
    }
    void theKeysSaveOrClose() {
        QFETCH(QString, focus);
        QFETCH(QString, key);
        QFETCH(bool, saved);
        VaultFixture f;
        QVERIFY(f.app->Start());
        f.OpenMasterWindow([&](TfrmMasterKW &w) {
            TypeText(w.EditKennwort1, QStringLiteral("geheim"));
            TypeText(w.EditKennwort2, QStringLiteral("geheim"));
            auto *target = w.findChild<QWidget *>(focus);
            QVERIFY(target);
            target->setFocus();
            // The answer must be queued before the key, because the question comes up while the
            // key is handled.
            if (key == QLatin1String("Esc")) f.dialogs.AnswerMessage(mbYes);
            QTest::keySequence(target, QKeySequence(key));
            // A window still open means nothing was saved. It is then closed with Yes to the
            // unsaved question.
            if (w.isVisible()) {
                QVERIFY(!saved);
                f.dialogs.AnswerMessage(mbYes);
                w.close();
            }
        });
        if (saved)
            QVERIFY(f.CommittedHardenedOpensWith(QStringLiteral("geheim")));
        else
            QCOMPARE(f.CommittedDigest(), QString());
    }

    void aChangeReenciphersEveryRecordOfEveryProject_data() {
        QTest::addColumn<int>("backupAnswer");
        QTest::newRow("no backup") << int(mbNo);
        QTest::newRow("backup asked for") << int(mbYes);  // no backup exists yet: goes on as No does
    }
    void aChangeReenciphersEveryRecordOfEveryProject() {
        QFETCH(int, backupAnswer);
        VaultFixture f;
        // Seeded with a digest of kOld, so the vault is in the legacy format.
        f.SeedMaster(kOld);
        f.SeedProject(1, QStringLiteral("Eins"));
        f.SeedProject(2, QStringLiteral("Zwei"));
        // Three clear texts: a plain one, one with blanks at both edges, umlauts and an ampersand,
        // and one of 40 characters.
        const QStringList clears = {QStringLiteral("erstes"), QStringLiteral("  Größe & Maß  "), QString(40, QLatin1Char('x'))};
        // Three records, two of them in project 1, each sealed with the old password.
        f.SeedAccess(1, 1, QStringLiteral("anna"), StoredFormOf(clears[0], kOld));
        f.SeedAccess(2, 2, QStringLiteral("bert"), StoredFormOf(clears[1], kOld));
        f.SeedAccess(3, 1, QStringLiteral("carl"), StoredFormOf(clears[2], kOld));
        // A snapshot to compare project IDs and stored texts after the change.
        const auto before = f.Committed(QStringLiteral("select ID, KENNWORT, PROJEKTID from TBLZUGANGSDATEN order by ID"));
        QVERIFY(f.app->Start());

        // Answers are queued in the order the dialogs appear: the backup question, the success box
        // when Yes, then the old-password prompt.
        f.dialogs.AnswerMessage(backupAnswer);
        // Yes runs the backup, which ends with its success box.
        const int backupBox = backupAnswer == mbYes ? 1 : 0;
        if (backupBox) f.dialogs.AnswerMessage(mbOK);
        f.dialogs.AnswerInput(kOld);
        f.OpenMasterWindow([&](TfrmMasterKW &w) {
            // The right old password opens the window ready for a new one.
            QCOMPARE(w.WindowState(), TfrmMasterKW::TWindowState::Changing);
            QVERIFY(!w.BtnKWAendern->isEnabled());
            QVERIFY(!w.LabelKWAendern->isHidden());
            QVERIFY(w.DBMemoPassphrase->toPlainText().isEmpty());  // the old hint does not survive
            QVERIFY(vaultui::HasEntryLook(w.EditKennwort1));
            VaultFixture::TypeAndSave(w, kNew, kNew, QStringLiteral("neuer Hinweis"));
            QVERIFY(!w.isVisible());
        });
        const auto calls = f.dialogs.Calls;
        // The backup question is the second dialog call; the success box and the old-password
        // prompt follow it.
        QCOMPARE(calls.at(1).Kind, QStringLiteral("message"));
        QCOMPARE(calls.at(1).Text,
                 QStringLiteral("Vor dem Ändern des Masterkennworts sollte ein Backup gezogen werden.\r\nSoll jetzt ein Backup gezogen werden?"));
        if (backupBox) {
            QCOMPARE(calls.at(2).Text, QStringLiteral("Datenbankbackup TRESOROBACKUP wurde erzeugt."));
            QVERIFY(QFileInfo(f.folder.File(QStringLiteral("tresorobackup.gbk"))).size() > 0);
        } else {
            // Without a backup, no backup file may appear in the vault folder.
            QVERIFY(!QFileInfo::exists(f.folder.File(QStringLiteral("tresorobackup.gbk"))));
        }
        QCOMPARE(calls.at(2 + backupBox).Kind, QStringLiteral("input"));
        QCOMPARE(calls.at(2 + backupBox).Caption, QStringLiteral("Wechsel des Masterkennworts"));
        QCOMPARE(calls.at(2 + backupBox).Text, QStringLiteral("Altes Kennwort"));
        // The old password is asked for in a masked input.
        QVERIFY(calls.at(2 + backupBox).Masked);
        QCOMPARE(f.dialogs.Unexpected, 0);

        // The vault keeps its legacy format: the new digest is stored in place of the old one.
        QCOMPARE(f.CommittedDigest(), DigestOf(kNew));
        QCOMPARE(f.CommittedValue(QStringLiteral("select PASSPHRASE from TBLALLGEMEIN")).toString(), QStringLiteral("neuer Hinweis"));
        const auto after = f.Committed(QStringLiteral("select ID, KENNWORT, PROJEKTID from TBLZUGANGSDATEN order by ID"));
        QCOMPARE(after.size(), 3);
        // Every record keeps its project, gets a new stored text, and opens with the new password
        // to its original clear text.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(after[i].at(2), before[i].at(2));  // each keeps its project
            QVERIFY(after[i].at(1).toString() != before[i].at(1).toString());
            QCOMPARE(ClearOf(after[i].at(1).toString(), kNew), clears[i]);
        }
        QVERIFY(!f.app->Vault.NeuverschluesselungAktiv);
        // The access dataset is left filtered on project 1.
        QCOMPARE(f.Dm().IBDataSetZugangsdaten->SelectText(),
                 QStringLiteral("select * from tblZugangsdaten\nwhere tblZugangsdaten.projektid = '1'\n"));

        // The log is waited on up to the third record's line.
        QVERIFY(f.WaitForLog(QStringLiteral("Zugangsdatensatz 3 wurde")));
        QCOMPARE(ReencipherLines(f.LogText()),
                 (QStringList{QStringLiteral("MasterKennwort/PassPhrase wurden gesichert"),
                              QStringLiteral("---- Anfang: Neuverschlüsselung der Zugangsdaten ----"),
                              QStringLiteral("select count (tblzugangsdaten.id) from tblzugangsdaten"),
                              QStringLiteral("AnzahlZugangsdaten: 3"), QStringLiteral("select * from tblzugangsdaten"),
                              QStringLiteral("Kennwort im Zugangsdatensatz 1 wurde neu verschlüsselt"),
                              QStringLiteral("Kennwort im Zugangsdatensatz 2 wurde neu verschlüsselt"),
                              QStringLiteral("Kennwort im Zugangsdatensatz 3 wurde neu verschlüsselt")}));
        // Clear texts never appear in the log.
        QVERIFY(!f.LogText().contains(clears[0]));

        // The reveal: the new master password shows the old clear texts, the old one no longer works.
        f.dialogs.Clear();
        f.Select(QStringLiteral("bert"));
        // Its blanks at the edges are shown as marks.
        QCOMPARE(f.Reveal(kNew, true), std::optional<QString>(QStringLiteral("␣␣Größe & Maß␣␣")));
        f.Select(QStringLiteral("carl"));
        // 40 characters without edge blanks are shown unchanged.
        QCOMPARE(f.Reveal(kNew, true), std::optional<QString>(clears[2]));
        // The old password reveals nothing, and the wrong-password message is the only one shown.
        QCOMPARE(f.Reveal(kOld, false), std::nullopt);
        QCOMPARE(f.MessageTexts(), QStringList{QStringLiteral("falsches Masterkennwort!")});
    }

    void aWrongOrCancelledOldPasswordOnlyShows_data() {
        // No value means the input was cancelled.
        QTest::addColumn<std::optional<QString>>("entry");
        // Differs from the old password only in case.
        QTest::newRow("wrong") << std::optional<QString>(QStringLiteral("alt-kennwort"));
        QTest::newRow("cancelled") << std::optional<QString>();
        // An empty entry is treated like a wrong one.
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void aWrongOrCancelledOldPasswordOnlyShows() {
        QFETCH(std::optional<QString>, entry);
        VaultFixture f;
        f.SeedMaster(kOld);
        QVERIFY(f.app->Start());
        f.dialogs.AnswerMessage(mbNo);
        // Either the wrong text, a cancel, or an empty entry answers the old-password prompt.
        f.dialogs.AnswerInput(entry);
        f.OpenMasterWindow([&](TfrmMasterKW &w) {
            QCOMPARE(f.MessageTexts().last(), QStringLiteral("falsches Masterkennwort, nur Anzeige möglich!"));
            QCOMPARE(f.dialogs.Messages().last().Caption, QStringLiteral("Fehler"));
            // With no valid old password the window only shows: the edits and hint are disabled,
            // the old hint is visible, and only the change button works.
            QCOMPARE(w.WindowState(), TfrmMasterKW::TWindowState::Locked);
            QVERIFY(w.BtnKWAendern->isEnabled());
            QVERIFY(!w.EditKennwort1->isEnabled() && !w.EditKennwort2->isEnabled() && !w.DBMemoPassphrase->isEnabled());
            // Disabled edits are painted in the 3D-light colour.
            QCOMPARE(w.EditKennwort1->palette().color(QPalette::Disabled, QPalette::Base), Cl3DLight());
            QCOMPARE(w.DBMemoPassphrase->toPlainText(), QStringLiteral("alter Hinweis"));
            QVERIFY(!w.LabelKWAendern->isHidden());
            QVERIFY(!w.BtnSaveMasterKW->isEnabled());
            // A second try with the right one.
            f.dialogs.AnswerInput(kOld);
            // A second press asks for the old password again; the right one switches to Changing
            // and the status to Edit.
            QTest::mouseClick(w.BtnKWAendern, Qt::LeftButton);
            QCOMPARE(w.WindowState(), TfrmMasterKW::TWindowState::Changing);
            QCOMPARE(w.StatusBarMasterKW->PanelText(0), QStringLiteral("Edit"));
            // Queued for the unsaved-changes question, since the window is left without a save.
            f.dialogs.AnswerMessage(mbYes);
        });
        // Neither the digest nor the hint has changed.
        QCOMPARE(f.CommittedDigest(), DigestOf(kOld));
        QCOMPARE(f.CommittedValue(QStringLiteral("select PASSPHRASE from TBLALLGEMEIN")).toString(), QStringLiteral("alter Hinweis"));
        QCOMPARE(f.dialogs.Unexpected, 0);
    }

    void closingWithoutSavingChangesNothingAndLaterSavesCommit() {
        VaultFixture f;
        f.SeedMaster(kOld);
        f.SeedProject(1, QStringLiteral("Eins"));
        const QString stored = StoredFormOf(QStringLiteral("bleibt"), kOld);
        f.SeedAccess(1, 1, QStringLiteral("anna"), stored);
        QVERIFY(f.app->Start());
        // No backup; the right old password opens the window for a change.
        f.dialogs.AnswerMessage(mbNo);
        f.dialogs.AnswerInput(kOld);
        f.OpenMasterWindow([&](TfrmMasterKW &w) {
            TypeText(w.EditKennwort1, kNew);
            TypeText(w.EditKennwort2, kNew);
            // No to the question: close is refused and the window stays open with what was typed.
            f.dialogs.AnswerMessage(mbNo);
            QVERIFY(!w.close());
            QVERIFY(w.isVisible());
            // Yes to the second question: the window closes unsaved.
            f.dialogs.AnswerMessage(mbYes);
            QVERIFY(w.close());
        });
        // mid(1) skips the backup question. Each close attempt asked once.
        QCOMPARE(f.MessageTexts().mid(1),
                 (QStringList{QStringLiteral("Daten wurden noch nicht gespeichert. Fenster ohne zu speichern schließen?"),
                              QStringLiteral("Daten wurden noch nicht gespeichert. Fenster ohne zu speichern schließen?")}));
        QVERIFY(!f.app->Vault.NeuverschluesselungAktiv);
        // The settings dataset is back in browse state, with no pending edit.
        QCOMPARE(f.Dm().IBDataSetAllgemein->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.CommittedDigest(), DigestOf(kOld));
        // The record's stored text is untouched by the abandoned change.
        QCOMPARE(f.CommittedValue(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN")).toString(), stored);

        // A later access-data save gets its project and is committed at once.
        TAccessDataTab &tab = f.Tab();
        QTest::mouseClick(tab.ToolBarZugangsdaten->widgetForAction(tab.BtnInsertZugangsdaten), Qt::LeftButton);
        TypeText(tab.DBEditUserID, QStringLiteral("neu"));
        f.Main().BtnSave->trigger();
        const auto rows = f.Committed(QStringLiteral("select PROJEKTID from TBLZUGANGSDATEN where USERID = 'neu'"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().first().toInt(), 1);
    }

    void aFailureInTheMiddleRollsTheWholeChangeBack_data() {
        QTest::addColumn<bool>("undecipherable");
        QTest::addColumn<QString>("error");
        // Record 2 holds text that is not base64, so it cannot be deciphered and the base64 error
        // is raised.
        QTest::newRow("a password stored as typed") << true << "Invalid Base64 Character.";
        // A trigger refuses the update of record 2 after it has been re-enciphered.
        QTest::newRow("a row the database refuses") << false << "Zeile 2 gesperrt";
    }
    void aFailureInTheMiddleRollsTheWholeChangeBack() {
        QFETCH(bool, undecipherable);
        QFETCH(QString, error);
        VaultFixture f;
        f.SeedMaster(kOld);
        f.SeedProject(1, QStringLiteral("Eins"));
        f.SeedProject(2, QStringLiteral("Zwei"));
        f.SeedAccess(1, 1, QStringLiteral("anna"), StoredFormOf(QStringLiteral("erstes"), kOld));
        // Only record 2 is broken, so record 1 is processed before the failure and record 3 after
        // it.
        f.SeedAccess(2, 2, QStringLiteral("bert"),
                     undecipherable ? QStringLiteral("klar text!") : StoredFormOf(QStringLiteral("zweites"), kOld));
        f.SeedAccess(3, 2, QStringLiteral("carl"), StoredFormOf(QStringLiteral("drittes"), kOld));
        // The refusing trigger is needed only when every stored text can be deciphered.
        if (!undecipherable) {
            f.Exec(QStringLiteral("create exception E_ZEILE 'Zeile 2 gesperrt'"));
            f.Exec(QStringLiteral("create trigger ZUGANG_SPERRE for TBLZUGANGSDATEN before update as "
                                  "begin if (new.ID = 2) then exception E_ZEILE; end"));
        }
        const auto before = f.Committed(QStringLiteral("select ID, KENNWORT, PROJEKTID from TBLZUGANGSDATEN order by ID"));
        QVERIFY(f.app->Start());
        f.dialogs.AnswerMessage(mbNo);
        f.dialogs.AnswerInput(kOld);
        f.OpenMasterWindow([&](TfrmMasterKW &w) {
            VaultFixture::TypeAndSave(w, kNew, kNew);
            QVERIFY(!w.isVisible());
        });
        const auto messages = f.dialogs.Messages();
        // The backup question, the abort box, then the error itself.
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[1].Text, QStringLiteral("Zugangsdatenkennwörter konnten nur teilweise geändert werden -> siehe Logdatei!"));
        QCOMPARE(messages[1].Caption, QStringLiteral("Programmabbruch"));
        // The abort box offers only OK.
        QCOMPARE(messages[1].Buttons, int(mbOK));
        QVERIFY2(messages[2].Text.contains(error), qPrintable(messages[2].Text));
        QCOMPARE(messages[2].Icon, TMsgIcon::Error);
        // The program closes its main window with exit code 1 and disconnects the database.
        QVERIFY(QTest::qWaitFor([&] { return !f.Main().isVisible(); }));
        QCOMPARE(f.app->ExitCode(), 1);
        QVERIFY(!f.Dm().IBDatabase.Connected());

        // The log is read after Finish.
        f.Finish();
        const QString log = f.LogText();
        const QStringList lines = ReencipherLines(log);
        QVERIFY(lines.contains(QStringLiteral("Kennwort im Zugangsdatensatz 1 wurde neu verschlüsselt")));
        // The log shows how far the run came: a refused write after its line, a refused decipherment before.
        QCOMPARE(lines.contains(QStringLiteral("Kennwort im Zugangsdatensatz 2 wurde neu verschlüsselt")), !undecipherable);
        // Record 3 is never reached.
        QVERIFY(!log.contains(QStringLiteral("Zugangsdatensatz 3 wurde")));
        QCOMPARE(lines.last(), QStringLiteral("Rollback der Kennwortänderung"));
        // A trailing full stop is left out of the comparison. "Invalid Base64 Character." becomes
        // "Invalid Base64 Character"; "Zeile 2 gesperrt" is unchanged.
        const QString logged = error.chopped(error.endsWith(QLatin1Char('.')) ? 1 : 0);
        QVERIFY(log.contains(logged));
        // The error is logged before the rollback line.
        QVERIFY(log.indexOf(logged) < log.indexOf(QStringLiteral("Rollback der Kennwortänderung")));
        // The record that cannot be deciphered is named before the error, its password nowhere.
        const QString culprit = QStringLiteral("Zugangsdatensatz 2 (ID 2, UserID bert, Projekt Zwei) konnte nicht entschlüsselt werden");
        QCOMPARE(log.contains(culprit), undecipherable);
        if (undecipherable) QVERIFY(log.indexOf(culprit) < log.indexOf(logged));
        // The undecipherable stored text is not written into the log.
        QVERIFY(!log.contains(QStringLiteral("klar text!")));

        // The database keeps the old digest and every old stored form: the old password still reveals them.
        QCOMPARE(f.CommittedDigest(), DigestOf(kOld));
        const auto after = f.Committed(QStringLiteral("select ID, KENNWORT, PROJEKTID from TBLZUGANGSDATEN order by ID"));
        // All three rows are as before, including record 1, which had been re-enciphered during
        // the run.
        QCOMPARE(after, before);
        QCOMPARE(ClearOf(after[0].at(1).toString(), kOld), QStringLiteral("erstes"));
        QCOMPARE(ClearOf(after[2].at(1).toString(), kOld), QStringLiteral("drittes"));
    }

    void recordsWithoutPasswordAreCarriedOver() {
        VaultFixture f;
        f.SeedMaster(kOld);
        f.SeedProject(1, QStringLiteral("Eins"));
        // An empty string and NULL are different stored states.
        f.SeedAccess(1, 1, QStringLiteral("anna"), QString());     // saved without a password
        f.SeedAccess(2, 1, QStringLiteral("bert"), StoredFormOf(QStringLiteral("zweites"), kOld));
        // A NULL password column.
        f.SeedAccess(3, 1, QStringLiteral("carl"), QVariant());    // never had one
        // The change runs over records of all three kinds.
        QVERIFY(f.app->Start());
        f.dialogs.AnswerMessage(mbNo);
        f.dialogs.AnswerInput(kOld);
        f.OpenMasterWindow([&](TfrmMasterKW &w) { VaultFixture::TypeAndSave(w, kNew, kNew); });
        QCOMPARE(f.MessageTexts().size(), 1);  // the backup question only
        // The program keeps running after the change.
        QVERIFY(f.Main().isVisible());
        QCOMPARE(f.CommittedDigest(), DigestOf(kNew));
        const auto rows = f.Committed(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN order by ID"));
        // The empty password stays an empty string, not NULL.
        QCOMPARE(rows[0].first().toString(), QString());
        QVERIFY(!rows[0].first().isNull());
        QCOMPARE(ClearOf(rows[1].first().toString(), kNew), QStringLiteral("zweites"));
        // A NULL password stays NULL.
        QVERIFY(rows[2].first().isNull());
        // The record with a NULL password is logged as having none.
        QVERIFY(f.WaitForLog(QStringLiteral("Zugangsdatensatz 3 ohne Kennwort")));
        QVERIFY(f.LogText().contains(QStringLiteral("Kennwort im Zugangsdatensatz 2 wurde neu verschlüsselt")));
    }

    void aRowThatCannotBeSavedRollsTheChangeBack() {
        VaultFixture f;
        f.SeedMaster(kOld);
        f.SeedProject(1, QStringLiteral("Eins"));
        const QString stored = StoredFormOf(QStringLiteral("erstes"), kOld);
        f.SeedAccess(1, 1, QStringLiteral("anna"), stored);
        f.Exec(QStringLiteral("create exception E_GESPERRT 'Einstellungen gesperrt'"));
        // Every update of the settings row fails, so the master password itself cannot be saved.
        f.Exec(QStringLiteral("create trigger TBLALLGEMEIN_SPERRE for TBLALLGEMEIN before update as begin exception E_GESPERRT; end"));
        QVERIFY(f.app->Start());
        f.dialogs.AnswerMessage(mbNo);
        f.dialogs.AnswerInput(kOld);
        f.OpenMasterWindow([&](TfrmMasterKW &w) { VaultFixture::TypeAndSave(w, kNew, kNew); });
        const auto messages = f.dialogs.Messages();
        QCOMPARE(messages.size(), 3);
        // This failure has its own abort text, distinct from a partial re-encipherment.
        QCOMPARE(messages[1].Text, QStringLiteral("Masterkennwort konnte nicht geändert werden -> siehe Logdatei!"));
        QCOMPARE(messages[1].Caption, QStringLiteral("Programmabbruch"));
        QVERIFY(messages[2].Text.contains(QStringLiteral("Einstellungen gesperrt")));
        QVERIFY(QTest::qWaitFor([&] { return !f.Main().isVisible(); }));
        QCOMPARE(f.app->ExitCode(), 1);
        f.Finish();
        QVERIFY(f.LogText().contains(QStringLiteral("Rollback der Kennwortänderung")));
        // The re-encipherment never started, since the settings row is written before it.
        QVERIFY(!f.LogText().contains(QStringLiteral("Anfang: Neuverschlüsselung")));
        QCOMPARE(f.CommittedDigest(), DigestOf(kOld));
        // The record keeps the stored form sealed with the old password.
        QCOMPARE(f.CommittedValue(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN")).toString(), stored);
    }
};

// The master password window needs a GUI application.
QTEST_MAIN(TestMasterPassword)
#include "test_master_password.moc"
