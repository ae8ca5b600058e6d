// What the store does when the database refuses: the database's own text
// reaches the caller, nothing is half-written, and the connection goes on.

#include <QProcess>
#include <QtTest>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include "StoreFixture.h"

namespace {

// Runs action and returns the message of an EDatabaseError it throws, or an empty string if it
// throws nothing; other exceptions pass through to the test.
QString ErrorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
    return QString();
}

// The test binary doubles as the helper process of the multi-process tests.
constexpr const char *kChildFolder = "TRESORO_TEST_CHILD_FOLDER";
// With kChildFolder set, main runs RunChild instead of the tests, and kChildMode picks what the
// helper does.
constexpr const char *kChildMode = "TRESORO_TEST_CHILD_MODE";

// Opens the database of the program folder named in the environment and keeps the connection; in
// save mode it first stores one e-mail record. The ready line on stdout tells Child it is done,
// and then the process waits for signals until it is killed.
int RunChild() {
    const QString folder = qEnvironmentVariable(kChildFolder);
    const QString mode = qEnvironmentVariable(kChildMode);
    TDataModule1 dm(folder + QStringLiteral("tresoro"));
    dm.OpenDatabase();
    if (mode == QLatin1String("save")) {
        // Saved the way the program saves: post, then commit retaining.
        dm.IBDataSetEmail->Insert();
        dm.IBDataSetEmail->FieldByName(QStringLiteral("EMAILADRESSE")).SetValue(QStringLiteral("überlebt@x"));
        dm.IBDataSetEmail->Post();
        dm.IBTransaction.CommitRetaining();
    }
    fputs("ready\n", stdout);
    fflush(stdout);
    for (;;) pause();  // killed by the test
}

// Starts this test binary again as the helper in the given mode and blocks until it reports ready.
// The destructor kills it if it is still running, so each scope ends with the helper gone.
struct Child {
    QProcess process;
    Child(const TestProgramFolder &folder, const char *mode) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildFolder), folder.Path());
        env.insert(QLatin1String(kChildMode), QLatin1String(mode));
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {});
        // Waits up to 20 s for the first output; anything but ready, or nothing at all, ends the
        // whole test run through qFatal with the helper's stderr.
        if (!process.waitForReadyRead(20000) || !process.readAll().contains("ready"))
            qFatal("helper process did not get ready: %s", process.readAllStandardError().constData());
    }
    // SIGKILL ends the helper without closing its connection or running any cleanup.
    void Kill() {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(10000);
    }
    ~Child() {
        if (process.state() != QProcess::NotRunning) Kill();
    }
};

}  // namespace

class TestFailures : public QObject {
    Q_OBJECT
private slots:
    // EMAILADRESSE takes 40 characters: 41 are refused by the database and 40 save. The refusal
    // leaves the dataset in insert with the value unchanged, AfterPost uncalled and no row in the
    // table.
    void aTooLongTextIsRefusedAndTheRecordStaysForCorrection() {
        StoreFixture f;
        f.dm->OpenDatabase();
        TIBDataSet *mails = f.dm->IBDataSetEmail;
        int afterPost = 0;
        mails->AfterPost = [&] { ++afterPost; };
        mails->Insert();
        mails->FieldByName(QStringLiteral("EMAILADRESSE")).SetValue(QString(41, QLatin1Char('x')));
        const QString error = ErrorOf([&] { mails->Post(); });
        QVERIFY2(error.contains(QStringLiteral("string right truncation")), qPrintable(error));
        QCOMPARE(mails->State(), TDataSetState::dsInsert);
        QCOMPARE(mails->FieldByName(QStringLiteral("EMAILADRESSE")).AsString(), QString(41, QLatin1Char('x')));
        QCOMPARE(afterPost, 0);
        QCOMPARE(f.Seen(QStringLiteral("select count(*) from TBLEMAIL")).toInt(), 0);
        // Corrected, the same record saves.
        mails->FieldByName(QStringLiteral("EMAILADRESSE")).SetValue(QString(40, QLatin1Char('x')));
        mails->Post();
        QCOMPARE(afterPost, 1);
        QCOMPARE(f.Seen(QStringLiteral("select count(*) from TBLEMAIL")).toInt(), 1);
    }

    // An unknown table in SelectSQL leaves the dataset closed, and an unknown column in InsertSQL
    // leaves the record in insert. Both errors carry the database's text naming the unknown
    // object.
    void missingTablesAndColumnsGiveTheDatabasesText() {
        StoreFixture f;
        f.dm->OpenDatabase();
        TIBDataSet *mails = f.dm->IBDataSetEmail;
        mails->Close();
        mails->SelectSQL = {QStringLiteral("select * from TBLGIBTESNICHT")};
        QString error = ErrorOf([&] { mails->Open(); });
        QVERIFY2(error.contains(QStringLiteral("Table unknown")) && error.contains(QStringLiteral("TBLGIBTESNICHT")),
                 qPrintable(error));
        QCOMPARE(mails->State(), TDataSetState::dsInactive);

        TIBDataSet *phones = f.dm->IBDataSetTelefon;
        phones->InsertSQL = {QStringLiteral("insert into TBLTELEFON (ID, FAXNUMMER) values (:ID, :NAME)")};
        phones->Insert();
        error = ErrorOf([&] { phones->Post(); });
        QVERIFY2(error.contains(QStringLiteral("Column unknown")) && error.contains(QStringLiteral("FAXNUMMER")),
                 qPrintable(error));
        QCOMPARE(phones->State(), TDataSetState::dsInsert);
        // The connection is still good for everything else.
        f.dm->IBDataSetProjekt->Insert();
        f.dm->IBDataSetProjekt->Post();
        f.dm->IBTransaction.CommitRetaining();
        QCOMPARE(f.Committed(QStringLiteral("select count(*) from TBLPROJEKT")).toInt(), 1);
    }

    // A refusal of the database reads first what it means, in German, then
    // the engine's own words.
    void engineErrorsLeadWithAGermanSentence_data() {
        // kind picks how the failure is provoked; sentence is the German text the message must
        // start with, and engine is part of the database's own text that follows it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("engine");
        QTest::newRow("too long a text") << "long" << "Ein Wert ist zu lang oder zu groß für sein Feld.\n" << "string right truncation";
        QTest::newRow("unknown table") << "table" << "Die Datenbank hat eine Anweisung des Programms abgelehnt.\n" << "Table unknown";
        QTest::newRow("duplicate key") << "duplicate" << "Einen solchen Eintrag gibt es bereits.\n" << "violation of PRIMARY or UNIQUE KEY";
        QTest::newRow("not a database") << "garbage" << "Die Datei ist keine Datenbank, die das Programm lesen kann.\n"
                                        << "not a valid database";
    }
    void engineErrorsLeadWithAGermanSentence() {
        QFETCH(QString, kind);
        QFETCH(QString, sentence);
        QFETCH(QString, engine);
        QString error;
        if (kind == QLatin1String("garbage")) {
            // A folder without a database gets a 64 KiB file of x bytes in its place, which the
            // engine does not accept as a database.
            TestProgramFolder folder(TestProgramFolder::Database::None);
            QFile file(folder.File(QStringLiteral("tresoro.gdb")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(64 * 1024, 'x'));
            file.close();
            TDataModule1 dm(folder.ProgramFile());
            error = ErrorOf([&] { dm.OpenDatabase(); });
        } else {
            StoreFixture f;
            f.dm->OpenDatabase();
            if (kind == QLatin1String("long")) {
                f.dm->IBDataSetEmail->Insert();
                f.dm->IBDataSetEmail->FieldByName(QStringLiteral("EMAILADRESSE")).SetValue(QString(41, QLatin1Char('x')));
                error = ErrorOf([&] { f.dm->IBDataSetEmail->Post(); });
            } else if (kind == QLatin1String("table")) {
                f.dm->IBDataSetEmail->Close();
                f.dm->IBDataSetEmail->SelectSQL = {QStringLiteral("select * from TBLGIBTESNICHT")};
                error = ErrorOf([&] { f.dm->IBDataSetEmail->Open(); });
            } else {
                // The second insert reuses key 7 and is refused.
                f.Exec(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (7, 'A')"));
                error = ErrorOf([&] { f.Exec(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (7, 'B')")); });
            }
        }
        QVERIFY2(error.startsWith(sentence), qPrintable(error));
        // The engine's words are matched case-insensitively.
        QVERIFY2(error.contains(engine, Qt::CaseInsensitive), qPrintable(error));
    }

    // Two projects exist, and the edited row is deleted by a separate statement, so the update
    // changes no row and is reported as a failure. The dataset stays in edit with the new value
    // and AfterPost does not run. Deleting the vanished row fails likewise, and the dataset still
    // counts two records.
    void aWriteThatChangesNoRowIsAFailure() {
        StoreFixture f;
        f.Exec(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (1, 'A')"));
        f.Exec(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (2, 'B')"));
        f.dm->OpenDatabase();
        TIBDataSet *projects = f.dm->IBDataSetProjekt;
        int afterPost = 0;
        projects->AfterPost = [&] { ++afterPost; };
        projects->Edit();
        projects->FieldByName(QStringLiteral("PROJEKTNAME")).SetValue(QStringLiteral("A2"));
        f.Exec(QStringLiteral("delete from TBLPROJEKT where ID = 1"));  // gone behind the dataset's back
        QString error = ErrorOf([&] { projects->Post(); });
        QVERIFY2(error.contains(QStringLiteral("keine Zeile geändert")), qPrintable(error));
        QCOMPARE(projects->State(), TDataSetState::dsEdit);
        QCOMPARE(projects->FieldByName(QStringLiteral("PROJEKTNAME")).AsString(), QStringLiteral("A2"));
        QCOMPARE(afterPost, 0);
        projects->Cancel();
        error = ErrorOf([&] { projects->Delete(); });
        QVERIFY2(error.contains(QStringLiteral("keine Zeile geändert")), qPrintable(error));
        QCOMPARE(projects->RecordCount(), 2);
    }

    // expected is part of the text the connect error must contain: the file's name where the file
    // is missing or empty, and the library's name where the client library is missing.
    void unusableDatabaseFilesAreReported_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");  // part of the database's text
        QTest::newRow("missing") << "missing" << "tresoro.gdb";
        QTest::newRow("not a database") << "garbage" << "not a valid database";
        QTest::newRow("empty file") << "empty" << "tresoro.gdb";
        QTest::newRow("no client library") << "nolib" << "libfbclient-fehlt.so";
    }

    void unusableDatabaseFilesAreReported() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // Only the nolib row copies in a real database; the others start with none and get a
        // missing, garbage or empty file.
        TestProgramFolder folder(kind == QLatin1String("nolib") ? TestProgramFolder::Database::Copy
                                                                : TestProgramFolder::Database::None);
        QFile file(folder.File(QStringLiteral("tresoro.gdb")));
        if (kind == QLatin1String("garbage")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(64 * 1024, 'x'));
            file.close();
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
        }
        TDataModule1 dm(folder.ProgramFile());
        // Pointed at a library that does not exist, so the connect fails when loading it.
        if (kind == QLatin1String("nolib")) dm.IBDatabase.ClientLibrary = QStringLiteral("libfbclient-fehlt.so");
        QString error;
        try {
            dm.OpenDatabase();
        } catch (const EConnectError &e) {
            error = e.Message();
        }
        QVERIFY2(error.contains(expected, Qt::CaseInsensitive), qPrintable(error));
        QVERIFY(!dm.IBDatabase.Connected());
        // Every dataset of the module stays inactive after the failed open.
        for (TIBDataSet *ds : dm.DataSets()) QCOMPARE(ds->State(), TDataSetState::dsInactive);
    }

    // The database file is switched to read-only mode by the engine's command-line tool before the
    // module opens it. The insert is then refused with the engine's read-only text, and the record
    // stays in insert.
    void aReadOnlyDatabaseRefusesWritesAndKeepsTheRecord() {
        StoreFixture f;
        const QString gdb = f.folder.File(QStringLiteral("tresoro.gdb"));
        QProcess gfix;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        gfix.setProcessEnvironment(env);
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-mode"), QStringLiteral("read_only"), QStringLiteral("-user"),
                                           QStringLiteral("sysdba"), gdb});
        QVERIFY(gfix.waitForFinished(30000));
        QCOMPARE(gfix.exitCode(), 0);
        f.dm->OpenDatabase();
        TIBDataSet *mails = f.dm->IBDataSetEmail;
        mails->Insert();
        mails->FieldByName(QStringLiteral("EMAILADRESSE")).SetValue(QStringLiteral("a@x"));
        const QString error = ErrorOf([&] { mails->Post(); });
        QVERIFY2(error.contains(QStringLiteral("read-only")), qPrintable(error));
        QCOMPARE(mails->State(), TDataSetState::dsInsert);
        QCOMPARE(mails->FieldByName(QStringLiteral("EMAILADRESSE")).AsString(), QStringLiteral("a@x"));
    }

    void aFileWithoutWriteAccessIsReported() {
        if (geteuid() == 0) QSKIP("file permissions do not bind the superuser");
        TestProgramFolder folder;
        // Read-only for the owner. The error may come from the open or from the insert, so only a
        // non-empty message is checked.
        QFile::setPermissions(folder.File(QStringLiteral("tresoro.gdb")), QFile::ReadOwner);
        TDataModule1 dm(folder.ProgramFile());
        QString error;
        try {
            dm.OpenDatabase();
            dm.IBDataSetProjekt->Insert();
            dm.IBDataSetProjekt->Post();
        } catch (const EDatabaseError &e) {
            error = e.Message();
        }
        QVERIFY(!error.isEmpty());
    }

    // Whoever else may log in on the machine must not copy the vault away.
    void theFileIsKeptForItsOwnerOnly_data() {
        // before is the mode set on the file, and after is the mode it must have once Connect has
        // been tried: group and other bits are cleared, and a read-only file keeps its mode.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("installed for the group") << 0660 << 0600;
        QTest::newRow("readable by all") << 0644 << 0600;
        QTest::newRow("already the owner's") << 0600 << 0600;
        QTest::newRow("read-only stays read-only") << 0400 << 0400;
    }
    void theFileIsKeptForItsOwnerOnly() {
        QFETCH(int, before);
        QFETCH(int, after);
        TestProgramFolder folder;
        const QByteArray file = QFile::encodeName(folder.File(QStringLiteral("tresoro.gdb")));
        QCOMPARE(::chmod(file.constData(), mode_t(before)), 0);
        TDataModule1 dm(folder.ProgramFile());
        try {
            dm.Connect();
        } catch (const EConnectError &) {
            // A file without write access is refused (reported elsewhere); its mode stays.
        }
        struct stat st {};
        QCOMPARE(::stat(file.constData(), &st), 0);
        // 07777 keeps the permission, setuid, setgid and sticky bits of st_mode.
        QCOMPARE(int(st.st_mode & 07777), after);
    }

    void aDatabaseHeldByAnotherProcessIsReported() {
        TestProgramFolder folder;
        // The helper in hold mode opens the database and keeps it open.
        Child other(folder, "hold");
        TDataModule1 dm(folder.ProgramFile());
        QString error;
        try {
            dm.Connect();
        } catch (const EConnectError &e) {
            error = e.Message();
        }
        // The second open is refused with the engine's already opened text and leaves the module
        // disconnected.
        QVERIFY2(error.contains(QStringLiteral("already opened")), qPrintable(error));
        QVERIFY(!dm.IBDatabase.Connected());
        other.Kill();
        // Once the other process is gone, the file opens again.
        dm.Connect();
        QVERIFY(dm.IBDatabase.Connected());
    }

    // The helper posts and commits retaining, then is killed before it can close; reopening the
    // file shows the record.
    void aSaveSurvivesTheProcessBeingKilled() {
        TestProgramFolder folder;
        {
            Child saver(folder, "save");
            // The destructor at the end of this scope then finds the helper already ended.
            saver.Kill();
        }
        TDataModule1 dm(folder.ProgramFile());
        dm.OpenDatabase();
        QCOMPARE(dm.IBDataSetEmail->RecordCount(), 1);
        QCOMPARE(dm.IBDataSetEmail->FieldByName(QStringLiteral("EMAILADRESSE")).AsString(), QStringLiteral("überlebt@x"));
    }
};

// When kChildFolder is set, this process is a helper started by Child and runs RunChild instead of
// the tests.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildFolder)) return RunChild();
    TestFailures tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_failures.moc"
