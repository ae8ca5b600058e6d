/*
 * Exercises THotLog, which hands lines, templates and error blocks to a writer that puts them into
 * a log file named after the program, with CRLF line ends and in the single-byte code page
 * FileLines decodes. The expected call order is: construct the log, adjust FileDef(), then
 * StartWriters(), then write. An optional QPlainTextEdit attached with AttachLogMemo mirrors the
 * file's lines. The tests cover header and footer layout, tag handling, failure to open or write
 * the file, ordering between file and text area, auto-scroll, destruction with updates still
 * queued, size-limit rollover, and how THotLogWriter and THLFileDef pick and keep numbered
 * generations. The helpers in the anonymous namespace read and write files, build lines, extract
 * stamps and drop root rights.
 */
#include <QtTest>

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <memory>
#include <stdexcept>
#include <unistd.h>

#include "platform/core/Cp1252.h"
#include "platform/core/log/HotLog.h"
#include "platform/core/log/HotLogWriter.h"
#include "platform/core/Stopwatch.h"
#include "services/window/HotLogMemo.h"
#include "support/ProgramFolder.h"

namespace {

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, so comparisons fail instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QVERIFY and QCOMPARE return from this helper only. The calling test goes on after a failure,
    // but it is marked failed.
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray Line(const QByteArray &text) { return text + "\r\n"; }
QByteArray Repeat(char c, int n) { return QByteArray(n, c); }

// The date-time stamps of header and footer, checked to lie within the run.
QList<QByteArray> Stamps(const QByteArray &file, const QDateTime &from, const QDateTime &to) {
    // The stamps are found in the Latin-1 view of the bytes, which is enough for digits, dashes
    // and colons.
    static const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    QList<QByteArray> found;
    for (const auto &m : stamp.globalMatch(QString::fromLatin1(file))) {
        const QDateTime at = QDateTime::fromString(m.captured(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A stamp outside the run only warns. The test then puts the found stamps into its
        // expected text, so this is where a wrong clock shows.
        if (at < from || at > to) qWarning() << "stamp outside the run:" << m.captured();
        found << m.captured().toLatin1();
    }
    return found;
}

QStringList FileLines(const QString &path) {
    QStringList lines = cp1252::Decode(ReadFile(path)).split(QStringLiteral("\r\n"));
    // The final CRLF leaves an empty last piece, which is dropped: "a\r\nb\r\n" gives a and b. A
    // file that ends with an empty line, as header and footer do, still keeps one empty string at
    // the end.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Permission checks apply while it lives, even when the tests run as root.
class Unprivileged {
public:
    // The effective user is switched to 65534 only when the tests run as root. active_ records
    // whether that succeeded, so the destructor switches back only in that case.
    Unprivileged() : active_(geteuid() == 0 && seteuid(65534) == 0) {}
    ~Unprivileged() {
        // Carrying on without root would change every later test, so a failed return ends the
        // process.
        if (active_ && seteuid(0) != 0) qFatal("cannot return to the original user");
    }

private:
    bool active_;
};

void StartLikeTheProgram(THotLog &log) {
    // The settings must be made before StartWriters, which is where the file is opened. Append
    // mode keeps an existing file's content.
    log.FileDef().SetAppendMode(true);
    log.FileDef().SizeLimitOn = true;
    log.FileDef().MaxSize = 1'048'576;
    log.StartWriters();
}

}  // namespace

class TestHotLog : public QObject {
    Q_OBJECT
private slots:
    void writesHeaderAndFooter_data() {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<bool>("versionData");
        QTest::addColumn<QByteArray>("paramsText");
        QTest::addColumn<QByteArray>("versionText");
        QTest::newRow("release, no parameters") << QStringList{} << true << QByteArray("(No params)")
                                               << QByteArray("1.1.1.5");
        QTest::newRow("parameters a and b") << QStringList{"a", "b"} << true << QByteArray("a, b")
                                           << QByteArray("1.1.1.5");
        QTest::newRow("no version data") << QStringList{} << false << QByteArray("(No params)")
                                        << QByteArray("0.0.0.0");
    }
    void writesHeaderAndFooter() {
        QFETCH(QStringList, params);
        QFETCH(bool, versionData);
        QFETCH(QByteArray, paramsText);
        QFETCH(QByteArray, versionText);
        TestProgramFolder folder(TestProgramFolder::Database::None);
        const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
        {
            THotLog log(folder.ProgramFile(), params, versionData ? VersionInfo::Program() : VersionInfo::None());
            StartLikeTheProgram(log);
            log.WriteTemplate(log.HeaderTemplate);
            log.WriteTemplate(log.FooterTemplate);
        }
        const QByteArray file = ReadFile(folder.File(QStringLiteral("tresoro.log")));
        const auto stamps = Stamps(file, from, QDateTime::currentDateTime().addSecs(1));
        // Exactly one stamp is expected in the header and one in the footer.
        QCOMPARE(stamps.size(), 2);

        const QByteArray start = ">>>> Start tresoro  v " + versionText;
        const QByteArray stop = "<<<< Stop  tresoro";
        const QByteArray expected =
            Line("") + Line(Repeat('*', 80)) + Line(start + Repeat(' ', 80 - start.size() - 19) + stamps[0]) +
            Line(Repeat(' ', 11) + "From : " + folder.Path().toUtf8()) + Line(Repeat(' ', 11) + "Prms : " + paramsText) +
            Line("") +  // header ends
            Line("") + Line(stop + Repeat(' ', 80 - stop.size() - 19) + stamps[1]) + Line(Repeat('*', 80)) + Line("");
        QCOMPARE(file, expected);
    }

    void alignsLongProgramNames_data() {
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("spaces");
        // ">>>> Start " + name + "  v 1.1.1.5" is 22 characters plus the name.
        QTest::newRow("ends in column 80") << 37 << 2;
        QTest::newRow("one space left") << 38 << 1;
        QTest::newRow("61 characters before the stamp") << 39 << 1;
        QTest::newRow("far too long") << 60 << 1;
    }
    void alignsLongProgramNames() {
        QFETCH(int, nameLength);
        QFETCH(int, spaces);
        TestProgramFolder folder(TestProgramFolder::Database::None);
        // nameLength counts the whole file name, including ".exe". The log takes the name without
        // that suffix, plus ".log".
        const QString name = QString(nameLength - 4, QLatin1Char('t')) + QStringLiteral(".exe");
        {
            THotLog log(folder.File(name), {});
            log.StartWriters();
            log.WriteTemplate(log.HeaderTemplate);
        }
        const QStringList lines = FileLines(folder.File(QString(nameLength - 4, QLatin1Char('t')) + ".log"));
        // The header is six lines: empty, stars, start line, From, Prms and a closing empty line.
        QCOMPARE(lines.size(), 6);
        const QString startLine = lines[2];
        // With 37 characters, 22 + 37 + 2 + 19 = 80. From 38 on, the padding never drops below one
        // space, so 39 gives 81 characters and 60 gives 102.
        QCOMPARE(startLine.size(), 22 + nameLength + spaces + 19);
        QCOMPARE(startLine.mid(22 + nameLength, spaces), QString(spaces, QLatin1Char(' ')));
        QVERIFY(startLine.at(22 + nameLength + spaces).isDigit());
        QCOMPARE(lines[3], QString(11, QLatin1Char(' ')) + QStringLiteral("From : ") + folder.Path());
    }

    void writesErrorBlocks_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("asException");
        QTest::addColumn<QByteArray>("tail");
        // The tail has the nonzero code in parentheses and the nonempty message in quotes, each
        // followed by a space. Neither gives nothing after the last bullet group.
        QTest::newRow("message, code 0") << QStringLiteral("Datei fehlt") << 0 << true << QByteArray("\"Datei fehlt\" ");
        QTest::newRow("message and code") << QStringLiteral("lock conflict") << 335544345 << false
                                         << QByteArray("(335544345) \"lock conflict\" ");
        QTest::newRow("code only") << QString() << -104 << false << QByteArray("(-104) ");
        QTest::newRow("neither") << QString() << 0 << false << QByteArray();
        // Braces in an error message stay as written, unlike in WriteLine. The umlaut is written
        // as a single byte.
        QTest::newRow("braces are not tags") << QStringLiteral("Übertrag {x} {dte}") << 0 << true
                                            << QByteArray("\"\xDC" "bertrag {x} {dte}\" ");
    }
    void writesErrorBlocks() {
        QFETCH(QString, message);
        QFETCH(int, code);
        QFETCH(bool, asException);
        QFETCH(QByteArray, tail);
        TestProgramFolder folder(TestProgramFolder::Database::None);
        {
            THotLog log(folder.ProgramFile(), {});
            log.StartWriters();
            if (asException)
                log.WriteError(std::runtime_error(message.toStdString()), code);
            else
                log.WriteError(message, code);
        }
        // The block is an empty line, a bar of 23 bullets, the ERROR line, another bar and an
        // empty line.
        const QByteArray bullets = Repeat('\x95', 23);
        QCOMPARE(ReadFile(folder.File(QStringLiteral("tresoro.log"))),
                 Line("") + Line(bullets) + Line("\x95\x95\x95    E R R O R    \x95\x95\x95 " + tail) + Line(bullets) +
                     Line(""));
    }

    void writesLinesAsHandedIn() {
        TestProgramFolder folder(TestProgramFolder::Database::None);
        const QString file = folder.File(QStringLiteral("tresoro.log"));
        // The existing content must stay in front of the new lines.
        WriteFile(file, "letzter Lauf\r\n");
        {
            THotLog log(folder.ProgramFile(), {});
            log.WriteLine(QStringLiteral("vor dem Start"));  // the log does not run yet
            log.StartWriters();
            // A second StartWriters must not open a second writer, which would duplicate each
            // line.
            log.StartWriters();
            log.WriteLine(QStringLiteral("Wert {x} gesetzt"));
            log.WriteLine(QStringLiteral("Projekt {Alpha}"));
            log.WriteLine(QStringLiteral("Stand {dte}"));
            log.WriteLine(QStringLiteral("Größe 5 € – ok"));
            // FormatSeconds with true yields microseconds with a comma and nine decimals, as in
            // the expected 45,100000000.
            log.WriteLine(QStringLiteral("time to connect : ") + TQTimer::FormatSeconds(45.1e-6, true));
            log.WriteLine(QStringLiteral("erste\nzweite\rdritte"));
            log.WriteLine(QStringLiteral("Rubel \u20BD"));
            log.WriteLine(QString());
            LogLine(log, QStringLiteral("Backup beendet"));
        }
        const QByteArray bytes = ReadFile(file);
        const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        // "vor dem Start" is absent because lines written before StartWriters are dropped. In
        // lines, {x} becomes x, an unknown tag such as {Alpha} becomes #HLTag(Alpha), and {dte}
        // becomes today's date as yyyy-MM-dd.
        const QByteArray expected = Line("letzter Lauf") + Line("Wert x gesetzt") + Line("Projekt #HLTag(Alpha)") +
                                    Line("Stand " + today) + Line("Gr\xF6\xDF" "e 5 \x80 \x96 ok") +
                                    Line("time to connect : 45,100000000 \xB5s") + Line("erste\r\nzweite\r\ndritte") +
                                    Line("Rubel ?") + Line("");
        QVERIFY2(bytes.startsWith(expected), bytes.constData());
        const QByteArray last = bytes.mid(expected.size());
        // LogLine puts a dd.MM.yyyy HH:mm:ss stamp and ": " before the text, so only its shape is
        // checked.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d: Backup beendet\r\n$"))
                     .match(QString::fromLatin1(last))
                     .hasMatch(),
                 last.constData());
    }

    void runsOnWithoutLogFile_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("read-only file") << QStringLiteral("read-only");
        QTest::newRow("missing folder") << QStringLiteral("missing");
        QTest::newRow("a folder in the way") << QStringLiteral("folder");
    }
    void runsOnWithoutLogFile() {
        QFETCH(QString, why);
        TestProgramFolder folder(TestProgramFolder::Database::None);
        QString program = folder.ProgramFile();
        const QString file = folder.File(QStringLiteral("tresoro.log"));
        if (why == u"read-only") {
            WriteFile(file, "alt\r\n");
            // The file is made read-only for every user; the folder permissions below then let the
            // switched user reach it.
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            // reachable for the unprivileged user that root becomes for the start
            QVERIFY(QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                             QFile::ReadOther | QFile::ExeOther));
        } else if (why == u"missing") {
            program = folder.File(QStringLiteral("fehlt/tresoro"));
        } else {
            // A directory with the log's name makes opening the file fail.
            QVERIFY(QDir(folder.Path()).mkdir(QStringLiteral("tresoro.log")));
        }

        QPlainTextEdit memo;
        {
            THotLog log(program, {});
            if (why == u"read-only") {
                // Only the start runs unprivileged, because the file is opened there. Root would
                // otherwise be able to write the read-only file.
                Unprivileged asUser;
                StartLikeTheProgram(log);
            } else {
                StartLikeTheProgram(log);
            }
            // The writer is not running, yet every call below, including the size check and the
            // footer, must still return normally.
            QVERIFY(!log.WriterRunning());
            log.WriteTemplate(log.HeaderTemplate);
            AttachLogMemo(log, &memo);
            log.WriteLine(QStringLiteral("Zeile"));
            log.WriteError(QStringLiteral("Fehler"), 1);
            log.SizeCheckTimerTimer();
            QTest::qWait(100);
            log.WriteTemplate(log.FooterTemplate);
        }
        // The wait lets any queued update reach the text area before it is checked to be empty.
        QTest::qWait(50);
        QCOMPARE(memo.toPlainText(), QString());
        // The read-only file keeps its old bytes exactly.
        if (why == u"read-only") QCOMPARE(ReadFile(file), QByteArray("alt\r\n"));
    }

    void writeErrorEndsTheWriter() {
        if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full on this system");
        TestProgramFolder folder(TestProgramFolder::Database::None);
        // Opening /dev/full works, but every write to it fails, so the failure happens in the
        // writer and not at start.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), folder.File(QStringLiteral("tresoro.log"))));
        THotLog log(folder.ProgramFile(), {});
        StartLikeTheProgram(log);
        QVERIFY(log.WriterRunning());
        log.WriteTemplate(log.HeaderTemplate);
        // After the header's failed write the writer ends by itself. The later calls must still
        // return while it is gone.
        QTRY_VERIFY(!log.WriterRunning());
        for (int i = 0; i < 100; ++i) log.WriteLine(QStringLiteral("verloren"));
        log.WriteTemplate(log.FooterTemplate);
    }

    void keepsTheOrderInFileAndLogTab() {
        TestProgramFolder folder(TestProgramFolder::Database::None);
        const QString file = folder.File(QStringLiteral("tresoro.log"));
        QPlainTextEdit memo;
        qsizetype splitBatches = 0;
        // At every change of the text area a template batch is there whole or not at all.
        connect(memo.document(), &QTextDocument::contentsChanged, this, [&] {
            const QString text = memo.toPlainText();
            if (text.count(QStringLiteral("Vorlage 1")) != text.count(QStringLiteral("Vorlage 3"))) ++splitBatches;
        });
        THotLog log(folder.ProgramFile(), {});
        StartLikeTheProgram(log);
        log.WriteTemplate(log.HeaderTemplate);
        // The header is in the file before the tab is attached, and still shown.
        QTRY_COMPARE(FileLines(file).size(), 6);
        AttachLogMemo(log, &memo);

        const QStringList batch{QStringLiteral("Vorlage 1"), QStringLiteral("Vorlage 2 {/}"), QStringLiteral("Vorlage 3")};
        for (int i = 0; i < 3000; ++i) {
            log.WriteLine(QStringLiteral("Zeile %1").arg(i));
            if (i % 100 == 50) log.WriteTemplate(batch);
            // Handling events now and then delivers text-area updates while writing goes on, so
            // batches arrive in the middle of other lines.
            if (i % 1000 == 999) QCoreApplication::processEvents();
        }
        // i % 100 == 50 happens 30 times in 3000 lines. Each three-entry batch yields four lines,
        // so the total is 6 + 3000 + 120.
        const int total = 6 + 3000 + 30 * 4;
        QTRY_COMPARE(memo.document()->blockCount(), total);
        const QStringList lines = FileLines(file);
        QCOMPARE(lines.size(), total);
        QCOMPARE(memo.toPlainText().split(QLatin1Char('\n')), lines);
        QCOMPARE(lines[6], QStringLiteral("Zeile 0"));
        // Zeile 0 to Zeile 50 fill indices 6 to 56, so the first batch starts at 57.
        QCOMPARE(lines[6 + 51], QStringLiteral("Vorlage 1"));
        QCOMPARE(lines.last(), QStringLiteral("Zeile 2999"));
        QCOMPARE(splitBatches, 0);
    }

    void scrollsOnlyOnceAsked() {
        TestProgramFolder folder(TestProgramFolder::Database::None);
        QPlainTextEdit memo;
        memo.resize(300, 120);
        THotLog log(folder.ProgramFile(), {});
        log.StartWriters();
        AttachLogMemo(log, &memo);
        for (int i = 0; i < 200; ++i) log.WriteLine(QStringLiteral("vorher %1").arg(i));
        QTRY_COMPARE(memo.document()->blockCount(), 200);
        QScrollBar *bar = memo.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Without auto-scroll, the view stays at the top however much is added.
        QCOMPARE(bar->value(), 0);

        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        bar->setValue(0);
        log.SetAutoScroll(true);
        log.WriteLine(QStringLiteral("nachher"));
        QTRY_COMPARE(memo.document()->blockCount(), 201);
        QVERIFY(bar->maximum() > 0);
        // The first line after SetAutoScroll(true) moves the view to the end, even though it stood
        // at 0.
        QCOMPARE(bar->value(), bar->maximum());
        // Scrolled up by the user, the view stays where it is; at the end it follows again.
        bar->setValue(10);
        log.WriteLine(QStringLiteral("noch eine"));
        QTRY_COMPARE(memo.document()->blockCount(), 202);
        // Away from the end, the view stays where the user left it. Back at the end, it follows
        // new lines again.
        QCOMPARE(bar->value(), 10);
        bar->setValue(bar->maximum());
        log.WriteLine(QStringLiteral("und noch eine"));
        QTRY_COMPARE(memo.document()->blockCount(), 203);
        QCOMPARE(bar->value(), bar->maximum());
        // Following the end must never scroll sideways.
        QCOMPARE(memo.horizontalScrollBar()->value(), 0);
    }

    void destructionWritesEverythingQueued() {
        TestProgramFolder folder(TestProgramFolder::Database::None);
        auto window = std::make_unique<QPlainTextEdit>();
        const int count = 20000;
        {
            THotLog log(folder.ProgramFile(), {});
            StartLikeTheProgram(log);
            log.WriteTemplate(log.HeaderTemplate);
            AttachLogMemo(log, window.get());
            for (int i = 0; i < count; ++i) log.WriteLine(QStringLiteral("Zeile %1").arg(i));
            QCoreApplication::processEvents();
            // Deleting the text area first leaves its queued updates without a target. The log
            // must drop them, not write into a destroyed widget.
            window.reset();  // the main window goes first, its updates still on the way
            log.WriteTemplate(log.FooterTemplate);
        }  // no events are processed while the log ends
        const QStringList lines = FileLines(folder.File(QStringLiteral("tresoro.log")));
        // All 20000 lines reach the file even though no events run during destruction. The footer
        // adds four lines, its final empty line included.
        QCOMPARE(lines.size(), 6 + count + 4);
        QCOMPARE(lines[6 + count - 1], QStringLiteral("Zeile %1").arg(count - 1));
        QVERIFY(lines[6 + count + 1].startsWith(QStringLiteral("<<<< Stop  tresoro ")));
        QCOMPARE(lines[6 + count + 2], QString(80, QLatin1Char('*')));
        QCOMPARE(lines.last(), QString());
    }

    void destructionDoesNotWaitForTheLogTab() {
        TestProgramFolder folder(TestProgramFolder::Database::None);
        QPlainTextEdit memo;
        {
            THotLog log(folder.ProgramFile(), {});
            log.StartWriters();
            AttachLogMemo(log, &memo);
            for (int i = 0; i < 1000; ++i) log.WriteLine(QStringLiteral("Zeile %1").arg(i));
            // Blocking the user-interface thread keeps the updates queued while the log is
            // destroyed.
            QTest::qSleep(50);  // an update now waits for the user-interface thread
        }
        QCoreApplication::processEvents();
        QCOMPARE(FileLines(folder.File(QStringLiteral("tresoro.log"))).size(), 1000);
        // The file is complete, but the text area got fewer lines. Any update still queued at
        // destruction must not add lines later, which the second count confirms.
        QVERIFY(memo.document()->blockCount() < 1000);
        const int shown = memo.document()->blockCount();
        QTest::qWait(50);
        QCOMPARE(memo.document()->blockCount(), shown);
    }

    void rollsOverAtTheSizeLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rolls");
        QTest::newRow("1,048,576 bytes") << qint64(1'048'576) << true;
        QTest::newRow("1,048,575 bytes") << qint64(1'048'575) << false;
    }
    void rollsOverAtTheSizeLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, rolls);
        TestProgramFolder folder(TestProgramFolder::Database::None);
        const QString file = folder.File(QStringLiteral("tresoro.log"));
        const QString next = folder.File(QStringLiteral("tresoro.001"));
        // The file is filled to exactly size bytes, its last two being CRLF.
        WriteFile(file, QByteArray(size - 2, 'x') + "\r\n");
        THotLog log(folder.ProgramFile(), {});
        StartLikeTheProgram(log);
        if (rolls) {
            // Rollover happens once the size reaches MaxSize, not only when it exceeds it. The
            // size check runs about once a second, so up to three seconds are allowed.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(next), 3000);  // the one-second check
        } else {
            QTest::qWait(1300);
            QVERIFY(!QFileInfo::exists(next));
        }
        log.WriteLine(QStringLiteral("danach"));
        QTRY_VERIFY(FileLines(rolls ? next : file).contains(QStringLiteral("danach")));
        // After rollover the old file keeps its size and new lines go to tresoro.001. Without
        // rollover, "danach" plus CRLF adds 8 bytes.
        QCOMPARE(QFileInfo(file).size(), rolls ? size : size + 8);
        QCOMPARE(log.FileName(), rolls ? next : file);

        if (rolls) {  // the generation name holds for the rest of the run
            WriteFile(next, QByteArray(size, 'y'));
            // Calling the check directly after filling .001 continues with .002 rather than going
            // back to the .log name.
            log.SizeCheckTimerTimer();
            log.WriteLine(QStringLiteral("weiter"));
            QTRY_VERIFY(FileLines(folder.File(QStringLiteral("tresoro.002"))).contains(QStringLiteral("weiter")));
        }
    }

    void choosesTheNextGeneration_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("after");
        // Only three-digit numbered names of the same base count. tresoro.01, tresoro.abc and
        // other bases are ignored and left alone.
        QTest::newRow("first") << QStringList{"tresoro.log", "tresoro.01", "andere.005", "tresoro.abc"} << 0
                               << ".001" << QStringList{"andere.005", "tresoro.01", "tresoro.abc", "tresoro.log"};
        QTest::newRow("after the highest") << QStringList{"tresoro.001", "tresoro.003"} << 0 << ".004"
                                           << QStringList{"tresoro.001", "tresoro.003"};
        // With .999 taken, numbering wraps to .001 even while other numbers are still present.
        QTest::newRow("numbers used up") << QStringList{"tresoro.002", "tresoro.999"} << 0 << ".001"
                                         << QStringList{"tresoro.002", "tresoro.999"};
        // With keep set to two, only the newest generation, .007, remains, renamed to .001. The
        // next name is .002, so with the new file two generations exist.
        QTest::newRow("keeping two") << QStringList{"tresoro.002", "tresoro.005", "tresoro.007"} << 2 << ".002"
                                     << QStringList{"tresoro.001"};
    }
    void choosesTheNextGeneration() {
        QFETCH(QStringList, present);
        QFETCH(int, keep);
        QFETCH(QString, next);
        QFETCH(QStringList, after);
        TestProgramFolder folder(TestProgramFolder::Database::None);
        for (const QString &name : present) WriteFile(folder.File(name), name.toLatin1());
        THLFileDef def;
        def.Folder = folder.Path();
        def.BaseName = QStringLiteral("tresoro");
        def.Extension = QStringLiteral(".log");
        def.SetMaxGenerations(unsigned(keep));
        QCOMPARE(THotLogWriter::NextGeneration(def), next);
        // With keep 0 nothing is deleted or renamed. entryList sorts by name, which fixes the
        // expected order.
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files, QDir::Name), after);
        if (keep == 2) QCOMPARE(ReadFile(folder.File("tresoro.001")), QByteArray("tresoro.007"));
    }

    void fileRulesHangTogether() {
        THLFileDef def;
        def.SetMaxGenerations(5000);
        // Values above 999 are capped at 999, the most that three-digit names allow.
        QCOMPARE(def.MaxGenerations(), quint16(999));
        QVERIFY(!def.AppendMode());
        def.SetAppendMode(true);
        // Turning append mode on sets the generation count to 0. Setting 0 again leaves append
        // mode on.
        QCOMPARE(def.MaxGenerations(), quint16(0));
        def.SetMaxGenerations(0);
        QVERIFY(def.AppendMode());
    }

    void startsAFreshFileWithoutAppendMode() {
        TestProgramFolder folder(TestProgramFolder::Database::None);
        const QString file = folder.File(QStringLiteral("tresoro.log"));
        WriteFile(file, "letzter Lauf\r\n");
        {
            THotLog log(folder.ProgramFile(), {});
            // Without append mode and with generations kept, the previous run's file moves to
            // tresoro.001 at start, and tresoro.log begins empty.
            log.FileDef().SetMaxGenerations(3);
            log.StartWriters();
            log.WriteLine(QStringLiteral("neu"));
        }
        QCOMPARE(ReadFile(file), QByteArray("neu\r\n"));
        QCOMPARE(ReadFile(folder.File(QStringLiteral("tresoro.001"))), QByteArray("letzter Lauf\r\n"));
    }
};

QTEST_MAIN(TestHotLog)
#include "test_hotlog.moc"
