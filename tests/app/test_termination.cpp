// A termination signal (logout, shutdown, kill) to the running window
// program: a backup or restore runs to its end first, a running update
// check is cancelled; then the program closes, and what it reported is what
// happened. The signals are blocked and read as the program reads them.

#include <QtTest>

#include <csignal>
#include <unistd.h>

#include "AppFixture.h"
#include "LoopbackServer.h"
#include "platform/core/TerminationSignals.h"
#include "services/core/update/WebUpdate.h"
#include "services/window/BackupCommands.h"
#include "services/window/UpdateWindow.h"
#include "support/Committed.h"

namespace {
// Set by each test before Start and cleared in cleanup, so a signal between tests reaches no
// program.
TTresoroApp *gApp = nullptr;  // the program the signal handler serves

void AddProject(TDataModule1 &dm, const char *name) {
    // The id comes from the generator, and CommitRetaining makes the row committed before the
    // restore.
    TSqlStatement st(dm.IBTransaction, QStringLiteral("INSERT INTO TBLPROJEKT (ID, PROJEKTNAME) VALUES "
                                                      "(GEN_ID(GEN_TBLPROJEKT_ID, 1), '%1')")
                                           .arg(QLatin1String(name)));
    st.Execute();
    dm.IBTransaction.CommitRetaining();
}
}  // namespace

class TestTermination : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { gApp = nullptr; }

    void aSignalDuringARestoreClosesTheWindowAfterIt() {
        AppFixture f;
        gApp = f.app.get();
        QVERIFY(f.app->Start());
        TfrmMain &w = f.Main();
        // Two answers for the backup: the confirmation and the closing message.
        f.dialogs.AnswerMessage(mbYes);
        f.dialogs.AnswerMessage(mbOK);
        w.TBItemBackup->trigger();
        // Added after the backup, so its absence at the end shows the restore ran to its end.
        AddProject(f.Dm(), "Later");  // gone once the restore is done

        auto *commands = w.findChild<TBackupCommands *>();
        QVERIFY(commands);
        const QString fresh = f.folder.File(QStringLiteral("tresoro.gdb.neu"));
        bool sent = false;
        const std::function<void()> processEvents = commands->Runner.ProcessEvents;
        // The restore's event hook is wrapped: once the new database file exists, the process
        // signals itself once, then the original hook runs, so the signal arrives during the
        // restore.
        commands->Runner.ProcessEvents = [&] {
            if (!sent && QFile::exists(fresh)) {
                sent = true;
                ::kill(::getpid(), SIGTERM);
            }
            processEvents();
        };
        f.dialogs.AnswerMessage(mbYes);
        f.dialogs.AnswerMessage(mbOK);
        w.TBItemRestore->trigger();
        // The signal was actually sent while the restore ran.
        QVERIFY(sent);
        QTRY_VERIFY(!w.isVisible());
        const auto boxes = f.dialogs.Messages();
        QCOMPARE(boxes.last().Text, QStringLiteral("Datenbank wurde aus Backup TRESOROBACKUP wieder hergestellt."));
        // No message along the way was an error.
        for (const TDialogCall &box : boxes) QVERIFY2(box.Icon != TMsgIcon::Error, qPrintable(box.Text));
        f.Finish();
        QCOMPARE(CommittedValue(f.folder.File(QStringLiteral("tresoro.gdb")),
                                QStringLiteral("select count(*) from TBLPROJEKT where PROJEKTNAME = 'Later'"))
                     .toInt(),
                 0);
        // The new file is gone once the restore is done.
        QVERIFY(!QFile::exists(fresh));
    }

    void aSignalDuringAnUpdateCheckCancelsItAndCloses() {
        AppFixture f;
        TLoopbackServer server;
        {
            QFile ini(f.folder.File(QStringLiteral("tresoro.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The program's ini file points the update check at the local server.
            ini.write("[update]\nurl=" + server.Url(QStringLiteral("/update/tresoro.inf")).toUtf8() + "\n");
        }
        // One file to download, whose route never answers, so the download hangs until cancelled.
        server.Serve(QStringLiteral("/update/tresoro.inf"), "[update]\nunconditional=1\n[files]\ncount=1\n[file1]\nurl=/f/haengt\n");
        TRoute hang;
        hang.What = TRoute::Kind::NoAnswer;
        server.Route(QStringLiteral("/f/haengt"), hang);
        gApp = f.app.get();
        QVERIFY(f.app->Start());
        TfrmUpdate &window = *f.app->frmUpdate;
        TWebUpdate &engine = window.WebUpdate();
        engine.Limits.AnswerTimeoutMs = 20000;  // a cancel ends this wait long before
        QObject::connect(&engine, &TWebUpdate::OnBeforeFileDownload, &window, [&window](const QString &) {
            // 300 ms after the download begins, the process signals itself.
            QTimer::singleShot(300, &window, [] { ::kill(::getpid(), SIGTERM); });
        });
        f.dialogs.AnswerMessage(mbYes);  // download the files
        bool closedAfterRun = false;
        // Inside the update window's modal loop the start button is clicked; the click returns
        // only after the check ended, and by then the window must be hidden and the engine
        // stopped.
        f.dialogs.AnswerModal([&](QDialog *) {
            QTest::mouseClick(window.BitBtnWebUpdate, Qt::LeftButton);
            closedAfterRun = !window.isVisible() && !engine.Running();
        });
        f.Main().BtnWebUpdate->trigger();
        QVERIFY(closedAfterRun);
        QTRY_VERIFY(!f.Main().isVisible());
        // Of the files starting with WUPD only the log remains; nothing partly downloaded is left.
        QCOMPARE(QDir(f.folder.Path()).entryList({QStringLiteral("WUPD*")}, QDir::Files), QStringList{QStringLiteral("WUPDATE.LOG")});
        f.Finish();
    }
};

int main(int argc, char **argv) {
    // As the program does: before any thread, then read in the event loop.
    BlockTerminationSignals();
    QApplication app(argc, argv);
    InstallTerminationHandler([] {
        // The handler runs in the event loop and forwards to the program under test only while a
        // test has set it.
        if (gApp) gApp->TerminationSignalArrived();
    });
    TestTermination test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_termination.moc"
