// Moving in from another vault, without windows: what a file must be to be
// read at all, how groups and entries map to projects and access records,
// which entries are named instead of stored, and that storing is one
// transaction in whatever format the vault has.

#include <QtTest>

#include "platform/core/Cp1252.h"
#include "store/StoreFixture.h"
#include "store/core/Shell.h"
#include "store/core/SqlStatement.h"
#include "vault/core/AccessImport.h"
#include "vault/core/HardenedVault.h"
#include "vault/core/LbSHA1.h"
#include "vault/core/VaultKeys.h"

using namespace vault::import;

namespace {

// Master password for every ImportVault, whichever format it has. Records verifies a second key
// from it, so the vault and its reader always agree on one password.
const QString kMaster = QStringLiteral("Umzug-2026");

// Shell that keeps in memory what StorePlan reports. The last status text and every log line stay
// readable, saving is reported as disabled, and ending the program does nothing, so a failing
// store cannot stop the test run.
class TRecordingShell : public TShell {
public:
    void StatusMessage(const QString &text) override { status = text; }
    QString CurrentStatusMessage() const override { return status; }
    void LogLine(const QString &message) override { log << message; }
    void SetSaveEnabled(bool) override {}
    bool SaveEnabled() const override { return false; }
    // Errors go into the same list as log lines, so log.last() is whichever of the two came last.
    void ShowError(const std::exception &e) override { log << QString::fromUtf8(e.what()); }
    void EndProgram() override {}
    QString status;
    // Log lines in the order they arrived. Tests compare the last one and scan all of them for a
    // leaked password.
    QStringList log;
};

// A vault of either format whose master password is kMaster.
struct ImportVault : StoreFixture {
    // `ddl`: statements run before the datasets open.
    explicit ImportVault(bool hardened, const QStringList &ddl = {}) {
        // The connection must exist before the ddl runs, because Run executes on its transaction.
        // The datasets open only after the settings row holds the chosen format.
        dm->Connect();
        // Each statement is committed on its own, so triggers and exceptions are in place before
        // any import starts.
        for (const QString &statement : ddl) Run(statement);
        if (hardened) {
            // Hardened format: a header is created from kMaster with the parameters passed as
            // given. The settings row then gets the master mark, the format number and the header
            // text instead of a digest.
            const auto header = vault::hardened::Create(kMaster, {1, 8192 * 1024});
            Run(QStringLiteral("update TBLALLGEMEIN set MASTERKENNWORT = ?, FORMATVERSION = ?, TRESORSCHLUESSEL = ?"),
                {QString::fromLatin1(vault::hardened::kMasterMark), vault::hardened::kFormat, header.ToText()});
        } else {
            // Legacy format: the settings row holds the TLbSHA1 digest text of the master
            // password's Windows-1252 bytes.
            Run(QStringLiteral("update TBLALLGEMEIN set MASTERKENNWORT = ?"), {TLbSHA1().DigestText(cp1252::Encode(kMaster))});
        }
        dm->OpenDatabase();
        // Verified after the database opens. Import and the tests dereference key without a check,
        // so setup relies on Verify returning a key here.
        key = vault::TMasterKey::Verify(*dm, sha, kMaster);
    }
    // Runs one statement with bound parameters, then commits retaining the transaction, so the
    // change is visible to other connections such as the one Records opens.
    void Run(const QString &sql, const TRowValues &params = {}) {
        {
            // The statement lives in its own block, so it is destroyed before the commit.
            TSqlStatement st(dm->IBTransaction, sql);
            st.Execute(params);
        }
        dm->IBTransaction.CommitRetaining();
    }
    // Parses by format, plans against the vault's current projects and records, then stores the
    // plan in one call. When seen is given, the plan is moved out after storing, so a test can
    // inspect duplicates and known projects. An exception from StorePlan leaves seen untouched.
    TResult Import(const QByteArray &bytes, TFormat format, TPlan *seen = nullptr) {
        TPlan plan = MakePlan(*dm, *key, format == TFormat::Csv ? ParseCsv(bytes) : ParseKeePassXml(bytes));
        // The log line the tests expect names export.xml, the file name of this path, without its
        // folder.
        const TResult r = StorePlan(*dm, shell, *key, plan, QStringLiteral("/tmp/export.xml"));
        if (seen) *seen = std::move(plan);
        return r;
    }
    // Every committed record as "project|user|remark|clear password", in ID order.
    QStringList Records() {
        // A key independent of the fixture's key, made from the same master password.
        const auto check = vault::TMasterKey::Verify(*dm, sha, kMaster);
        TIBDatabase db;
        db.DatabaseName = folder.File(QStringLiteral("tresoro.gdb"));
        db.Password = QStringLiteral("masterkey");
        TIBTransaction tr(db);
        db.Open();
        QStringList out;
        {
            TSqlStatement st(tr, QStringLiteral("select Z.ID, P.PROJEKTNAME, Z.USERID, Z.BESCHREIBUNG, Z.KENNWORT from "
                                                "TBLZUGANGSDATEN Z join TBLPROJEKT P on P.ID = Z.PROJEKTID order by Z.ID"));
            for (const TRowValues &r : st.Fetch()) {
                // An empty KENNWORT gives an empty last field and is never deciphered. Any other
                // value is opened with the record ID from column 0 together with the stored text.
                const QString stored = r.value(4).toString();
                out << QStringList{r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                                   stored.isEmpty() ? QString() : check->OpenPassword(r.value(0).toLongLong(), stored)}
                           .join(QLatin1Char('|'));
            }
        }
        // The statement's block has already ended here, so nothing on this connection is still in
        // use when it closes.
        db.Close();
        return out;
    }
    TLbSHA1 sha;
    TRecordingShell shell;
    std::unique_ptr<vault::TMasterKey> key;
};

// Wraps group markup, and optional Meta content, in the smallest document the KeePass parser
// accepts: an XML declaration, a KeePassFile root, then Meta, then Root.
QByteArray Xml(const QByteArray &groups, const QByteArray &meta = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeePassFile><Meta>" + meta + "</Meta><Root>" + groups +
           "</Root></KeePassFile>\n";
}

// Builds one Entry with Title, UserName, Password, URL and Notes in that order, then appends extra
// inside the entry (used for History). Values are inserted unescaped, so a test can pass a
// character reference such as &#10;. Every entry carries the same UUID.
QByteArray XmlEntry(const QByteArray &title, const QByteArray &user, const QByteArray &password,
                    const QByteArray &url = {}, const QByteArray &notes = {}, const QByteArray &extra = {}) {
    auto s = [](const QByteArray &k, const QByteArray &v) { return "<String><Key>" + k + "</Key><Value>" + v + "</Value></String>"; };
    return "<Entry><UUID>x</UUID>" + s("Title", title) + s("UserName", user) + s("Password", password) + s("URL", url) +
           s("Notes", notes) + extra + "</Entry>";
}

}  // namespace

// Parse tests work on bytes alone. Planning and storing tests each build a fresh ImportVault, so
// no test sees another's projects or records.
class TestImport : public QObject {
    Q_OBJECT
private slots:
    // A file that is not what it claims, or that is built to cost memory or
    // time, is refused as a whole with a message the user can act on.
    void refusesBrokenAndHostileFiles_data() {
        // csv selects the reader; message must occur somewhere in the refusal text.
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // A file of only blanks and a line break already counts as empty.
        QTest::newRow("empty") << false << QByteArray("  \n") << QStringLiteral("Die Datei ist leer");
        // Text that looks like a CSV header but is read as XML, so it fails as malformed XML, not
        // as a wrong root.
        QTest::newRow("not XML") << false << QByteArray("Group;Title\nkein XML") << QStringLiteral("kein gültiges XML");
        // Well-formed XML with another root: the message names both the expected root and the one
        // found.
        QTest::newRow("other XML") << false << QByteArray("<html><body/></html>")
                                   << QStringLiteral("keine KeePass-XML-Datei (erwartet: <KeePassFile>, gefunden: <html>)");
        // Unclosed elements at the end of the data give the cut-off message, not a generic XML
        // error.
        QTest::newRow("cut off") << false << QByteArray("<KeePassFile><Root><Group><Name>a</Name>")
                                 << QStringLiteral("endet mitten im Dokument");
        // Ten entities a to j, each after the first made of ten references to the one before. &j;
        // would expand to 10^9 copies of the first, 3 × 10^9 characters. The expected message
        // names the document type declaration itself.
        QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE KeePassFile [\n<!ENTITY a \"lol\">\n";
        // i runs from 1 to 9, giving b to j. For example, i = 1 defines b as ten references to a.
        for (int i = 1; i < 10; ++i)
            laughs += QStringLiteral("<!ENTITY %1 \"%2\">\n").arg(QChar('a' + i)).arg(QString(QStringLiteral("&%1;").arg(QChar('a' + i - 1))).repeated(10)).toLatin1();
        laughs += "]>\n<KeePassFile><Root><Group><Name>&j;</Name></Group></Root></KeePassFile>\n";
        QTest::newRow("billion laughs") << false << laughs << QStringLiteral("Dokumenttyp-Deklaration");
        // 100000 nested Group openers against a limit of 64 levels; the document is never closed.
        QTest::newRow("deep nesting") << false << "<KeePassFile>" + QByteArray("<Group>").repeated(100000)
                                      << QStringLiteral("tiefer als 64 Ebenen");
        // 3 << 20 is 3145728 characters in one text node, three times the 1048576 limit the
        // message names.
        QTest::newRow("huge text") << false << "<KeePassFile><Meta><Generator>" + QByteArray(3 << 20, 'x') + "</Generator></Meta></KeePassFile>"
                                   << QStringLiteral("einen Text über 1048576 Zeichen");
        // Three columns under other names: a CSV from another program is refused by its header.
        QTest::newRow("CSV header of another program") << true << QByteArray("\"Name\",\"Login\",\"Secret\"\n\"a\",\"b\",\"c\"\n")
                                                       << QStringLiteral("nicht den erwarteten Kopf");
        // Only five of the six expected columns (Notes is missing), so a header cut short is
        // refused the same way.
        QTest::newRow("CSV header cut short") << true << QByteArray("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\"\n")
                                              << QStringLiteral("nicht den erwarteten Kopf");
        const QByteArray header = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n";
        QTest::newRow("CSV line of 3 MiB") << true << header + "\"a\",\"b\",\"c\",\"" + QByteArray(3 << 20, 'x') + "\",\"\",\"\"\n"
                                           << QStringLiteral("Zeile 2 der CSV-Datei ist länger als 1048576 Zeichen");
        QTest::newRow("CSV quote never closed") << true << header + "\"a\",\"b\",\"c\",\"d\nimmer weiter"
                                                << QStringLiteral("endet in einem Feld in Anführungszeichen, das in Zeile 2 beginnt");
        // The group field holds a byte that makes the data invalid UTF-8.
        QTest::newRow("CSV not UTF-8") << true << header + "\"B\xfcro\",\"t\",\"u\",\"p\",\"\",\"\"\n"
                                       << QStringLiteral("nicht in UTF-8");
    }
    // Goes through ReadFile, the entry point that takes a path and checks the file before parsing,
    // not through the parsers directly. Only an EImportFile counts as a refusal; any other
    // exception escapes and fails the row.
    void refusesBrokenAndHostileFiles() {
        QFETCH(bool, csv);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // The temporary folder and its file are removed when dir goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        try {
            ReadFile(path, csv ? TFormat::Csv : TFormat::KeePassXml);
            // Reached only if ReadFile returned normally.
            QFAIL("the file was read");
        } catch (const EImportFile &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    // A 2 GB file is refused by its size before a byte of it is read.
    void refusesAHugeFileUnread() {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("riesig.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // qint64(2) << 30 is 2147483648 bytes, 32 times the 64 MiB limit.
        QVERIFY(f.resize(qint64(2) << 30));  // sparse: costs no disk
        f.close();
        try {
            ReadFile(f.fileName(), TFormat::Csv);
            QFAIL("the file was read");
        } catch (const EImportFile &e) {
            // The whole message is compared, so the limit it names is part of what is checked.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Die Datei ist größer als 64 MiB; so große Exporte werden nicht gelesen"));
        }
    }

    // Groups below the root become projects named by their path, entries of
    // the root go to a project named after it; earlier versions of an entry
    // and the recycle bin are no entries of their own.
    void mapsGroupsAndEntries_data() {
        // Each kept entry is written as project|user|remark. recycled counts entries found in the
        // recycle bin.
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("recycled");
        // An older version of an entry nested in History. If it counted as an entry of its own,
        // kept would have three items instead of two.
        const QByteArray history = "<History>" + XmlEntry("Alt", "alt", "altes") + "</History>";
        // The root group's own entry goes to a project named after the root. The nested group
        // drops the root's name and joins the rest with " / ". The group whose UUID equals
        // RecycleBinUUID in Meta is the bin, and its one entry is counted, not kept. The remark
        // joins title, URL and notes with line breaks.
        QTest::newRow("KeePass XML")
            << false
            << Xml("<Group><UUID>R</UUID><Name>Passwords</Name>" + XmlEntry("Bank", "kunde", "p1", "https://bank.example", "Zeile 1\nZeile 2") +
                       "<Group><UUID>A</UUID><Name>Arbeit</Name><Group><UUID>K</UUID><Name>Kunden</Name>" +
                       XmlEntry("Shop", "bob", "p2", "", "", history) +
                       "</Group></Group><Group><UUID>Qk1CMUJJTDFCSU4xQklOMQ==</UUID><Name>Papierkorb</Name>" +
                       XmlEntry("weg", "weg", "weg") + "</Group></Group>",
                   "<RecycleBinEnabled>True</RecycleBinEnabled><RecycleBinUUID>Qk1CMUJJTDFCSU4xQklOMQ==</RecycleBinUUID>")
            << QStringList{QStringLiteral("Passwords|kunde|Bank\nhttps://bank.example\nZeile 1\nZeile 2"),
                           QStringLiteral("Arbeit / Kunden|bob|Shop")}
            << 1;
        // The group path Passwords/Arbeit/Kunden maps to the same project as the XML nesting. The
        // doubled quote in p""2 reads as one quote. A line break inside quoted Notes stays in the
        // remark. The columns after Notes do not change the result.
        QTest::newRow("KeePassXC CSV")
            << true
            << QByteArray("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last Modified\",\"Created\"\r\n"
                          "\"Passwords\",\"Bank\",\"kunde\",\"p1\",\"https://bank.example\",\"Zeile 1\nZeile 2\",\"\",\"0\",\"\",\"\"\r\n"
                          "\"Passwords/Arbeit/Kunden\",\"Shop\",\"bob\",\"p\"\"2\",\"\",\"\",\"\",\"0\",\"\",\"\"\r\n")
            << QStringList{QStringLiteral("Passwords|kunde|Bank\nhttps://bank.example\nZeile 1\nZeile 2"),
                           QStringLiteral("Arbeit / Kunden|bob|Shop")}
            << 0;
        // Our own CSV: the group is the project's name, a slash and all; the
        // title only repeats the user ID and is left out of the remark.
        QTest::newRow("our CSV")
            << true
            << QByteArray("\xEF\xBB\xBF\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n"
                          "\"A/B\",\"kunde\",\"kunde\",\"p1\",\"\",\"Bemerkung\r\nzweite Zeile\"\r\n\r\n")
            << QStringList{QStringLiteral("A/B|kunde|Bemerkung\nzweite Zeile")} << 0;
    }
    // Checks the parsers alone; no vault is involved.
    void mapsGroupsAndEntries() {
        QFETCH(bool, csv);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QFETCH(int, recycled);
        const std::vector<TEntry> read = csv ? ParseCsv(bytes) : ParseKeePassXml(bytes);
        QStringList kept;
        int inBin = 0;
        for (const TEntry &e : read) {
            if (e.InRecycleBin)
                ++inBin;
            else
                kept << e.Project + QLatin1Char('|') + e.UserName + QLatin1Char('|') + e.Remark();
        }
        QCOMPARE(kept, entries);
        QCOMPARE(inBin, recycled);
        // For CSV rows, the last entry's password shows how quoting was undone. The KeePassXC row
        // has two entries and ends with p"2; our own CSV has one entry, p1.
        if (csv) QCOMPARE(read.back().Password, read.size() == 2 ? QStringLiteral("p\"2") : QStringLiteral("p1"));
    }

    // Nothing is cut or changed: an entry that does not fit is named with its
    // reason, never by its password; the others are unaffected.
    void namesEveryMisfit_data() {
        // hardened selects the vault format. An empty reason means the entry fits and must be
        // stored.
        QTest::addColumn<bool>("hardened");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("reason");
        // 41 characters exceed the legacy limit of 40 only. 129 exceed the hardened limit of 128
        // too. Both are runs of 'k'.
        const QByteArray pw41(41, 'k'), pw129(129, 'k');
        // Every misfit except the 41-character password is refused the same way in both formats.
        for (bool hardened : {false, true}) {
            const char *v = hardened ? "hardened: " : "legacy: ";
            // User ID made of UTF-8 bytes for characters outside Windows-1252.
            QTest::addRow("%suser outside Windows-1252", v) << hardened << XmlEntry("T", "\xe2\x82\xac-\xe4\xb8\xad", "p")
                                                            << QStringLiteral("UserID: Das Zeichen");
            QTest::addRow("%suser of 41", v) << hardened << XmlEntry("T", QByteArray(41, 'u'), "p")
                                             << QStringLiteral("die UserID hat 41 Zeichen, höchstens 40 passen");
            // &#10; reaches the parser as a line feed, U+000A, which a user ID may not hold.
            QTest::addRow("%suser with a line break", v) << hardened << XmlEntry("T", "a&#10;b", "p")
                                                         << QStringLiteral("UserID: Das Steuerzeichen U+000A");
            QTest::addRow("%spassword outside Windows-1252", v) << hardened << XmlEntry("T", "u", "\xe4\xb8\xad")
                                                                << QStringLiteral("Das Kennwort enthält ein Zeichen");
            QTest::addRow("%snote outside Windows-1252", v) << hardened << XmlEntry("T", "u", "p", "", "\xe4\xb8\xad")
                                                            << QStringLiteral("Bemerkung: Das Zeichen");
            // A value marked Protected is encrypted within the export. It is named as unreadable,
            // not stored as text; this entry has no Title at all.
            QTest::addRow("%sprotected value", v)
                << hardened << QByteArray("<Entry><String><Key>UserName</Key><Value>u</Value></String><String><Key>Password</Key>"
                                          "<Value Protected=\"True\">aGFsbG8=</Value></String></Entry>")
                << QStringLiteral("das Feld Password ist in der Datei verschlüsselt");
            // The reason names the limit of the vault at hand: 40 for legacy, 128 for hardened.
            QTest::addRow("%spassword of 129", v) << hardened << XmlEntry("T", "u", pw129)
                                                  << QStringLiteral("das Kennwort ist länger als %1 Zeichen").arg(hardened ? 128 : 40);
        }
        QTest::newRow("legacy: password of 41") << false << XmlEntry("T", "u", pw41)
                                                << QStringLiteral("das Kennwort ist länger als 40 Zeichen, die dieser Tresor aufnimmt");
        // Hardened only: 41 characters fit, so the empty reason means both entries are stored.
        QTest::newRow("hardened: password of 41") << true << XmlEntry("T", "u", pw41) << QString();
    }
    void namesEveryMisfit() {
        QFETCH(bool, hardened);
        QFETCH(QByteArray, entry);
        QFETCH(QString, reason);
        ImportVault v(hardened);
        // A fitting entry comes first, so the misfit is always the second entry in the file.
        const QByteArray bytes = Xml("<Group><Name>Alt</Name>" + XmlEntry("Gut", "gut", "gut") + entry + "</Group>");
        const TPlan plan = MakePlan(*v.dm, *v.key, ParseKeePassXml(bytes));
        // Store holds 2 entries when the misfit fits, otherwise 1: the good entry is kept in every
        // row.
        QCOMPARE(plan.Store.size(), size_t(reason.isEmpty() ? 2 : 1));
        if (reason.isEmpty()) return;
        QCOMPARE(plan.Invalid.size(), 1);
        // The misfit is named by its position in the file.
        QVERIFY2(plan.Invalid.first().Entry.startsWith(QStringLiteral("Eintrag 2")), qPrintable(plan.Invalid.first().Entry));
        QVERIFY2(plan.Invalid.first().Reason.contains(reason), qPrintable(plan.Invalid.first().Reason));
        // The two long passwords are runs of 'k', so "kkkk" in the summary would mean the password
        // leaked.
        QVERIFY(!Summary(plan, QStringLiteral("x.xml")).contains(QStringLiteral("kkkk")));
    }

    // Passwords are sealed as typed ones in the vault's format; a project of
    // that name is reused, and an entry the project already has with the
    // same password is a duplicate. The log names the file and the counts.
    void storesLikeTypedPasswords_data() {
        QTest::addColumn<bool>("hardened");
        QTest::newRow("legacy vault") << false;
        QTest::newRow("hardened vault") << true;
    }
    void storesLikeTypedPasswords() {
        QFETCH(bool, hardened);
        ImportVault v(hardened);
        // A project already exists under the name the nested Arbeit/Kunden group maps to.
        v.Run(QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (gen_id(GEN_TBLPROJEKT_ID, 1), 'Arbeit / Kunden')"));
        // Five entries: Bank at the root, then Shop/bob twice with the same password, Shop/bob
        // with another password, and an entry with an empty password. Only the second identical
        // Shop is a duplicate, since the duplicate check compares the password too.
        const QByteArray bytes =
            Xml("<Group><Name>Passwords</Name>" + XmlEntry("Bank", "kunde", "Geheim-\xc3\xa4\xc3\x9f") +
                "<Group><Name>Arbeit</Name><Group><Name>Kunden</Name>" + XmlEntry("Shop", "bob", "zwei") +
                XmlEntry("Shop", "bob", "zwei") + XmlEntry("Shop", "bob", "anders") + XmlEntry("Leer", "ohne", "") +
                "</Group></Group></Group>");
        TPlan plan;
        const TResult first = v.Import(bytes, TFormat::KeePassXml, &plan);
        // Only Passwords is created; the existing project is reused and listed as known.
        QCOMPARE(first.Projects, 1);
        // 5 entries minus 1 duplicate give 4 records.
        QCOMPARE(first.Records, 4);
        QCOMPARE(plan.KnownProjects, QStringList{QStringLiteral("Arbeit / Kunden")});
        QCOMPARE(plan.Duplicates.size(), 1);
        const QStringList expected{QStringLiteral("Passwords|kunde|Bank|Geheim-äß"), QStringLiteral("Arbeit / Kunden|bob|Shop|zwei"),
                                   QStringLiteral("Arbeit / Kunden|bob|Shop|anders"), QStringLiteral("Arbeit / Kunden|ohne|Leer|")};
        QCOMPARE(v.Records(), expected);
        const QString stored = v.Committed(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where USERID = 'kunde'")).toString();
        // The stored text decodes from base64 to a sealed form in the hardened vault only; in a
        // legacy vault it must not look sealed.
        QCOMPARE(vault::hardened::LooksSealed(QByteArray::fromBase64(stored.toLatin1())), hardened);
        // The same file again: every entry is there already.
        const TResult second = v.Import(bytes, TFormat::KeePassXml, &plan);
        // Nothing new is stored, and no project is created for a file that adds nothing.
        QCOMPARE(second.Records, 0);
        QCOMPARE(second.Projects, 0);
        QCOMPARE(plan.Duplicates.size(), 5);
        QCOMPARE(v.Records(), expected);
        // The log line names only the file name, followed by the counts.
        QCOMPARE(v.shell.log.last(), QStringLiteral("Import aus export.xml: Zugangsdaten gespeichert: 0, neue Projekte: 0, "
                                                     "übersprungen: 5 Duplikate, 0 ungültige, 0 gelöschte Einträge"));
        // No log line may contain the typed password.
        for (const QString &line : std::as_const(v.shell.log)) QVERIFY2(!line.contains(QStringLiteral("Geheim")), qPrintable(line));
    }

    // A failure halfway stores nothing: no project, no record.
    void aFailureHalfwayStoresNothing() {
        // The trigger refuses the insert of the third entry's user, so two records and the new
        // project are written in the transaction before it fails.
        ImportVault v(true, {QStringLiteral("create exception E_IMPORT_TEST 'abgelehnt'"),
                             QStringLiteral("create trigger T_IMPORT_TEST for TBLZUGANGSDATEN before insert as begin "
                                            "if (new.USERID = 'dritter') then exception E_IMPORT_TEST; end")});
        const QByteArray bytes = Xml("<Group><Name>Neu</Name>" + XmlEntry("a", "erster", "1") + XmlEntry("b", "zweiter", "2") +
                                     XmlEntry("c", "dritter", "3") + "</Group>");
        try {
            v.Import(bytes, TFormat::KeePassXml);
            QFAIL("the import went through");
        } catch (const std::exception &e) {
            // The message must open with the statement that nothing was saved.
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Der Import wurde abgebrochen, nichts wurde gespeichert")), e.what());
        }
        // The project Neu was created in the same transaction as the records, so it is rolled back
        // with them.
        QCOMPARE(v.Committed(QStringLiteral("select count(*) from TBLPROJEKT")).toInt(), 0);
        QCOMPARE(v.Committed(QStringLiteral("select count(*) from TBLZUGANGSDATEN")).toInt(), 0);
        QCOMPARE(v.shell.log.last(), QStringLiteral("Import aus export.xml fehlgeschlagen, nichts wurde gespeichert"));
    }
};

// The import needs no windows, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
