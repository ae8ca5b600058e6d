// Start-up, the main window's state after start, its close, and the paths
// that end the program early.

#include <QHeaderView>
#include <QLabel>
#include <QToolTip>
#include <QProcess>
#include <QtTest>
#include <csignal>

#include "support/window/ShownText.h"
#include "AppFixture.h"
#include "planning/window/PlannerCalendar.h"
#include "platform/core/DatabaseLock.h"
#include "platform/core/SingleInstance.h"
#include "services/window/AboutBox.h"
#include "services/window/UpdateWindow.h"
#include "store/core/DataSet.h"

namespace {
// Environment variable names read in main: when the folder variable is set, main runs RunChild
// instead of the tests, and aSecondCopyHandsOverAndEnds sets both before starting this same binary
// as the first copy.
constexpr const char *kChildFolder = "TRESORO_TEST_APP_FOLDER";
constexpr const char *kChildLock = "TRESORO_TEST_APP_LOCK";

// The first copy for the single-instance test: runs until killed and says
// when the second copy asked it to come to the front.
int RunChild() {
    const QString folder = qEnvironmentVariable(kChildFolder);
    TScriptedWindowDialogs::Install();
    // The lock name comes from the parent test, so the second copy started there with the same
    // name meets this copy's lock although it uses another folder.
    TTresoroApp program(folder + QStringLiteral("tresoro"), {}, qEnvironmentVariable(kChildLock));
    // A failed start exits with 3 before "ready" is printed, so the parent's check for "ready"
    // fails.
    if (!program.Start()) return 3;
    // Connected before "ready" is written, so an activation asked for after the parent reads
    // "ready" is always reported.
    QObject::connect(program.Instance.get(), &TSingleInstance::ActivationRequested, [] {
        fputs("activated\n", stdout);
        fflush(stdout);
    });
    // Standard output is a pipe here and therefore buffered; without the flush the parent's
    // waitForReadyRead could time out while the line sits in the buffer.
    fputs("ready\n", stdout);
    fflush(stdout);
    // The loop only ends when the parent kills this process with SIGKILL.
    return QApplication::exec();
}
}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void theWindowAfterStart() {
        AppFixture f;
        QVERIFY(f.app->Start());
        TfrmMain &w = f.Main();
        QCOMPARE(w.windowTitle(), QStringLiteral("Tresoro 1.1.1.5"));
        QCOMPARE(w.AdvPageControl->currentWidget(), w.AdvTabSheetZugangsdaten);
        QCOMPARE(w.AdvPageControl->tabText(w.AdvPageControl->currentIndex()), QStringLiteral("Zugangsdaten"));
        QVERIFY(!w.BtnSave->isEnabled());
        // The keyboard starts in the project list.
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.DBGridProjekte));
        QCOMPARE(w.StatusBarMain->PanelText(2), QStringLiteral("connected: tresoro.gdb"));
        QCOMPARE(w.StatusBarMain->PanelHint(2), f.folder.File(QStringLiteral("tresoro.gdb")));
        QCOMPARE(w.StatusBarMain->PanelImage(), 0);
        // Every dataset of the data module must be browsing, not only those the window shows.
        for (TIBDataSet *ds : f.Dm().DataSets()) QCOMPARE(ds->State(), TDataSetState::dsBrowse);
        QVERIFY(!f.Dm().ProjekteVorhanden);
        QVERIFY(w.TimerUpdateCheck->isActive());
        // No beep, message or modal of any kind during a normal start.
        QCOMPARE(f.dialogs.Calls.size(), 0);
        for (QAction *command : {w.TBItemBackup, w.TBItemRestore, w.TBItemUpdate, w.BtnWebUpdate, w.TBItemAbout, w.BtnInfo})
            QVERIFY2(command->isEnabled(), qPrintable(command->objectName()));

        // The log: header, then the connect lines, in this order; the Log tab shows the same.
        QVERIFY(f.WaitForLog(QStringLiteral("time to connect : ")));
        const QString log = f.LogText();
        const qsizetype start = log.indexOf(QStringLiteral(">>>> Start tresoro  v 1.1.1.5"));
        const qsizetype connected = log.indexOf(QStringLiteral(": connected to: ") + f.folder.File(QStringLiteral("tresoro.gdb")) + QStringLiteral("\r\n"));
        const qsizetype timed = log.indexOf(QStringLiteral(": time to connect : "));
        // indexOf gives -1 for a missing line, so this one check asks for all three and their
        // order: with the start at 0, a missing connect line gives -1 and fails "connected >
        // start".
        QVERIFY(start >= 0 && connected > start && timed > connected);
        QVERIFY(QTest::qWaitFor([&] { return w.MemoLog->toPlainText().contains(QStringLiteral("time to connect")); }));

        // The stop line is only written by Finish, so it is looked for after it.
        f.Finish();
        QVERIFY(f.LogText().contains(QStringLiteral("<<<< Stop  tresoro")));
    }

    // The dialogs that stay hidden until a command are built on first use,
    // wired as if built at the start, and kept for the next use.
    void hiddenWindowsAreBuiltWhenFirstNeeded() {
        AppFixture f;
        QVERIFY(f.app->Start());
        // None of the five hidden dialogs exists after Start.
        QVERIFY(!f.app->frmAboutBox.IfBuilt() && !f.app->frmUpdate.IfBuilt() && !f.app->frmKennwort.IfBuilt() &&
                !f.app->frmInputMaster.IfBuilt() && !f.app->frmZoom.IfBuilt());
        QString ods;
        QList<QDialog *> shown;
        // Two answers are queued, one for each trigger below; each records the dialog, runs its
        // FormShow by hand as the real show would, and reads the label it fills.
        for (int i = 0; i < 2; ++i)
            f.dialogs.AnswerModal([&](QDialog *d) {
                shown << d;
                auto *about = static_cast<TfrmAboutBox *>(d);
                about->FormShow();
                ods = about->LabelODS->text();
            });
        f.Main().TBItemAbout->trigger();
        f.Main().TBItemAbout->trigger();
        QCOMPARE(shown.size(), 2);
        // The second trigger got the same object, so the dialog built for the first use was kept.
        QCOMPARE(shown[0], shown[1]);
        QCOMPARE(shown[0], static_cast<QDialog *>(f.app->frmAboutBox.IfBuilt()));
        QVERIFY2(ods.startsWith(QStringLiteral("ODS-Version: ")), qPrintable(ods));
        // Ending the program looks for a running update without building its window.
        f.app->TerminationSignalArrived();
        QVERIFY(!f.app->frmUpdate.IfBuilt());
        // The main window hides only after events are processed, hence the wait rather than a
        // plain check.
        QVERIFY(QTest::qWaitFor([&] { return !f.Main().isVisible(); }));
    }

    void aMissingDatabaseEndsTheProgram() {
        AppFixture f(TestProgramFolder::Database::None);
        QVERIFY(f.app->Start());
        const auto messages = f.dialogs.Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().Text, QStringLiteral("E: Kritischer Fehler beim Öffnen der Datenbank\r\nProgramm wird beendet ..."));
        QCOMPARE(messages.first().Caption, QStringLiteral("Fehler"));
        QCOMPARE(messages.first().Buttons, int(mbOK));
        // The beep comes before the message box.
        QCOMPARE(f.dialogs.Calls.first().Kind, QStringLiteral("beep"));
        QVERIFY(!f.Main().isVisible());
        // Start still returns true; the failure shows only in the exit code 1, the hidden window
        // and datasets left inactive.
        QCOMPARE(f.app->ExitCode(), 1);
        for (TIBDataSet *ds : f.Dm().DataSets()) QCOMPARE(ds->State(), TDataSetState::dsInactive);
        f.Finish();
        const QString log = f.LogText();
        QVERIFY(log.contains(QStringLiteral(": Kritischer Fehler beim Öffnen der Datenbank\r\n")));
        QVERIFY(log.indexOf(QStringLiteral("<<<< Stop")) > log.indexOf(QStringLiteral("Kritischer Fehler")));
    }

    void aMissingHelpFileIsReportedAndStartGoesOn() {
        // As the expected message shows, the false second argument leaves the folder without
        // tresoro.chm.
        AppFixture f(TestProgramFolder::Database::Copy, false);
        QVERIFY(f.app->Start());
        const auto messages = f.dialogs.Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().Text, QStringLiteral("Hilfe-Datei nicht gefunden\r") + f.folder.File(QStringLiteral("tresoro.chm")));
        QCOMPARE(messages.first().Caption, QStringLiteral("Tresoro"));
        QVERIFY(f.Main().isVisible());
        QCOMPARE(f.Main().StatusBarMain->PanelText(2), QStringLiteral("connected: tresoro.gdb"));
    }

    void aDataSetThatCannotOpenIsReportedAndTheProgramStays() {
        AppFixture f;
        {
            // A separate data module on the same database drops TBLTODO and commits; the block
            // ends it before the program starts.
            TDataModule1 broken(f.folder.ProgramFile());
            broken.Connect();
            TSqlStatement drop(broken.IBTransaction, QStringLiteral("drop table TBLTODO"));
            drop.Execute();
            broken.IBTransaction.CommitRetaining();
        }
        QVERIFY(f.app->Start());
        const auto messages = f.dialogs.Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().Caption, QStringLiteral("Tresoro"));
        QCOMPARE(messages.first().Icon, TMsgIcon::Error);
        QVERIFY2(messages.first().Text.contains(QStringLiteral("TBLTODO")), qPrintable(messages.first().Text));
        QVERIFY(f.Main().isVisible());
        QCOMPARE(f.app->ExitCode(), 0);
        // The datasets before it in the open order did open.
        QCOMPARE(f.Dm().IBDataSetProjekt->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.Dm().IBDataSetToDo->State(), TDataSetState::dsInactive);
    }

    void aSecondCopyHandsOverAndEnds() {
        TestProgramFolder folder;
        // The pid of the test process makes the lock name differ from that of any other run of
        // this test binary.
        const QString lock = QStringLiteral("TresoroTest-second-") + QString::number(QCoreApplication::applicationPid());
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildFolder), folder.Path());
        env.insert(QLatin1String(kChildLock), lock);
        first.setProcessEnvironment(env);
        // Starts this test binary again; the environment set above makes its main run RunChild.
        first.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(first.waitForReadyRead(30000));
        QVERIFY(first.readAll().contains("ready"));

        TestProgramFolder mine;
        TScriptedDialogs &dialogs = TScriptedWindowDialogs::Install();
        {
            // Another folder, same lock: the lock alone makes this the second copy.
            TTresoroApp second(mine.ProgramFile(), {}, lock);
            QVERIFY(!second.Start());
            // No data module was created, so the refusal comes before any database work.
            QVERIFY(!second.DataModule1);  // ended before the data module existed
        }
        const auto messages = dialogs.Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().Text,
                 QStringLiteral("Es darf nur eine Instanz von Tresoro gestartet werden (kein Mehrbenutzerbetrieb möglich)"));
        QCOMPARE(messages.first().Icon, TMsgIcon::Information);
        // The "activated" line may already be buffered from before, so data already waiting counts
        // as well as new data.
        QVERIFY(first.waitForReadyRead(10000) || first.bytesAvailable());
        QVERIFY(first.readAll().contains("activated"));
        ::kill(pid_t(first.processId()), SIGKILL);
        first.waitForFinished();
    }

    // Another program on the same database, from any desktop or terminal,
    // keeps the window out; the message says which.
    void aProgramHoldingTheDatabaseKeepsTheWindowOut() {
        AppFixture f;
        TDatabaseLock other(f.folder.File(QStringLiteral("tresoro.gdb")));
        // The lock is held in this test process under a command-line program's name, so the
        // message must name that name and this process's pid.
        QVERIFY(other.TryAcquire(QStringLiteral("tresoro-cli restore")));
        QVERIFY(!f.app->Start());
        QVERIFY(!f.app->DataModule1);
        const auto messages = f.dialogs.Messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().Text.startsWith(
                     QStringLiteral("Es darf nur eine Instanz von Tresoro gestartet werden (kein Mehrbenutzerbetrieb möglich)\r\n")),
                 qPrintable(messages.first().Text));
        QVERIFY2(messages.first().Text.contains(QStringLiteral("tresoro-cli restore (Prozess %1)").arg(QCoreApplication::applicationPid())),
                 qPrintable(messages.first().Text));
        other.Release();
        // Once it has gone the window starts, and holds the database itself.
        f.app = std::make_unique<TTresoroApp>(f.folder.ProgramFile(), QStringList{}, f.LockName());
        QVERIFY(f.app->Start());
        TDatabaseLock after(f.folder.File(QStringLiteral("tresoro.gdb")));
        // While the window runs, a second lock attempt fails and reports the window program as
        // holder.
        QVERIFY(!after.TryAcquire(QStringLiteral("tresoro-cli projects")));
        QCOMPARE(after.HolderProgram(), QStringLiteral("Tresoro"));
        f.Finish();
        // Finish releases the program's lock.
        QVERIFY(after.TryAcquire(QStringLiteral("tresoro-cli projects")));
    }

    void closingAsksAboutAPendingInsert() {
        AppFixture f;
        QVERIFY(f.app->Start());
        TIBDataSet *phones = f.Dm().IBDataSetTelefon;
        // A row is inserted and filled but not posted, which leaves a pending insert in the phone
        // dataset.
        phones->Insert();
        phones->FieldByName(QStringLiteral("NAME")).SetValue(QStringLiteral("Meier"));

        // The answer is queued before close; No keeps the window open and close returns false.
        f.dialogs.AnswerMessage(mbNo);
        QVERIFY(!f.Main().close());
        QCOMPARE(f.dialogs.Messages().last().Text,
                 QStringLiteral("Daten wurden noch nicht gespeichert.\rFenster ohne zu speichern schließen?"));
        QCOMPARE(f.dialogs.Messages().last().Icon, TMsgIcon::Question);
        QCOMPARE(f.dialogs.Messages().last().Buttons, int(mbYes | mbNo | mbDefaultNo));
        QVERIFY(f.Main().isVisible());
        QCOMPARE(phones->State(), TDataSetState::dsInsert);

        // Yes closes without saving: the database disconnects and the unposted row never reaches
        // the table, as the fresh data module below counts.
        f.dialogs.AnswerMessage(mbYes);
        QVERIFY(f.Main().close());
        QVERIFY(!f.Dm().IBDatabase.Connected());
        QCOMPARE(f.Main().StatusBarMain->PanelText(2), QStringLiteral("disconnected"));
        f.Finish();
        TDataModule1 check(f.folder.ProgramFile());
        check.OpenDatabase();
        QCOMPARE(check.QueryValue(QStringLiteral("select count(*) from TBLTELEFON")).toInt(), 0);
    }

    void closingWithNothingPendingAsksNothing() {
        AppFixture f;
        QVERIFY(f.app->Start());
        QVERIFY(f.Main().close());
        // Nothing pending means not even the question about saving is asked.
        QCOMPARE(f.dialogs.Calls.size(), 0);
    }

    void formShowCanRunAgain() {
        AppFixture f;
        {
            // One project is committed before start, so FormShow finds projects and filters by
            // their id.
            TDataModule1 seed(f.folder.ProgramFile());
            seed.Connect();
            TSqlStatement s(seed.IBTransaction, QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (1, 'Eins')"));
            s.Execute();
            seed.IBTransaction.CommitRetaining();
        }
        QVERIFY(f.app->Start());
        TfrmMain &w = f.Main();
        // Each of these changes is state that FormShow must set back: tab, save button, calendar
        // month and the open database.
        w.AdvPageControl->setCurrentWidget(w.AdvTabSheetLog);
        w.SetSaveEnabled(true);
        // month % 12 + 1 is always the next month: 12 becomes 1, 3 becomes 4.
        w.PlannerCalendar->SetMonth(QDate::currentDate().month() % 12 + 1);
        f.Dm().CloseDatabase();  // as backup and restore do
        w.FormShow();
        QCOMPARE(w.AdvPageControl->currentWidget(), w.AdvTabSheetZugangsdaten);
        QVERIFY(!w.BtnSave->isEnabled());
        QCOMPARE(w.windowTitle(), QStringLiteral("Tresoro 1.1.1.5"));
        QCOMPARE(w.PlannerCalendar->SelectedDate(), QDate::currentDate());
        QVERIFY(f.Dm().ProjekteVorhanden);
        QCOMPARE(f.Dm().IBDataSetProjekt->RecordCount(), 1);
        // The e-mail dataset is restricted to the seeded project's id 1.
        QCOMPARE(f.Dm().IBDataSetEmail->SelectText(),
                 QStringLiteral("select * from tblemail\nwhere tblemail.projektid = '1'\n"));
        QCOMPARE(w.StatusBarMain->PanelText(2), QStringLiteral("connected: tresoro.gdb"));
        QVERIFY(f.WaitForLog(QStringLiteral("time to connect")));
        // One connect line from Start and one from this FormShow.
        QCOMPARE(f.LogText().count(QStringLiteral(": connected to: ")), 2);
    }

    void theAccessGridsColumnsFollowItsWidth() {
        AppFixture f;
        QVERIFY(f.app->Start());
        TfrmMain &w = f.Main();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Three widths, each narrower or wider than the last, so the columns must follow both
        // growth and shrinking.
        for (int width : {956, 1300, 700}) {
            w.resize(width, 573);
            QApplication::processEvents();
            TDBGridView *grid = w.DBAdvGridZugangsdaten;
            // The grid's own width is used, not the window's.
            const int W = grid->width();
            QHeaderView *h = grid->horizontalHeader();
            QCOMPARE(h->sectionSize(0), W / 3);
            QCOMPARE(h->sectionSize(2), W / 5);
            // The middle column takes the rest less 4: with W = 900 that is 300, 180 and 900 - 300
            // - 180 - 4 = 416.
            QCOMPARE(h->sectionSize(1), W - W / 3 - W / 5 - 4);
        }
    }

    // A log file that cannot be written is told once, in the status message;
    // the program runs on.
    void aLogThatCannotBeWrittenIsToldOnce() {
        AppFixture f;
        // A folder in the log file's place makes opening it fail, while Start still succeeds.
        QVERIFY(QDir(f.folder.Path()).mkdir(QStringLiteral("tresoro.log")));  // refused even to the superuser
        QVERIFY(f.app->Start());
        TfrmMain &w = f.Main();
        const QString told = w.CurrentStatusMessage();
        QVERIFY2(told.startsWith(QStringLiteral("Das Protokoll wird nicht geschrieben: die Datei %1 kann nicht geöffnet werden.")
                                     .arg(f.folder.File(QStringLiteral("tresoro.log")))),
                 qPrintable(told));
        w.StatusMessage(QStringLiteral("weiter"));
        // FormShow runs again; the earlier message "weiter" must stay, so the log failure is not
        // reported a second time.
        w.FormShow();  // as after a backup: not told again
        QCOMPARE(w.CurrentStatusMessage(), QStringLiteral("weiter"));
    }

    // A status message longer than its panel ends in an ellipsis and is
    // shown whole as a hint below the panel's own; a short one is whole.
    void aLongStatusMessageIsCutAtItsEnd() {
        AppFixture f;
        QVERIFY(f.app->Start());
        TfrmMain &w = f.Main();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The panel label with the object name StatusPanel3, which belongs to panel index 3.
        auto *panel = w.StatusBarMain->findChild<QLabel *>(QStringLiteral("StatusPanel3"));
        QVERIFY(panel);
        const QString longText = QStringLiteral("komplettes Projekt Ein sehr langer Projektname für den Test wurde gelöscht "
                                                "(mit Löschweitergabe an Detaildatensätze)");
        w.StatusMessage(longText);
        QCOMPARE(w.CurrentStatusMessage(), longText);
        QVERIFY2(panel->text().startsWith(QStringLiteral("komplettes Projekt")) && panel->text().endsWith(QChar(0x2026)),
                 qPrintable(panel->text()));
        // The cut text fits inside the label's contents.
        QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width());
        // A tooltip request at a point inside the panel; the tooltip shown is the panel's hint, a
        // line break, then the whole message.
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), panel->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(panel, &help);
        QCOMPARE(QToolTip::text(), QStringLiteral("Fehler-/ Hinweismeldungen\n") + longText);
        QToolTip::hideText();
        // The panel's own hint keeps only its fixed text; the message is added to the tooltip
        // alone.
        QCOMPARE(w.StatusBarMain->PanelHint(3), QStringLiteral("Fehler-/ Hinweismeldungen"));
        w.StatusMessage(QStringLiteral("kurz"));
        QCOMPARE(panel->text(), QStringLiteral("kurz"));
        // Names in a status message are shown as typed, cut or whole.
        for (const QString &name : {QStringLiteral("<b>fett</b>"), QStringLiteral("<Kunde> ") + longText}) {
            const QString text = QStringLiteral("Projekt %1 wurde gesichert").arg(name);
            w.StatusMessage(text);
            // Dropping the last shown character removes the ellipsis of a cut text, or the last
            // letter of a whole one; either way the rest must begin the message.
            QVERIFY2(text.startsWith(ShownText(panel).chopped(1)), qPrintable(ShownText(panel)));
            QApplication::sendEvent(panel, &help);
            // Only a cut message has its whole text in the tooltip, so the check runs only when
            // the panel text differs.
            if (panel->text() != text) QTRY_COMPARE(ShownToolTip(), QStringLiteral("Fehler-/ Hinweismeldungen\n") + text);
            QToolTip::hideText();
        }
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // The child check comes after QApplication exists and before any test runs.
    if (qEnvironmentVariableIsSet(kChildFolder)) return RunChild();
    TestStartup tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_startup.moc"
