/*
 * Checks that TDatabaseLock admits one holder per database file, whatever path spelling or process
 * asks, and that a refused lock reports the holder's program and process id. The test binary is
 * also the rival process. When main finds kHelperDatabase in the environment, it runs RunHolder
 * instead of the tests. StartHolder relaunches the binary with that variable set and waits for its
 * "held" line before any probe. Later slots also cover a killed holder, an unwritable folder that
 * sends the lock file to the temporary folder, and a symlink planted at the lock path.
 */
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "platform/core/DatabaseLock.h"

// The test binary doubles as the other program: started again with
// kHelperDatabase set, it holds the lock on that database until killed.
namespace {

// Its presence switches main into holder mode, and its value is the database path the child locks.
constexpr char kHelperDatabase[] = "TRESORO_TEST_DBLOCK_DATABASE";

// Exits with 12 on refusal, so the parent never reads "held". Otherwise it prints and flushes
// before entering the event loop, which keeps the lock held until the process is killed.
int RunHolder(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TDatabaseLock lock(qEnvironmentVariable(kHelperDatabase));
    if (!lock.TryAcquire(QStringLiteral("tresoro-cli restore"))) return 12;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

// Creates or truncates the file so the database path exists, and returns the path for use inline;
// the open result is not checked.
QString Touch(const QString &file) {
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    return file;
}

}  // namespace

class TestDatabaseLock : public QObject {
    Q_OBJECT

    static void StartHolder(QProcess &holder, const QString &database) {
        // Copies this process's environment and adds only the database path for the child.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHelperDatabase), database);
        holder.setProcessEnvironment(env);
        // Only stderr is forwarded, so stdout stays readable for the "held" handshake.
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(holder.waitForStarted(10000), qPrintable(holder.errorString()));
        // Probing only after the "held" line guarantees the child already owns the lock.
        QVERIFY(holder.waitForReadyRead(15000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    }

private slots:
    // Every spelling of one file is one lock; another file is another lock.
    void oneHolderPerDatabaseFile() {
        QTemporaryDir dir;
        const QString db = Touch(dir.filePath(QStringLiteral("tresoro.gdb")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // A symlink to the directory itself, so "link/tresoro.gdb" is a third spelling of the same
        // file.
        QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));
        TDatabaseLock first(db);
        QVERIFY(first.TryAcquire(QStringLiteral("Tresoro")));
        // Acquiring again on the holding object succeeds rather than refusing itself.
        QVERIFY(first.TryAcquire(QStringLiteral("Tresoro")));  // still ours
        QCOMPARE(first.LockFilePath(), db + QStringLiteral(".lock"));

        // The same path, a path through "sub/..", and a path through the symlink must all resolve
        // to one lock.
        for (const QString &spelling : {db, dir.filePath(QStringLiteral("sub/../tresoro.gdb")), dir.filePath(QStringLiteral("link/tresoro.gdb"))}) {
            TDatabaseLock second(spelling);
            QVERIFY2(!second.TryAcquire(QStringLiteral("tresoro-cli projects")), qPrintable(spelling));
            QVERIFY(second.HeldByOther());
            QCOMPARE(second.HolderProgram(), QStringLiteral("Tresoro"));
            // The holder pid is this very process, so exclusion is per lock object, not per
            // process.
            QCOMPARE(second.HolderPid(), QCoreApplication::applicationPid());
            QVERIFY2(second.ErrorText().contains(QStringLiteral("Tresoro (Prozess %1)").arg(QCoreApplication::applicationPid())),
                     qPrintable(second.ErrorText()));
        }
        // A sibling file in the same folder gets an independent lock.
        TDatabaseLock other(Touch(dir.filePath(QStringLiteral("andere.gdb"))));
        QVERIFY(other.TryAcquire(QStringLiteral("Tresoro")));

        first.Release();
        TDatabaseLock next(db);
        QVERIFY2(next.TryAcquire(QStringLiteral("tresoro-cli projects")), qPrintable(next.ErrorText()));
        QVERIFY(QFile::exists(db + QStringLiteral(".lock")));  // kept: removing it would split the lock
    }

    // Another process holds it: refused, naming it; killed, it blocks nothing.
    void aLiveHolderRefusesAKilledOneDoesNot() {
        QTemporaryDir dir;
        const QString db = Touch(dir.filePath(QStringLiteral("tresoro.gdb")));
        QProcess holder;
        StartHolder(holder, db);
        // A failed QVERIFY in StartHolder returns only from that helper, so the failure has to be
        // checked here.
        if (QTest::currentTestFailed()) return;

        TDatabaseLock next(db);
        QVERIFY(!next.TryAcquire(QStringLiteral("Tresoro")));
        QVERIFY(next.HeldByOther());
        QCOMPARE(next.HolderPid(), holder.processId());
        // The holder text combines the program name the child passed with its pid.
        QCOMPARE(next.HolderText(), QStringLiteral("tresoro-cli restore (Prozess %1)").arg(holder.processId()));

        holder.kill();  // SIGKILL: no clean-up
        QVERIFY(holder.waitForFinished(15000));
        // The same refused object retries. A holder that died without clean-up must leave nothing
        // that still blocks.
        QVERIFY2(next.TryAcquire(QStringLiteral("Tresoro")), qPrintable(next.ErrorText()));
    }

    // A folder that takes no files: the lock goes to the temporary folder and still excludes.
    void aFolderWithoutWriteAccessLocksInTheTemporaryFolder() {
        // Files cannot be created under /proc/self, so the lock cannot sit beside the database.
        const QString db = QStringLiteral("/proc/self/tresoro.gdb");
        TDatabaseLock first(db);
        QVERIFY2(first.TryAcquire(QStringLiteral("Tresoro")), qPrintable(first.ErrorText()));
        QCOMPARE(first.LockFilePath(), TDatabaseLock::LockFileInTemp(db));
        QVERIFY(first.LockFilePath().startsWith(QDir::tempPath()));
        TDatabaseLock second(db);
        // A second object computes the same fallback path and is refused.
        QVERIFY(!second.TryAcquire(QStringLiteral("tresoro-cli projects")));
        QCOMPARE(second.HolderProgram(), QStringLiteral("Tresoro"));
    }

    // A link planted where the lock file belongs is not followed.
    void aLinkInPlaceOfTheLockFileIsRefused() {
        QTemporaryDir dir;
        const QString db = Touch(dir.filePath(QStringLiteral("tresoro.gdb")));
        const QString victim = Touch(dir.filePath(QStringLiteral("fremd.txt")));
        // The lock path is made a symlink to an unrelated file.
        QVERIFY(QFile::link(victim, db + QStringLiteral(".lock")));
        TDatabaseLock lock(db);
        QVERIFY(!lock.TryAcquire(QStringLiteral("Tresoro")));
        // The refusal is reported as an error, not as another holder.
        QVERIFY(!lock.HeldByOther());
        QVERIFY(!lock.ErrorText().isEmpty());
        // The target stays empty, so nothing was written through the link.
        QCOMPARE(QFileInfo(victim).size(), 0);
    }
};

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet(kHelperDatabase)) return RunHolder(argc, argv);
    QCoreApplication app(argc, argv);
    TestDatabaseLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_database_lock.moc"
