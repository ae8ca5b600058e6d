// Moving in 10,000 entries from a KeePass XML file into a hardened vault:
// reading, checking, sealing and storing, next to the bare insert statements
// that write the same rows (prepared once, values made beforehand) plus the
// one key derivation the import cannot do without.

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <vector>

#include "common/BenchDatabase.h"
#include "common/QuietShell.h"
#include "store/core/DataModule.h"
#include "store/core/FieldText.h"
#include "store/core/Shell.h"
#include "store/core/SqlStatement.h"
#include "vault/core/AccessImport.h"
#include "vault/core/HardenedVault.h"
#include "vault/core/LbSHA1.h"
#include "vault/core/VaultKeys.h"

using namespace vault::hardened;

namespace {

// Ten thousand entries in 100 groups gives 100 entries a group; Group, the XML builder and the
// bare rows all divide by kRecords / kGroups.
constexpr int kRecords = 10000;
constexpr int kGroups = 100;
// The master password the shared header is created with; every run opens its vault with it.
const QString kMaster = QStringLiteral("Umzug-Kennwort");

// Nanoseconds elapsed as fractional milliseconds.
double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Entry i belongs to group i / 100, so entry 4711 falls in "Gruppe 47"; the bare project names
// call this on each group's first entry.
QString Group(int i) { return QStringLiteral("Gruppe %1").arg(i / (kRecords / kGroups)); }
QString User(int i) { return QStringLiteral("user%1@example.org").arg(i); }
QString Title(int i) { return QStringLiteral("Dienst %1").arg(i); }
QString Url(int i) { return QStringLiteral("https://dienst%1.example").arg(i); }

// What KeePassXC writes for 10,000 entries in 100 groups below the root.
QByteArray ExportFile() {
    // The whole export is built in memory: a root group holding one nested group per 100 entries,
    // each entry with title, user, password, URL and notes.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeePassFile><Meta><Generator>KeePassXC</Generator></Meta>"
                     "<Root><Group><UUID>AQ==</UUID><Name>Passwords</Name>";
    // One String element; the value is HTML-escaped before UTF-8 encoding, so characters such as &
    // or < in a value stay text.
    auto s = [](const char *k, const QString &v) {
        return QByteArray("<String><Key>") + k + "</Key><Value>" + v.toHtmlEscaped().toUtf8() + "</Value></String>";
    };
    for (int i = 0; i < kRecords; ++i) {
        // At every hundredth entry the previous group is closed, except before the first, and the
        // next one opened.
        if (i % (kRecords / kGroups) == 0) xml += (i ? "</Group>" : "") + QByteArray("<Group><Name>") + Group(i).toUtf8() + "</Name>";
        // Entry i carries the password of record ID i + 1, matching the 1-based IDs the bare rows
        // below use.
        xml += "<Entry><UUID>AA==</UUID>" + s("Title", Title(i)) + s("UserName", User(i)) + s("Password", BenchAccessPassword(i + 1)) +
               s("URL", Url(i)) + s("Notes", QStringLiteral("Notiz")) + "<History/></Entry>";
    }
    // Closes the last nested group and then the root group.
    return xml + "</Group></Group></Root></KeePassFile>\n";
}

// Makes the bench database a hardened vault for the given header: the update has no where clause,
// so every row of TBLALLGEMEIN gets the master mark, the format version and the header text,
// committed at once.
void MakeHardened(const QString &database, const THeader &header) {
    TIBDatabase db;
    db.DatabaseName = database;
    db.Password = QStringLiteral("masterkey");
    TIBTransaction tr(db);
    db.Open();
    {
        TSqlStatement st(tr, QStringLiteral("update TBLALLGEMEIN set MASTERKENNWORT = ?, FORMATVERSION = ?, TRESORSCHLUESSEL = ?"));
        st.Execute({QString::fromLatin1(kMasterMark), kFormat, header.ToText()});
    }
    tr.Commit();
    db.Close();
}

// Milliseconds per run: import is the whole program path and contains read, plan, store and the
// key derivation between read and plan; derive is a separate derivation timed afterwards.
struct TFigures {
    double derive, import, bare, read, plan, store;
};

// Each run uses a fresh vault for the import and another for the bare inserts, so neither sees the
// other's rows.
TFigures Run(const THeader &header, const QString &file) {
    TFigures f{};
    TQuietShell shell;
    TLbSHA1 sha;
    {
        BenchFolder folder;
        MakeHardened(folder.Database(), header);
        TDataModule1 dm(folder.ProgramFile());
        dm.OpenDatabase();
        QElapsedTimer t;
        t.start();
        QElapsedTimer phase;
        phase.start();
        std::vector<vault::import::TEntry> entries = vault::import::ReadFile(file, vault::import::TFormat::KeePassXml);
        f.read = Ms(phase);
        // This derivation falls inside the total import time but outside the three phase figures.
        const auto key = vault::TMasterKey::Verify(dm, sha, kMaster);
        if (!key) Fail("the vault does not open");
        phase.restart();
        const vault::import::TPlan plan = vault::import::MakePlan(dm, *key, std::move(entries));
        f.plan = Ms(phase);
        phase.restart();
        const vault::import::TResult done = vault::import::StorePlan(dm, shell, *key, plan, file);
        f.store = Ms(phase);
        f.import = Ms(t);
        if (done.Records != kRecords || done.Projects != kGroups) Fail("not every entry was imported");
        // A second verification with the same password times one key derivation alone.
        t.restart();
        if (!vault::TMasterKey::Verify(dm, sha, kMaster)) Fail("the vault does not open");
        f.derive = Ms(t);
        // Entry 4711 of the export holds the password of 4712; its record ID is looked up by user,
        // since the import chose it.
        const QString stored = dm.QueryValue(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where USERID = '%1'").arg(User(4711))).toString();
        const qint64 id = dm.QueryValue(QStringLiteral("select ID from TBLZUGANGSDATEN where USERID = '%1'").arg(User(4711))).toLongLong();
        if (key->OpenPassword(id, stored) != BenchAccessPassword(4712)) Fail("a password is wrong");
    }
    // The same rows by bare statements into a fresh copy of the same vault.
    BenchFolder bare;
    // Same header as the import run, so values sealed with it here are what the import writes.
    MakeHardened(bare.Database(), header);
    std::vector<TRowValues> projects, records;
    // Project IDs 1 to 100, named after each group's first entry, matching the import's group
    // names.
    for (int g = 0; g < kGroups; ++g) projects.push_back({g + 1, Group(g * (kRecords / kGroups))});
    // Record i + 1 gets the sealed password, a remark of title, URL and notes on separate lines in
    // stored form, and project i / 100 + 1; every value is made before the timer starts.
    for (int i = 0; i < kRecords; ++i)
        records.push_back({i + 1, User(i), SealPassword(header, i + 1, BenchAccessPassword(i + 1)),
                           MemoToStored(Title(i) + QLatin1Char('\n') + Url(i) + QStringLiteral("\nNotiz")),
                           i / (kRecords / kGroups) + 1});
    TIBDatabase db;
    db.DatabaseName = bare.Database();
    db.Password = QStringLiteral("masterkey");
    TIBTransaction tr(db);
    db.Open();
    {
        // The timed part covers preparing both inserts, every execution and the commit.
        QElapsedTimer t;
        t.start();
        TSqlStatement p(tr, QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (?, ?)"));
        for (const TRowValues &v : projects) p.Execute(v);
        TSqlStatement a(tr, QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, KENNWORT, BESCHREIBUNG, PROJEKTID) values (?, ?, ?, ?, ?)"));
        for (const TRowValues &v : records) a.Execute(v);
        tr.Commit();
        f.bare = Ms(t);
    }
    db.Close();
    return f;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Calibrated once; the header made from it serves every run, so each run derives at the same
    // cost.
    const TKdfCost cost = CalibratedCost();
    const THeader header = Create(kMaster, cost);
    // The export file is written once and read by every run.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.xml"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) Fail("cannot write the export file");
        out.write(ExportFile());
    }
    constexpr int kRuns = 3;
    std::vector<double> derive, import, bare, read, plan, store;
    for (int i = 0; i < kRuns; ++i) {
        const TFigures f = Run(header, file);
        derive.push_back(f.derive);
        import.push_back(f.import);
        bare.push_back(f.bare);
        read.push_back(f.read);
        plan.push_back(f.plan);
        store.push_back(f.store);
    }
    std::printf("records: %d\n", kRecords);
    // MemBytes shifted right by 20 gives MiB.
    std::printf("argon2id_passes: %llu\nargon2id_memory_mib: %llu\n", static_cast<unsigned long long>(cost.Ops),
                static_cast<unsigned long long>(cost.MemBytes >> 20));
    PrintFigure("key_derivation_ms", Median(derive));
    PrintFigure("import_read_file_ms", Median(read));
    PrintFigure("import_plan_ms", Median(plan));
    PrintFigure("import_store_ms", Median(store));
    PrintFigure("import_ms", Median(import));
    PrintFigure("bare_insert_statements_ms", Median(bare));
    PrintFigure("bare_insert_statements_plus_derivation_ms", Median(bare) + Median(derive));
    // Import divided by bare inserts plus one derivation, the one the import cannot do without.
    PrintRatio(Median(import) / (Median(bare) + Median(derive)));
    return 0;
}
