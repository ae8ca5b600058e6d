// The tab "Zugangsdaten": its state rules, when a typed password is
// enciphered, delete, the save command from another tab, and the reveal,
// which puts the clear password nowhere but into its own window.

#include <QtTest>

#include "platform/window/QtDialogs.h"
#include "VaultFixture.h"

namespace {
// Master password for every test here: SeedMaster stores its digest, StoredFormOf keys the seeded
// record with it, and the reveal tests type it (or its lower-case form, which must be refused).
const QString kMaster = QStringLiteral("Haupt-Kennwort");

// A started program with a master password, one project and a record "anna".
struct Tab : VaultFixture {
    // Everything is seeded before Start, so the program loads the master digest, project 1 "Eins"
    // and record 1 for `userId` in project 1, whose KENNWORT is `annasPassword` enciphered under
    // kMaster.
    explicit Tab(const QString &annasPassword = QStringLiteral("annas Kennwort"), const QString &userId = QStringLiteral("anna")) {
        SeedMaster(kMaster);
        SeedProject(1, QStringLiteral("Eins"));
        SeedAccess(1, 1, userId, StoredFormOf(annasPassword, kMaster));
        // Each test checks `started` with QVERIFY before it drives any window.
        started = app->Start();
        // The access data tab is shown and the main window made active, so that focus moves and
        // key presses reach the tab's widgets as they would for a user.
        Main().AdvPageControl->setCurrentWidget(Main().AdvTabSheetZugangsdaten);
        Main().activateWindow();
        QApplication::setActiveWindow(&Main());
    }
    // Clicks the tool button that the tool bar made for the action, rather than triggering the
    // action, so the press goes through the widget.
    void Press(QAction *button) { QTest::mouseClick(Tab_().ToolBarZugangsdaten->widgetForAction(button), Qt::LeftButton); }
    // Inside this struct the name Tab means the struct itself, so the fixture's Tab() is reached
    // here through its qualified name.
    TAccessDataTab &Tab_() { return VaultFixture::Tab(); }
    // Enters the password box and types, as a user does (the box keeps the focus).
    void TypePassword(const QString &text, bool replace = true) {
        // Focus with the mouse reason comes first, as a click into the box would give it; with
        // `replace` the whole text is selected, so the typing replaces the stored form shown there
        // instead of extending it.
        QLineEdit *box = Tab_().DBEditKennwort;
        box->setFocus(Qt::MouseFocusReason);
        if (replace) box->selectAll();
        TypeText(box, text);
    }
    // Moving the focus away is what lets the password box's leave handling run before a save.
    void LeavePasswordBox() { Tab_().DBEditUserID->setFocus(Qt::TabFocusReason); }
    // Reads the committed KENNWORT through a separate connection; with no matching row
    // CommittedValue gives an invalid value, which turns into empty text.
    QString StoredOf(const QString &userId) const {
        return CommittedValue(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where USERID = '%1'").arg(userId)).toString();
    }
    bool started = false;
};
}  // namespace

class TestAccessData : public QObject {
    Q_OBJECT
private slots:
    // Each expected string has one digit per flag, in the order given on the `expected` column;
    // `touched` says whether AccessDataLook returns a look at all.
    void theStateTable_data() {
        QTest::addColumn<bool>("projects");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("touched");
        QTest::addColumn<QString>("expected");  // open insert delete edit save decrypt import
        using S = TDataSetState;
        // Without projects every flag is 0 in every state the table tries.
        QTest::newRow("no project, browse") << false << int(S::dsBrowse) << true << "0000000";
        QTest::newRow("no project, insert") << false << int(S::dsInsert) << true << "0000000";
        QTest::newRow("no project, closed") << false << int(S::dsInactive) << true << "0000000";
        QTest::newRow("browse") << true << int(S::dsBrowse) << true << "0111010";
        QTest::newRow("edit") << true << int(S::dsEdit) << true << "1110111";
        QTest::newRow("insert") << true << int(S::dsInsert) << true << "1101101";
        // With projects, a closed dataset gives no look, so its empty expected text is never
        // compared.
        QTest::newRow("closed") << true << int(S::dsInactive) << false << "";
    }
    void theStateTable() {
        QFETCH(bool, projects);
        QFETCH(int, state);
        QFETCH(bool, touched);
        QFETCH(QString, expected);
        // AccessDataLook is called directly, with no window or database involved.
        const auto look = AccessDataLook(projects, TDataSetState(state));
        QCOMPARE(look.has_value(), touched);
        if (!look) return;
        QString got;
        // The flags are joined in column order; for "browse", Insert, Delete, Edit and
        // DecryptShown are set, so the string is "0111010".
        for (bool b : {look->FieldsOpen, look->Insert, look->Delete, look->Edit, look->EnableSave, look->DecryptShown, look->Import})
            got += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, expected);
    }

    void theTabFollowsItsDataset() {
        Tab t;
        QVERIFY(t.started);
        TAccessDataTab &tab = t.Tab_();
        // `open` covers the open look of all three input fields and whether the password box is
        // editable; `decrypt` is whether the reveal button is shown.
        auto check = [&](bool open, bool insert, bool del, bool edit, bool decrypt) {
            for (QWidget *w : {static_cast<QWidget *>(tab.DBEditUserID), static_cast<QWidget *>(tab.DBEditKennwort),
                               static_cast<QWidget *>(tab.DBMemoBemerkung)})
                QCOMPARE(IsOpenLook(w), open);
            QCOMPARE(tab.DBEditKennwort->isReadOnly(), !open);
            QCOMPARE(tab.BtnInsertZugangsdaten->isEnabled(), insert);
            QCOMPARE(tab.BtnDeleteZugangsdaten->isEnabled(), del);
            QCOMPARE(tab.BtnEditZugangsdaten->isEnabled(), edit);
            QCOMPARE(!tab.SpeedButtonDecrypt->isHidden(), decrypt);
        };
        // Right after start the tab browses record "anna", matching the "browse" row of the table
        // above.
        check(false, true, true, true, true);
        t.Press(tab.BtnEditZugangsdaten);
        // While editing, the edit button is off, and the save command on the main tool bar is on.
        check(true, true, true, false, true);
        QVERIFY(t.Main().BtnSave->isEnabled());
        t.Press(tab.BtnZugangsdatenAbbrechen);
        check(false, true, true, true, true);
        t.Press(tab.BtnInsertZugangsdaten);
        // While inserting, delete is off and the reveal button is hidden, as there is nothing
        // stored to reveal.
        check(true, true, false, true, false);
        t.Press(tab.BtnZugangsdatenAbbrechen);
        // The input area keeps its layout when the reveal button hides.
        QCOMPARE(tab.PanelZugangsdatenImage->width(), 285);

        // Without a project everything is locked, whatever the context menu says.
        t.dialogs.AnswerMessage(mbYes);
        // The main tool bar's delete, answered Yes, leaves the data module reporting no projects;
        // the tab then locks every field and button.
        t.Main().BtnDelete->trigger();
        QVERIFY(!t.Dm().ProjekteVorhanden);
        check(false, false, false, false, false);
        tab.Zugangsdatenhinzufgen1->trigger();
        // The context menu's add does not start an insert while no project exists.
        QCOMPARE(t.Dm().IBDataSetZugangsdaten->State(), TDataSetState::dsBrowse);
    }

    void whenATypedPasswordIsEnciphered_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("stored");  // "old", "new", "empty text", "none"
        // Each row is a sequence of user actions and the committed result: the old stored form
        // unchanged, a new one that deciphers to the typed text, or no KENNWORT at all.
        QTest::newRow("edit, remark only") << "edit-remark" << "old";
        QTest::newRow("edit, password typed") << "edit-password" << "new";
        QTest::newRow("add, password typed") << "add-password" << "new";
        QTest::newRow("add after an unchanged edit, box never entered") << "add-after-edit" << "none";
        // Each record starts editing with the flag down: nothing typed, nothing stored.
        QTest::newRow("add after a typed password, box never entered") << "add-after-typed" << "none";
        QTest::newRow("edit, context menu edit again") << "edit-twice" << "new";
        // Another tab shown: the leave rule runs at the save instead of the focus move.
        QTest::newRow("add after an unchanged edit, saved from another tab") << "add-after-edit-other-tab" << "none";
    }
    void whenATypedPasswordIsEnciphered() {
        QFETCH(QString, how);
        QFETCH(QString, stored);
        Tab t;
        QVERIFY(t.started);
        TAccessDataTab &tab = t.Tab_();
        // The committed form before any action, for comparing with the result.
        const QString before = t.StoredOf(QStringLiteral("anna"));
        QString user = QStringLiteral("anna");
        // The blanks at both ends check that they are enciphered and revealed unchanged.
        const QString typed = QStringLiteral(" Neues Wort ");
        if (how.startsWith(QLatin1String("edit"))) {
            t.Press(tab.BtnEditZugangsdaten);
            if (how == QLatin1String("edit-remark")) {
                tab.DBMemoBemerkung->setFocus();
                TypeText(tab.DBMemoBemerkung, QStringLiteral(" und mehr"));
            } else {
                t.TypePassword(typed);
                if (how == QLatin1String("edit-twice")) tab.Zugangsdatenbearbeiten1->trigger();
            }
        } else {
            if (how.startsWith(QLatin1String("add-after-edit"))) {
                t.Press(tab.BtnEditZugangsdaten);
                // The box shows the stored form, so this types that same form back in; leaving and
                // saving must not encipher it again.
                t.TypePassword(tab.DBEditKennwort->text(), true);  // the same text again
                t.LeavePasswordBox();
                t.Main().BtnSave->trigger();
            } else if (how == QLatin1String("add-after-typed")) {
                t.Press(tab.BtnInsertZugangsdaten);
                TypeText(tab.DBEditUserID, QStringLiteral("vorher"));
                t.TypePassword(QStringLiteral("vorheriges"));
                t.Main().BtnSave->trigger();
            }
            // Each "add" case ends by inserting a record "neu" in the current project; in the
            // "after" cases the first save has already ended an earlier edit or insert.
            user = QStringLiteral("neu");
            t.Press(tab.BtnInsertZugangsdaten);
            tab.DBEditUserID->setFocus();
            TypeText(tab.DBEditUserID, user);
            if (how == QLatin1String("add-password")) t.TypePassword(typed);
            // Switching tabs moves the focus out of this tab, so it is the save, not a focus move,
            // that ends the editing.
            if (how.endsWith(QLatin1String("other-tab"))) t.Main().AdvPageControl->setCurrentWidget(t.Main().AdvTabSheetTelefon);
        }
        // Saved with the focus still where the typing ended.
        t.Main().BtnSave->trigger();
        // After the save the dataset browses again and no message was shown.
        QCOMPARE(t.Dm().IBDataSetZugangsdaten->State(), TDataSetState::dsBrowse);
        QCOMPARE(t.dialogs.Messages().size(), 0);
        const auto row = t.Committed(QStringLiteral("select KENNWORT, PROJEKTID from TBLZUGANGSDATEN where USERID = '%1'").arg(user));
        // Exactly one committed row for the user, and it belongs to project 1.
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.first().at(1).toInt(), 1);
        const QString now = row.first().at(0).toString();
        if (stored == QLatin1String("old")) {
            QCOMPARE(now, before);
        } else if (stored == QLatin1String("new")) {
            QVERIFY(now != before);
            // Stored forms seen in these tests run from 24 characters (empty text) to 76 (forty
            // typed characters).
            QVERIFY(now.size() >= 24 && now.size() <= 76);
            QCOMPARE(ClearOf(now, kMaster), typed);
            // The reveal marks the blanks at both ends: " Neues Wort " is shown as "␣Neues Wort␣".
            QCOMPARE(t.Reveal(kMaster, true), std::optional<QString>(QStringLiteral("␣Neues Wort␣")));
        } else if (stored == QLatin1String("empty text")) {
            QCOMPARE(now.size(), 24);
            QCOMPARE(ClearOf(now, kMaster), QString());
        } else {
            QVERIFY(row.first().at(0).isNull());
            // Nothing to reveal: said before the master password is asked for.
            t.dialogs.Clear();
            // The slot is called directly; the only dialog call must be the notice, so no master
            // password prompt is shown.
            t.Tab_().SpeedButtonDecryptClick();
            QCOMPARE(t.MessageTexts(), QStringList{QStringLiteral("Für diesen Eintrag ist noch kein Kennwort gespeichert.")});
            QCOMPARE(t.dialogs.Messages().first().Caption, QStringLiteral("Hinweis"));
            QCOMPARE(t.dialogs.Calls.size(), 1);
        }
        // The grid shows the stored form under its heading.
        TDBGridView *grid = t.Main().DBAdvGridZugangsdaten;
        // Column 2 of the grid carries the heading for enciphered passwords, and the current row's
        // cell (RecNo used as the row index) shows the stored form, not clear text.
        QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Kennwort (verschlüsselt)"));
        QCOMPARE(grid->model()->index(t.Dm().IBDataSetZugangsdaten->RecNo(), 2).data().toString(), now);
    }

    void savingFromAnotherTabStillEnciphers() {
        Tab t;
        QVERIFY(t.started);
        TAccessDataTab &tab = t.Tab_();
        t.Press(tab.BtnEditZugangsdaten);
        t.TypePassword(QStringLiteral("anderer Tab"));
        // The focus is still in the password box when the e-mail tab takes over, yet the save must
        // still encipher the typed text.
        t.Main().AdvPageControl->setCurrentWidget(t.Main().AdvTabSheetEmail);
        t.Main().BtnSave->trigger();
        QCOMPARE(t.dialogs.Messages().size(), 0);
        QCOMPARE(ClearOf(t.StoredOf(QStringLiteral("anna")), kMaster), QStringLiteral("anderer Tab"));
    }

    void revealShowsExactlyTheStoredPassword_data() {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<QString>("shown");
        // Blanks at the edges are drawn as marks; those inside stay blanks.
        QTest::newRow("spaces around") << QStringLiteral("  zwei Leer  ") << QStringLiteral("␣␣zwei Leer␣␣");
        QTest::newRow("letter case and umlauts") << QStringLiteral("ÄÖÜäöüß MiXeD") << QStringLiteral("ÄÖÜäöüß MiXeD");
        // Forty characters, mixing letters, digits and signs outside plain ASCII such as the euro
        // sign.
        QTest::newRow("forty characters") << QStringLiteral("0123456789abcdefghijABCDEFGHIJ€°§$%&/()=")
                                          << QStringLiteral("0123456789abcdefghijABCDEFGHIJ€°§$%&/()=");
        // Markup must come back as literal text, not as bold text or a decoded entity.
        QTest::newRow("markup") << QStringLiteral("<b>fett</b>&amp;") << QStringLiteral("<b>fett</b>&amp;");
    }
    void revealShowsExactlyTheStoredPassword() {
        QFETCH(QString, clear);
        QFETCH(QString, shown);
        // Record "anna" is seeded with this row's clear password.
        Tab t(clear);
        QVERIFY(t.started);
        // The box holds the stored form; after both reveals it must still hold exactly that.
        const QString stored = t.Tab_().DBEditKennwort->text();
        QCOMPARE(t.Reveal(kMaster, true), std::optional<QString>(shown));
        QCOMPARE(t.MessageTexts(), QStringList{});
        // The reveal window is at least as wide as its caption needs.
        QVERIFY(t.app->frmKennwort->width() >= TQtDialogs::CaptionWidth(t.app->frmKennwort->windowTitle()));
        // F3 in the tab does what the button does.
        QCOMPARE(t.Reveal(kMaster, true, true), std::optional<QString>(shown));
        // It went nowhere else: not the record, the box, the grid, the status bar, the log, the state.
        QCOMPARE(t.Tab_().DBEditKennwort->text(), stored);
        // The record's field, the dataset state, the status bar, the vault's clear-text and entry
        // fields, and both windows' texts must hold no trace of the clear password after the
        // reveals.
        QCOMPARE(t.Dm().IBDataSetZugangsdaten->FieldByName(QStringLiteral("KENNWORT")).AsString(), stored);
        QCOMPARE(t.Dm().IBDataSetZugangsdaten->State(), TDataSetState::dsBrowse);
        QVERIFY(!t.Main().CurrentStatusMessage().contains(clear));
        QVERIFY(t.app->Vault.KlartextKennwort.isEmpty());
        QVERIFY(t.app->Vault.EingabeMasterkennwort.isEmpty());
        QVERIFY(t.app->frmKennwort->Label1->text().isEmpty());
        QVERIFY(t.app->frmInputMaster->EditInputMaster->text().isEmpty());
        // The log is read only after Finish, and must contain neither the clear password nor the
        // master password.
        t.Finish();
        QVERIFY(!t.LogText().contains(clear));
        QVERIFY(!t.LogText().contains(kMaster));
    }

    void revealRefusesAnyOtherEntry_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("wrong") << "wrong";
        // The lower-case master password must be refused, so the comparison does not ignore letter
        // case.
        QTest::newRow("letter case") << "case";
        QTest::newRow("empty") << "empty";
        QTest::newRow("cancel after a right one") << "cancel";
        QTest::newRow("close box after a right one") << "close";
        QTest::newRow("escape after a right one") << "escape";
    }
    void revealRefusesAnyOtherEntry() {
        QFETCH(QString, how);
        Tab t;
        QVERIFY(t.started);
        if (how == QLatin1String("wrong")) {
            QCOMPARE(t.Reveal(QStringLiteral("falsch"), false), std::nullopt);
        } else if (how == QLatin1String("case")) {
            QCOMPARE(t.Reveal(kMaster.toLower(), false), std::nullopt);
        } else if (how == QLatin1String("empty")) {
            QCOMPARE(t.Reveal(QString(), false), std::nullopt);
        } else {
            // A right entry first shows that an earlier success does not carry over to the next
            // reveal.
            QVERIFY(t.Reveal(kMaster, true).has_value());
            if (how == QLatin1String("cancel")) {
                QCOMPARE(t.Reveal(std::nullopt, false), std::nullopt);
            } else {
                // Typed, then closed without OK.
                t.dialogs.AnswerModal([how](QDialog *d) {
                    auto *prompt = static_cast<TfrmInputMaster *>(d);
                    TypeText(prompt->EditInputMaster, kMaster);
                    if (how == QLatin1String("escape"))
                        QTest::keyClick(prompt->EditInputMaster, Qt::Key_Escape);
                    else
                        prompt->close();
                });
                QTest::mouseClick(t.Tab_().SpeedButtonDecrypt, Qt::LeftButton);
            }
        }
        const auto messages = t.dialogs.Messages();
        // In every case exactly one error message, "falsches Masterkennwort!", with caption
        // "Fehler" and no icon, and the dialog stub counted no unexpected call.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().Text, QStringLiteral("falsches Masterkennwort!"));
        QCOMPARE(messages.first().Caption, QStringLiteral("Fehler"));
        QCOMPARE(messages.first().Icon, TMsgIcon::None);
        QCOMPARE(t.dialogs.Unexpected, 0);
    }

    void thePromptsHintPanel() {
        Tab t;
        QVERIFY(t.started);
        TfrmInputMaster &prompt = *t.app->frmInputMaster;
        // The checks run inside the prompt while it is shown as a modal dialog.
        t.dialogs.AnswerModal([&](QDialog *) {
            // 205 pixels at least, and room for the whole caption.
            QVERIFY(prompt.width() >= 205 && prompt.width() >= TQtDialogs::CaptionWidth(prompt.windowTitle()));
            QVERIFY(!prompt.HintOut());
            QTest::mouseClick(prompt.AdvToolPanelTabMaster, Qt::LeftButton);
            QVERIFY(prompt.HintOut());
            // The hint panel slides out; the wait ends once its right edge meets the left edge of
            // the tab that opened it.
            QVERIFY(QTest::qWaitFor([&] { return prompt.AdvToolPanelMasterHint->x() + prompt.AdvToolPanelMasterHint->width() ==
                                                 prompt.AdvToolPanelTabMaster->x(); }));
            // The hint shown is the one SeedMaster stored.
            QCOMPARE(prompt.DBMemoPassphrase->toPlainText(), QStringLiteral("alter Hinweis"));
            QTest::mouseClick(prompt.HintCloseButton, Qt::LeftButton);
            QVERIFY(!prompt.HintOut());
            // The entry takes at most 20 characters, hides what is typed, and OK is the default
            // button.
            QCOMPARE(prompt.EditInputMaster->maxLength(), 20);
            QCOMPARE(prompt.EditInputMaster->echoMode(), QLineEdit::Password);
            QVERIFY(prompt.BitBtnOK->isDefault());
            QTest::mouseClick(prompt.BitBtnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(t.Tab_().SpeedButtonDecrypt, Qt::LeftButton);
        // Cancel in the prompt ends with the wrong-password message.
        QCOMPARE(t.MessageTexts(), QStringList{QStringLiteral("falsches Masterkennwort!")});
    }

    void deleteNamesTheUserIdInUpperCase() {
        // A user ID with an umlaut: the messages show "ABC-ä", upper-casing the Latin letters
        // while "ä" stays as it was.
        Tab t(QStringLiteral("x"), QStringLiteral("abc-ä"));
        QVERIFY(t.started);
        TAccessDataTab &tab = t.Tab_();
        t.dialogs.AnswerMessage(mbNo);
        // Answering No leaves the record and reports the cancelled delete in the status bar.
        t.Press(tab.BtnDeleteZugangsdaten);
        QCOMPARE(t.MessageTexts(), QStringList{QStringLiteral("Sollen die Zugangsdaten zu UserID ABC-ä gelöscht werden?")});
        QCOMPARE(t.dialogs.Messages().first().Icon, TMsgIcon::Question);
        QCOMPARE(t.Main().CurrentStatusMessage(), QStringLiteral("Löschaktion wurde abgebrochen"));
        t.dialogs.AnswerMessage(mbYes);
        // The context menu's delete, answered Yes, removes the only record, reports it in the
        // status bar and writes it to the log.
        tab.Zugangsdatenlschen1->trigger();
        QCOMPARE(t.Main().CurrentStatusMessage(), QStringLiteral("Zugangsdaten zu UserID ABC-ä wurden gelöscht"));
        QCOMPARE(t.CommittedValue(QStringLiteral("select count(*) from TBLZUGANGSDATEN")).toInt(), 0);
        QVERIFY(t.WaitForLog(QStringLiteral(": Zugangsdaten zu UserID ABC-ä wurden gelöscht")));
        // With no record left, delete only reports that there is nothing to delete.
        t.Press(tab.BtnDeleteZugangsdaten);
        QCOMPARE(t.Main().CurrentStatusMessage(), QStringLiteral("Keine Zugangsdaten zum Löschen vorhanden"));
    }

    void thePasswordBoxTakesFortyTypedCharactersButShowsLongerStoredForms() {
        // Forty clear characters give a 76-character stored form, which the box shows in full
        // although typing is limited.
        Tab t(QString(40, QLatin1Char('p')));
        QVERIFY(t.started);
        TAccessDataTab &tab = t.Tab_();
        QCOMPARE(tab.DBEditKennwort->text().size(), 76);
        t.Press(tab.BtnEditZugangsdaten);
        // Of 45 typed characters the box keeps 40, and exactly those 40 are enciphered and
        // committed.
        t.TypePassword(QString(45, QLatin1Char('q')));
        QCOMPARE(tab.DBEditKennwort->text(), QString(40, QLatin1Char('q')));
        t.Main().BtnSave->trigger();
        QCOMPARE(ClearOf(t.StoredOf(QStringLiteral("anna")), kMaster), QString(40, QLatin1Char('q')));
    }
};

// Creates the application object that the test windows need and runs every private slot of
// TestAccessData as a test.
QTEST_MAIN(TestAccessData)
#include "test_access_data.moc"
