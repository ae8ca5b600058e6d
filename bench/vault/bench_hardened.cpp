// The hardened vault's costs on 10,000 access records: one key derivation
// at the calibrated cost (what every guess of an attacker costs), a reveal,
// hardening a legacy vault and changing the master password, each next to
// the bare statements that write the same values (prepared once, values
// made beforehand) plus the one derivation the work cannot do without.

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/BenchDatabase.h"
#include "common/QuietShell.h"
#include "platform/core/Cp1252.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"
#include "store/core/SqlStatement.h"
#include "vault/core/HardenedVault.h"
#include "vault/core/LbSHA1.h"
#include "vault/core/MasterPassword.h"
#include "vault/core/VaultKeys.h"

using namespace vault::hardened;

namespace {

constexpr int kRecords = 10000;
const QString kOld = QStringLiteral("altes-Kennwort");
const QString kNew = QStringLiteral("neues-Kennwort");

// A legacy vault of 10,000 records, ten a project.
void FillLegacy(BenchFolder &folder) {
    FillPlan plan;
    plan.projects = 1000;
    plan.rowsPerDetailTable = 0;
    plan.accessRowsPerProject = kRecords / plan.projects;
    plan.masterDigest = TLbSHA1().DigestText(cp1252::Encode(kOld));
    FillDatabase(folder.Database(), plan);
}

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// `sql` run once per record with the values `make` gives, in one transaction.
double BareUpdates(const QString &database, const QString &sql, const std::function<TRowValues(int)> &make) {
    std::vector<TRowValues> values;
    values.reserve(kRecords);
    for (int id = 1; id <= kRecords; ++id) values.push_back(make(id));
    TIBDatabase db;
    db.DatabaseName = database;
    db.Password = QStringLiteral("masterkey");
    TIBTransaction tr(db);
    db.Open();
    double ms = 0;
    {
        QElapsedTimer t;
        t.start();
        TSqlStatement stmt(tr, sql);
        for (const TRowValues &v : values) stmt.Execute(v);
        tr.Commit();
        ms = Ms(t);
    }
    db.Close();
    return ms;
}

struct TFigures {
    double derive, reveal, harden, bareHarden, change, bareChange;
};

TFigures Run(const TKdfCost &cost) {
    TFigures f{};
    UseCostForTests(cost);  // the calibrated cost, measured once for all runs
    BenchFolder folder;
    FillLegacy(folder);
    TQuietShell shell;
    TLbSHA1 sha;
    {
        TDataModule1 dm(folder.ProgramFile());
        dm.OpenDatabase();
        QElapsedTimer t;
        t.start();
        const vault::THardenResult done = vault::HardenVault(dm, shell, sha, kOld);
        f.harden = Ms(t);
        if (done.Passwords != kRecords) Fail("not every password was hardened");

        t.restart();
        const auto key = vault::TMasterKey::Verify(dm, sha, kOld);
        f.derive = Ms(t);
        if (!key) Fail("the hardened vault does not open");
        t.restart();
        const auto again = vault::TMasterKey::Verify(dm, sha, kOld);
        const QString stored = dm.QueryValue(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where ID = 4711")).toString();
        const QString clear = again->OpenPassword(4711, stored);
        f.reveal = Ms(t);
        if (clear != BenchAccessPassword(4711)) Fail("the reveal is wrong");

        TVaultState state;
        TMasterPassword master(dm, shell, state);
        state.NeuverschluesselungAktiv = true;
        state.AlterSchluessel = vault::TMasterKey::Verify(dm, sha, kOld);
        master.StartEditingRow();
        t.restart();
        const TMasterSaveResult saved = master.SaveNew(sha, kNew, kNew);
        f.change = Ms(t);
        state.NeuverschluesselungAktiv = false;
        if (!saved.Saved) Fail("the change failed");
        const auto renewed = vault::TMasterKey::Verify(dm, sha, kNew);
        if (!renewed || renewed->OpenPassword(kRecords, dm.QueryValue(QStringLiteral("select KENNWORT from TBLZUGANGSDATEN where ID = %1").arg(kRecords)).toString()) !=
                            BenchAccessPassword(kRecords))
            Fail("a password was not sealed again");
    }
    // The bare statements on a fresh legacy copy: the values a hardening and a change write.
    const THeader header = Create(kNew, cost);
    BenchFolder bare;
    FillLegacy(bare);
    f.bareHarden = BareUpdates(bare.Database(),
                               QStringLiteral("update TBLZUGANGSDATEN set KENNWORT = :K, SCREENSHOT = :S where ID = :I"),
                               [&header](int id) {
                                   return TRowValues{SealPassword(header, id, BenchAccessPassword(id)), QVariant(), id};
                               }) +
                   f.derive;
    TDataModule1 dm(bare.ProgramFile());
    f.bareChange = BareUpdates(bare.Database(), TIBDataSet::StatementText(dm.IBDataSetZugangsdaten->ModifySQL),
                               [&header](int id) {
                                   // The modify statement's parameters: ID, USERID, KENNWORT, BESCHREIBUNG, SCREENSHOT,
                                   // PROJEKTID and OLD_ID, as the dataset sends them for a password change.
                                   return TRowValues{id, QStringLiteral("user%1").arg(id), SealPassword(header, id, BenchAccessPassword(id)),
                                                     QVariant(), QVariant(), (id - 1) / 10 + 1, id};
                               }) +
                   f.derive;
    return f;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const TKdfCost cost = CalibratedCost();
    constexpr int kRuns = 3;
    std::vector<double> derive, reveal, harden, bareHarden, change, bareChange;
    for (int i = 0; i < kRuns; ++i) {
        const TFigures f = Run(cost);
        derive.push_back(f.derive);
        reveal.push_back(f.reveal);
        harden.push_back(f.harden);
        bareHarden.push_back(f.bareHarden);
        change.push_back(f.change);
        bareChange.push_back(f.bareChange);
    }
    std::printf("records: %d\n", kRecords);
    std::printf("argon2id_passes: %llu\nargon2id_memory_mib: %llu\n", static_cast<unsigned long long>(cost.Ops),
                static_cast<unsigned long long>(cost.MemBytes >> 20));
    PrintFigure("key_derivation_ms", Median(derive));
    PrintFigure("reveal_ms", Median(reveal));
    PrintFigure("harden_ms", Median(harden));
    PrintFigure("bare_harden_statements_plus_derivation_ms", Median(bareHarden));
    PrintFigure("harden_ratio", Median(harden) / Median(bareHarden));
    PrintFigure("master_change_ms", Median(change));
    PrintFigure("bare_modify_statements_plus_derivation_ms", Median(bareChange));
    PrintRatio(Median(change) / Median(bareChange));
    return 0;
}
