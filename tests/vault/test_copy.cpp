// Copying from the tab "Zugangsdaten": the password after the master
// password, with the clipboard managers' hint, cleared after the set time
// only while it is still ours and at the end; the user ID by Strg+C; and
// the generator's password taken into the box as if typed.

#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include "VaultFixture.h"
#include "platform/window/SecretClipboard.h"
#include "vault/core/SecretCopy.h"
#include "vault/window/GeneratorWindow.h"

namespace {
const QString kMaster = QStringLiteral("Haupt-Kennwort");
const QString kClear = QStringLiteral(" Sesam öffne dich ");

// Fixture for one started program on the access-data tab. It writes tresoro.ini unless seconds is
// empty, seeds the master password, project 1 "Eins" and record 1 "anna" with kClear stored under
// kMaster, and puts "vorher" on the clipboard so that a test can tell whether anything was copied.
struct Tab : VaultFixture {
    // seconds: the setting in tresoro.ini; none: no file.
    explicit Tab(std::optional<int> seconds = 1) {
        // The default of 1 second keeps the clear timer inside the waits of the tests, 1500 ms and
        // a 3000 ms timeout. The value 0 is written too, and an empty optional leaves the file
        // out.
        if (seconds) {
            QFile ini(folder.File(QStringLiteral("tresoro.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[sicherheit]\nzwischenablage_sekunden=%1\n").arg(*seconds).toLatin1());
        }
        SeedMaster(kMaster);
        SeedProject(1, QStringLiteral("Eins"));
        SeedAccess(1, 1, QStringLiteral("anna"), StoredFormOf(kClear, kMaster));
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        // The result is kept rather than checked here, and every test checks started itself before
        // going on.
        started = app->Start();
        Main().AdvPageControl->setCurrentWidget(Main().AdvTabSheetZugangsdaten);
        Main().activateWindow();
        // The window is made active so that the key sequences the tests send, Strg+B and Strg+C,
        // reach the tab's shortcuts.
        QApplication::setActiveWindow(&Main());
    }
    // Inside this struct the name Tab means the struct itself, so the base's Tab() is reached only
    // by qualifying it.
    TAccessDataTab &Tab_() { return VaultFixture::Tab(); }
    // The answer is queued before the action that opens the master-password prompt, so each test
    // calls this before it triggers a copy.
    void AnswerPrompt(const QString &entry) {
        dialogs.AnswerModal([entry](QDialog *d) {
            auto *prompt = static_cast<TfrmInputMaster *>(d);
            TypeText(prompt->EditInputMaster, entry);
            QTest::mouseClick(prompt->BitBtnOK, Qt::LeftButton);
        });
    }
    // This reads only the Clipboard mode; the X11 selection is checked separately.
    static QString Clipboard() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }
    bool started = false;
};
}  // namespace

class TestCopy : public QObject {
    Q_OBJECT
private slots:
    // A missing file, a missing key, a negative value or a non-number all give the default of 10
    // seconds, while 0 is kept as "never".
    void theSettingInTheIniFile_data() {
        QTest::addColumn<QString>("content");  // empty: no file
        QTest::addColumn<int>("seconds");
        QTest::newRow("no file") << QString() << 10;
        QTest::newRow("no key") << "[sicherheit]\n" << 10;
        QTest::newRow("set") << "[sicherheit]\nzwischenablage_sekunden=25\n" << 25;
        QTest::newRow("never") << "[sicherheit]\nzwischenablage_sekunden=0\n" << 0;
        QTest::newRow("negative") << "[sicherheit]\nzwischenablage_sekunden=-4\n" << 10;
        QTest::newRow("no number") << "[sicherheit]\nzwischenablage_sekunden=kurz\n" << 10;
    }
    void theSettingInTheIniFile() {
        QFETCH(QString, content);
        QFETCH(int, seconds);
        QTemporaryDir dir;
        if (!content.isEmpty()) {
            QFile ini(dir.filePath(QStringLiteral("tresoro.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(content.toLatin1());
        }
        // The folder is passed with a trailing slash, so the function is expected to append the
        // file name directly.
        QCOMPARE(vault::ClipboardSeconds(dir.path() + QLatin1Char('/')), seconds);
    }

    // Every way of copying; each asks the master password first.
    void copyingAPassword_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("tool button") << "button";
        QTest::newRow("Strg+B") << "key";
        QTest::newRow("context entry") << "menu";
        QTest::newRow("reveal window") << "reveal";
    }
    void copyingAPassword() {
        QFETCH(QString, how);
        Tab t;
        QVERIFY(t.started);
        // One queued answer serves every way of copying, since each of them asks for the master
        // password first.
        t.AnswerPrompt(kMaster);
        if (how == QLatin1String("button")) {
            QTest::mouseClick(t.Tab_().ToolBarZugangsdaten->widgetForAction(t.Tab_().BtnKennwortKopieren), Qt::LeftButton);
        } else if (how == QLatin1String("key")) {
            t.Main().DBAdvGridZugangsdaten->setFocus();
            QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_B));
        } else if (how == QLatin1String("menu")) {
            t.Tab_().Kennwortkopieren1->trigger();
        } else {
            // The reveal path: clicking decrypt opens the reveal window as a modal. The handler
            // records what it shows, copies from it and then closes it.
            QString shown;
            bool marked = false;
            t.dialogs.AnswerModal([&](QDialog *d) {
                auto *w = static_cast<TfrmKennwort *>(d);
                shown = w->Label1->text();
                marked = w->LabelLeerzeichen->isVisible();
                QTest::mouseClick(w->BtnKopieren, Qt::LeftButton);
                QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            });
            QTest::mouseClick(t.Tab_().SpeedButtonDecrypt, Qt::LeftButton);
            // Blanks at the edges are shown, not lost.
            QCOMPARE(shown, QStringLiteral("␣Sesam öffne dich␣"));
            QVERIFY(marked);
            // After the window closes its label is empty, so the clear text does not remain in a
            // hidden widget.
            QVERIFY(t.app->frmKennwort->Label1->text().isEmpty());
        }
        QCOMPARE(t.dialogs.Unexpected, 0);
        QCOMPARE(t.Clipboard(), kClear);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        // Clipboard managers read this hint and leave the entry out of their history.
        QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        // The selection exists only on some platforms; where it does, the password must not land
        // there.
        if (QGuiApplication::clipboard()->supportsSelection())
            QVERIFY(QGuiApplication::clipboard()->text(QClipboard::Selection) != kClear);
        // The status text names the 1 second from the fixture's ini, but never the password
        // itself.
        QCOMPARE(t.Main().CurrentStatusMessage(),
                 QStringLiteral("Kennwort kopiert – in 1 Sekunde geleert"));
        QVERIFY(!t.Main().CurrentStatusMessage().contains(kClear));
        // After the set second the clipboard is empty.
        QTRY_VERIFY_WITH_TIMEOUT(t.Clipboard().isEmpty(), 3000);
        QCOMPARE(t.Main().CurrentStatusMessage(), QStringLiteral("Kennwort aus der Zwischenablage entfernt"));
        // The decrypted copy held by the vault object is emptied as well, not just the clipboard.
        QVERIFY(t.app->Vault.KlartextKennwort.isEmpty());
        t.Finish();
        QVERIFY(t.LogText().contains(QStringLiteral("Kennwort der Zugangsdaten zu UserID anna (Projekt Eins) wurde in die "
                                                    "Zwischenablage kopiert")));
        // The trimmed text is checked so that the password still counts as found even if the log
        // dropped its edge blanks.
        QVERIFY(!t.LogText().contains(kClear.trimmed()));
    }

    // Text the user copies after the password is not ours, so neither the timer nor Finish may
    // clear it.
    void whatTheUserCopiedMeanwhileStays() {
        Tab t;
        QVERIFY(t.started);
        t.AnswerPrompt(kMaster);
        t.Tab_().BtnKennwortKopieren->trigger();
        QCOMPARE(t.Clipboard(), kClear);
        QGuiApplication::clipboard()->setText(QStringLiteral("meins"));
        // 1500 ms is past the 1-second timer, so the clear has already been attempted by then.
        QTest::qWait(1500);
        QCOMPARE(t.Clipboard(), QStringLiteral("meins"));
        // Nothing was taken off the clipboard, so the status line does not say so.
        QVERIFY(t.Main().CurrentStatusMessage() != QStringLiteral("Kennwort aus der Zwischenablage entfernt"));
        t.Finish();
        QCOMPARE(t.Clipboard(), QStringLiteral("meins"));
    }

    void withoutATimeItIsClearedAtTheEnd() {
        // With 0 seconds no timer runs, and the password stays until the program ends.
        Tab t(0);
        QVERIFY(t.started);
        t.AnswerPrompt(kMaster);
        t.Tab_().BtnKennwortKopieren->trigger();
        QCOMPARE(t.Main().CurrentStatusMessage(),
                 QStringLiteral("Kennwort kopiert – geleert beim Beenden"));
        // 1200 ms outlasts the 1-second delay of the other tests, so this shows that no timer
        // fired.
        QTest::qWait(1200);
        QCOMPARE(t.Clipboard(), kClear);
        t.Finish();
        QVERIFY(t.Clipboard().isEmpty());
    }

    void aWrongMasterPasswordCopiesNothing() {
        Tab t;
        QVERIFY(t.started);
        t.AnswerPrompt(QStringLiteral("falsch"));
        t.Tab_().BtnKennwortKopieren->trigger();
        QCOMPARE(t.MessageTexts(), QStringList{QStringLiteral("falsches Masterkennwort!")});
        // The sentinel is unchanged, so a failed prompt leaves the clipboard alone.
        QCOMPARE(t.Clipboard(), QStringLiteral("vorher"));
    }

    void ctrlCOnTheListCopiesTheUserId() {
        Tab t;
        QVERIFY(t.started);
        t.Main().DBAdvGridZugangsdaten->setFocus();
        // On the grid, Copy takes the user ID without any prompt, and without the password-manager
        // hint.
        QTest::keySequence(t.Main().DBAdvGridZugangsdaten, QKeySequence::Copy);
        QCOMPARE(t.Clipboard(), QStringLiteral("anna"));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")).isEmpty());
        QCOMPARE(t.dialogs.Calls.size(), 0);
    }

    void aGeneratedPasswordIsSavedLikeATypedOne() {
        Tab t;
        QVERIFY(t.started);
        TAccessDataTab &tab = t.Tab_();
        // The generator button shows only in edit mode.
        QVERIFY(!tab.BtnKennwortErzeugen->isVisible());
        QTest::mouseClick(tab.ToolBarZugangsdaten->widgetForAction(tab.BtnEditZugangsdaten), Qt::LeftButton);
        QVERIFY(tab.BtnKennwortErzeugen->isVisible());
        QString made;
        int longest = 0;
        // The handler sets length 30 without symbols, generates a password, reads the preview and
        // the strength label, and takes the result over.
        t.dialogs.AnswerModal([&](QDialog *d) {
            auto *g = static_cast<TfrmKennwortErzeugen *>(d);
            longest = g->SpinEditLaenge->maximum();
            g->SpinEditLaenge->setValue(30);
            g->CheckBoxSonderzeichen->setChecked(false);
            QTest::mouseClick(g->BtnNeu, Qt::LeftButton);
            made = g->EditVorschau->text();
            QVERIFY(g->LabelStaerke->text().startsWith(QStringLiteral("Stärke: ")));
            QTest::mouseClick(g->BtnUebernehmen, Qt::LeftButton);
        });
        tab.DBEditUserID->setFocus();
        QTest::keySequence(tab.DBEditUserID, QKeySequence(Qt::CTRL | Qt::Key_G));
        QCOMPARE(longest, 40);  // the legacy vault's limit
        QCOMPARE(made.size(), 30);
        QCOMPARE(tab.DBEditKennwort->text(), made);
        // The preview is emptied once the password is taken, so it does not linger in the
        // generator window.
        QVERIFY(tab.FrmKennwortErzeugen->EditVorschau->text().isEmpty());
        QTest::mouseClick(t.Main().TBToolbarProjekt->widgetForAction(t.Main().BtnSave), Qt::LeftButton);
        const QString stored = t.CommittedValue(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where ID = 1")).toString();
        // The stored form differs from the clear text, and decrypting it with kMaster gives the
        // generated password back, as for a typed one.
        QVERIFY(stored != made);
        QCOMPARE(ClearOf(stored, kMaster), made);
    }
};

QTEST_MAIN(TestCopy)
#include "test_copy.moc"
