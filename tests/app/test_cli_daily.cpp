// tresoro-cli generate as a user calls it: the built
// executable in a fresh program folder, exit status and output checked.

#include <QProcess>
#include <QtTest>

#include "store/core/IBDatabase.h"
#include "store/core/SqlStatement.h"
#include "support/ProgramFolder.h"

namespace {
struct TRun {
    int Code = -1;
    QString Out, Err;
};

struct Cli {
    Cli() {
        QFile::copy(QStringLiteral(TRESORO_CLI), folder.File(QStringLiteral("tresoro-cli")));
        QFile::setPermissions(folder.File(QStringLiteral("tresoro-cli")), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }
    TRun operator()(const QStringList &args) const {
        QProcess p;
        p.setWorkingDirectory(folder.Path());
        p.start(folder.File(QStringLiteral("tresoro-cli")), args);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    void Exec(const QStringList &statements) const {
        TIBDatabase db;
        db.DatabaseName = folder.File(QStringLiteral("tresoro.gdb"));
        db.Password = QStringLiteral("masterkey");
        TIBTransaction tr(db);
        db.Open();
        for (const QString &sql : statements) {
            TSqlStatement st(tr, sql);
            st.Execute();
        }
        tr.Commit();
        db.Close();
    }
    TestProgramFolder folder;
};
}  // namespace

class TestCliDaily : public QObject {
    Q_OBJECT
private slots:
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
        const QString password = run.Out.chopped(1);
        QCOMPARE(password.size(), length);
        for (QChar c : never) QVERIFY2(!password.contains(c), qPrintable(password));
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
