// The About window's facts: the size text, the operating system, the lines.

#include <QtTest>

#include "services/core/about/AboutFacts.h"
#include "store/core/DataModule.h"
#include "store/core/FbClient.h"
#include "support/ProgramFolder.h"

// Each test here is data-driven: the _data slot fills a table, and QtTest runs the slot of the
// same name once per row, reading the columns with QFETCH.
class TestAboutFacts : public QObject {
    Q_OBJECT
private slots:
    void formatByteSize_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        // A negative size yields an empty string, not a text.
        QTest::newRow("negative") << qint64(-1) << QString();
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 Byte");
        QTest::newRow("512") << qint64(512) << QStringLiteral("512 Byte");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 Byte");
        // From 1024 bytes on, the value is divided by 1024 and shown with two decimals and a comma
        // as separator. For example, 1536 / 1024 = 1.5 gives 1,50 KB.
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1,00 KB");
        QTest::newRow("1536") << qint64(1536) << QStringLiteral("1,50 KB");
        // The unit is chosen on the exact byte count, not on the rounded figure. So 1048575 / 1024
        // = 1023.999 rounds to 1024,00 and stays in KB.
        QTest::newRow("below 1 MB") << qint64(1048575) << QStringLiteral("1024,00 KB");
        QTest::newRow("1 MB") << qint64(1048576) << QStringLiteral("1,00 MB");
        // 600 pages of 4096 bytes make 2457600 bytes, and 2457600 / 1048576 = 2.34375. This is
        // shown as 2,34 MB, the same text databaseLines expects.
        QTest::newRow("600 pages") << qint64(600) * 4096 << QStringLiteral("2,34 MB");
        QTest::newRow("above 2 GiB") << qint64(3) * 1024 * 1024 * 1024 << QStringLiteral("3,00 GB");
        // Past the range of a 32-bit signed integer, the extra page of 4096 bytes disappears below
        // the second decimal.
        QTest::newRow("2 GiB + 1 page") << (qint64(2) << 30) + 4096 << QStringLiteral("2,00 GB");
        // From 1024^4 bytes on, the unit is TB with three decimals. No larger unit follows, so
        // 2048 TB stays in TB.
        QTest::newRow("1 TB") << qint64(1099511627776) << QStringLiteral("1,000 TB");
        QTest::newRow("1.5 TB") << qint64(1649267441664) << QStringLiteral("1,500 TB");
        QTest::newRow("2048 TB") << qint64(2048) * 1099511627776 << QStringLiteral("2048,000 TB");
    }
    void formatByteSize() {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(FormatByteSize(size), text);
    }

    void operatingSystem_data() {
        QTest::addColumn<QString>("osRelease");
        QTest::addColumn<QString>("line");
        // The value of PRETTY_NAME is taken without its quotes, and the kernel release passed as
        // the second argument follows after one space.
        QTest::newRow("quoted") << QStringLiteral("NAME=\"X\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n")
                                << QStringLiteral("Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64");
        QTest::newRow("bare") << QStringLiteral("PRETTY_NAME=Plain\n") << QStringLiteral("Plain 6.1.0-18-amd64");
        // Without PRETTY_NAME, the line is a fixed error text ending in a space, and the kernel
        // release is not appended.
        QTest::newRow("missing") << QStringLiteral("NAME=X\n")
                                 << QStringLiteral("Fehler bei der Ermittlung der Windows-Version ");
    }
    void operatingSystem() {
        QFETCH(QString, osRelease);
        QFETCH(QString, line);
        QCOMPARE(TOperatingSystemInfo::FromOsRelease(osRelease, QStringLiteral("6.1.0-18-amd64")).Line(), line);
    }

    void databaseLines_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("line");
        // The text from "Firebird" on is kept, followed by a colon, two spaces and the client
        // release in parentheses.
        QTest::newRow("with Fire") << QStringLiteral("WI-V6.3.0.12981 Firebird 2.0") << QStringLiteral("2.0.3.12981")
                                   << QStringLiteral("Firebird 2.0:  (2.0.3.12981)");
        // Without that name, the whole version text is used, and an empty client release appears
        // as NoVersionInfo.
        QTest::newRow("without") << QStringLiteral("Some Server 1") << QString()
                                 << QStringLiteral("Some Server 1:  (NoVersionInfo)");
    }
    void databaseLines() {
        QFETCH(QString, version);
        QFETCH(QString, client);
        QFETCH(QString, line);
        TIBDatabaseInfo info;
        info.Version = version;
        info.ODSMajorVersion = 11;
        info.ODSMinorVersion = 0;
        // The size is Allocation times PageSize: 600 × 4096 = 2457600 bytes, hence 2,34 MB.
        info.Allocation = 600;
        info.PageSize = 4096;
        const TAboutDatabaseLines l = DatabaseLines(info, client);
        QCOMPARE(l.DBVersion, line);
        QCOMPARE(l.ODS, QStringLiteral("ODS-Version: 11.0"));
        QCOMPARE(l.Size, QStringLiteral("DB-Grösse: 2,34 MB"));
    }

    // The client library's release, not the compatibility level its version
    // text leads with.
    void clientReleases_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("release");
        // The release keeps the product name's major and minor numbers and the last two numbers:
        // 6.3.11.33637 with Firebird 3.0 gives 3.0.11.33637.
        QTest::newRow("3.0 on Linux") << QStringLiteral("LI-V6.3.11.33637 Firebird 3.0") << QStringLiteral("3.0.11.33637");
        QTest::newRow("4.0 on Windows") << QStringLiteral("WI-V6.3.2.2351 Firebird 4.0") << QStringLiteral("4.0.2.2351");
        QTest::newRow("2.5, numbered as released") << QStringLiteral("LI-V2.5.9.27139 Firebird 2.5") << QStringLiteral("2.5.9.27139");
        // Without a product name, the numbers stay as written. Text without a number gives an
        // empty string.
        QTest::newRow("no product name") << QStringLiteral("LI-V6.3.11.33637") << QStringLiteral("6.3.11.33637");
        QTest::newRow("no number") << QStringLiteral("unbekannt") << QString();
    }
    void clientReleases() {
        QFETCH(QString, text);
        QFETCH(QString, release);
        QCOMPARE(FbClient::ReleaseOfVersionText(text), release);
    }

    void theLinesOfARealDatabase() {
        TestProgramFolder folder;
        TDataModule1 dm(folder.ProgramFile());
        dm.Connect();
        const TAboutDatabaseLines l = DatabaseLines(dm.IBDatabase);
        QVERIFY2(l.DBVersion.startsWith(QStringLiteral("Firebird ")), qPrintable(l.DBVersion));
        // The client release must be four dot-separated numbers in parentheses at the very end of
        // the line.
        QVERIFY2(QRegularExpression(QStringLiteral(":  \\(\\d+\\.\\d+\\.\\d+\\.\\d+\\)$")).match(l.DBVersion).hasMatch(),
                 qPrintable(l.DBVersion));
        // The installed client is a 3.0 release, as the server is.
        QVERIFY2(l.DBVersion.startsWith(QStringLiteral("Firebird 3.0:  (3.0.")), qPrintable(l.DBVersion));
        QVERIFY(l.ODS.startsWith(QStringLiteral("ODS-Version: 12.")));
        const qint64 size = QFileInfo(folder.File(QStringLiteral("tresoro.gdb"))).size();
        // The size label must agree with the database file's size on disk, formatted by the same
        // function.
        QCOMPARE(l.Size, QStringLiteral("DB-Grösse: ") + FormatByteSize(size));
    }
};

QTEST_GUILESS_MAIN(TestAboutFacts)
#include "test_about_facts.moc"
