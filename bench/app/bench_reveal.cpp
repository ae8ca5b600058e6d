// `tresoro-cli reveal` of one access record in a vault of 2,000 projects
// and 10,000 access records (52,000 rows), run in this process as the
// terminal program runs it (lock, log, master password check, decipher),
// next to the statements a reveal cannot do without (the settings row, the
// project by its name, its access records), sent bare through the client
// API in the same process. The vault is a legacy one: a hardened vault adds
// one key derivation to the reveal (bench_vault_hardened prints it).

#include <QCoreApplication>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "app/core/Cli.h"
#include "common/BenchDatabase.h"
#include "platform/core/Cp1252.h"
#include "store/core/IBDatabase.h"
#include "store/core/SqlStatement.h"
#include "vault/core/LbSHA1.h"

namespace {

const QString kMaster = QStringLiteral("Bench-Master-1");
constexpr int kProject = 1234;
constexpr int kAccessPerProject = 5;

// Standard input from `file`, standard output to nowhere, for one call.
class TQuietTerminal {
public:
    explicit TQuietTerminal(const QString &input) {
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        if (!std::freopen(QFile::encodeName(input).constData(), "r", stdin)) std::exit(3);
    }
    ~TQuietTerminal() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    BenchFolder folder;
    FillPlan plan;
    plan.projects = 2000;
    plan.rowsPerDetailTable = 5;
    plan.accessRowsPerProject = kAccessPerProject;
    plan.masterDigest = TLbSHA1().DigestText(cp1252::Encode(kMaster));
    FillDatabase(folder.Database(), plan);

    const QString input = folder.Path() + QStringLiteral("eingabe.txt");
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly)) return 3;
        f.write(kMaster.toUtf8() + '\n');
    }
    const int accessId = (kProject - 1) * kAccessPerProject + 3;
    const QString project = QStringLiteral("Projekt %1").arg(kProject);
    const QString user = QStringLiteral("benutzer%1").arg(accessId);
    const QStringList args{QStringLiteral("--database"), folder.Database(), QStringLiteral("reveal"), project, user};

    constexpr int kRuns = 15;
    int failures = 0;
    auto reveal = [&] {
        TQuietTerminal quiet(input);
        if (RunCli(folder.ProgramFile(), args) != 0) ++failures;
    };
    reveal();  // the client library loaded once, as for the bare select

    QString stored;
    const TPairedTimes t = PairedMedianMs(kRuns, reveal, [&] {
        TIBDatabase db;
        db.DatabaseName = folder.Database();
        db.Password = QStringLiteral("masterkey");
        TIBTransaction tr(db);
        db.Open();
        {
            TSqlStatement settings(tr, QStringLiteral("select * from TBLALLGEMEIN"));
            settings.Fetch();
            TSqlStatement byName(tr, QStringLiteral("select ID from TBLPROJEKT where PROJEKTNAME = ?"));
            const auto projects = byName.Fetch({project});
            TSqlStatement records(tr, QStringLiteral("select ID, USERID, KENNWORT from TBLZUGANGSDATEN where PROJEKTID = ?"));
            for (const TRowValues &row : records.Fetch({projects.value(0).value(0)}))
                if (row.value(1).toString() == user) stored = row.value(2).toString();
        }
        tr.Commit();
        db.Close();
    });
    if (failures || stored.isEmpty()) {
        std::fprintf(stderr, "a reveal failed (%d) or the record is missing\n", failures);
        return 1;
    }
    std::printf("rows: %d\n", plan.projects * (1 + plan.accessRowsPerProject + 4 * plan.rowsPerDetailTable));
    PrintFigure("reveal_in_process_ms", t.ProgramMs);
    PrintFigure("bare_select_ms", t.BaselineMs);
    PrintRatio(t.Ratio);
    return 0;
}
