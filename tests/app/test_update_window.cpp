// The update window and the automatic check on the real program, against a
// loopback server named in tresoro.ini: the setting, the date of the last
// check, the boxes, the button, and the window opening by itself.

#include <QtTest>

#include "AppFixture.h"
#include "LoopbackServer.h"
#include "services/core/updatecheck/UpdateCheck.h"
#include "services/core/update/WebUpdate.h"
#include "services/window/UpdateWindow.h"
#include "support/Committed.h"

namespace {
// Fixture for one test. Before the program starts, it writes tresoro.ini so the update URL points
// at the loopback server's /update/tresoro.inf. It also sets the automatic flag and the last-check
// date in TBLALLGEMEIN of tresoro.gdb. Both arguments go into the SQL as raw literals, so callers
// pass NULL, a number, or a quoted date such as '2020-05-05'.
struct Run : AppFixture {
    // The member server is already constructed when this body calls server.Url. The database is
    // opened on its own connection, committed and closed here, so the values are on disk before a
    // test calls app->Start().
    explicit Run(const QString &automatic = QStringLiteral("1"), const QString &lastCheck = QStringLiteral("NULL")) {
        QFile ini(folder.File(QStringLiteral("tresoro.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[update]\nurl=" + server.Url(QStringLiteral("/update/tresoro.inf")).toUtf8() + "\n");
        ini.close();
        TIBDatabase db;
        db.DatabaseName = folder.File(QStringLiteral("tresoro.gdb"));
        db.Password = QStringLiteral("masterkey");
        TIBTransaction tr(db);
        db.Open();
        {
            // arg pastes the strings unquoted. The default lastCheck NULL clears the date. An
            // automatic value of NULL leaves the flag unset, which the last test expects the
            // program to turn into 1.
            TSqlStatement st(tr, QStringLiteral("update TBLALLGEMEIN set AUTOMATICUPDATE = %1, LASTUPDATETESTDATUM = %2").arg(automatic, lastCheck));
            st.Execute();
        }
        tr.Commit();
        db.Close();
    }
    // Reads one value through CommittedValue on the database file, apart from the program's own
    // connection, so a test sees only what the program has committed.
    QVariant Committed(const QString &sql) const { return CommittedValue(folder.File(QStringLiteral("tresoro.gdb")), sql); }
    TfrmUpdate &Window() { return *app->frmUpdate; }
    // Opens the window from the tool bar; `script` acts on it while it is shown.
    void Open(const std::function<void(TfrmUpdate &)> &script) {
        // The script must be registered before the trigger, which shows the window as a modal
        // dialog. The static_cast relies on that modal dialog being the update window.
        dialogs.AnswerModal([script](QDialog *d) { script(*static_cast<TfrmUpdate *>(d)); });
        Main().BtnWebUpdate->trigger();
    }
    // Each Run owns its server. The constructor takes the control-file URL from it, and tests add
    // answers with Serve or Route after construction but before Start.
    TLoopbackServer server;
};
}  // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT
private slots:
    // The flag starts at 0. Opening shows the box unticked, the button idle and the progress
    // empty, and closing unchanged keeps 0 committed. A second opening that clicks the box must
    // commit 1.
    void openingShowsTheSettingAndClosingWritesIt() {
        Run r(QStringLiteral("0"));
        QVERIFY(r.app->Start());
        QVERIFY(r.Main().BtnWebUpdate->isEnabled());
        r.Open([](TfrmUpdate &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("WebUpdate"));
            QCOMPARE(w.BitBtnWebUpdate->text(), QStringLiteral("auf Update prüfen"));
            QVERIFY(w.BitBtnWebUpdate->isEnabled());
            QCOMPARE(w.LabelUpdateVersuch->text(), QStringLiteral("Letzter Updateversuch:  "));
            QVERIFY(!w.CBAutomaticUpdateEnabled->isChecked());
            QCOMPARE(w.ProgressBarWebUpdate->value(), 0);
        });
        QVERIFY(r.Window().UpdateSettingChanged);  // the box changed state on opening
        QCOMPARE(r.Committed(QStringLiteral("select AUTOMATICUPDATE from TBLALLGEMEIN")).toInt(), 0);
        r.Open([](TfrmUpdate &w) { w.CBAutomaticUpdateEnabled->click(); });
        QCOMPARE(r.Committed(QStringLiteral("select AUTOMATICUPDATE from TBLALLGEMEIN")).toInt(), 1);
    }

    void noNewVersionWritesTheDateAndCloses() {
        Run r;
        // The control file uses CRLF line ends and names the local program through {APP} in
        // localversion.
        r.server.Serve(QStringLiteral("/update/tresoro.inf"), "[update]\r\ndate=01/01/2000\r\nlocalversion={APP}tresoro\r\n");
        QFile program(r.folder.ProgramFile());  // newer than the server's date
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.close();
        QVERIFY(r.app->Start());
        bool closed = false;
        r.Open([&](TfrmUpdate &w) {
            QTest::mouseClick(w.BitBtnWebUpdate, Qt::LeftButton);
            // Read right after the click returns: the whole check, its box and the window closing
            // itself happen inside the click.
            closed = !w.isVisible();
            QCOMPARE(w.BitBtnWebUpdate->text(), QStringLiteral("auf Update prüfen"));
        });
        QVERIFY(closed);
        const auto boxes = r.dialogs.Messages();
        QVERIFY(!boxes.isEmpty());
        QCOMPARE(boxes.last().Text, QStringLiteral("Keine neue Version von Tresoro verfügbar\r\nDies ist die aktuelle Version."));
        QCOMPARE(boxes.last().Caption, QStringLiteral("Information"));
        // The last-check column must hold the current date after a run that found nothing new.
        QCOMPARE(r.Committed(QStringLiteral("select LASTUPDATETESTDATUM from TBLALLGEMEIN")).toDate(), QDate::currentDate());
    }

    // A 404 for the control file gives an error box, and the button returns with its idle text.
    // The status bar shows the status part, and the stored date stays 2020-05-05.
    void aMissingControlFileSaysSoAndTheButtonComesBack() {
        Run r(QStringLiteral("1"), QStringLiteral("'2020-05-05'"));
        // Serve's third argument is the HTTP status; only the boxes and the status bar are
        // checked, not this body.
        r.server.Serve(QStringLiteral("/update/tresoro.inf"), "nicht da", 404);
        QVERIFY(r.app->Start());
        r.Open([&](TfrmUpdate &w) {
            QTest::mouseClick(w.BitBtnWebUpdate, Qt::LeftButton);
            QVERIFY(w.BitBtnWebUpdate->isEnabled());
            QCOMPARE(w.BitBtnWebUpdate->text(), QStringLiteral("auf Update prüfen"));
            QVERIFY2(w.StatusBar1->currentMessage().contains(QStringLiteral(", Status: ")), qPrintable(w.StatusBar1->currentMessage()));
        });
        QCOMPARE(r.dialogs.Messages().last().Text,
                 QStringLiteral("Datei TRESORO.INF auf Updateserver nicht gefunden -> WUPDATE.LOG\r\nInternetzugang freigeschaltet?"));
        QCOMPARE(r.dialogs.Messages().last().Caption, QStringLiteral("Fehler"));
        QCOMPARE(r.Committed(QStringLiteral("select LASTUPDATETESTDATUM from TBLALLGEMEIN")).toDate(), QDate(2020, 5, 5));
    }

    // A file the control file names is missing: the box names that file.
    void aMissingUpdateFileIsNamed() {
        Run r(QStringLiteral("1"), QStringLiteral("'2020-05-05'"));
        r.server.Serve(QStringLiteral("/update/tresoro.inf"),
                       "[update]\nunconditional=1\n[files]\ncount=1\n[file1]\nurl=/f/neu.dat\n");
        r.server.Serve(QStringLiteral("/f/neu.dat"), "weg", 404);
        QVERIFY(r.app->Start());
        // One Yes is queued for the question box, as in the running-check test where it starts the
        // download.
        r.dialogs.AnswerMessage(mbYes);
        r.Open([&](TfrmUpdate &w) { QTest::mouseClick(w.BitBtnWebUpdate, Qt::LeftButton); });
        QStringList texts;
        // All box texts are gathered, so the check does not depend on which box came last.
        for (const TDialogCall &c : r.dialogs.Messages()) texts << c.Text;
        QVERIFY2(texts.contains(QStringLiteral("Die Datei neu.dat konnte nicht vom Updateserver geladen werden (HTTP-Status 404) -> WUPDATE.LOG")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        // No box may name TRESORO.INF, so a failed listed file is not reported as a missing
        // control file.
        QVERIFY(!texts.join(QLatin1Char('|')).contains(QStringLiteral("TRESORO.INF")));
    }

    // The check goes to a loopback port where no server was set up. Right after the click the
    // button stays disabled with its running text. No box appears, and the date is untouched.
    void noServerLeavesTheButtonDisabledAndTheDate() {
        Run r(QStringLiteral("1"), QStringLiteral("'2020-05-05'"));
        QVERIFY(r.app->Start());
        // Set on the engine after Start, so it replaces the URL read from tresoro.ini.
        r.Window().WebUpdate().URL = QStringLiteral("http://127.0.0.1:1/update/tresoro.inf");
        r.Open([&](TfrmUpdate &w) {
            QTest::mouseClick(w.BitBtnWebUpdate, Qt::LeftButton);
            QVERIFY(!w.BitBtnWebUpdate->isEnabled());
            QCOMPARE(w.BitBtnWebUpdate->text(), QStringLiteral("Updateprüfung gestartet..."));
        });
        QCOMPARE(r.dialogs.Messages().size(), 0);
        QCOMPARE(r.Committed(QStringLiteral("select LASTUPDATETESTDATUM from TBLALLGEMEIN")).toDate(), QDate(2020, 5, 5));
    }

    // An error box in the middle of a run (a missing file) does not bring the
    // button back while a second file still downloads: a second check cannot
    // start inside the first. Closing the window then cancels the run, and
    // no downloaded piece stays in the program folder.
    void aRunningCheckKeepsTheButtonAndClosingCancelsIt() {
        Run r;
        r.server.Serve(QStringLiteral("/update/tresoro.inf"),
                       "[update]\nunconditional=1\n[files]\ncount=2\n[file1]\nurl=/f/fehlt\n[file2]\nurl=/f/haengt\n");
        // A route that never answers holds the second download open, keeping the check running
        // while the timer below acts.
        TRoute hang;
        hang.What = TRoute::Kind::NoAnswer;
        r.server.Route(QStringLiteral("/f/haengt"), hang);
        QVERIFY(r.app->Start());
        TWebUpdate &engine = r.Window().WebUpdate();
        engine.Limits.AnswerTimeoutMs = 20000;  // a cancel ends this wait long before
        r.dialogs.AnswerMessage(mbYes);           // download the files
        r.dialogs.AnswerMessage(mbOK);            // the missing file's box
        int checks = 0;
        // Counts OnStatus notifications carrying number 963 across the run, including the click
        // made during the hanging download; exactly one is expected.
        QObject::connect(&engine, &TWebUpdate::OnStatus, [&checks](int number, const QString &, int, int) { checks += number == 963; });
        bool enabledMeanwhile = true;
        r.Open([&](TfrmUpdate &w) {
            // The window is the context, so the connection ends with the window. Only the hanging
            // file's URL reacts. The 300 ms delay lets that download start waiting before the
            // second click and the close.
            QObject::connect(&engine, &TWebUpdate::OnBeforeFileDownload, &w, [&](const QString &url) {
                if (!url.endsWith(QLatin1String("/f/haengt"))) return;
                QTimer::singleShot(300, &w, [&] {
                    // Sampled before the second click: the missing file's box has already been
                    // answered, yet the button must still be disabled.
                    enabledMeanwhile = w.BitBtnWebUpdate->isEnabled();
                    QTest::mouseClick(w.BitBtnWebUpdate, Qt::LeftButton);
                    w.close();
                });
            });
            QTest::mouseClick(w.BitBtnWebUpdate, Qt::LeftButton);
            // The first click returns only after the timer's close, so the window is already
            // hidden here.
            QVERIFY(!w.isVisible());
        });
        QVERIFY(!enabledMeanwhile);
        QCOMPARE(checks, 1);
        // The engine itself must report the run as over, not just the window as hidden.
        QVERIFY(!engine.Running());
        QCOMPARE(QDir(r.folder.Path()).entryList({QStringLiteral("WUPD*")}, QDir::Files), QStringList{QStringLiteral("WUPDATE.LOG")});
        QFile log(r.folder.File(QStringLiteral("WUPDATE.LOG")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log must record the cancel that closing the window caused.
        QVERIFY(log.readAll().contains("Check cancelled"));
        QVERIFY(r.Main().isVisible());
        r.Finish();
    }

    // The window opens when the last check and the program file's date are both 31 days old, and
    // not at 30.
    void theWindowOpensByItselfOnlyWhenBothAreOld_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("opens");
        QTest::newRow("31/31") << 31 << true;
        QTest::newRow("30/30") << 30 << false;
    }
    void theWindowOpensByItselfOnlyWhenBothAreOld() {
        QFETCH(int, days);
        QFETCH(bool, opens);
        const QDate last = QDate::currentDate().addDays(-days);
        // The flag is NULL and the last check lies `days` back, written as a quoted ISO date.
        Run r(QStringLiteral("NULL"), QLatin1Char('\'') + last.toString(Qt::ISODate) + QLatin1Char('\''));
        QFile program(r.folder.ProgramFile());
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.close();
        // An empty modal answer lets the window close again at once if it opens; the call stays
        // recorded in dialogs.Calls.
        r.dialogs.AnswerModal([](QDialog *) {});
        QVERIFY(r.app->Start());
        // The program file is as old as the check: "now" moves on instead.
        const QDateTime now = updatecheck::ProgramFileDate(r.folder.ProgramFile()).addDays(days).addSecs(120);
        // The main window's clock now returns the program file's date plus days plus 120 s. With
        // 31 this is 31 days and two minutes past it.
        r.Main().UpdateCheckNow = [now] { return now; };
        // The log line shows the NULL flag was found and set to 1. The short wait after it gives
        // the window time to open before the calls are searched.
        QVERIFY(r.WaitForLog(QStringLiteral("AUTOMATICUPDATE auf 1 gesetzt, da NIL vorgefunden")));
        QTest::qWait(100);
        bool shown = false;
        // The fixture records the update window's opening as a modal call with text frmUpdate.
        for (const TDialogCall &c : r.dialogs.Calls) shown = shown || (c.Kind == QLatin1String("modal") && c.Text == QLatin1String("frmUpdate"));
        QCOMPARE(shown, opens);
        QCOMPARE(r.Committed(QStringLiteral("select AUTOMATICUPDATE from TBLALLGEMEIN")).toInt(), 1);
    }
};

QTEST_MAIN(TestUpdateWindow)
#include "test_update_window.moc"
