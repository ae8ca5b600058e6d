/*
 * Runs TWebUpdate against a local HTTP server: TLoopbackServer serves the control file and the
 * files it names, TScriptedDialogs supplies the answers to message boxes, and DoUpdate returns a
 * TResult. The tests compare that result, the OnStatus event numbers in order, WUPDATE.LOG lines
 * and the files left in a temporary program folder. init builds a fresh server, folders, dialogs
 * hook and engine for each test and records OnStatus and OnFileProgress into events_ and
 * progress_; cleanup destroys the engine. The restart tests start a real updater and helper
 * programs and wait for the files these write.
 */
#include <QtTest>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "LoopbackServer.h"
#include "services/core/update/UpdateRules.h"
#include "services/core/update/WebUpdate.h"
#include "store/core/IBDatabase.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"

namespace {
// One OnStatus emission. The connection in init receives number, text, error and status in that
// order and stores them as {Number, Error, Status, Text}.
struct TEvent {
    int Number, Error, Status;
    QString Text;
};

// Returns an empty array when the file is missing or cannot be opened, so a check on an absent
// file compares against empty content instead of failing here.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TestWebUpdate : public QObject {
    Q_OBJECT
    std::unique_ptr<TLoopbackServer> server_;
    // prog_ serves as the program folder and tmp_ as the engine's temporary folder; both are fresh
    // for each test and removed with their contents when replaced or destroyed.
    std::unique_ptr<QTemporaryDir> prog_, tmp_;
    std::unique_ptr<TWebUpdate> engine_;
    // Points at the hook returned by Install; it is reassigned in each init.
    TScriptedDialogs *dialogs_ = nullptr;
    QList<TEvent> events_;
    // Holds the second argument of each OnFileProgress emission, one entry per emission, including
    // the control file's.
    QList<qint64> progress_;

    // Joins the folder path, a slash and name. With no name it yields the folder with a trailing
    // slash, the form handed to ProgramFolder; for example, path /tmp/p gives /tmp/p/, and name a
    // gives /tmp/p/a.
    QString Prog(const QString &name = QString()) const { return prog_->path() + QLatin1Char('/') + name; }
    QList<int> Numbers() const {
        QList<int> n;
        for (const TEvent &e : events_) n << e.Number;
        return n;
    }
    // Serves control at the path the engine's URL points to, so each call replaces what the engine
    // will fetch, then runs one update to its result.
    TWebUpdate::TResult Run(const QByteArray &control) {
        server_->Serve(QStringLiteral("/update/tresoro.inf"), control);
        return engine_->DoUpdate();
    }
    // The log is read as Latin-1 and split at CRLF; SkipEmptyParts drops the empty piece after the
    // final line break, so the list holds exactly the written lines.
    QStringList LogLines() const {
        return QString::fromLatin1(ReadAll(Prog(QStringLiteral("WUPDATE.LOG")))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

private slots:
    void init() {
        server_ = std::make_unique<TLoopbackServer>();
        prog_ = std::make_unique<QTemporaryDir>();
        tmp_ = std::make_unique<QTemporaryDir>();
        dialogs_ = &TScriptedDialogs::Install();
        engine_ = std::make_unique<TWebUpdate>();
        // The engine fetches the control file from the loopback server at the same path that Run
        // serves.
        engine_->URL = server_->Url(QStringLiteral("/update/tresoro.inf"));
        engine_->ProgramFolder = Prog();
        // Given with a trailing slash, since the Spawn text checked later appends upd.exe directly
        // to TempFolder.
        engine_->TempFolder = tmp_->path() + QLatin1Char('/');
        // A short answer timeout keeps the no-answer cases quick; the cancel test raises it.
        engine_->Limits.AnswerTimeoutMs = 800;
        events_.clear();
        progress_.clear();
        connect(engine_.get(), &TWebUpdate::OnStatus, this,
                [this](int n, const QString &t, int e, int s) { events_ << TEvent{n, e, s, t}; });
        connect(engine_.get(), &TWebUpdate::OnFileProgress, this, [this](qint64, qint64 r) { progress_ << r; });
    }
    // Only the engine is destroyed here; the server, folders and dialogs hook are replaced by the
    // next init.
    void cleanup() { engine_.reset(); }

    void noNewVersionIsLoggedByteForByte() {
        // An empty file in the program folder is the local file that the control file's
        // localversion entry points to through {APP}.
        QFile local(Prog(QStringLiteral("tresoro")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.close();
        // This control file uses CRLF line breaks while the others use LF, and both lead to the
        // expected results.
        QCOMPARE(Run("[update]\r\ndate=01/01/2000\r\nlocalversion={APP}tresoro\r\n"), TWebUpdate::TResult::NoUpdate);
        // There are eight events here, and below eight log lines, one per event.
        QCOMPARE(Numbers(), (QList<int>{963, 918, 921, 915, 926, 928, 930, 949}));
        // Index 6 is event 930, which is logged with Status 4, as the line checked below shows.
        QCOMPARE(events_[6].Status, 4);
        const QStringList lines = LogLines();
        QCOMPARE(lines.size(), 8);
        const QRegularExpression stamp(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d : "));
        QVERIFY(stamp.match(lines[3]).hasMatch());
        // mid(19) skips the timestamp matched above: dd.mm.yyyy hh:mm:ss is 10 + 1 + 8 = 19
        // characters. That leaves the separator, bracketed number, text, status and error; event
        // 963 has empty text, hence the two spaces.
        QCOMPARE(lines[0].mid(19), QStringLiteral(" : [963]  (Status:0) (Error:0)"));
        QCOMPARE(lines[3].mid(19), QStringLiteral(" : [915] Download : ") + engine_->URL + QStringLiteral(" (Status:3) (Error:0)"));
        QCOMPARE(lines[6].mid(19), QStringLiteral(" : [930] No new version found (Status:4) (Error:0)"));
        // The first request the server received must carry the engine's User-Agent header.
        QVERIFY(server_->Requests[0].contains("User-Agent: TWebUpdate"));
    }

    // kind picks the failure served for the control file; numbers is the expected event sequence,
    // and error is the code carried by the fifth event, with 0 where none is checked. A missing
    // answer yields 917 in place of 916, and an oversized body yields neither.
    void controlFileFailures_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("error");
        QTest::newRow("404") << 0 << QList<int>{963, 918, 921, 915, 916, 925, 949} << 404;
        QTest::newRow("500") << 1 << QList<int>{963, 918, 921, 915, 916, 925, 949} << 500;
        QTest::newRow("no answer") << 2 << QList<int>{963, 918, 921, 915, 917, 925, 949} << 0;
        QTest::newRow("redirect loop") << 3 << QList<int>{963, 918, 921, 915, 916, 925, 949} << 302;
        QTest::newRow("beyond 64 KiB") << 4 << QList<int>{963, 918, 921, 915, 925, 949} << 0;
    }
    void controlFileFailures() {
        QFETCH(int, kind);
        QFETCH(QList<int>, numbers);
        QFETCH(int, error);
        const QString path = QStringLiteral("/update/tresoro.inf");
        TRoute r;
        if (kind == 0) r.Status = 404;
        if (kind == 1) r.Status = 500;
        if (kind == 2) r.What = TRoute::Kind::NoAnswer;
        if (kind == 3) {
            r.What = TRoute::Kind::Redirect;
            // Redirects to its own path, so following it never ends elsewhere and the run fails
            // with 302.
            r.Location = path.toLatin1();
        }
        // One byte more than 64 KiB; for this case the run emits neither 916 nor 917.
        if (kind == 4) r.Body = QByteArray(64 * 1024 + 1, ';');
        server_->Route(path, r);
        QCOMPARE(engine_->DoUpdate(), TWebUpdate::TResult::NoControlFile);
        QCOMPARE(Numbers(), numbers);
        // Index 4 is the fifth event, which for an HTTP failure carries the status code as Error,
        // Status 6 and a text such as Http status : 404.
        if (error) {
            QCOMPARE(events_[4].Error, error);
            QCOMPARE(events_[4].Status, 6);
            QCOMPARE(events_[4].Text, QStringLiteral("Http status : %1").arg(error));
        }
    }

    void offlineEndsAfterTheCheck() {
        // Port 1 of localhost is not the test server. With IsOnline answering false, the run ends
        // after two events, before the Download event 915.
        engine_->URL = QStringLiteral("http://localhost:1/update/tresoro.inf");
        engine_->IsOnline = [] { return false; };
        QCOMPARE(engine_->DoUpdate(), TWebUpdate::TResult::NoConnection);
        QCOMPARE(Numbers(), (QList<int>{963, 918}));
    }

    void downloadsADueFileWithProgress() {
        // The body is 10000 bytes, so progress reads 4096, 8192 and 10000: two steps of 4096 and a
        // last one of 1808.
        const QByteArray body(10000, 'z');
        server_->Serve(QStringLiteral("/f/data.bin"), body);
        // Answers Yes to the one question, Download update files ?, whose text and buttons are
        // checked below.
        dialogs_->AnswerMessage(mbYes);
        // targetdir {APP}sub puts the file in sub of the program folder. newchecksum is computed
        // by update::Checksum over the very body served, so size and checksum both match.
        const QByteArray control = "[update]\nunconditional=1\n[files]\ncount=1\n[file1]\nurl=/f/data.bin\ntargetdir={APP}sub\n"
                                   "newsize=10000\nnewchecksum=" + QByteArray::number(update::Checksum(body)) + "\n";
        QCOMPARE(Run(control), TWebUpdate::TResult::Downloaded);
        QCOMPARE(ReadAll(Prog(QStringLiteral("sub/data.bin"))), body);
        // The control file came first, in one block.
        QCOMPARE(progress_.mid(1), (QList<qint64>{4096, 8192, 10000}));
        QCOMPARE(dialogs_->Messages().size(), 1);
        QCOMPARE(dialogs_->Messages()[0].Text, QStringLiteral("Download update files ?"));
        QCOMPARE(dialogs_->Messages()[0].Buttons, mbYes | mbNo);
        QCOMPARE(Numbers(), (QList<int>{963, 918, 921, 915, 926, 943, 915, 948, 949}));
        // Among WUPD* files only the log remains, so the download left no temporary file behind.
        QCOMPARE(QDir(Prog()).entryList({QStringLiteral("WUPD*")}, QDir::Files), QStringList{QStringLiteral("WUPDATE.LOG")});
    }

    // A killed run leaves its partial download beside the program; the next
    // run clears it, and nothing else of the engine's.
    void aKilledRunsPartialDownloadIsClearedByTheNext() {
        // These are two leftovers, a .part file and another WUPD-prefixed file; only the .part one
        // is to be removed.
        for (const QString &name : {QStringLiteral("WUPD~a1B2c3.part"), QStringLiteral("WUPDtresoro")}) {
            QFile f(Prog(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half");
        }
        server_->Serve(QStringLiteral("/f/data.bin"), QByteArray(100, 'z'));
        dialogs_->AnswerMessage(mbYes);
        QCOMPARE(Run("[update]\nunconditional=1\n[files]\ncount=1\n[file1]\nurl=/f/data.bin\ntargetdir={APP}\n"),
                 TWebUpdate::TResult::Downloaded);
        // Sorted by name so that the list compares in a fixed order.
        QCOMPARE(QDir(Prog()).entryList({QStringLiteral("WUPD*")}, QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("WUPDATE.LOG"), QStringLiteral("WUPDtresoro")}));
        QVERIFY(LogLines().contains(QStringLiteral("Removed partial download WUPD~a1B2c3.part")));
    }

    // Each row stops the update at a different prompt; last is an event number that must appear in
    // that run.
    void declinesStopTheUpdate_data() {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<int>("last");
        QTest::newRow("question No") << QByteArray("[update]\nunconditional=1\n[files]\ncount=1\n[file1]\nurl=/f/a\n") << 948;
        QTest::newRow("query No") << QByteArray("[update]\nunconditional=1\n[action]\nquery=Weiter?\n") << 936;
        QTest::newRow("whatsnew Cancel") << QByteArray("[update]\nunconditional=1\n[whatsnew]\nfile=/f/news\n") << 938;
        QTest::newRow("licence declined") << QByteArray("[update]\nunconditional=1\n[eula]\nfile=/f/news\n") << 940;
    }
    void declinesStopTheUpdate() {
        QFETCH(QByteArray, control);
        QFETCH(int, last);
        server_->Serve(QStringLiteral("/f/a"), "new");
        server_->Serve(QStringLiteral("/f/news"), "Neu: alles");
        // Scripts a No and then a Cancel answer for message boxes.
        dialogs_->AnswerMessage(mbNo);
        dialogs_->AnswerMessage(mbCancel);
        const TWebUpdate::TResult r = Run(control);
        QCOMPARE(r, TWebUpdate::TResult::Cancelled);
        // The declined file a was never written to the program folder.
        QVERIFY(!QFile::exists(Prog(QStringLiteral("a"))));
        QVERIFY(Numbers().contains(last));
        // Every run in these tests ends with event 949, and cancelled ones do too.
        QCOMPARE(Numbers().back(), 949);
    }

    // Each entry is appended to a [file1] section and may add further sections; reason is text
    // that the log must contain.
    void refusals_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("reason");
        QTest::newRow("outside by ..") << QByteArray("url=/f/a\ntargetdir={APP}..\n") << "lies outside the program folder";
        QTest::newRow("absolute") << QByteArray("url=/f/a\ntargetdir=/etc\n") << "lies outside the program folder";
        QTest::newRow("windows folder") << QByteArray("url=/f/a\ntargetdir={WIN}\n") << "has no meaning";
        QTest::newRow("size mismatch") << QByteArray("url=/f/a\nnewsize=4\n") << "3 bytes received, 4 expected";
        QTest::newRow("checksum mismatch") << QByteArray("url=/f/a\nnewchecksum=5\n") << "checksum";
        QTest::newRow("404") << QByteArray("url=/f/none\n") << "HTTP status 404";
        // An empty reason is contained in any log, so this row checks only the result and event
        // 946.
        QTest::newRow("short body") << QByteArray("url=/f/short\n") << "";
        QTest::newRow("huge length") << QByteArray("url=/f/huge\n") << "exceeds the limit";
        // runafter names a program outside the program folder; the file a itself downloads whole
        // and is kept.
        QTest::newRow("runafter outside") << QByteArray("url=/f/a\n[action]\nrunafter=/bin/sh -c true\n") << "runafter refused";
        QTest::newRow("a subfolder of the temporary folder") << QByteArray("url=/f/a\ntargetdir={TMP}sub\n") << "no plain file of the temporary folder";
    }
    void refusals() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, reason);
        server_->Serve(QStringLiteral("/f/a"), "new");
        // Announces 1000 bytes but sends only the five bytes of its body.
        TRoute shortBody;
        shortBody.What = TRoute::Kind::ShortBody;
        shortBody.Body = "12345";
        shortBody.Announce = 1000;
        server_->Route(QStringLiteral("/f/short"), shortBody);
        TRoute huge;
        huge.What = TRoute::Kind::HugeLength;
        // Announces 2 to the 40th power bytes, a length beyond the engine's limit.
        huge.Announce = qint64(1) << 40;
        server_->Route(QStringLiteral("/f/huge"), huge);
        dialogs_->AnswerMessage(mbYes);
        // Every refusal yields DownloadFailed and event 946.
        QCOMPARE(Run("[update]\nunconditional=1\n[files]\ncount=1\n[file1]\n" + entry), TWebUpdate::TResult::DownloadFailed);
        QVERIFY(Numbers().contains(946));
        const QString log = LogLines().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(reason), qPrintable(log));
        // A file downloaded whole is kept even when the program after it is refused.
        for (const QString &f : QDir(Prog()).entryList(QDir::Files))
            QVERIFY2(f == QLatin1String("WUPDATE.LOG") || (f == QLatin1String("a") && reason.startsWith(QLatin1String("runafter"))),
                     qPrintable(f));
        // The {APP}.. row wrote nothing into the folder above the program folder.
        QVERIFY(!QFile::exists(prog_->path() + QStringLiteral("/../a")));
    }

    // A non-empty folder named a stands where the downloaded file a must go. Deleting the old
    // entry and renaming the downloaded file onto it both fail, and both failures are logged.
    void unreplaceableFileIsLogged() {
        server_->Serve(QStringLiteral("/f/a"), "new");
        QVERIFY(QDir(Prog()).mkpath(QStringLiteral("a/inside")));
        dialogs_->AnswerMessage(mbYes);
        QCOMPARE(Run("[update]\nunconditional=1\n[files]\ncount=1\n[file1]\nurl=/f/a\n"), TWebUpdate::TResult::DownloadFailed);
        const QStringList lines = LogLines();
        QVERIFY(lines.contains(QStringLiteral("Unable to delete file ") + Prog(QStringLiteral("a"))));
        QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
            // The downloaded file's temporary name starts with WUPD but its end is not known,
            // hence the prefix and suffix checks.
            return l.startsWith(QStringLiteral("Unable to rename file ") + Prog(QStringLiteral("WUPD"))) &&
                   l.endsWith(QStringLiteral(" to ") + Prog(QStringLiteral("a")));
        }));
    }

    // A cancel in the middle of the downloads ends the check at once: the
    // program file already downloaded for the updater goes, nothing is
    // restarted; a second check started meanwhile is refused.
    void aCancelledCheckLeavesNothingBehind() {
        const QString standin = Prog(QStringLiteral("standin"));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_V1), standin));
        server_->Serve(QStringLiteral("/f/standin"), ReadAll(QStringLiteral(STANDIN_V2)));
        TRoute hang;
        hang.What = TRoute::Kind::NoAnswer;
        server_->Route(QStringLiteral("/f/haengt"), hang);
        engine_->Limits.AnswerTimeoutMs = 20000;  // a cancel ends this wait long before
        // Starts as NoUpdate so that the check below shows the nested call really returned Busy.
        TWebUpdate::TResult nested = TWebUpdate::TResult::NoUpdate;
        // Only the download of /f/haengt, which never answers, arms the timer. 200 ms later a
        // second DoUpdate runs while the first is still waiting, and then Cancel ends the first.
        connect(engine_.get(), &TWebUpdate::OnBeforeFileDownload, this, [this, &nested](const QString &url) {
            if (!url.endsWith(QLatin1String("/f/haengt"))) return;
            QTimer::singleShot(200, this, [this, &nested] {
                nested = engine_->DoUpdate();
                engine_->Cancel();
            });
        });
        dialogs_->AnswerMessage(mbYes);
        // This application section leads to a hand-over in the restart test; here the cancel
        // during the second file ends the run first.
        QCOMPARE(Run("[update]\nunconditional=1\n[application]\nappupdate=1\nappname=standin\nappcomps=standin\nsilentrestart=1\n"
                     "[files]\ncount=2\n[file1]\nurl=/f/standin\n[file2]\nurl=/f/haengt\n"),
                 TWebUpdate::TResult::Cancelled);
        QCOMPARE(nested, TWebUpdate::TResult::Busy);
        QVERIFY(!engine_->Running());
        // The nested call emitted no start event of its own, and event 958, which carries the
        // Spawn command in the restart test, never came.
        QCOMPARE(Numbers().count(963), 1);
        QVERIFY(!Numbers().contains(958));
        QCOMPARE(QDir(Prog()).entryList({QStringLiteral("WUPD*")}, QDir::Files), QStringList{QStringLiteral("WUPDATE.LOG")});
        QCOMPARE(ReadAll(standin), ReadAll(QStringLiteral(STANDIN_V1)));
    }

    // The hand-over with the real terminal program as the updated program.
    // This process ("the program") has the database attached through the
    // client library when the updater starts, lets go of it and ends; the
    // program the updater starts must open the database: neither it nor the
    // updater may hold a descriptor of the old process.
    void theRestartedProgramOpensTheDatabase() {
        const QString cli = Prog(QStringLiteral("tresoro-cli"));
        QVERIFY(QFile::copy(QStringLiteral(TRESORO_CLI), cli));
        // Owner-only permissions including execute, so the copied terminal program can run.
        QFile::setPermissions(cli, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString database = Prog(QStringLiteral("tresoro.gdb"));
        QVERIFY(QFile::copy(TestProgramFolder::InstalledDatabase(), database));
        // Read and write for the owner only, the mode the store keeps its database file at.
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
        server_->Serve(QStringLiteral("/f/tresoro-cli"), ReadAll(QStringLiteral(TRESORO_CLI)));

        TIBDatabase db;
        db.DatabaseName = database;
        db.Password = QStringLiteral("masterkey");
        db.Open();
        QProcess program;  // stands for this program's process
        // A sleeping process whose id the engine passes on as the program to wait for.
        program.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(program.waitForStarted());
        engine_->ProcessId = program.processId();
        int handOvers = 0;
        // Counts calls of the hook run before the hand-over; exactly one is expected.
        engine_->BeforeHandOver = [&handOvers] { ++handOvers; };
        dialogs_->AnswerMessage(mbYes);
        QCOMPARE(Run("[update]\nunconditional=1\n[application]\nappupdate=1\nappname=tresoro-cli\nappparam=backup\n"
                     "appcomps=tresoro-cli\nsilentrestart=1\n[files]\ncount=1\n[file1]\nurl=/f/tresoro-cli\n"),
                 TWebUpdate::TResult::Terminate);
        QCOMPARE(handOvers, 1);
        db.Close();  // as the program does on its way out
        // Ending the sleeping process releases the updater, which waits for that id.
        program.kill();
        program.waitForFinished();

        // The restarted program's command: a backup of the database it opened.
        const QString backup = Prog(QStringLiteral("tresorobackup.gbk"));
        // Waits up to 60 s until the backup exists and no .neu file stands beside it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(backup) && !QFile::exists(backup + QStringLiteral(".neu")), 60000);
        // The restarted program writes its own log, where Backup beendet marks the finished
        // backup.
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(Prog(QStringLiteral("tresoro-cli.log"))).contains("Backup beendet"), 30000);
        const QString log = LogLines().join(QLatin1Char('\n'));
        // The updater's lines are appended to WUPDATE.LOG with an [updater] prefix.
        QVERIFY2(log.contains(QStringLiteral("[updater] Started ") + cli), qPrintable(log));
    }

    // The program the updater starts and the files it replaces lie in the
    // program folder: a control file naming anything else starts nothing.
    void theRestartStaysInTheProgramFolder_data() {
        // Each row is an application section whose appname or appcomps leaves the program folder,
        // or which lacks appname.
        QTest::addColumn<QByteArray>("application");
        QTest::newRow("appname up and out") << QByteArray("appname=../outside/touch\nappparam=/tmp/x\nappcomps=standin\n");
        QTest::newRow("appname absolute") << QByteArray("appname=/usr/bin/touch\nappcomps=standin\n");
        QTest::newRow("appname in a subfolder") << QByteArray("appname=sub/../../touch\nappcomps=standin\n");
        QTest::newRow("appcomps up and out") << QByteArray("appname=standin\nappcomps=standin,../../etc/passwd\n");
        QTest::newRow("no appname") << QByteArray("appcomps=standin\n");
    }
    void theRestartStaysInTheProgramFolder() {
        QFETCH(QByteArray, application);
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_V1), Prog(QStringLiteral("standin"))));
        server_->Serve(QStringLiteral("/f/standin"), ReadAll(QStringLiteral(STANDIN_V2)));
        // The row's entries sit between the fixed [application] start and the [files] section.
        const QByteArray control = "[update]\nunconditional=1\n[application]\nappupdate=1\nsilentrestart=1\n" + application +
                                   "[files]\ncount=1\n[file1]\nurl=/f/standin\nlocalversion=standin\nnewversion=2.0.0.0\n";
        dialogs_->AnswerMessage(mbYes);
        QCOMPARE(Run(control), TWebUpdate::TResult::DownloadFailed);
        // Event 950 marks the refusal; no event text starts with Spawn, and no upd.exe was placed
        // in the temporary folder.
        QVERIFY(Numbers().contains(950));
        for (const auto &e : events_) QVERIFY2(!e.Text.startsWith(QStringLiteral("Spawn")), qPrintable(e.Text));
        QVERIFY(!QFile::exists(engine_->TempFolder + QStringLiteral("upd.exe")));
        const QString log = LogLines().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral("lies outside the program folder")), qPrintable(log));
    }

    // The whole way: a newer stand-in program is downloaded, the real
    // updater waits for the "program" to end, puts it in place and starts it.
    void updatesAndRestartsThroughTheUpdater_data() {
        QTest::addColumn<bool>("broken");
        QTest::newRow("new program starts") << false;
        QTest::newRow("new program does not start: old one back") << true;
    }
    void updatesAndRestartsThroughTheUpdater() {
        QFETCH(bool, broken);
        const QString standin = Prog(QStringLiteral("standin"));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_V1), standin));
        const QByteArray v1 = ReadAll(standin);
        // In the broken row the served program is plain text, so it cannot start and the updater
        // restores the first version.
        const QByteArray v2 = broken ? QByteArray("not a program\n") : ReadAll(QStringLiteral(STANDIN_V2));
        server_->Serve(QStringLiteral("/f/standin"), v2);
        QProcess program;  // stands for this program's process
        // Ends by itself after half a second; the updater must wait for it before replacing the
        // file.
        program.start(QStringLiteral("sleep"), {QStringLiteral("0.5")});
        QVERIFY(program.waitForStarted());
        engine_->ProcessId = program.processId();
        const QByteArray control = "[update]\nlocalversion={APP}standin\nnewversion=2.0.0.0\n"
                                   "[application]\nappupdate=1\nappname=standin\nappparam=-p eins\nappcomps=standin\nsilentrestart=1\n"
                                   "[files]\ncount=1\n[file1]\nurl=/f/standin\nlocalversion=standin\nnewversion=2.0.0.0\n";
        dialogs_->AnswerMessage(mbYes);
        QCOMPARE(Run(control), TWebUpdate::TResult::Terminate);
        // These are the last five events; the last one carries the Spawn command.
        QCOMPARE(Numbers().mid(Numbers().size() - 5), (QList<int>{962, 948, 949, 959, 958}));
        // The command is upd.exe in the temporary folder, then the process id to wait for, L, the
        // program with its parameters in one quoted argument, and the components to replace.
        QCOMPARE(events_.back().Text, QStringLiteral("Spawn ") + engine_->TempFolder + QStringLiteral("upd.exe ") + QString::number(program.processId()) +
                                          QStringLiteral(" L \"") + standin + QStringLiteral(" -p eins\" standin"));
        QCOMPARE(ReadAll(standin), v1);  // untouched until the program has ended
        program.waitForFinished();
        const QString started = Prog(QStringLiteral("started.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 10000);
        // standin.old is gone once the updater has finished.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(standin + QStringLiteral(".old")), 5000);
        // In the broken row, the first version starts after being put back, with the same
        // parameters.
        QCOMPARE(ReadAll(started), broken ? QByteArray("1.0.0.0 -p eins\n") : QByteArray("2.0.0.0 -p eins\n"));
        QCOMPARE(ReadAll(standin), broken ? v1 : v2);
        const QString log = LogLines().join(QLatin1Char('\n'));
        QVERIFY(log.contains(QStringLiteral("[updater] Replaced ") + standin));
        if (broken) QVERIFY(log.contains(QStringLiteral("[updater] Put back ") + standin));
    }
};

QTEST_GUILESS_MAIN(TestWebUpdate)
#include "test_webupdate.moc"
