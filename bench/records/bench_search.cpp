// The search above the project list on 2,000 projects (52,000 rows): what
// one key stroke costs the window (the index, the result list, the current
// project kept or moved) next to the one statement that would find the same
// projects in the file, run bare; and the index's load next to its
// statements run bare.

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/BenchDatabase.h"
#include "store/Bare.h"
#include "records/core/ProjectSearch.h"
#include "records/window/ProjectList.h"
#include "records/window/ProjectSearchBar.h"
#include "store/core/DataModule.h"
#include "store/window/DataLinks.h"

namespace {

class TBenchShell : public TShell {
public:
    void StatusMessage(const QString &text) override { status_ = text; }
    QString CurrentStatusMessage() const override { return status_; }
    void LogLine(const QString &) override {}
    void SetSaveEnabled(bool) override {}
    bool SaveEnabled() const override { return false; }
    void ShowError(const std::exception &e) override { std::fprintf(stderr, "%s\n", e.what()); }
    void EndProgram() override {}

private:
    QString status_;
};

// The statement with the text as a literal, as a hand-written query sends it.
QString BareStatement(const QString &text) {
    QString sql = search::TProjectSearch::ProjectsStatement();
    QString literal = text;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return sql.replace(QLatin1Char('?'), QLatin1Char('\'') + literal + QLatin1Char('\''));
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    BenchFolder folder;
    FillDatabase(folder.Database(), FillPlan{2000, 5, 5, {}});
    TDataModule1 dm(folder.ProgramFile());
    dm.OpenDatabase();
    TBenchShell shell;

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new TDBGridView(&window);
    layout->addWidget(grid, 1);
    grid->SetDataSource(dm.DataSourceProjekt, {{QStringLiteral("PROJEKTNAME"), QStringLiteral("Projektname"), false}});
    TProjectControls controls;
    controls.DBGridProjekte = grid;
    TProjectList projects(dm, shell, controls);
    TProjectSearchBar bar(dm, shell, grid, &projects);
    window.resize(300, 700);
    window.show();
    app.processEvents();

    // What a user types, key by key: a user ID, a phone name, a to-do, a
    // mail address; each prefix is one key stroke.
    const QStringList words{QStringLiteral("benutzer4711"), QStringLiteral("Kontakt 1999"), QStringLiteral("aufgabe 123"),
                            QStringLiteral("person77@")};
    QStringList strokes;
    for (const QString &w : words)
        for (int n = 2; n <= w.size(); ++n) strokes << w.left(n);

    // The index the field searches: loaded once, next to its statements run bare.
    const double load = MedianMs(15, [&] { bar.Index().Load(); });
    const double loadBare = MedianMs(15, [&] {
        for (int k = 0; k < search::kKindCount; ++k)
            BareFetch(dm.IBDatabase, dm.IBTransaction, search::TProjectSearch::IndexStatement(search::TKind(k)));
    });

    std::vector<double> window_ms, bare_ms;
    const int rounds = 5;
    long shown = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &text : strokes) {
            QElapsedTimer t;
            t.start();
            {
                const QSignalBlocker quiet(bar.EditSuche);
                bar.EditSuche->setText(text);
            }
            bar.Run();
            app.processEvents();  // the list painted
            window_ms.push_back(t.nsecsElapsed() / 1e6);
            shown += bar.Results->rowCount();
            t.start();
            BareFetch(dm.IBDatabase, dm.IBTransaction, BareStatement(text));
            bare_ms.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    if (shown == 0) {
        std::fprintf(stderr, "the search found nothing\n");
        return 1;
    }
    const double worst = *std::max_element(window_ms.begin(), window_ms.end());
    const double windowMedian = Median(window_ms), bareMedian = Median(bare_ms);
    PrintFigure("projects", dm.IBDataSetProjekt->RecordCount());
    PrintFigure("keystrokes", double(window_ms.size()));
    PrintFigure("index_entries", bar.Index().Size());
    PrintFigure("index_load_window_ms", load);
    PrintFigure("index_load_bare_statements_ms", loadBare);
    PrintFigure("search_window_median_ms", windowMedian);
    PrintFigure("search_window_worst_ms", worst);
    PrintFigure("search_bare_statement_median_ms", bareMedian);
    PrintFigure("typing_delay_ms", TProjectSearchBar::kDelayMs);
    PrintFigure("keystroke_to_list_worst_ms", TProjectSearchBar::kDelayMs + worst);
    // The work the search sends to the file is the index's load: the
    // program's path against its statements run bare.
    PrintRatio(load / loadBare);
    return 0;
}
