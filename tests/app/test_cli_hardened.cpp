// The hardened vault through the built tresoro-cli, as a user (or a thief
// with a copy of the file) meets it: what the file holds, damaged records,
// hardening a legacy vault, killed halfway, and files of a newer format.

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

#include "platform/core/Cp1252.h"
#include "store/core/SqlStatement.h"
#include "support/Committed.h"
#include "support/ProgramFolder.h"
#include "vault/core/LbBlowfish.h"
#include "vault/core/LbSHA1.h"
#include "vault/core/PasswordCipher.h"

namespace {

// Outcome of one run. Code stays -1 only in a default value, because operator() always fills it
// from QProcess::exitCode.
struct TRun {
    int Code = -1;
    QString Out, Err;
};

// Master password of every vault in these tests. "Erstes-2" is used as the wrong one, which
// differs only in its last character.
const QString kMaster = QStringLiteral("Erstes-1");

struct Vault {
    // Same setup as in the daily tests: a private copy of the built executable, readable and
    // runnable by its owner only.
    Vault() {
        QFile::copy(QStringLiteral(TRESORO_CLI), folder.File(QStringLiteral("tresoro-cli")));
        QFile::setPermissions(folder.File(QStringLiteral("tresoro-cli")), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }
    QString Db() const { return folder.File(QStringLiteral("tresoro.gdb")); }
    // Writes the whole input before closing stdin, so the program reads its prompt answers line by
    // line and then sees end of input. It does not wait, so
    // aKilledHardeningLeavesOneVaultOrTheOther can kill the process at a chosen moment.
    void Start(QProcess &p, const QStringList &args, const QString &input) const {
        p.setWorkingDirectory(folder.Path());
        p.start(folder.File(QStringLiteral("tresoro-cli")), args);
        p.write(input.toUtf8());
        p.closeWriteChannel();
    }
    // Synchronous run with a 120000 ms limit, twice the daily tests' limit. Input defaults to
    // empty.
    TRun operator()(const QStringList &args, const QString &input = QString()) const {
        QProcess p;
        Start(p, args, input);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    QVariant Committed(const QString &sql) const { return CommittedValue(Db(), sql); }
    // Runs all statements in one transaction. params.value(i) yields an empty TRowValues when the
    // list is shorter, so statements without parameters at the end need no entry. The single
    // Commit at the end makes the batch land whole or not at all.
    void Exec(const QStringList &sql, const QList<TRowValues> &params = {}) const {
        TIBDatabase db;
        db.DatabaseName = Db();
        db.Password = QStringLiteral("masterkey");
        TIBTransaction tr(db);
        db.Open();
        for (int i = 0; i < sql.size(); ++i) {
            TSqlStatement st(tr, sql.at(i));
            st.Execute(params.value(i));
            // Commits the schema change but keeps the transaction open, so the following updates
            // and inserts in the same transaction see the altered table.
            if (sql.at(i).startsWith(QLatin1String("ALTER"))) tr.CommitRetaining();
        }
        tr.Commit();
        db.Close();
    }
    // A legacy vault as older versions made it: the digest of the master
    // password, `records` passwords enciphered under it, one picture, and
    // none of the hardened columns.
    void SeedLegacy(int records) const {
        // The legacy mark: SHA-1 text of the master password in the program's code page. It is
        // both the MASTERKENNWORT value and the key under which the seeded passwords are
        // enciphered.
        const QString digest = TLbSHA1().DigestText(cp1252::Encode(kMaster));
        // Dropping the two columns turns the fresh database into the legacy layout. The generators
        // are set to the highest seeded IDs (1 project, `records` accesses), so later inserts by
        // the program get new IDs.
        QStringList sql{QStringLiteral("ALTER TABLE TBLALLGEMEIN DROP FORMATVERSION, DROP TRESORSCHLUESSEL"),
                        QStringLiteral("update TBLALLGEMEIN set MASTERKENNWORT = '%1'").arg(digest),
                        QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (1, 'Bank')"),
                        QStringLiteral("set generator GEN_TBLPROJEKT_ID to 1"),
                        QStringLiteral("set generator GEN_TBLZUGANGSDATEN_ID to %1").arg(records)};
        // One empty parameter list for each of the five statements above, so that the insert at
        // list index 4+i gets its own row of values.
        QList<TRowValues> params{{}, {}, {}, {}, {}};
        TLbBlowfish cipher;
        for (int i = 1; i <= records; ++i) {
            sql << QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, KENNWORT, SCREENSHOT, PROJEKTID) values (?, ?, ?, ?, 1)");
            // Record i gets user "user<i>" and the password ClearOf(i) enciphered under the
            // digest. Only record 1 gets the picture; the others get a null value.
            params << TRowValues{i, QStringLiteral("user%1").arg(i), vault::EncipherPassword(cipher, digest, ClearOf(i)),
                                 i == 1 ? QVariant(Picture()) : QVariant()};
        }
        Exec(sql, params);
    }
    // The trailing "ä" lies outside ASCII, so the clear text only round-trips if the code-page
    // conversion is applied consistently.
    static QString ClearOf(int i) { return QStringLiteral("Kennwort-%1-ä").arg(i); }
    // The explicit length 28 keeps every byte of the literal. The readable middle text is what the
    // tests search for in the raw file before and after hardening.
    static QByteArray Picture() { return QByteArray("\xff\xd8\xff\xe0 Anmeldeseite von user1 \xff\xd9", 28); }
    // Raw bytes of the database file as they lie on disk, for byte searches like Leaks.
    QByteArray FileBytes() const {
        QFile f(Db());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    TestProgramFolder folder;
};

// What a thief could look for in a file: the typed text in the program's
// code page, and the master password's SHA-1 digest as text and as bytes.
QStringList Leaks(const QByteArray &file, const QStringList &typed) {
    // For each typed text it reports the text itself if its code-page bytes occur in the file. It
    // reports the text with " (SHA-1)" if the raw 20-byte digest or its lower- or upper-case hex
    // occurs. An empty result means none was found.
    QStringList found;
    for (const QString &t : typed) {
        const QByteArray bytes = cp1252::Encode(t);
        const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        if (file.contains(bytes)) found << t;
        if (file.contains(sha) || file.contains(sha.toHex()) || file.contains(sha.toHex().toUpper())) found << t + QStringLiteral(" (SHA-1)");
    }
    return found;
}

}  // namespace

class TestCliHardened : public QObject {
    Q_OBJECT
private slots:
    void aNewVaultKeepsItsSecretsInTheFileAndTheBackup() {
        Vault v;
        // Input lines are the new master, its confirmation and a hint. Afterwards MASTERKENNWORT
        // holds the fixed mark "ARGON2ID" and FORMATVERSION is 2.
        QCOMPARE(v({QStringLiteral("set-master")}, kMaster + QStringLiteral("\n") + kMaster + QStringLiteral("\nHinweis\n")).Code, 0);
        QCOMPARE(v.Committed(QStringLiteral("select MASTERKENNWORT from TBLALLGEMEIN")).toString(), QStringLiteral("ARGON2ID"));
        QCOMPARE(v.Committed(QStringLiteral("select FORMATVERSION from TBLALLGEMEIN")).toInt(), 2);
        QCOMPARE(v({QStringLiteral("add-project"), QStringLiteral("Bank")}).Code, 0);
        // 10 + 100 = 110 characters. The 129-character attempt below is one past the 128 limit the
        // error names.
        const QString secret = QStringLiteral("Geheimnis-") + QString(100, QLatin1Char('z'));
        const TRun add = v({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("kunde")}, kMaster + QLatin1Char('\n') + secret + QLatin1Char('\n'));
        QCOMPARE(add.Code, 0);
        // Longer than a legacy vault takes, no longer than a hardened one.
        const TRun tooLong = v({QStringLiteral("add-access"), QStringLiteral("Bank"), QStringLiteral("lang")},
                               kMaster + QLatin1Char('\n') + QString(129, QLatin1Char('y')) + QLatin1Char('\n'));
        QCOMPARE(tooLong.Code, 1);
        QCOMPARE(tooLong.Err, QStringLiteral("Das Kennwort hat höchstens 128 Zeichen\n"));
        const TRun reveal = v({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")}, kMaster + QLatin1Char('\n'));
        QCOMPARE(reveal.Code, 0);
        QCOMPARE(reveal.Out, secret + QLatin1Char('\n'));
        // A wrong master must fail with exit 1 and print nothing on stdout, so no partial secret
        // escapes.
        const TRun wrong = v({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kunde")}, QStringLiteral("Erstes-2\n"));
        QCOMPARE(wrong.Code, 1);
        QCOMPARE(wrong.Out, QString());
        QCOMPARE(v({QStringLiteral("backup")}).Code, 0);
        QFile backup(v.folder.File(QStringLiteral("tresorobackup.gbk")));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // Only the first 20 characters, "Geheimnis-" plus ten 'z', are searched. That text must
        // not appear, neither in the live file nor in the backup.
        const QStringList typed{secret.left(20), kMaster};
        QCOMPARE(Leaks(v.FileBytes(), typed), QStringList{});
        QCOMPARE(Leaks(backup.readAll(), typed), QStringList{});
        // Neither group nor others may read the backup: the masked bits must be all clear.
        QCOMPARE(backup.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
    }

    // One damaged record fails alone and says so; a change of the master
    // password refuses, names it and changes nothing.
    void aDamagedRecordFailsAloneAndClearly() {
        Vault v;
        // The last input line is empty, meaning no hint.
        QCOMPARE(v({QStringLiteral("set-master")}, kMaster + QStringLiteral("\n") + kMaster + QStringLiteral("\n\n")).Code, 0);
        QCOMPARE(v({QStringLiteral("add-project"), QStringLiteral("Bank")}).Code, 0);
        for (const QString &user : {QStringLiteral("heil"), QStringLiteral("kaputt")})
            QCOMPARE(v({QStringLiteral("add-access"), QStringLiteral("Bank"), user}, kMaster + QStringLiteral("\nPasswort-") + user + QLatin1Char('\n')).Code, 0);
        QString stored = v.Committed(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where USERID = 'kaputt'")).toString();
        // The stored form is Base64. One decoded byte, the fifth from the end, gets bit 0x20
        // flipped, and the result is encoded again, so the damaged form keeps its length and stays
        // valid Base64.
        QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
        bytes[bytes.size() - 5] = char(bytes[bytes.size() - 5] ^ 0x20);
        v.Exec({QStringLiteral("update TBLZUGANGSDATEN set KENNWORT = ? where USERID = 'kaputt'")}, {{QString::fromLatin1(bytes.toBase64())}});
        const TRun damaged = v({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kaputt")}, kMaster + QLatin1Char('\n'));
        QCOMPARE(damaged.Code, 1);
        QCOMPARE(damaged.Err, QStringLiteral("Das gespeicherte Kennwort dieses Eintrags ist beschädigt und kann nicht entschlüsselt werden\n"));
        const TRun fine = v({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("heil")}, kMaster + QLatin1Char('\n'));
        QCOMPARE(fine.Out, QStringLiteral("Passwort-heil\n"));
        // A form copied onto another record does not open there either.
        const QString good = v.Committed(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where USERID = 'heil'")).toString();
        v.Exec({QStringLiteral("update TBLZUGANGSDATEN set KENNWORT = ? where USERID = 'kaputt'")}, {{good}});
        // heil's intact form, placed under kaputt's record, still fails with exit 1. A form only
        // opens for the record it was sealed for.
        QCOMPARE(v({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("kaputt")}, kMaster + QLatin1Char('\n')).Code, 1);
        // The header text is captured before the attempted change, to prove below that the refused
        // change left it unchanged.
        const QString header = v.Committed(QStringLiteral("select TRESORSCHLUESSEL from TBLALLGEMEIN")).toString();
        // Input: current master, new master twice, empty hint. The damaged record makes the change
        // refuse with exit 1.
        const TRun change = v({QStringLiteral("set-master")}, kMaster + QStringLiteral("\nZweites-2\nZweites-2\n\n"));
        QCOMPARE(change.Code, 1);
        QVERIFY2(change.Err.contains(QStringLiteral("Zugangsdatenkennwörter konnten nur teilweise geändert werden")), qPrintable(change.Err));
        QCOMPARE(v.Committed(QStringLiteral("select TRESORSCHLUESSEL from TBLALLGEMEIN")).toString(), header);
        // heil still opens with the old master, so the refused change re-enciphered nothing
        // visible.
        QCOMPARE(v({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("heil")}, kMaster + QLatin1Char('\n')).Out,
                 QStringLiteral("Passwort-heil\n"));
    }

    void aLegacyVaultIsHardenedWhole() {
        Vault v;
        // Thirty legacy records: the summary line below must report exactly 30 passwords and 1
        // picture.
        v.SeedLegacy(30);
        // The legacy vault works as it always did.
        QCOMPARE(v({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("user7")}, kMaster + QLatin1Char('\n')).Out,
                 Vault::ClearOf(7) + QLatin1Char('\n'));
        // Its picture, written where asked, is for the owner only, as every export.
        const QString legacyOut = v.folder.File(QStringLiteral("alt.jpg"));
        // No master password is supplied, yet the legacy picture is written out with exit 0. After
        // hardening, the same command gets the master on stdin.
        QCOMPARE(v({QStringLiteral("screenshot"), QStringLiteral("get"), QStringLiteral("Bank"), QStringLiteral("user1"), legacyOut}).Code, 0);
        QCOMPARE(QFile::permissions(legacyOut) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
        QFile::remove(legacyOut);
        // Snapshot of the file before hardening, used below to show the picture text was present
        // in the clear then.
        const QByteArray before = v.FileBytes();
        // A wrong master is refused before anything happens: no backup file is written.
        const TRun wrong = v({QStringLiteral("harden")}, QStringLiteral("Erstes-2\n"));
        QCOMPARE(wrong.Code, 1);
        QCOMPARE(wrong.Err, QStringLiteral("falsches Masterkennwort!\n"));
        QVERIFY(!QFile::exists(v.folder.File(QStringLiteral("tresorobackup.gbk"))));
        const TRun harden = v({QStringLiteral("harden")}, kMaster + QLatin1Char('\n'));
        QCOMPARE(harden.Code, 0);
        // The first output line reports the backup and the last reports the counts, so the backup
        // is made before any record is re-enciphered.
        QVERIFY2(harden.Out.endsWith(QStringLiteral("Tresor gehärtet: 30 Kennwörter und 1 Bilder neu verschlüsselt\n")), qPrintable(harden.Out));
        QVERIFY2(harden.Out.startsWith(QStringLiteral("Das Backup %1 wurde geschrieben.").arg(v.folder.File(QStringLiteral("tresorobackup.gbk")))),
                 qPrintable(harden.Out));
        QVERIFY(QFile::exists(v.folder.File(QStringLiteral("tresorobackup.gbk"))));  // the backup came first
        QCOMPARE(v.Committed(QStringLiteral("select MASTERKENNWORT from TBLALLGEMEIN")).toString(), QStringLiteral("ARGON2ID"));
        // Checks the first, a middle and the last record under the hardened scheme.
        for (int i : {1, 17, 30})
            QCOMPARE(v({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("user%1").arg(i)}, kMaster + QLatin1Char('\n')).Out,
                     Vault::ClearOf(i) + QLatin1Char('\n'));
        // Hardening twice is refused with its own message on stderr. The exit code is not checked
        // here.
        QCOMPARE(v({QStringLiteral("harden")}, kMaster + QLatin1Char('\n')).Err, QStringLiteral("Der Tresor ist bereits gehärtet\n"));
        // The picture is sealed too, and comes back as it went in.
        QVERIFY(!v.FileBytes().contains(QByteArray("Anmeldeseite von user1")));
        QVERIFY(before.contains(QByteArray("Anmeldeseite von user1")));
        // Leaks also looks for the record's clear password and its SHA-1 in the hardened file.
        QCOMPARE(Leaks(v.FileBytes(), {Vault::ClearOf(5)}), QStringList{});
        const QString out = v.folder.File(QStringLiteral("bild.jpg"));
        const TRun get = v({QStringLiteral("screenshot"), QStringLiteral("get"), QStringLiteral("Bank"), QStringLiteral("user1"), out}, kMaster + QLatin1Char('\n'));
        QCOMPARE(get.Code, 0);
        QFile picture(out);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QCOMPARE(picture.readAll(), Vault::Picture());
    }

    // A kill at any moment leaves the legacy vault or the hardened one.
    void aKilledHardeningLeavesOneVaultOrTheOther() {
        Vault v;
        // 1500 records keep the run long enough for the kill delays below to land at different
        // stages.
        v.SeedLegacy(1500);
        QList<bool> outcomes;
        // Each round starts harden again on whatever the last kill left, waits the given time,
        // kills and inspects. The loop stops at the first round that finds the vault hardened.
        for (int ms : {150, 400, 700, 1000, 1400, 2000}) {
            QProcess p;
            v.Start(p, {QStringLiteral("harden")}, kMaster + QLatin1Char('\n'));
            QTest::qWait(ms);
            p.kill();
            p.waitForFinished(10000);
            const QString mark = v.Committed(QStringLiteral("select MASTERKENNWORT from TBLALLGEMEIN")).toString();
            const bool hardened = mark == QLatin1String("ARGON2ID");
            outcomes << hardened;
            // Every record in the one format or the other, never a mix.
            const int legacyForms = v.Committed(QStringLiteral("select count(*) from TBLZUGANGSDATEN where char_length(KENNWORT) < 76")).toInt();
            QCOMPARE(legacyForms, hardened ? 0 : 1500);
            // The last record must reveal correctly in either state, so a kill never leaves an
            // unreadable vault.
            const TRun reveal = v({QStringLiteral("reveal"), QStringLiteral("Bank"), QStringLiteral("user1499")}, kMaster + QLatin1Char('\n'));
            QCOMPARE(reveal.Out, Vault::ClearOf(1499) + QLatin1Char('\n'));
            if (hardened) break;
        }
        qInfo() << "hardened after the kills:" << outcomes;
        // When even the last kill left the legacy vault, one uninterrupted run must finish the
        // hardening. Either way no legacy form may remain.
        if (!outcomes.last()) QCOMPARE(v({QStringLiteral("harden")}, kMaster + QLatin1Char('\n')).Code, 0);
        QCOMPARE(v.Committed(QStringLiteral("select count(*) from TBLZUGANGSDATEN where char_length(KENNWORT) < 76")).toInt(), 0);
    }

    void aFileOfANewerFormatIsNeitherReadNorWritten() {
        Vault v;
        QCOMPARE(v({QStringLiteral("set-master")}, kMaster + QStringLiteral("\n") + kMaster + QStringLiteral("\n\n")).Code, 0);
        // Version 3 is one past the highest format this program knows (2).
        v.Exec({QStringLiteral("update TBLALLGEMEIN set FORMATVERSION = 3")});
        // Attaching moves the engine's own counters in the file; the data stays.
        const QString content = QStringLiteral("select MASTERKENNWORT || FORMATVERSION || TRESORSCHLUESSEL || "
                                               "(select count(*) from TBLPROJEKT) from TBLALLGEMEIN");
        const QString before = v.Committed(content).toString();
        // One reading and one writing command. Both must stop before opening the database, and
        // neither may touch the data.
        for (const QStringList &command : {QStringList{QStringLiteral("projects")}, QStringList{QStringLiteral("add-project"), QStringLiteral("Neu")}}) {
            const TRun run = v(command);
            QCOMPARE(run.Code, 2);  // no database to work on
            QVERIFY2(run.Err.contains(QStringLiteral("hat das Format 3, dieses Programm kennt höchstens das Format 2")), qPrintable(run.Err));
        }
        QCOMPARE(v.Committed(content).toString(), before);
        // The snapshot starts with the mark followed by version 3 and ends with a project count of
        // 0, so "Neu" was never added.
        QVERIFY(before.startsWith(QStringLiteral("ARGON2ID3")) && before.endsWith(QLatin1Char('0')));
    }
};

QTEST_GUILESS_MAIN(TestCliHardened)
#include "test_cli_hardened.moc"
