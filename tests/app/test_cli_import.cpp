// Moving in from KeePassXC through the built tresoro-cli, against the real
// peer: a database made with keepassxc-cli, exported as XML and as CSV and
// imported; our own export read back through the peer; and the calendar
// export of appointments and to-dos.

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "platform/core/Cp1252.h"
#include "store/core/SqlStatement.h"
#include "support/Committed.h"
#include "support/ProgramFolder.h"
#include "vault/core/HardenedVault.h"

namespace {

// kMaster opens the vaults; kPeerPassword opens the peer's own database, which is a separate
// secret.
const QString kMaster = QStringLiteral("Umzug-2026");
const QString kPeerPassword = QStringLiteral("peer-db-1");

struct TRun {
    int Code = -1;
    QString Out, Err;
};

// With an empty folder the child keeps the test's working directory, which is how the peer is run.
// Input is written in full and stdin closed before waiting up to 120000 ms.
TRun RunProgram(const QString &program, const QStringList &args, const QString &input, const QString &folder = QString()) {
    QProcess p;
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.start(program, args);
    p.write(input.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A hardened vault with a small key derivation cost (the program's own
// paths calibrate theirs), its tresoro-cli beside it.
struct Vault {
    // Seals a header for kMaster and writes the mark, the format number and the header text into
    // TBLALLGEMEIN. The vault is hardened before any command runs, without going through
    // set-master.
    Vault() {
        QFile::copy(QStringLiteral(TRESORO_CLI), folder.File(QStringLiteral("tresoro-cli")));
        QFile::setPermissions(folder.File(QStringLiteral("tresoro-cli")), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        header = vault::hardened::Create(kMaster, {1, 8192 * 1024});
        Exec(QStringLiteral("update TBLALLGEMEIN set MASTERKENNWORT = ?, FORMATVERSION = ?, TRESORSCHLUESSEL = ?"),
             {QString::fromLatin1(vault::hardened::kMasterMark), vault::hardened::kFormat, header.ToText()});
    }
    TRun operator()(const QStringList &args, const QString &input = QString()) const {
        return RunProgram(folder.File(QStringLiteral("tresoro-cli")), args, input, folder.Path());
    }
    void Exec(const QString &sql, const TRowValues &params = {}) const {
        ExecCommitted(folder.File(QStringLiteral("tresoro.gdb")), sql, params);
    }
    // Every record as "project|user|remark|clear password", sorted.
    QStringList Records() const {
        TIBDatabase db;
        db.DatabaseName = folder.File(QStringLiteral("tresoro.gdb"));
        db.Password = QStringLiteral("masterkey");
        TIBTransaction tr(db);
        db.Open();
        QStringList out;
        const auto key = vault::hardened::Unlock(header, kMaster);
        {
            TSqlStatement st(tr, QStringLiteral("select Z.ID, P.PROJEKTNAME, Z.USERID, Z.BESCHREIBUNG, Z.KENNWORT from "
                                                "TBLZUGANGSDATEN Z join TBLPROJEKT P on P.ID = Z.PROJEKTID"));
            for (const TRowValues &r : st.Fetch()) {
                const QString stored = r.value(4).toString();
                out << QStringList{r.value(1).toString(), r.value(2).toString(), r.value(3).toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                                   stored.isEmpty() ? QString() : vault::hardened::OpenPassword(header, *key, r.value(0).toLongLong(), stored)}
                           .join(QLatin1Char('|'));
            }
        }
        db.Close();
        out.sort();
        return out;
    }
    // Reads tresoro-cli.log from the program folder, decoded from the code page. A missing log
    // gives an empty string, which fails the log checks instead of crashing.
    QString Log() const {
        QFile f(folder.File(QStringLiteral("tresoro-cli.log")));
        return f.open(QIODevice::ReadOnly) ? cp1252::Decode(f.readAll()) : QString();
    }
    TestProgramFolder folder;
    vault::hardened::THeader header;
};

// keepassxc-cli on a database of its own; every call is given the database password first.
struct Peer {
    // The file name is appended directly to the given folder string, with no separator inserted.
    explicit Peer(const QString &folder) : file(folder + QStringLiteral("peer.kdbx")) {}
    // Prepends the database password as the first input line, because each peer command asks for
    // it before anything else.
    TRun operator()(const QStringList &args, const QString &moreInput = QString()) const {
        return RunProgram(Program(), args, kPeerPassword + QLatin1Char('\n') + moreInput);
    }
    // Empty when the peer is not found on PATH; initTestCase then skips every test.
    static QString Program() { return QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli")); }
    QString file;
};

// Writes the text as UTF-8 and returns the path, so a call can be used directly as an argument.
QString WriteFile(const QString &path, const QString &text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    return path;
}

}  // namespace

class TestCliImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (Peer::Program().isEmpty()) QSKIP("keepassxc-cli is not on PATH (Debian package keepassxc): the peer tests need it");
    }

    // A database made by the peer, exported by it, comes in whole: every
    // password reveals as the peer stored it, groups are projects, title,
    // URL and notes the remark. An entry that does not fit stops the import
    // until it is skipped on purpose.
    void importsWhatThePeerExported_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("KeePass XML") << QStringLiteral("xml");
        QTest::newRow("KeePassXC CSV") << QStringLiteral("csv");
    }
    void importsWhatThePeerExported() {
        QFETCH(QString, format);
        Vault v;
        Peer peer(v.folder.Path());
        QCOMPARE(peer({QStringLiteral("db-create"), QStringLiteral("-p"), peer.file}, kPeerPassword + QLatin1Char('\n')).Code, 0);
        for (const char *group : {"Arbeit", "Arbeit/Kunden", "Privat"})
            QCOMPARE(peer({QStringLiteral("mkdir"), peer.file, QString::fromLatin1(group)}).Code, 0);
        // path is group path plus entry title, separated by "/". The entries cover non-ASCII and
        // euro characters, CSV and XML special characters, a two-line note and a 47-character user
        // ID, one past the 40 allowed.
        struct TAdd {
            const char *path, *user, *url, *notes;
            QString password;
        };
        const QList<TAdd> adds{{"Bank", "kunde", "https://bank.example", "", QStringLiteral("Geheim-äöüß€")},
                               {"Arbeit/Kunden/Shop", "bob", "", "Zeile 1\nZeile 2", QStringLiteral("a\"b,c;d\\e f")},
                               {"Privat/Mail", "carol@example.org", "imap://mail.example", "", QStringLiteral("kurz-3")},
                               {"Privat/Zu lang", "eine-userid-die-laenger-als-vierzig-zeichen-ist", "", "", QStringLiteral("Kennwort-4")}};
        for (const TAdd &a : adds) {
            // "-p" makes the peer prompt for the entry password, which follows the database
            // password in the input.
            QStringList args{QStringLiteral("add"), QStringLiteral("-u"), QString::fromUtf8(a.user), QStringLiteral("-p")};
            if (*a.url) args << QStringLiteral("--url") << QString::fromUtf8(a.url);
            if (*a.notes) args << QStringLiteral("--notes") << QString::fromUtf8(a.notes);
            const TRun added = peer(args << peer.file << QString::fromUtf8(a.path), a.password + QLatin1Char('\n'));
            QVERIFY2(added.Code == 0, qPrintable(added.Err));
        }
        const TRun exported = peer({QStringLiteral("export"), QStringLiteral("-f"), format, peer.file});
        QCOMPARE(exported.Code, 0);
        const QString file = WriteFile(v.folder.File(QStringLiteral("export.") + format), exported.Out);
        const QString formatOption = format == QLatin1String("xml") ? QStringLiteral("keepass-xml") : QStringLiteral("csv");

        // Without --skip-invalid the import stops with exit 1 and stores nothing. It locates the
        // bad entry by entry number for XML and by line number for CSV.
        const TRun refused = v({QStringLiteral("import"), file, QStringLiteral("--format"), formatOption}, kMaster + QLatin1Char('\n'));
        QCOMPARE(refused.Code, 1);
        QVERIFY2(refused.Err.endsWith(QStringLiteral("  1 Eintrag passt nicht und wird nicht gespeichert\n    %1 (\"Zu lang\"): "
                                                      "die UserID hat 47 Zeichen, höchstens 40 passen\n"
                                                      "Nichts wurde gespeichert (mit --skip-invalid wird der Rest gespeichert).\n")
                                           .arg(format == QLatin1String("xml") ? QStringLiteral("Eintrag 4") : QStringLiteral("Zeile 6"))),
                 qPrintable(refused.Err));
        QCOMPARE(v.Records(), QStringList{});

        const TRun done = v({QStringLiteral("import"), file, QStringLiteral("--format"), formatOption, QStringLiteral("--skip-invalid")},
                            kMaster + QLatin1Char('\n'));
        QVERIFY2(done.Code == 0, qPrintable(done.Err));
        QVERIFY2(done.Out.endsWith(QStringLiteral("Gespeichert: 3 Zugangsdaten, neue Projekte: 3\n")), qPrintable(done.Out));
        // Nested groups join with " / ", and an entry outside any group lands in "Passwords". The
        // remark is title, then URL, then notes, one per line. "Arbeit" holds no entry itself, so
        // 3 new projects are counted.
        const QStringList expected{QStringLiteral("Arbeit / Kunden|bob|Shop\nZeile 1\nZeile 2|a\"b,c;d\\e f"),
                                   QStringLiteral("Passwords|kunde|Bank\nhttps://bank.example|Geheim-äöüß€"),
                                   QStringLiteral("Privat|carol@example.org|Mail\nimap://mail.example|kurz-3")};
        QCOMPARE(v.Records(), expected);
        const TRun reveal = v({QStringLiteral("reveal"), QStringLiteral("Arbeit / Kunden"), QStringLiteral("bob")}, kMaster + QLatin1Char('\n'));
        QCOMPARE(reveal.Out, QStringLiteral("a\"b,c;d\\e f\n"));

        // The log names the file and the counts, never a password.
        const QString log = v.Log();
        QVERIFY2(log.contains(QStringLiteral("Import aus export.%1: Zugangsdaten gespeichert: 3, neue Projekte: 3, übersprungen: "
                                             "0 Duplikate, 1 ungültige, 0 gelöschte Einträge").arg(format)),
                 qPrintable(log));
        // Covers all four passwords, including the skipped entry's.
        for (const TAdd &a : adds) QVERIFY2(!log.contains(a.password), qPrintable(a.password));
    }

    // Our export read by the peer and written back by it gives the same records.
    void ourExportComesBackThroughThePeer() {
        Vault a;
        QCOMPARE(a({QStringLiteral("add-project"), QStringLiteral("Bank")}).Code, 0);
        // "&" in a project name and markup characters in a password make our XML export escape
        // them.
        QCOMPARE(a({QStringLiteral("add-project"), QStringLiteral("Büro & Co")}).Code, 0);
        struct TAdd {
            QString project, user, remark, password;
        };
        const QList<TAdd> adds{{QStringLiteral("Bank"), QStringLiteral("kunde"), QStringLiteral("Girokonto\nzweite Zeile"), QStringLiteral("Geheim-äß")},
                               {QStringLiteral("Bank"), QStringLiteral("depot"), QString(), QStringLiteral("<tag> & \"x\"")},
                               {QStringLiteral("Büro & Co"), QStringLiteral("chef"), QStringLiteral("Zugang"), QStringLiteral("p,w;1")}};
        for (const TAdd &r : adds) {
            QStringList args{QStringLiteral("add-access"), r.project, r.user};
            if (!r.remark.isEmpty()) args << QStringLiteral("--remark") << r.remark;
            QCOMPARE(a(args, kMaster + QLatin1Char('\n') + r.password + QLatin1Char('\n')).Code, 0);
        }
        const QString ours = a.folder.File(QStringLiteral("ours.xml"));
        QCOMPARE(a({QStringLiteral("export"), QStringLiteral("--all"), QStringLiteral("--format"), QStringLiteral("keepass-xml"),
                    QStringLiteral("--output"), ours},
                   kMaster + QLatin1Char('\n'))
                     .Code,
                 0);
        Peer peer(a.folder.Path());
        // The peer creates a new database from our XML; its password is typed twice.
        const TRun imported = RunProgram(Peer::Program(), {QStringLiteral("import"), QStringLiteral("-p"), ours, peer.file},
                                         kPeerPassword + QLatin1Char('\n') + kPeerPassword + QLatin1Char('\n'));
        QVERIFY2(imported.Code == 0, qPrintable(imported.Err));
        for (const QString &format : {QStringLiteral("xml"), QStringLiteral("csv")}) {
            const TRun back = peer({QStringLiteral("export"), QStringLiteral("-f"), format, peer.file});
            QCOMPARE(back.Code, 0);
            // A fresh vault for each format. It has its own header but the same master, so Records
            // of both decrypt to comparable clear text.
            Vault b;
            const QString file = WriteFile(b.folder.File(QStringLiteral("back.") + format), back.Out);
            const TRun done = b({QStringLiteral("import"), file, QStringLiteral("--format"),
                                 format == QLatin1String("xml") ? QStringLiteral("keepass-xml") : QStringLiteral("csv")},
                                kMaster + QLatin1Char('\n'));
            QVERIFY2(done.Code == 0, qPrintable(done.Err));
            QCOMPARE(b.Records(), a.Records());
        }
    }

    // A kill at any moment leaves all of an import or none of it, and the
    // next command works on the file.
    void aKillLeavesAllOrNothing() {
        Vault v;
        constexpr int kRows = 3000;
        // 3000 rows in one group with CRLF line ends, large enough for the kill delays to land
        // during the import.
        QString csv = QStringLiteral("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n");
        for (int i = 0; i < kRows; ++i) csv += QStringLiteral("\"Masse\",\"t\",\"user%1\",\"kennwort-%1\",\"\",\"\"\r\n").arg(i);
        const QString file = WriteFile(v.folder.File(QStringLiteral("masse.csv")), csv);
        // Counts the records directly in the file, without the CLI, after each kill.
        auto count = [&v] {
            TIBDatabase db;
            db.DatabaseName = v.folder.File(QStringLiteral("tresoro.gdb"));
            db.Password = QStringLiteral("masterkey");
            TIBTransaction tr(db);
            db.Open();
            int n = 0;
            {
                TSqlStatement st(tr, QStringLiteral("select count(*) from TBLZUGANGSDATEN"));
                n = st.Fetch().value(0).value(0).toInt();
            }
            db.Close();
            return n;
        };
        // qSleep blocks the test thread for exactly the delay. The master is written only after
        // waitForStarted, so the kill always hits a running import.
        for (int delay : {20, 120, 300, 600, 1000}) {
            QProcess p;
            p.setWorkingDirectory(v.folder.Path());
            p.start(v.folder.File(QStringLiteral("tresoro-cli")), {QStringLiteral("import"), file, QStringLiteral("--format"), QStringLiteral("csv")});
            QVERIFY(p.waitForStarted());
            p.write((kMaster + QLatin1Char('\n')).toUtf8());
            p.closeWriteChannel();
            QTest::qSleep(delay);
            p.kill();
            p.waitForFinished();
            const int n = count();
            // Any count other than 0 or 3000 means a kill left a partial import.
            QVERIFY2(n == 0 || n == kRows, qPrintable(QStringLiteral("%1 records after a kill at %2 ms").arg(n).arg(delay)));
        }
        // One uninterrupted import afterwards must succeed on the file every kill left, ending at
        // exactly 3000 records.
        const TRun last = v({QStringLiteral("import"), file, QStringLiteral("--format"), QStringLiteral("csv")}, kMaster + QLatin1Char('\n'));
        QVERIFY2(last.Code == 0, qPrintable(last.Err));
        QCOMPARE(count(), kRows);
    }

    // The calendar file has every dated appointment and to-do, and a second
    // export gives the same UIDs, so that the calendar updates its items.
    void exportsTheCalendar() {
        Vault v;
        QCOMPARE(v({QStringLiteral("add-project"), QStringLiteral("Haus")}).Code, 0);
        QCOMPARE(v({QStringLiteral("add-appointment"), QStringLiteral("Haus"), QStringLiteral("14.11.2026"), QStringLiteral("Zahnarzt")}).Code, 0);
        QCOMPARE(v({QStringLiteral("add-todo"), QStringLiteral("Haus"), QStringLiteral("Dach"), QStringLiteral("--due"),
                    QStringLiteral("01.12.2026"), QStringLiteral("--progress"), QStringLiteral("50")})
                     .Code,
                 0);
        const QString file = v.folder.File(QStringLiteral("haus.ics"));
        // The appointment date typed as day.month.year appears as a VALUE=DATE line in
        // year-month-day form. Progress 50 comes out as IN-PROCESS.
        const TRun first = v({QStringLiteral("export"), QStringLiteral("Haus"), QStringLiteral("--format"), QStringLiteral("ics"),
                              QStringLiteral("--output"), file});
        QVERIFY2(first.Code == 0, qPrintable(first.Err));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Like the backup and the picture export, the calendar file must be readable by its owner
        // only.
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
        QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(text.contains("BEGIN:VEVENT\r\nUID:termin-1@tresoro\r\n"));
        QVERIFY(text.contains("DTSTART;VALUE=DATE:20261114\r\n"));
        QVERIFY(text.contains("BEGIN:VTODO\r\nUID:todo-1@tresoro\r\n"));
        QVERIFY(text.contains("PERCENT-COMPLETE:50\r\nSTATUS:IN-PROCESS\r\n"));
        // Without --output the calendar goes to stdout.
        const TRun all = v({QStringLiteral("export"), QStringLiteral("--all"), QStringLiteral("--format"), QStringLiteral("ics")});
        QCOMPARE(all.Code, 0);
        // Collects the UID lines in file order, so the comparison also requires the same order.
        auto uids = [](const QString &ics) {
            QStringList out;
            for (const QString &line : ics.split(QStringLiteral("\r\n")))
                if (line.startsWith(QLatin1String("UID:"))) out << line;
            return out;
        };
        QCOMPARE(uids(all.Out), uids(QString::fromUtf8(text)));
    }
};

QTEST_GUILESS_MAIN(TestCliImport)
#include "test_cli_import.moc"
