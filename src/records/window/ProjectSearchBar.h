#pragma once
// The search field above the project list. Typing shows, in place of the
// list, the projects whose name or records hold the text (search core);
// choosing one makes it current by the rules of switching project, shows
// its tab and selects the record that matched. Esc or an empty field brings
// the whole list back.

#include <QAbstractListModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTimer>
#include <functional>

#include "records/core/ProjectSearch.h"

class TDataModule1;
class TDBGridView;
class TProjectList;
class TShell;

// The matching projects in the list's order.
class TSearchResultModel : public QAbstractListModel {
public:
    struct TRow {
        qint64 ProjectId;
        QString Name;
        search::TProjectMatch Match;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    void SetRows(QVector<TRow> rows);
    const QVector<TRow> &Rows() const { return rows_; }
    int RowOf(qint64 projectId) const;

private:
    QVector<TRow> rows_;
};

class TProjectSearchBar : public QWidget {
    Q_OBJECT
public:
    // Puts itself above `grid` and its result list in the grid's place.
    TProjectSearchBar(TDataModule1 &dm, TShell &shell, TDBGridView *grid, TProjectList *projects);

    // How long typing may go on before the search runs; each key stroke
    // within it is taken along by the one statement.
    static constexpr int kDelayMs = 10;

    // Strg+F: the cursor into the field, its text selected.
    void FocusSearch();
    // Runs the search for the field's text now (the timer's work).
    void Run();
    search::TSearchIndex &Index() { return index_; }
    // Makes the project of result row `row` current and shows its match;
    // with `enter`, the cursor goes into the tab (its list), where the keys
    // of the record work at once.
    void Choose(int row, bool enter = false);
    // Back to the whole list.
    void Clear();
    bool Active() const { return stack_->currentWidget() == ListSuchergebnis; }

    // Shows the tab of a kind of record (set by the main window).
    std::function<void(search::TKind)> ShowKind;
    // Puts the cursor into the shown tab (set by the main window).
    std::function<void()> FocusTab;

    QLineEdit *EditSuche;
    QLabel *LabelTreffer;
    QListView *ListSuchergebnis;
    TSearchResultModel *Results;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Preload();
    void Apply(const QHash<qint64, search::TProjectMatch> &matches);
    bool MoveProject(qint64 projectId);
    void SelectRecord(const search::TProjectMatch &match);
    void SyncCurrent();

    TDataModule1 &dm_;
    TShell &shell_;
    TDBGridView *grid_;
    TProjectList *projects_;
    QStackedWidget *stack_;
    QTimer timer_;
    search::TSearchIndex index_;
    bool syncing_ = false;
};
