// tresoro-cli search and generate as a user calls them: the built
// executable in a fresh program folder, exit status and output checked.

#include <QProcess>
#include <QtTest>

#include "store/core/IBDatabase.h"
#include "store/core/SqlStatement.h"
#include "support/Committed.h"
#include "support/ProgramFolder.h"

namespace {
struct TRun {
    int Code = -1;
    QString Out, Err;
};

struct Cli {
    // Copies the built executable, whose path comes from the TRESORO_CLI macro, into the test's
    // own folder and grants only the owner read and execute rights, so each run uses that copy.
    Cli() {
        QFile::copy(QStringLiteral(TRESORO_CLI), folder.File(QStringLiteral("tresoro-cli")));
        QFile::setPermissions(folder.File(QStringLiteral("tresoro-cli")), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }
    // Starts the copy with its own folder as working directory, so it finds the tresoro.gdb there.
    // It waits at most 60000 ms and decodes both output streams as UTF-8.
    TRun operator()(const QStringList &args) const {
        QProcess p;
        p.setWorkingDirectory(folder.Path());
        p.start(folder.File(QStringLiteral("tresoro-cli")), args);
        // Nothing is ever written to stdin, so closing it at once makes any prompt read end of
        // input instead of waiting for the timeout.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Hands each statement on its own to ExecCommitted with the folder's tresoro.gdb. Statements
    // run in list order, so the project must come before the rows that name PROJEKTID 1.
    void Exec(const QStringList &statements) const {
        for (const QString &sql : statements) ExecCommitted(folder.File(QStringLiteral("tresoro.gdb")), sql);
    }
    TestProgramFolder folder;
};
}  // namespace

class TestCliDaily : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the contract. Exit 0 comes with one tab-separated line per hit: project, kind
    // of field and the matched text. Exit 1 means no hit, and exit 2 means a missing, empty or
    // extra search text. The first row shows the match ignores case across umlauts: "JÖRG" finds
    // both "jörg" and "Jörg".
    void searchPrintsOneLinePerMatch_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::newRow("user ID and remark, umlaut in other case")
            << QStringList{"search", "JÖRG"} << 0
            << "Bank\tZugangsdaten (UserID)\tjörg\nBank\tZugangsdaten (Bemerkung)\tKonto von Jörg\n";
        QTest::newRow("project and appointment") << QStringList{"search", "bank"} << 0
                                                 << "Bank\tProjekt\tBank\nBank\tTermin\tBankberatung\n";
        // "Sesam" occurs only in KENNWORT, so exit 1 shows that the password column is never
        // searched.
        QTest::newRow("a password is no match") << QStringList{"search", "Sesam"} << 1 << "";
        QTest::newRow("no match") << QStringList{"search", "nirgends"} << 1 << "";
        QTest::newRow("no text") << QStringList{"search"} << 2 << "";
        QTest::newRow("empty text") << QStringList{"search", ""} << 2 << "";
        QTest::newRow("two texts") << QStringList{"search", "a", "b"} << 2 << "";
    }
    void searchPrintsOneLinePerMatch() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        // Each data row gets a fresh Cli and so a fresh folder, and the three seed rows (one
        // project, one access record, one appointment) never carry over between rows.
        Cli cli;
        cli.Exec({QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (1, 'Bank')"),
                  QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, KENNWORT, BESCHREIBUNG, PROJEKTID) "
                                 "values (1, 'jörg', 'Sesam', 'Konto von Jörg', 1)"),
                  QStringLiteral("insert into TBLTERMINE (ID, TERMINDATUM, BESCHREIBUNG, PROJEKTID) "
                                 "values (1, '2026-01-02', 'Bankberatung', 1)")});
        const TRun run = cli(args);
        QCOMPARE(run.Code, code);
        QCOMPARE(run.Out, out);
        // Every non-zero exit must also explain itself on stderr.
        if (code != 0) QVERIFY(!run.Err.isEmpty());
        // Checked for every row, including the successful ones, so no search output ever carries
        // the stored password.
        QVERIFY(!run.Out.contains(QStringLiteral("Sesam")));
    }

    // The default length is 20. Without --with-lookalikes, "lI1O0|" and space never appear.
    // --no-symbols also removes every ASCII punctuation mark. Lengths 4 and 128 are the accepted
    // bounds; 3 and 129 are refused in generateRefusesBadUsage.
    void generatePrintsOnePassword_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("never");  // characters that must not appear
        QTest::newRow("defaults") << QStringList{"generate"} << 20 << "lI1O0| ";
        QTest::newRow("shortest") << QStringList{"generate", "--length", "4"} << 4 << "lI1O0| ";
        QTest::newRow("longest, no symbols") << QStringList{"generate", "--length", "128", "--no-symbols"} << 128
                                             << "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ lI1O0";
        QTest::newRow("with look-alikes") << QStringList{"generate", "--with-lookalikes", "--length", "40"} << 40 << " ";
    }
    void generatePrintsOnePassword() {
        QFETCH(QStringList, args);
        QFETCH(int, length);
        QFETCH(QString, never);
        Cli cli;
        // No database needed: the password is only printed.
        QFile::remove(cli.folder.File(QStringLiteral("tresoro.gdb")));
        const TRun run = cli(args);
        QCOMPARE(run.Code, 0);
        QVERIFY(run.Out.endsWith(QLatin1Char('\n')));
        // chopped(1) drops exactly the newline checked just above, so the remaining size must
        // equal the requested length.
        const QString password = run.Out.chopped(1);
        QCOMPARE(password.size(), length);
        for (QChar c : never) QVERIFY2(!password.contains(c), qPrintable(password));
        // A second run with the same arguments must print something else, so the output is not a
        // fixed string.
        QVERIFY(cli(args).Out != run.Out);
    }

    void generateRefusesBadUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("too short") << QStringList{"generate", "--length", "3"};
        QTest::newRow("too long") << QStringList{"generate", "--length", "129"};
        QTest::newRow("no number") << QStringList{"generate", "--length", "zwanzig"};
        QTest::newRow("no value") << QStringList{"generate", "--length"};
        QTest::newRow("unknown option") << QStringList{"generate", "--ohne-ziffern"};
    }
    // Here the database stays in the folder. Every bad usage must give exit 2 with stdout empty
    // and a reason on stderr.
    void generateRefusesBadUsage() {
        QFETCH(QStringList, args);
        Cli cli;
        const TRun run = cli(args);
        QCOMPARE(run.Code, 2);
        QVERIFY(run.Out.isEmpty());
        QVERIFY(!run.Err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliDaily)
#include "test_cli_daily.moc"
