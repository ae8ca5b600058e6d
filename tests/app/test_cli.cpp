// tresoro-cli run as a user runs it: the built executable in a fresh
// program folder, lines on standard input, exit status and output checked,
// stored values read back through a connection of the test's own.

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/core/DatabaseLock.h"
#include "screenshots/core/JpegCodec.h"
#include "store/core/SqlStatement.h"
#include "support/Committed.h"
#include "support/ProgramFolder.h"

namespace {
// One run's result. Code stays -1 only in a default-built value, because operator() always fills
// it from the process's exit code. Out and Err hold standard output and standard error decoded as
// UTF-8.
struct TRun {
    int Code = -1;
    QString Out, Err;
};

// Each Cli owns a fresh TestProgramFolder holding the executable, tresoro.gdb and tresoro-cli.log.
// Every test builds its own, so no test sees another's data, lock or log.
struct Cli {
    Cli() {
        // Copies the executable named by TRESORO_CLI into the folder. The permissions call then
        // makes the copy readable and executable by its owner only; without the execute bit the
        // process would not start.
        QFile::copy(QStringLiteral(TRESORO_CLI), folder.File(QStringLiteral("tresoro-cli")));
        QFile::setPermissions(folder.File(QStringLiteral("tresoro-cli")), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }
    // Runs one command to its end. The input is written and standard input is closed, so a prompt
    // that has no more lines reads end of input instead of waiting. The wait allows up to 60 s.
    // Example: Seed passes "Erstes-1\nErstes-1\nHinweis\n", which is three lines for three
    // prompts.
    TRun operator()(const QStringList &args, const QString &input = QString()) const {
        QProcess p;
        // Relative names such as the default backup file resolve against the program folder.
        p.setWorkingDirectory(folder.Path());
        p.start(folder.File(QStringLiteral("tresoro-cli")), args);
        p.write(input.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Reads one value through CommittedValue on the database file, outside the program under test,
    // so only committed data counts.
    QVariant Committed(const QString &sql) const { return CommittedValue(folder.File(QStringLiteral("tresoro.gdb")), sql); }
    // Changes the database directly, for states no command makes, such as stored control
    // characters or a broken row.
    void Exec(const QString &sql) const { ExecCommitted(folder.File(QStringLiteral("tresoro.gdb")), sql); }
    // The command started, not waited for.
    // display: another desktop than the test's (none).
    std::unique_ptr<QProcess> Start(const QStringList &args, const QString &display = QString()) const {
        // The process belongs to the caller and keeps running. Nothing is written to its standard
        // input, which stays open, so a password prompt waits instead of meeting end of input.
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(folder.Path());
        // An empty display leaves the inherited environment untouched. Any other value starts the
        // child with DISPLAY replaced.
        if (!display.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            p->setProcessEnvironment(env);
        }
        p->start(folder.File(QStringLiteral("tresoro-cli")), args);
        // Waits until the process has started so that processId() is valid for the caller's
        // lock-holder checks.
        p->waitForStarted();
        return p;
    }
    // Projects (up to 10,000) with an access record each whose remark makes a restore take a while.
    void Fill(int projects) const {
        // d yields the digits 0 to 9. Four copies of d cross-joined give n from 0 to 9999, and the
        // WHERE clause keeps n < projects. Fill(3000) therefore adds "Projekt 0" to "Projekt
        // 2999", each with a new generator ID.
        Exec(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) "
                            "with recursive d (x) as (select 0 from RDB$DATABASE union all select x + 1 from d where x < 9) "
                            "select gen_id(GEN_TBLPROJEKT_ID, 1), 'Projekt ' || n from "
                            "(select a.x * 1000 + b.x * 100 + c.x * 10 + e.x as n from d a, d b, d c, d e) where n < %1")
                 .arg(projects));
        // Adds one access record per generated project; "Bank" is left out because of the name
        // prefix. Each remark is 8000 characters of repeated "Bemerkung ", which makes a backup
        // and a restore take long enough to overlap other commands.
        Exec(QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, BESCHREIBUNG, PROJEKTID) "
                            "select gen_id(GEN_TBLZUGANGSDATEN_ID, 1), 'kunde', lpad('', 8000, 'Bemerkung '), ID "
                            "from TBLPROJEKT where PROJEKTNAME starting with 'Projekt '"));
    }
    // A master password and the project "Bank" (#1).
    void Seed() const {
        // The three lines answer the master password, its repetition and the hint. "Bank" is the
        // first project and gets ID 1, which tests rely on when they name it "#1".
        QCOMPARE((*this)({QStringLiteral("set-master")}, QStringLiteral("Erstes-1\nErstes-1\nHinweis\n")).Code, 0);
        QCOMPARE((*this)({QStringLiteral("add-project"), QStringLiteral("Bank")}).Code, 0);
    }
    // Seed() and the access record "kunde" of "Bank" with this password.
    void SeedAccess(const QString &password = QStringLiteral("geheim")) const {
        Seed();
        // add-access reads the master password first and the new password second.
        QCOMPARE((*this)({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde")},
                         QStringLiteral("Erstes-1\n") + password + QLatin1Char('\n'))
                     .Code,
                 0);
    }
    // Rows of the tables that commands add to, to see that nothing was stored.
    QString Counts() const {
        // The row counts, space-separated, compared before and after a command. After SeedAccess
        // this is "1 1 0 0".
        QStringList counts;
        for (const char *table : {"TBLPROJEKT", "TBLZUGANGSDATEN", "TBLTODO", "TBLTERMINE"})
            counts << Committed(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toString();
        return counts.join(QLatin1Char(' '));
    }
    QString Log() const {
        QFile log(folder.File(QStringLiteral("tresoro-cli.log")));
        // Returns an empty string when there is no log. Latin-1 decoding accepts any bytes, so a
        // search still works on a log that is not UTF-8.
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
    }
    // The only member. It is built before the constructor body copies the executable into it.
    TestProgramFolder folder;
};

// The executable on a terminal of its own (a pseudo-terminal, as a user's
// terminal window is), driven by what `drive` types; all it printed is kept.
struct TTerminalRun {
    // The exit code, or 128 plus the signal number when a signal ended the child, as a shell
    // reports it; -1 when Finish gave up waiting.
    int Status = -1;  // exit status, or -1 when it did not end
    QByteArray Screen;
    // Read after the program ended. It shows whether the program switched echo back on when it
    // left a password prompt.
    bool EchoOn = false;  // the terminal's echo after the program ended
};

// Runs the executable with a pseudo-terminal as its terminal, unlike Cli's pipes, so prompt code
// that turns echo off and reacts to Ctrl+C is exercised. The parent keeps master_ to type keys and
// read what the child prints.
class TTerminal {
public:
    TTerminal(const Cli &cli, const QStringList &args) {
        // owned keeps the byte arrays alive while argv points into them. argv[0] is the copied
        // executable, then each argument in UTF-8, then the terminating null.
        QList<QByteArray> owned{QFile::encodeName(cli.folder.File(QStringLiteral("tresoro-cli")))};
        for (const QString &a : args) owned << a.toUtf8();
        std::vector<char *> argv;
        for (QByteArray &a : owned) argv.push_back(a.data());
        argv.push_back(nullptr);
        const QByteArray dir = QFile::encodeName(cli.folder.Path());
        // forkpty returns 0 in the child and the child's pid in the parent. On failure pid_ stays
        // negative, and the destructor then kills nothing.
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            // A failed chdir exits with 126 and a failed exec with 127, so Finish reports a setup
            // failure as a status instead of the test hanging.
            if (::chdir(dir.constData()) != 0) _exit(126);
            ::execv(argv[0], argv.data());
            _exit(127);
        }
    }
    // Kills and reaps only a child whose end Finish did not observe, so no process outlives the
    // test. The master descriptor is closed in every case.
    ~TTerminal() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    // Reads what the program prints until `text` has appeared.
    bool WaitFor(const QByteArray &text, int ms = 30000) {
        // Everything read stays in screen_, so text printed before this call also counts. Each
        // round waits at most 100 ms for new output.
        QElapsedTimer clock;
        clock.start();
        while (!screen_.contains(text) && clock.elapsed() < ms) Drain(100);
        // Checked again because the loop may end on the timeout.
        return screen_.contains(text);
    }
    // The bytes arrive as typed keys; the terminal's line discipline turns "\x03" into SIGINT. A
    // short write fails the test, and QVERIFY then returns from this function only.
    void Type(const QByteArray &keys) { QVERIFY(::write(master_, keys.constData(), size_t(keys.size())) == keys.size()); }
    // Sent straight to the process, not through the terminal, unlike a typed Ctrl+C.
    void Signal(int signal) { ::kill(pid_, signal); }
    // Alternates short reads with a non-blocking waitpid. Reading keeps the child from blocking on
    // a full terminal buffer while it exits. Example: SIGINT (2) gives status 130 and SIGTERM (15)
    // gives 143.
    TTerminalRun Finish(int ms = 30000) {
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        while (clock.elapsed() < ms) {
            Drain(50);
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
        }
        TTerminalRun run;
        run.Status = status_;
        // Takes in the last output printed just before the exit.
        Drain(50);
        run.Screen = screen_;
        termios now{};
        // tcgetattr on the master reports the terminal's local flags as the program left them; a
        // failed call counts as echo off.
        run.EchoOn = ::tcgetattr(master_, &now) == 0 && (now.c_lflag & ECHO);
        return run;
    }

private:
    // Waits up to ms for output and reads at most 4096 bytes. A timeout, an error or end of file
    // (n <= 0) adds nothing, so callers loop until the text appears or their time runs out.
    void Drain(int ms) {
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, ms) <= 0) return;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) screen_.append(buffer, n);
    }
    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    QByteArray screen_;
};
}  // namespace

// Each test drives the executable end to end. It checks exit codes (0 success, 1 refused, 2 usage
// or lock), messages and what reached the database.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    // The first row has blanks at both ends and non-ASCII letters, the second is 40 characters
    // long, and the third is empty.
    void anAddedPasswordRevealsToWhatWasTyped_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("umlauts and spaces") << QStringLiteral(" Kontö mit ß ");
        QTest::newRow("40 characters") << QString(40, QLatin1Char('x'));
        QTest::newRow("none") << QString();
    }
    void anAddedPasswordRevealsToWhatWasTyped() {
        QFETCH(QString, password);
        Cli cli;
        cli.Seed();
        // Standard input answers the master password prompt first and the new password prompt
        // second.
        const TRun add = cli({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde"), QStringLiteral("--remark"),
                              QStringLiteral("erste Zeile")},
                             QStringLiteral("Erstes-1\n") + password + QLatin1Char('\n'));
        QCOMPARE(add.Code, 0);
        const TRun reveal = cli({QStringLiteral("reveal"), QStringLiteral("#1"), QStringLiteral("kunde")}, QStringLiteral("Erstes-1\n"));
        // With no password stored, reveal refuses with code 1 and says so on standard error.
        if (password.isEmpty()) {
            QCOMPARE(reveal.Code, 1);
            QCOMPARE(reveal.Err, QStringLiteral("Für diesen Eintrag ist noch kein Kennwort gespeichert.\n"));
        } else {
            QCOMPARE(reveal.Code, 0);
            // Otherwise reveal prints exactly what was typed, blanks at the edges included, plus a
            // newline.
            QCOMPARE(reveal.Out, password + QLatin1Char('\n'));
        }
        // Only a stored form reached the database, and the log holds no clear password.
        const QString stored = cli.Committed(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN")).toString();
        // The check uses the trimmed password so that a stored form containing the visible core
        // still fails. An empty password must be stored as empty.
        QVERIFY(password.isEmpty() ? stored.isEmpty() : !stored.contains(password.trimmed()));
        QFile log(cli.folder.File(QStringLiteral("tresoro-cli.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // Proves the log was written at all, since the absence check below would pass on an empty
        // log.
        QVERIFY(text.contains("Zugangsdaten") || text.contains("connected to"));
        if (!password.isEmpty()) QVERIFY(!text.contains(password.trimmed().toLatin1()));
    }

    void aChangedMasterPasswordRevealsWithTheNewOneOnly() {
        Cli cli;
        cli.Seed();
        QCOMPARE(cli({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Erstes-1\ngeheim\n")).Code, 0);
        // Lines: the current master, the new one twice, then an empty hint.
        const TRun change = cli({QStringLiteral("set-master")}, QStringLiteral("Erstes-1\nZweites-2\nZweites-2\n\n"));
        QCOMPARE(change.Code, 0);
        QCOMPARE(cli({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Zweites-2\n")).Out,
                 QStringLiteral("geheim\n"));
        // The old master must now fail with code 1 and print nothing on standard output.
        const TRun old = cli({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Erstes-1\n"));
        QCOMPARE(old.Code, 1);
        QCOMPARE(old.Err, QStringLiteral("falsches Masterkennwort!\n"));
        QCOMPARE(old.Out, QString());
    }

    void aFailedChangeRollsBack() {
        Cli cli;
        cli.Seed();
        QCOMPARE(cli({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Erstes-1\ngeheim\n")).Code, 0);
        // Adds a second record, ID 99, whose KENNWORT holds plain text instead of a stored form.
        // The master change is expected to fail when it reaches this row.
        cli.Exec(QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, KENNWORT, PROJEKTID) values (99, 'kaputt', 'klar text!', 1)"));
        // The master digest before the change, to prove afterwards that it was not replaced.
        const QString digest = cli.Committed(QStringLiteral("select MASTERKENNWORT from TBLALLGEMEIN")).toString();
        const TRun change = cli({QStringLiteral("set-master")}, QStringLiteral("Erstes-1\nZweites-2\nZweites-2\n\n"));
        QCOMPARE(change.Code, 1);
        QVERIFY2(change.Err.contains(QStringLiteral("konnten nur teilweise geändert werden")), qPrintable(change.Err));
        QCOMPARE(cli.Committed(QStringLiteral("select MASTERKENNWORT from TBLALLGEMEIN")).toString(), digest);
        // The good record still opens with the old master, so the whole change was undone and not
        // only the failing row.
        QCOMPARE(cli({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Erstes-1\n")).Out,
                 QStringLiteral("geheim\n"));
    }

    void aScreenshotGoesInAndComesBackByteForByte() {
        Cli cli;
        cli.Seed();
        // The record gets an empty password; the picture is the point here.
        QCOMPARE(cli({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Erstes-1\n\n")).Code, 0);
        // A uniform 64 x 48 grey frame, encoded at quality 80, serves as the file to store.
        TPixels pixels = TPixels::Make(64, 48, TPixels::Layout::Bgrx);
        pixels.Data.fill('\x40');
        const QByteArray jpeg = EncodeJpeg(pixels, 80);
        QFile in(cli.folder.File(QStringLiteral("in.jpg")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(jpeg);
        in.close();
        QCOMPARE(cli({QStringLiteral("screenshot"), QStringLiteral("set"), QStringLiteral("Bank"), QStringLiteral("kunde"), in.fileName()}).Code, 0);
        const QString out = cli.folder.File(QStringLiteral("out.jpg"));
        // The vault is hardened: the picture is sealed, and opens with the master password.
        QVERIFY(!cli.Committed(QStringLiteral("select SCREENSHOT from TBLZUGANGSDATEN")).toByteArray().contains(jpeg.mid(20, 40)));
        // A wrong master password gets code 1 and no output file is created.
        QCOMPARE(cli({QStringLiteral("screenshot"), QStringLiteral("get"), QStringLiteral("Bank"), QStringLiteral("kunde"), out},
                     QStringLiteral("Erstes-2\n")).Code,
                 1);
        QVERIFY(!QFile::exists(out));
        QCOMPARE(cli({QStringLiteral("screenshot"), QStringLiteral("get"), QStringLiteral("Bank"), QStringLiteral("kunde"), out},
                     QStringLiteral("Erstes-1\n")).Code,
                 0);
        QFile back(out);
        QVERIFY(back.open(QIODevice::ReadOnly));
        // The picture comes back exactly as set, without being encoded again.
        QCOMPARE(back.readAll(), jpeg);
        // Something that is no JPEG is refused, the picture stays.
        QCOMPARE(cli({QStringLiteral("screenshot"), QStringLiteral("set"), QStringLiteral("Bank"), QStringLiteral("kunde"),
                      cli.folder.File(QStringLiteral("tresoro-cli.log"))}).Code, 1);
        // The log file is not a JPEG and is refused with code 1; the earlier picture stays the
        // only one.
        QCOMPARE(cli.Committed(QStringLiteral("select count(*) from TBLZUGANGSDATEN where SCREENSHOT is not null")).toInt(), 1);
    }

    void aBitmapIsStoredAsJpegAtTheQuality() {
        Cli cli;
        cli.Seed();
        QCOMPARE(cli({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Erstes-1\n\n")).Code, 0);
        // A 24-bit bitmap, bottom-up, with a pattern that compresses differently by quality.
        const int w = 120, h = 80, stride = (w * 3 + 3) & ~3;
        QByteArray bmp(54 + stride * h, '\0');
        auto put32 = [&bmp](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
        // Header fields of the BMP format: file size, pixel offset 54, info header size 40, width,
        // positive height (bottom-up rows), one plane, 24 bits per pixel.
        bmp[0] = 'B';
        bmp[1] = 'M';
        put32(2, quint32(bmp.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, w);
        put32(22, h);
        qToLittleEndian<quint16>(1, bmp.data() + 26);
        qToLittleEndian<quint16>(24, bmp.data() + 28);
        // The XOR with x * y adds fine detail, so the JPEG size depends clearly on the quality.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) bmp[54 + y * stride + x * 3 + c] = char((x * 7 + y * 13 + c * 50) ^ (x * y));
        QFile file(cli.folder.File(QStringLiteral("seite.bmp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bmp);
        file.close();
        qint64 sizes[2] = {0, 0};
        const char *qualities[2] = {"10", "90"};
        // Stores the bitmap at quality 10, then at 90. Each time the picture is read back into
        // gespeichert.jpg, which the second round overwrites.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(cli({QStringLiteral("screenshot"), QStringLiteral("set"), QStringLiteral("Bank"), QStringLiteral("kunde"),
                          file.fileName(), QStringLiteral("--quality"), QString::fromLatin1(qualities[i])}).Code, 0);
            const QString out = cli.folder.File(QStringLiteral("gespeichert.jpg"));
            QCOMPARE(cli({QStringLiteral("screenshot"), QStringLiteral("get"), QStringLiteral("Bank"), QStringLiteral("kunde"), out},
                         QStringLiteral("Erstes-1\n")).Code,
                     0);
            QFile saved(out);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const QByteArray stored = saved.readAll();
            // The stored picture must start with the JPEG start-of-image marker and decode to the
            // bitmap's size.
            QVERIFY(stored.startsWith("\xFF\xD8"));
            const TPixels back = DecodeJpeg(stored);
            QCOMPARE(back.Width, w);
            QCOMPARE(back.Height, h);
            sizes[i] = stored.size();
        }
        // Quality 90 must give more than twice the bytes of quality 10; the message shows both
        // sizes.
        QVERIFY2(sizes[1] > sizes[0] * 2, qPrintable(QStringLiteral("%1 %2").arg(sizes[0]).arg(sizes[1])));
        QVERIFY(!QFile::exists(cli.folder.File(QStringLiteral("temp.jpg"))));
        QFile log(cli.folder.File(QStringLiteral("tresoro-cli.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The vault is hardened: the bitmap was encoded in memory, no temporary file written.
        QVERIFY(!log.readAll().contains("tempor\xE4re JPG-Datei"));
        // Quality 95 is refused as a usage error, code 2, so it lies outside the range the option
        // accepts.
        QCOMPARE(cli({QStringLiteral("screenshot"), QStringLiteral("set"), QStringLiteral("Bank"), QStringLiteral("kunde"),
                      file.fileName(), QStringLiteral("--quality"), QStringLiteral("95")}).Code, 2);
    }

    void toDosAndAppointmentsAreStoredAsTheTabsStoreThem() {
        Cli cli;
        cli.Seed();
        // The due date has a two-digit year, and the progress is 100.
        QCOMPARE(cli({QStringLiteral("add-todo"), QStringLiteral("Bank"), QStringLiteral("Rechnung prüfen"), QStringLiteral("--due"),
                      QStringLiteral("15.12.26"), QStringLiteral("--progress"), QStringLiteral("100")}).Code, 0);
        QCOMPARE(cli({QStringLiteral("add-appointment"), QStringLiteral("Bank"), QStringLiteral("3.1.2027"), QStringLiteral("Termin Ü")}).Code, 0);
        // One concatenated value compares every field at once. The test expects "15.12.26" stored
        // as 2026-12-15 and ERLEDIGT set to 1 when progress is 100.
        QCOMPARE(cli.Committed(QStringLiteral("select BESCHREIBUNG || '|' || FORTSCHRITT || '|' || ERLEDIGT || '|' || BISTERMIN || '|' || PROJEKTID from TBLTODO")).toString(),
                 QStringLiteral("Rechnung prüfen|100|1|2026-12-15|1"));
        QCOMPARE(cli.Committed(QStringLiteral("select TERMINDATUM from TBLTERMINE")).toDate(), QDate(2027, 1, 3));
        const TRun shown = cli({QStringLiteral("show"), QStringLiteral("Bank")});
        // show prints the due date with a four-digit year and the progress with a percent sign.
        QVERIFY2(shown.Out.contains(QStringLiteral("Rechnung prüfen\tFortschritt: 100 %\terledigt: ja\tfällig: 15.12.2026")), qPrintable(shown.Out));
        QVERIFY2(shown.Out.contains(QStringLiteral("03.01.2027\tTermin Ü")), qPrintable(shown.Out));
        // What is no date or no stop is refused; nothing is stored.
        QCOMPARE(cli({QStringLiteral("add-todo"), QStringLiteral("Bank"), QStringLiteral("x"), QStringLiteral("--due"), QStringLiteral("32.1.2027")}).Code, 1);
        QCOMPARE(cli({QStringLiteral("add-todo"), QStringLiteral("Bank"), QStringLiteral("x"), QStringLiteral("--progress"), QStringLiteral("30")}).Code, 2);
        QCOMPARE(cli({QStringLiteral("add-appointment"), QStringLiteral("Bank"), QStringLiteral("morgen"), QStringLiteral("x")}).Code, 1);
        // Only the two accepted rows exist, so no refused command stored anything.
        QCOMPARE(cli.Committed(QStringLiteral("select count(*) from TBLTODO")).toInt() + cli.Committed(QStringLiteral("select count(*) from TBLTERMINE")).toInt(), 2);
        QFile log(cli.folder.File(QStringLiteral("tresoro-cli.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // The log names the project in upper case.
        QVERIFY(text.contains("ToDodaten zu Projekt BANK wurden gesichert"));
        QVERIFY(text.contains("Termindaten zu Projekt BANK wurden gesichert"));
    }

    void aBackupThenARestoreBringsADeletedProjectBack() {
        Cli cli;
        cli.Seed();
        // With no file argument the backup goes to tresorobackup.gbk in the program folder.
        const TRun backup = cli({QStringLiteral("backup")});
        QVERIFY2(backup.Code == 0, qPrintable(backup.Err));
        QVERIFY(QFile::exists(cli.folder.File(QStringLiteral("tresorobackup.gbk"))));
        // Deletes every project behind the program's back, so only the restore can bring "Bank"
        // back.
        cli.Exec(QStringLiteral("delete from TBLPROJEKT"));
        const TRun restore = cli({QStringLiteral("restore")});
        QVERIFY2(restore.Code == 0, qPrintable(restore.Err));
        QCOMPARE(cli({QStringLiteral("projects")}).Out, QStringLiteral("1\tBank\n"));
        // A damaged backup file is refused and the database stays as it was.
        QFile bad(cli.folder.File(QStringLiteral("kaputt.gbk")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // 5000 bytes of 'x', which no backup can be.
        bad.write(QByteArray(5000, 'x'));
        bad.close();
        const TRun refused = cli({QStringLiteral("restore"), bad.fileName()});
        QCOMPARE(refused.Code, 1);
        QVERIFY(!refused.Err.isEmpty());
        QCOMPARE(cli({QStringLiteral("projects")}).Out, QStringLiteral("1\tBank\n"));
        // A refused restore leaves no tresoro.gdb.neu behind.
        QVERIFY(!QFile::exists(cli.folder.File(QStringLiteral("tresoro.gdb.neu"))));
    }

    void theCsvExportParsesBackToTheFields() {
        Cli cli;
        cli.Seed();
        // A quote in the user ID, a quote and a comma in the password, and a comma in the remark:
        // all the cases CSV quoting must handle.
        QCOMPARE(cli({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("ku\"nde"), QStringLiteral("--remark"),
                      QStringLiteral("a, b")},
                     QStringLiteral("Erstes-1\nge\"heim,ö\n")).Code, 0);
        const QString file = cli.folder.File(QStringLiteral("export.csv"));
        QCOMPARE(cli({QStringLiteral("export"), QStringLiteral("--all"), QStringLiteral("--format"), QStringLiteral("csv"),
                      QStringLiteral("--output"), file},
                     QStringLiteral("Erstes-1\n")).Code, 0);
        // Neither the group nor others may read the export, since it holds passwords in clear.
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Every field is quoted, an inner quote is doubled, lines end in CRLF, the user ID fills
        // both Title and Username, and URL is empty.
        QCOMPARE(text, QStringLiteral("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n"
                                      "\"Bank\",\"ku\"\"nde\",\"ku\"\"nde\",\"ge\"\"heim,ö\",\"\",\"a, b\"\r\n"));
    }

    void keepassxcImportsTheXmlExport() {
        const QString keepass = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
        // Needs the external keepassxc-cli; without it the test is skipped and does not fail.
        if (keepass.isEmpty()) QSKIP("keepassxc-cli is not installed");
        Cli cli;
        cli.Seed();
        // The password and remark hold XML special characters, so the export's escaping is checked
        // by a third-party reader.
        QCOMPARE(cli({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde"), QStringLiteral("--remark"),
                      QStringLiteral("<Notiz> & mehr")},
                     QStringLiteral("Erstes-1\nKontö <1> & \"2\"\n")).Code, 0);
        const QString xml = cli.folder.File(QStringLiteral("export.xml"));
        const QString kdbx = cli.folder.File(QStringLiteral("export.kdbx"));
        QCOMPARE(cli({QStringLiteral("export"), QStringLiteral("Bank"), QStringLiteral("--format"), QStringLiteral("keepass-xml"),
                      QStringLiteral("--output"), xml},
                     QStringLiteral("Erstes-1\n")).Code, 0);
        // Runs keepassxc-cli with the given lines on standard input and returns its standard
        // output.
        auto keepassxc = [&](const QStringList &args, const QByteArray &input) {
            QProcess p;
            p.start(keepass, args);
            p.write(input);
            p.closeWriteChannel();
            p.waitForFinished(60000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        // Converts the XML export into a database file; the new database's password is typed
        // twice.
        keepassxc({QStringLiteral("import"), QStringLiteral("-p"), QStringLiteral("-t"), QStringLiteral("100"), xml, kdbx}, "Prüf-1234\nPrüf-1234\n");
        QVERIFY(QFile::exists(kdbx));
        // The entry is found as group "Bank" and title "kunde", and its password is asked once.
        const QString shown = keepassxc({QStringLiteral("show"), QStringLiteral("-s"), kdbx, QStringLiteral("Bank/kunde")}, "Prüf-1234\n");
        QVERIFY2(shown.contains(QStringLiteral("Password: Kontö <1> & \"2\"")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Notes: <Notiz> & mehr")), qPrintable(shown));
    }

    // The window holds its database for its whole run: a command on it is
    // refused, naming the window; a command on another database runs.
    void theWindowsDatabaseLockKeepsItOut() {
        Cli cli;
        // Takes the database lock as the window would, under the name "Tresoro" and this test's
        // process.
        TDatabaseLock window(cli.folder.File(QStringLiteral("tresoro.gdb")));
        QVERIFY(window.TryAcquire(QStringLiteral("Tresoro")));
        const TRun run = cli({QStringLiteral("projects")});
        // The command is refused with code 2, and the message names the holder and its process ID.
        QCOMPARE(run.Code, 2);
        QVERIFY2(run.Err.contains(QStringLiteral("Tresoro (Prozess %1)").arg(QCoreApplication::applicationPid())), qPrintable(run.Err));
        QVERIFY(QFile::copy(cli.folder.File(QStringLiteral("tresoro.gdb")), cli.folder.File(QStringLiteral("andere.gdb"))));
        // A copy of the database under another name has its own lock, so the command runs.
        const TRun other = cli({QStringLiteral("--database"), cli.folder.File(QStringLiteral("andere.gdb")), QStringLiteral("projects")});
        QVERIFY2(other.Code == 0, qPrintable(other.Err));
        window.Release();
        QCOMPARE(cli({QStringLiteral("projects")}).Code, 0);
    }

    // A restore holds the database from its first step to its last: whatever
    // another command tries meanwhile is refused, and nothing that reported
    // success is lost to the file the restore puts in place.
    void aRestoreKeepsEveryOtherCommandOut() {
        Cli cli;
        cli.Seed();
        // 3000 projects with large remarks make the restore slow enough for other commands to meet
        // it.
        cli.Fill(3000);
        QCOMPARE(cli({QStringLiteral("backup")}).Code, 0);
        // Started from a desktop, the other commands from a terminal without one.
        const auto restore = cli.Start({QStringLiteral("restore")}, QStringLiteral(":4711"));
        // The text other commands must quote: program, command and process ID of the restore.
        const QString holder = QStringLiteral("tresoro-cli restore (Prozess %1)").arg(restore->processId());
        // The service writes the new file: the old one has no connection now.
        const QString fresh = cli.folder.File(QStringLiteral("tresoro.gdb.neu"));
        // Waits until the restore has written tresoro.gdb.neu, or has ended; the next check tells
        // these apart.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fresh) || restore->state() == QProcess::NotRunning, 60000);
        QVERIFY2(QFile::exists(fresh), "the restore ended before it could be watched");
        QStringList reported;
        int refused = 0;
        // Until the restore has ended (the loop's condition waits for it).
        for (int i = 0; !restore->waitForFinished(10); ++i) {
            const QString name = QStringLiteral("Neu %1").arg(i);
            const TRun add = cli({QStringLiteral("add-project"), name});
            if (add.Code == 0) {
                reported << name;
                continue;
            }
            // A refusal must be the lock's code 2 and name the restore process.
            QCOMPARE(add.Code, 2);
            QVERIFY2(add.Err.contains(holder), qPrintable(add.Err));  // which program, which process
            ++refused;
        }
        QVERIFY2(refused > 0, "no command met the running restore");
        QCOMPARE(restore->exitStatus(), QProcess::NormalExit);
        QVERIFY2(restore->exitCode() == 0, restore->readAllStandardError().constData());
        QVERIFY(QString::fromUtf8(restore->readAllStandardOutput()).contains(QStringLiteral("wiederhergestellt")));
        // 3000 filled projects plus "Bank" make 3001. Every reported add must also be there, so no
        // success was written to the file that the restore replaced.
        QCOMPARE(cli.Committed(QStringLiteral("select count(*) from TBLPROJEKT")).toInt(), 3001 + reported.size());
        // Each reported name exactly once.
        for (const QString &name : std::as_const(reported))
            QCOMPARE(cli.Committed(QStringLiteral("select count(*) from TBLPROJEKT where PROJEKTNAME = '%1'").arg(name)).toInt(), 1);
    }

    // A termination signal during a backup or restore waits for its end: the
    // run finishes, says so, and the new file is in place; nothing is cut
    // off between the service and the rename.
    void aTerminationSignalLetsTheRunFinish_data() {
        // Rows: a backup stopped with SIGTERM, and a restore stopped with SIGTERM or SIGINT.
        QTest::addColumn<bool>("backup");
        QTest::addColumn<int>("signal");
        QTest::newRow("backup, SIGTERM") << true << int(SIGTERM);
        QTest::newRow("restore, SIGTERM") << false << int(SIGTERM);
        QTest::newRow("restore, SIGINT") << false << int(SIGINT);
    }
    void aTerminationSignalLetsTheRunFinish() {
        QFETCH(bool, backup);
        QFETCH(int, signal);
        Cli cli;
        cli.Seed();
        cli.Fill(3000);
        QCOMPARE(cli({QStringLiteral("backup")}).Code, 0);
        // Only a finished restore takes this one away again.
        cli.Exec(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (gen_id(GEN_TBLPROJEKT_ID, 1), 'Nach dem Backup')"));
        // With no argument, backup and restore use this file.
        const QString backupFile = cli.folder.File(QStringLiteral("tresorobackup.gbk"));
        // Started without a desktop, so the signal reaches a run in progress.
        const auto run = cli.Start({backup ? QStringLiteral("backup") : QStringLiteral("restore")});
        // The file each run writes before putting it in place: the backup's name plus ".neu", or
        // tresoro.gdb.neu for a restore.
        const QString fresh = backup ? backupFile + QStringLiteral(".neu") : cli.folder.File(QStringLiteral("tresoro.gdb.neu"));
        // The signal is sent only once the new file exists, so it falls between the service's work
        // and the rename.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fresh) || run->state() == QProcess::NotRunning, 60000);
        QVERIFY2(QFile::exists(fresh), "the run ended before the signal");
        ::kill(pid_t(run->processId()), signal);
        QVERIFY(run->waitForFinished(60000));
        const QString err = QString::fromUtf8(run->readAllStandardError());
        // The run ends normally with code 0 although a termination signal came.
        QCOMPARE(run->exitStatus(), QProcess::NormalExit);
        QVERIFY2(run->exitCode() == 0, qPrintable(err));
        // The message names the signal number, for example 15 for SIGTERM.
        QVERIFY2(err.contains(QStringLiteral("Das Signal %1 kam während des Laufs").arg(signal)), qPrintable(err));
        // The new file has been renamed into place.
        QVERIFY(!QFile::exists(fresh));
        const QString out = QString::fromUtf8(run->readAllStandardOutput());
        if (backup) {
            QVERIFY2(out.contains(QStringLiteral("wurde geschrieben")), qPrintable(out));
            // The new backup holds what the database held: the project added after the first one.
            QCOMPARE(cli({QStringLiteral("restore")}).Code, 0);
            QCOMPARE(cli.Committed(QStringLiteral("select count(*) from TBLPROJEKT where PROJEKTNAME = 'Nach dem Backup'")).toInt(), 1);
        } else {
            QVERIFY2(out.contains(QStringLiteral("wiederhergestellt")), qPrintable(out));
            // The restore came from the older backup, which predates that project.
            QCOMPARE(cli.Committed(QStringLiteral("select count(*) from TBLPROJEKT where PROJEKTNAME = 'Nach dem Backup'")).toInt(), 0);
        }
        // 3000 filled projects plus "Bank".
        QCOMPARE(cli.Committed(QStringLiteral("select count(*) from TBLPROJEKT where PROJEKTNAME <> 'Nach dem Backup'")).toInt(), 3001);
    }

    // Outside a run a termination signal ends the command at once, even
    // while it waits for a password.
    void aTerminationSignalOutsideARunEndsTheCommand() {
        Cli cli;
        cli.Seed();
        QCOMPARE(cli({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Erstes-1\ngeheim\n")).Code, 0);
        // The reveal gets no input and its standard input stays open, so it waits at the master
        // prompt.
        const auto reveal = cli.Start({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")});
        // It holds the database and waits for the master password. (Asking
        // before it holds it would take the lock from it on a busy machine.)
        auto holder = [&cli] {
            // The lock file's text, which names the holding process; empty while no such file can
            // be read.
            QFile lock(cli.folder.File(QStringLiteral("tresoro.gdb.lock")));
            return lock.open(QIODevice::ReadOnly) ? QString::fromUtf8(lock.readAll()) : QString();
        };
        // Waits until the lock names the reveal's process ID before anything else runs.
        QTRY_VERIFY_WITH_TIMEOUT(holder().contains(QString::number(reveal->processId())), 30000);
        // Meanwhile another command is refused with the lock's code 2.
        QCOMPARE(cli({QStringLiteral("projects")}).Code, 2);
        QCOMPARE(reveal->state(), QProcess::Running);
        // terminate() sends SIGTERM. The test expects CrashExit, meaning the signal itself ended
        // the process.
        reveal->terminate();
        QVERIFY(reveal->waitForFinished(30000));
        QCOMPARE(reveal->exitStatus(), QProcess::CrashExit);
        // The lock is gone and the data is unchanged.
        QCOMPARE(cli({QStringLiteral("projects")}).Out, QStringLiteral("1\tBank\n"));
    }

    // What a hostile argument or typed line meets: the exit status, a message
    // that says why, no part of a typed password echoed, nothing stored, and
    // no raw control character on the terminal.
    void hostileInputIsRefused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QStringList>("never");  // neither on standard output nor on standard error
        const QString master = QStringLiteral("Erstes-1\n");
        // An ESC in a new project name is refused with code 1, and the message names it as U+001B.
        QTest::newRow("escape sequence in a new project name")
            << QStringList{QStringLiteral("add-project"), QStringLiteral("Neu\x1B[2J")} << QString() << 1
            << QStringLiteral("Projektname: Das Steuerzeichen U+001B kann nicht gespeichert werden") << QStringList{};
        QTest::newRow("line break in a new user ID")
            << QStringList{QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("zwei\nZeilen")} << master + QStringLiteral("x\n")
            << 1 << QStringLiteral("UserID: Das Steuerzeichen U+000A") << QStringList{};
        QTest::newRow("tab in a new to-do")
            << QStringList{QStringLiteral("add-todo"), QStringLiteral("Bank"), QStringLiteral("a\tb")} << QString() << 1
            << QStringLiteral("Beschreibung: Das Steuerzeichen U+0009") << QStringList{};
        QTest::newRow("escape in a new appointment")
            << QStringList{QStringLiteral("add-appointment"), QStringLiteral("Bank"), QStringLiteral("3.1.2027"), QStringLiteral("\x1B]0;x\x07")}
            << QString() << 1 << QStringLiteral("Steuerzeichen U+001B") << QStringList{};
        QTest::newRow("escape in a remark")
            << QStringList{QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("neu"), QStringLiteral("--remark"), QStringLiteral("a\u001Bb")}
            << master + QStringLiteral("x\n") << 1 << QStringLiteral("Bemerkung: Das Steuerzeichen U+001B") << QStringList{};
        // "-h" in the place of a name is an unknown option (code 2), and the usage text is not
        // printed.
        QTest::newRow("help where a name belongs")
            << QStringList{QStringLiteral("add-project"), QStringLiteral("-h")} << QString() << 2 << QStringLiteral("Unbekannte Option \"-h\"")
            << QStringList{QStringLiteral("Aufruf: tresoro-cli [--database")};
        // An option where the user ID belongs is a usage error, and no password reaches the
        // output.
        QTest::newRow("an option where a user ID belongs")
            << QStringList{QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("--all")} << master << 2
            << QStringLiteral("Unbekannte Option \"--all\"") << QStringList{QStringLiteral("geheim")};
        // The emoji is reported as its whole code point and never as a UTF-16 half.
        QTest::newRow("an emoji in a project name")
            << QStringList{QStringLiteral("add-project"), QStringLiteral("Smile \U0001F600")} << QString() << 1 << QStringLiteral("(U+1F600)")
            << QStringList{QStringLiteral("U+D83D")};
        // A new password with a character outside the code page is refused without showing the
        // character, its code or the password.
        QTest::newRow("a new password outside the code page")
            << QStringList{QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("neu")} << master + QStringLiteral("geheim\u03A9x\n")
            << 1 << QStringLiteral("Kennwort: Das Kennwort enthält ein Zeichen, das nicht gespeichert werden kann")
            << QStringList{QStringLiteral("\u03A9"), QStringLiteral("03A9"), QStringLiteral("geheim")};
        // The same rule holds for the master password at reveal's prompt.
        QTest::newRow("a master password outside the code page")
            << QStringList{QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")} << QStringLiteral("\U0001F600Erstes\n") << 1
            << QStringLiteral("Masterkennwort: Das Kennwort enthält")
            << QStringList{QStringLiteral("\U0001F600"), QStringLiteral("1F600"), QStringLiteral("D83D"), QStringLiteral("::"), QStringLiteral("geheim")};
        // Empty input means end of input at the prompt, and the message names the prompt.
        QTest::newRow("no line at the master prompt")
            << QStringList{QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")} << QString() << 1
            << QStringLiteral("Keine Eingabe für \"Masterkennwort\"") << QStringList{QStringLiteral("::")};
        // A name that is not found is echoed back with ESC written as the text \x1B.
        QTest::newRow("escape sequence in a looked-up name")
            << QStringList{QStringLiteral("show"), QStringLiteral("\x1B[2J")} << QString() << 1 << QStringLiteral("Kein Projekt \"\\x1B[2J\"")
            << QStringList{};
    }
    void hostileInputIsRefused() {
        QFETCH(QStringList, args);
        QFETCH(QString, input);
        QFETCH(int, code);
        QFETCH(QString, says);
        QFETCH(QStringList, never);
        Cli cli;
        // SeedAccess creates "Bank" and "kunde" with "geheim", so the rows that reveal or add have
        // something to meet.
        cli.SeedAccess();
        // The row counts before the run, to prove nothing was stored.
        const QString before = cli.Counts();
        const TRun run = cli(args, input);
        QCOMPARE(run.Code, code);
        QVERIFY2(run.Err.contains(says), qPrintable(run.Err));
        for (const QString &text : never) {
            QVERIFY2(!run.Err.contains(text), qPrintable(run.Err));
            QVERIFY2(!run.Out.contains(text), qPrintable(run.Out));
        }
        // Each character of both streams is at least a space or is a newline, so no control
        // character reaches a terminal.
        for (QChar ch : run.Err + run.Out) QVERIFY2(ch >= QLatin1Char(' ') || ch == QLatin1Char('\n'), qPrintable(run.Err));
        QCOMPARE(cli.Counts(), before);
    }

    void aNameBeginningWithADashFollowsTwoDashes() {
        Cli cli;
        cli.Seed();
        // "--" ends the options, so "-alt-" is taken as a name; it becomes project 2.
        QCOMPARE(cli({QStringLiteral("add-project"), QStringLiteral("--"), QStringLiteral("-alt-")}).Code, 0);
        QCOMPARE(cli({QStringLiteral("show"), QStringLiteral("--"), QStringLiteral("-alt-")}).Code, 0);
        QCOMPARE(cli({QStringLiteral("projects")}).Out, QStringLiteral("1\tBank\n2\t-alt-\n"));
    }

    void storedControlCharactersArePrintedEscaped() {
        Cli cli;
        cli.Seed();
        // esc closes the SQL literal, appends ascii_char(27) and reopens it. 'Bank%1[2J' therefore
        // becomes 'Bank' || ascii_char(27) || '[2J'.
        const QString esc = QStringLiteral("' || ascii_char(27) || '");
        // The project name now holds ESC and a line feed.
        cli.Exec(QStringLiteral("update TBLPROJEKT set PROJEKTNAME = 'Bank%1[2J' || ascii_char(10) || 'zwei' where ID = 1").arg(esc));
        cli.Exec(QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, PROJEKTID, BESCHREIBUNG) values (50, 'ku' || ascii_char(13) || 'nde', 1, "
                                "'Zeile%1]0;Titel' || ascii_char(7))").arg(esc));
        cli.Exec(QStringLiteral("insert into TBLEMAIL (ID, EMAILADRESSE, PROJEKTID) values (50, 'a%1[31m@b.de', 1)").arg(esc));
        const TRun projects = cli({QStringLiteral("projects")});
        QCOMPARE(projects.Code, 0);
        // On output ESC is written as \x1B and the line feed as \n, so the list keeps one line per
        // project.
        QCOMPARE(projects.Out, QStringLiteral("1\tBank\\x1B[2J\\nzwei\n"));
        const TRun show = cli({QStringLiteral("show"), QStringLiteral("#1")});
        QCOMPARE(show.Code, 0);
        // show may also use tabs as column separators.
        for (QChar ch : show.Out) QVERIFY2(ch >= QLatin1Char(' ') || ch == QLatin1Char('\n') || ch == QLatin1Char('\t'), qPrintable(show.Out));
        QVERIFY2(show.Out.contains(QStringLiteral("Projekt #1: Bank\\x1B[2J\\nzwei\n")), qPrintable(show.Out));
        // A carriage return is printed as \r and BEL as \x07.
        QVERIFY2(show.Out.contains(QStringLiteral("  #50\tku\\rnde\tKennwort: nein\tBild: nein\tZeile\\x1B]0;Titel\\x07\n")), qPrintable(show.Out));
        QVERIFY2(show.Out.contains(QStringLiteral("  a\\x1B[31m@b.de\n")), qPrintable(show.Out));
        // An XML export stays well-formed: XML has no way to hold such a character.
        const QString xml = cli.folder.File(QStringLiteral("export.xml"));
        QCOMPARE(cli({QStringLiteral("export"), QStringLiteral("--all"), QStringLiteral("--format"), QStringLiteral("keepass-xml"),
                      QStringLiteral("--output"), xml},
                     QStringLiteral("Erstes-1\n")).Code,
                 0);
        QFile file(xml);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the whole file; any parse error means the export is not well-formed.
        QXmlStreamReader reader(&file);
        QStringList names;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Name")) names << reader.readElementText();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        // The names are the root group "Tresoro" and the project. ESC is written as the text \x1B,
        // while the line feed is kept because XML can hold it.
        QCOMPARE(names, (QStringList{QStringLiteral("Tresoro"), QStringLiteral("Bank\\x1B[2J\nzwei")}));
    }

    // The reading commands find the project by their own statement: it must
    // name exactly the projects the window's list would, trailing blanks,
    // case and the text of "#ID" included.
    void aProjectIsNamedExactly_data() {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("revealed");  // stdout of reveal; empty where it refuses as show does
        QTest::newRow("its name") << QStringLiteral("Bank") << 0 << QStringLiteral("Projekt #1: Bank\n") << QStringLiteral("geheim\n");
        QTest::newRow("its ID") << QStringLiteral("#1") << 0 << QStringLiteral("Projekt #1: Bank\n") << QStringLiteral("geheim\n");
        // The ID's text must match exactly, so "#01" does not find project 1.
        QTest::newRow("the ID with a leading zero") << QStringLiteral("#01") << 1 << QStringLiteral("Kein Projekt \"#01\"") << QString();
        QTest::newRow("not a number") << QStringLiteral("#eins") << 1 << QStringLiteral("Kein Projekt \"#eins\"") << QString();
        QTest::newRow("a trailing blank") << QStringLiteral("Bank ") << 1 << QStringLiteral("Kein Projekt \"Bank \"") << QString();
        QTest::newRow("another case") << QStringLiteral("BANK") << 1 << QStringLiteral("Kein Projekt \"BANK\"") << QString();
        // The stored name "Post " keeps its trailing blank, so "Post" finds nothing.
        QTest::newRow("without the stored blank") << QStringLiteral("Post") << 1 << QStringLiteral("Kein Projekt \"Post\"") << QString();
        // Two projects of one name are refused with both IDs listed.
        QTest::newRow("two of that name") << QStringLiteral("Doppelt") << 1
                                          << QStringLiteral("Mehrere Projekte heißen \"Doppelt\": #3, #4") << QString();
        // 101 characters, longer than any name.
        QTest::newRow("longer than any name") << QString(101, QLatin1Char('B')) << 1 << QStringLiteral("Kein Projekt") << QString();
    }
    void aProjectIsNamedExactly() {
        QFETCH(QString, wanted);
        QFETCH(int, code);
        QFETCH(QString, says);
        QFETCH(QString, revealed);
        Cli cli;
        cli.SeedAccess();
        // Adds a name with a trailing blank and two equal names, with fixed IDs after "Bank".
        cli.Exec(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (2, 'Post ')"));
        cli.Exec(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (3, 'Doppelt')"));
        cli.Exec(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (4, 'Doppelt')"));
        const TRun show = cli({QStringLiteral("show"), wanted});
        QCOMPARE(show.Code, code);
        // A found project is printed on standard output, and a refusal goes to standard error.
        QVERIFY2((code == 0 ? show.Out : show.Err).contains(says), qPrintable(show.Out + show.Err));
        const TRun reveal = cli({QStringLiteral("reveal"), wanted, QStringLiteral("kunde")}, QStringLiteral("Erstes-1\n"));
        QCOMPARE(reveal.Code, code);
        QCOMPARE(reveal.Out, revealed);
        if (code != 0) QVERIFY2(reveal.Err.contains(says), qPrintable(reveal.Err));
    }

    void aSharedUserIdIsAmbiguousUntilTheRecordIsNamed() {
        Cli cli;
        // The first record's password is "erstes"; a second record for the same user ID follows
        // with a remark.
        cli.SeedAccess(QStringLiteral("erstes"));
        QCOMPARE(cli({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde"), QStringLiteral("--remark"), QStringLiteral("zweiter")},
                     QStringLiteral("Erstes-1\nzweites\n")).Code,
                 0);
        // The two record IDs, lower first.
        const QString first = cli.Committed(QStringLiteral("select min(ID) from TBLZUGANGSDATEN")).toString();
        const QString second = cli.Committed(QStringLiteral("select max(ID) from TBLZUGANGSDATEN")).toString();
        const TRun ambiguous = cli({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Erstes-1\n"));
        QCOMPARE(ambiguous.Code, 1);
        QCOMPARE(ambiguous.Out, QString());
        QVERIFY2(ambiguous.Err.contains(QStringLiteral("mehrdeutig")), qPrintable(ambiguous.Err));
        // Each candidate is listed as "#ID", followed by two blanks and the remark when there is
        // one.
        QVERIFY2(ambiguous.Err.contains(QStringLiteral("\n  #%1\n").arg(first)), qPrintable(ambiguous.Err));
        QVERIFY2(ambiguous.Err.contains(QStringLiteral("\n  #%1  zweiter\n").arg(second)), qPrintable(ambiguous.Err));
        // Naming the record as "#ID" in place of the user ID picks one record.
        const TRun named = cli({QStringLiteral("reveal"), QStringLiteral("Bank"), QLatin1Char('#') + second}, QStringLiteral("Erstes-1\n"));
        QCOMPARE(named.Code, 0);
        QCOMPARE(named.Out, QStringLiteral("zweites\n"));
        // show prints each record's ID before the user ID.
        QVERIFY(cli({QStringLiteral("show"), QStringLiteral("Bank")}).Out.contains(QStringLiteral("  #%1\tkunde\t").arg(second)));
    }

    // An output that is no regular file is left as it is: nothing written
    // into it, nothing put in its place, nothing left beside it.
    void anOutputThatIsNoRegularFileIsRefused_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        // Four kinds for each of the two commands: eight rows.
        for (const char *command : {"export", "screenshot"}) {
            const QString c = QString::fromLatin1(command);
            QTest::addRow("%s to a folder", command) << c << QStringLiteral("folder") << QStringLiteral("ein Ordner");
            QTest::addRow("%s to a named pipe", command) << c << QStringLiteral("fifo") << QStringLiteral("eine benannte Pipe");
            QTest::addRow("%s to a link", command) << c << QStringLiteral("link") << QStringLiteral("eine Verknüpfung");
            QTest::addRow("%s to a dangling link", command) << c << QStringLiteral("dangling") << QStringLiteral("eine Verknüpfung");
        }
    }
    void anOutputThatIsNoRegularFileIsRefused() {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QString, says);
        Cli cli;
        cli.SeedAccess();
        // A picture is stored first so that "screenshot get" has something to write.
        TPixels pixels = TPixels::Make(16, 16, TPixels::Layout::Bgrx);
        pixels.Data.fill('\x40');
        QFile jpeg(cli.folder.File(QStringLiteral("in.jpg")));
        QVERIFY(jpeg.open(QIODevice::WriteOnly));
        jpeg.write(EncodeJpeg(pixels, 80));
        jpeg.close();
        QCOMPARE(cli({QStringLiteral("screenshot"), QStringLiteral("set"), QStringLiteral("Bank"), QStringLiteral("kunde"), jpeg.fileName()}).Code, 0);

        // The targets live in their own temporary folder, so its listing shows anything left
        // beside them.
        QTemporaryDir where;
        const QString target = where.filePath(QStringLiteral("ziel")), linked = where.filePath(QStringLiteral("anderes"));
        const QByteArray native = QFile::encodeName(target);
        // Stays -1 except for the named pipe.
        int reader = -1;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(target));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
            reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK);  // a writer must not wait for one
            QVERIFY(reader >= 0);
        } else {
            // A link to an existing file holding "alt"; the dangling link's target is never
            // created.
            if (kind == QLatin1String("link")) {
                QFile other(linked);
                QVERIFY(other.open(QIODevice::WriteOnly));
                other.write("alt");
            }
            QVERIFY(QFile::link(linked, target));
        }
        // The folder's entries before the run, hidden ones included, to prove nothing was left
        // beside the target.
        const QStringList before = QDir(where.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const TRun run = command == QLatin1String("export")
                             ? cli({QStringLiteral("export"), QStringLiteral("--all"), QStringLiteral("--format"), QStringLiteral("csv"),
                                    QStringLiteral("--output"), target},
                                   QStringLiteral("Erstes-1\n"))
                             : cli({QStringLiteral("screenshot"), QStringLiteral("get"), QStringLiteral("Bank"), QStringLiteral("kunde"), target},
                                   QStringLiteral("Erstes-1\n"));  // a hardened vault's picture opens with the master password
        // Every kind is refused with code 1, and the message names the kind found.
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.contains(QStringLiteral("kann nicht geschrieben werden")) && run.Err.contains(says), qPrintable(run.Err));
        QCOMPARE(QDir(where.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
        struct stat st {};
        // lstat examines the target itself, not a file that a link points to.
        QCOMPARE(::lstat(native.constData(), &st), 0);
        if (kind == QLatin1String("folder")) {
            QVERIFY(S_ISDIR(st.st_mode));
            QVERIFY(QDir(target).isEmpty());
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(S_ISFIFO(st.st_mode));
            char byte;
            // read returns 0, end of file, because no writer holds the pipe and no byte was
            // written into it.
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
            ::close(reader);
        } else {
            QVERIFY(S_ISLNK(st.st_mode));
            QFile other(linked);
            if (kind == QLatin1String("link")) {
                QVERIFY(other.open(QIODevice::ReadOnly));
                QCOMPARE(other.readAll(), QByteArray("alt"));
            } else {
                // The dangling link's target was not created through the link.
                QVERIFY(!other.exists());
            }
        }
    }

    void aLongArgumentIsCutInTheLog() {
        Cli cli;
        const QString huge(100000, QLatin1Char('x'));
        // A 100000-character name finds no project, so the command ends with code 1.
        QCOMPARE(cli({QStringLiteral("show"), huge}).Code, 1);
        const QString log = cli.Log();
        // The log gives the argument's length instead of the whole text.
        QVERIFY(log.contains(QStringLiteral("100000 Zeichen")));
        // Every log line stays under 1000 characters.
        for (const QString &line : log.split(QLatin1Char('\n'))) QVERIFY2(line.size() < 1000, qPrintable(line.left(100)));
    }

    void aLogThatCannotBeWrittenIsToldOnce() {
        Cli cli;
        // A folder where the log belongs cannot be opened as a file.
        QVERIFY(QDir(cli.folder.Path()).mkdir(QStringLiteral("tresoro-cli.log")));  // refused even to the superuser
        const TRun run = cli({QStringLiteral("projects")});
        QCOMPARE(run.Code, 0);
        // The command still succeeds, and the warning appears exactly once.
        QCOMPARE(run.Err.count(QStringLiteral("Das Protokoll wird nicht geschrieben")), 1);
        QVERIFY2(run.Err.contains(QStringLiteral("tresoro-cli.log kann nicht geöffnet werden.")), qPrintable(run.Err));
    }

    // Ctrl+C or SIGTERM at a password prompt on a terminal: the program ends
    // at once with 128 + the signal, the echo is back on, and nothing typed
    // before or after the signal is stored or shown.
    void aSignalAtAPromptRestoresTheTerminal_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("typedBefore");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        // Signal 0 means a typed Ctrl+C. Statuses are 128 + signal: 130 for SIGINT (2) and 143 for
        // SIGTERM (15).
        QTest::newRow("Ctrl+C at the master password of reveal")
            << QStringList{QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")} << QByteArray("Erst") << 0 << 130;
        QTest::newRow("SIGTERM at the master password of reveal")
            << QStringList{QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")} << QByteArray("Erst") << int(SIGTERM) << 143;
        QTest::newRow("Ctrl+C at the new password of add-access")
            << QStringList{QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("neu")} << QByteArray("Erstes-1\nneu-geh") << 0 << 130;
    }
    void aSignalAtAPromptRestoresTheTerminal() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, typedBefore);
        QFETCH(int, signal);
        QFETCH(int, status);
        Cli cli;
        cli.SeedAccess();
        const QString before = cli.Counts();
        TTerminal terminal(cli, args);
        QVERIFY(terminal.WaitFor("Masterkennwort: "));
        terminal.Type(typedBefore);
        // With a newline typed, the master prompt was answered. "Kennwort: " with a capital K does
        // not match inside "Masterkennwort: ", so this waits for the new password prompt.
        if (typedBefore.contains('\n')) QVERIFY(terminal.WaitFor("Kennwort: ", 30000));
        if (signal == 0)
            terminal.Type("\x03");  // Ctrl+C as the terminal sends it
        else
            terminal.Signal(signal);
        // Finishes the master password after the signal; it must not be taken.
        terminal.Type("es-1\n");  // whatever is typed after the signal must not count
        const TTerminalRun run = terminal.Finish();
        // On failure the message shows the status and everything the terminal received.
        QVERIFY2(run.Status == status, qPrintable(QStringLiteral("status %1 after: %2").arg(run.Status).arg(QString::fromUtf8(run.Screen))));
        QVERIFY(run.EchoOn);
        // Nothing typed was echoed, and the stored password was not shown.
        QVERIFY2(!run.Screen.contains("geheim") && !run.Screen.contains("Erst") && !run.Screen.contains("::"), run.Screen.constData());
        QCOMPARE(cli.Counts(), before);
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        // No arguments is a usage error, code 2; --help succeeds.
        QTest::newRow("nothing") << QStringList{} << 2;
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0;
        QTest::newRow("unknown command") << QStringList{QStringLiteral("zaubern")} << 2;
        QTest::newRow("missing argument") << QStringList{QStringLiteral("show")} << 2;
        // A database that does not exist is a usage error, code 2.
        QTest::newRow("missing database") << QStringList{QStringLiteral("--database"), QStringLiteral("/nirgends.gdb"), QStringLiteral("projects")} << 2;
        QTest::newRow("no such project") << QStringList{QStringLiteral("show"), QStringLiteral("Keins")} << 1;
        // The fresh folder has no master password yet, so adding a project is refused with 1.
        QTest::newRow("no master password yet") << QStringList{QStringLiteral("add-project"), QStringLiteral("X")} << 1;
        QTest::newRow("a character outside the code page") << QStringList{QStringLiteral("show"), QStringLiteral("\u03A9")} << 1;
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        Cli cli;
        const TRun run = cli(args);
        QCOMPARE(run.Code, code);
        // Every failing case must say something on standard error.
        if (code != 0) QVERIFY(!run.Err.isEmpty());
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
