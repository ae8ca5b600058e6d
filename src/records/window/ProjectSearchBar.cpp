/*
 * Puts a search field above the project list and, while a text is searched, shows the matching
 * projects in a list that takes the grid's place in a stacked widget. Typing starts a single-shot
 * timer; Run then asks the in-memory TSearchIndex for matches, and Apply turns them into rows in
 * the project dataset's order, makes a matching project current and marks it. Choosing a row moves
 * the project dataset, shows the kind of record that matched and moves that kind's dataset to the
 * record. The six datasets' row signals keep the index in step and restart the timer while a
 * search is Active(). syncing_ keeps current-row changes made by code from choosing again.
 */
#include "records/window/ProjectSearchBar.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "platform/core/GermanFormat.h"
#include "platform/window/TextEntry.h"
#include "records/window/ProjectList.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"
#include "store/window/DataLinks.h"

// --- the result list ------------------------------------------------------------------

QVariant TSearchResultModel::data(const QModelIndex &index, int role) const {
    // An invalid index or a row past the rows gives an empty value.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const TRow &r = rows_.at(index.row());
    if (role == Qt::DisplayRole) return r.Name;
    // The tooltip names the kind of record the project's first match lies in.
    if (role == Qt::ToolTipRole) return QStringLiteral("gefunden in: ") + search::KindName(r.Match.Kind);
    return {};
}

void TSearchResultModel::SetRows(QVector<TRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A linear search over the rows; -1 when the project is not listed.
int TSearchResultModel::RowOf(qint64 projectId) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).ProjectId == projectId) return i;
    return -1;
}

// --- the bar ----------------------------------------------------------------------------

TProjectSearchBar::TProjectSearchBar(TDataModule1 &dm, TShell &shell, TDBGridView *grid, TProjectList *projects)
    : QWidget(grid->parentWidget()), dm_(dm), shell_(shell), grid_(grid), projects_(projects),
      index_(dm) {
    setObjectName(QStringLiteral("PanelSuche"));
    EditSuche = new QLineEdit(this);
    EditSuche->setObjectName(QStringLiteral("EditSuche"));
    EditSuche->setPlaceholderText(QStringLiteral("Suchen … (Strg+F)"));
    EditSuche->setToolTip(QStringLiteral("Sucht in Projektnamen, UserIDs, Bemerkungen, E-Mail-Adressen, Telefonnummern "
                                         "und -namen, ToDos und Terminen (nie in Kennwörtern)"));
    EditSuche->setClearButtonEnabled(true);
    EditSuche->setMaxLength(100);
    EditSuche->setAccessibleName(QStringLiteral("Suchen"));
    links::RefuseUnencodable(EditSuche);
    LabelTreffer = new QLabel(this);
    LabelTreffer->setObjectName(QStringLiteral("LabelTreffer"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 2);
    row->addWidget(EditSuche, 1);
    row->addWidget(LabelTreffer);

    // The result list takes the grid's place while a search is shown.
    auto *layout = qobject_cast<QBoxLayout *>(grid->parentWidget()->layout());
    stack_ = new QStackedWidget(grid->parentWidget());
    stack_->setObjectName(QStringLiteral("StackProjektliste"));
    // Only when the grid sits in a box layout are the bar and the stack put in its place, the
    // stack with the grid's stretch; otherwise they are placed nowhere by this code.
    const int at = layout ? layout->indexOf(grid) : -1;
    const int stretch = layout && at >= 0 ? layout->stretch(at) : 1;
    if (layout && at >= 0) {
        layout->removeWidget(grid);
        layout->insertWidget(at, this);
        layout->insertWidget(at + 1, stack_, stretch);
    }
    // The stack takes the grid over as its first page, shown until a search has rows.
    stack_->addWidget(grid);
    ListSuchergebnis = new QListView(stack_);
    ListSuchergebnis->setObjectName(QStringLiteral("ListSuchergebnis"));
    ListSuchergebnis->setAccessibleName(QStringLiteral("Gefundene Projekte"));
    ListSuchergebnis->setUniformItemSizes(true);
    ListSuchergebnis->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Palette and font of the grid, so the list looks like the project list it replaces.
    ListSuchergebnis->setPalette(grid->palette());
    ListSuchergebnis->setFont(grid->font());
    // The filter handles the list's Esc, Enter and Return keys in eventFilter.
    ListSuchergebnis->installEventFilter(this);
    Results = new TSearchResultModel(ListSuchergebnis);
    ListSuchergebnis->setModel(Results);
    stack_->addWidget(ListSuchergebnis);
    stack_->setCurrentWidget(grid);

    connect(ListSuchergebnis->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Moving the current row with the keys chooses that project; changes set by code
                // under syncing_ do not.
                if (!syncing_ && current.isValid()) Choose(current.row());
            });
    // A click chooses even the row that is already current.
    connect(ListSuchergebnis, &QListView::clicked, this, [this](const QModelIndex &i) { Choose(i.row()); });

    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &TProjectSearchBar::Run);
    // Key strokes within the delay go into one search; the first one starts
    // the clock, so the list follows within the delay and one statement.
    connect(EditSuche, &QLineEdit::textChanged, this, [this](const QString &text) {
        // An emptied field clears at once, without waiting for the timer.
        if (text.isEmpty()) return Clear();
        if (!timer_.isActive()) timer_.start();
    });
    // Records written, added, deleted or read for another project: the
    // index follows, and so do the shown results. The file reopened (after
    // a restore): the index loads again when next needed.
    TIBDataSet *p = dm_.IBDataSetProjekt;
    // Restarts the delay only while results are shown and no search is already pending.
    auto again = [this] {
        if (Active() && !timer_.isActive()) timer_.start();
    };
    for (TIBDataSet *ds : {dm_.IBDataSetProjekt, dm_.IBDataSetZugangsdaten, dm_.IBDataSetEmail, dm_.IBDataSetTelefon,
                           dm_.IBDataSetToDo, dm_.IBDataSetTermine}) {
        auto sync = [this, ds, again] {
            index_.Sync(ds);
            again();
        };
        connect(ds, &TIBDataSet::RowUpdated, this, sync);
        connect(ds, &TIBDataSet::RowInserted, this, sync);
        connect(ds, &TIBDataSet::RowRemoved, this, sync);
        // The project dataset's reset is handled below: it drops the index instead of syncing it.
        if (ds != p) connect(ds, &TIBDataSet::RowsReset, this, sync);
    }
    connect(p, &TIBDataSet::RowsReset, this, [this, again] {
        // The next Projects call, or Preload, loads the index again.
        index_.Invalidate();
        again();
    });
    EditSuche->installEventFilter(this);
    // Whichever way the current project changes, the list marks its row.
    connect(p, &TIBDataSet::CurrentRowChanged, this, [this] { SyncCurrent(); });
    // A project is added or renamed in the list itself.
    connect(p, &TIBDataSet::StateChanged, this, [this, p] {
        // The grid comes back in front so the name cell can be typed into.
        if (IsEditing(p->State()) && Active()) stack_->setCurrentWidget(grid_);
    });
}

void TProjectSearchBar::FocusSearch() {
    EditSuche->setFocus(Qt::ShortcutFocusReason);
    // The old text is selected so the next key stroke replaces it.
    EditSuche->selectAll();
    Preload();
}

void TProjectSearchBar::Preload() {
    // The first search would load the index: it loads when the cursor enters
    // the field instead, before the first key stroke.
    if (!index_.Loaded() && dm_.IBDatabase.Connected()) {
        try {
            index_.Load();
        } catch (const std::exception &e) {
            // A failed load is only reported in the status line; the field stays usable.
            shell_.StatusMessage(QStringLiteral("Suche fehlgeschlagen: ") + QString::fromStdString(e.what()));
        }
    }
}

void TProjectSearchBar::Clear() {
    timer_.stop();
    if (!EditSuche->text().isEmpty()) {
        // Blocked so the clearing does not send textChanged back into Clear.
        const QSignalBlocker quiet(EditSuche);
        EditSuche->clear();
    }
    LabelTreffer->clear();
    Results->SetRows({});
    stack_->setCurrentWidget(grid_);
}

void TProjectSearchBar::Run() {
    timer_.stop();
    const QString text = EditSuche->text();
    if (text.isEmpty()) return Clear();
    // Also stops the search while the project dataset is in edit.
    if (IsEditing(dm_.IBDataSetProjekt->State())) return;  // a name is being typed into the list
    QHash<qint64, search::TProjectMatch> matches;
    try {
        matches = index_.Projects(text);
    } catch (const std::exception &e) {
        // Typing goes on; the reason is in the status line, not in a box.
        shell_.StatusMessage(QStringLiteral("Suche fehlgeschlagen: ") + QString::fromStdString(e.what()));
        return;
    }
    Apply(matches);
}

void TProjectSearchBar::Apply(const QHash<qint64, search::TProjectMatch> &matches) {
    TIBDataSet *p = dm_.IBDataSetProjekt;
    const int id = p->FieldIndex(QStringLiteral("ID")), name = p->FieldIndex(QStringLiteral("PROJEKTNAME"));
    QVector<TSearchResultModel::TRow> rows;
    rows.reserve(matches.size());
    // Rows follow the project dataset's order, not the hash's; without an ID field no row is
    // listed.
    for (int r = 0; r < p->RecordCount() && id >= 0; ++r) {
        const qint64 project = p->RowValue(r, id).toLongLong();
        const auto it = matches.constFind(project);
        if (it != matches.constEnd()) rows.push_back({project, p->RowValue(r, name).toString(), *it});
    }
    // Resetting the model can move the list's current index; syncing_ keeps that from choosing a
    // project.
    syncing_ = true;
    Results->SetRows(std::move(rows));
    syncing_ = false;
    // Matching projects against all rows of the project dataset, e.g. 3 matches among 120
    // projects.
    LabelTreffer->setText(QStringLiteral("%1 von %2").arg(de::FixedText(Results->rowCount(), 0), de::FixedText(p->RecordCount(), 0)));
    stack_->setCurrentWidget(ListSuchergebnis);
    // The current project stays current while it matches; otherwise the
    // first match becomes current as choosing it in the list would.
    const qint64 current = p->RecNo() >= 0 && id >= 0 ? p->CurrentValue(id).toLongLong() : -1;
    // MoveProject may be refused; SyncCurrent then marks whatever project is current.
    if (!Results->Rows().isEmpty() && Results->RowOf(current) < 0) MoveProject(Results->Rows().first().ProjectId);
    SyncCurrent();
}

void TProjectSearchBar::SyncCurrent() {
    if (!Active()) return;
    TIBDataSet *p = dm_.IBDataSetProjekt;
    const int id = p->FieldIndex(QStringLiteral("ID"));
    // -1, and so no marked row, when the current project is not among the results.
    const int row = p->RecNo() >= 0 && id >= 0 ? Results->RowOf(p->CurrentValue(id).toLongLong()) : -1;
    syncing_ = true;
    ListSuchergebnis->setCurrentIndex(row >= 0 ? Results->index(row) : QModelIndex());
    syncing_ = false;
}

// True when the project is current afterwards, already or by the move; false when it is not in the
// dataset or the move was refused.
bool TProjectSearchBar::MoveProject(qint64 projectId) {
    TIBDataSet *p = dm_.IBDataSetProjekt;
    const int id = p->FieldIndex(QStringLiteral("ID"));
    for (int r = 0; r < p->RecordCount(); ++r)
        if (p->RowValue(r, id).toLongLong() == projectId) {
            if (r == p->RecNo()) return true;
            // The rules of switching project: a changed record is written
            // first; a refused write keeps the project current.
            links::Guard([p, r] { p->MoveTo(r); });
            // The guarded move may leave the old row current; comparing RecNo tells.
            return p->RecNo() == r;
        }
    return false;
}

void TProjectSearchBar::Choose(int row, bool enter) {
    if (row < 0 || row >= Results->rowCount()) return;
    const TSearchResultModel::TRow chosen = Results->Rows().at(row);
    const bool moved = MoveProject(chosen.ProjectId);
    SyncCurrent();
    if (!moved) return;
    // Shows the to-dos and appointments as a click on the project grid would.
    if (projects_) projects_->DBGridProjekteCellClick();
    SelectRecord(chosen.Match);
    // With `enter`, a record match puts the cursor into its tab; a match in the project name keeps
    // it in the list.
    if (enter && chosen.Match.Kind != search::TKind::Project && FocusTab) FocusTab();
}

void TProjectSearchBar::SelectRecord(const search::TProjectMatch &match) {
    if (ShowKind) ShowKind(match.Kind);
    TIBDataSet *ds = search::DataSetOf(dm_, match.Kind);
    // No kind's dataset for a project match; a dataset in insert or edit is not moved off its
    // record.
    if (!ds || IsEditing(ds->State())) return;
    const int id = ds->FieldIndex(QStringLiteral("ID"));
    for (int r = 0; r < ds->RecordCount() && id >= 0; ++r)
        if (ds->RowValue(r, id).toLongLong() == match.RecordId) {
            links::Guard([ds, r] { ds->MoveTo(r); });
            return;
        }
}

bool TProjectSearchBar::eventFilter(QObject *watched, QEvent *event) {
    // Entering the field loads the index before the first key stroke.
    if (watched == EditSuche && event->type() == QEvent::FocusIn) Preload();
    // Esc here belongs to the search, not to the project list's cancel key.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        (watched == ListSuchergebnis || !EditSuche->text().isEmpty())) {
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == EditSuche) {
        if (key == Qt::Key_Escape && !EditSuche->text().isEmpty()) {
            Clear();
            grid_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Enter or Down: the typed text is searched at once, then the
        // current match is chosen and the list takes the keys.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            // Text still waiting for the timer is searched at once, so Enter acts on what was
            // typed.
            if (timer_.isActive()) Run();
            // No results: Enter and Return are eaten, Down is passed on.
            if (!Active() || Results->rowCount() == 0) return key != Qt::Key_Down;
            const QModelIndex current = ListSuchergebnis->currentIndex();
            if (key == Qt::Key_Down) {
                ListSuchergebnis->setFocus(Qt::OtherFocusReason);
                // Down chooses the marked row, or the first when none is marked, and leaves the
                // cursor in the list; Enter chooses it with `enter`, which may move the cursor
                // into the match's tab.
                Choose(current.isValid() ? current.row() : 0);
            } else {
                ListSuchergebnis->setFocus(Qt::OtherFocusReason);
                Choose(current.isValid() ? current.row() : 0, true);
            }
            return true;
        }
    } else if (watched == ListSuchergebnis && key == Qt::Key_Escape) {
        // Esc in the list ends the search and hands the keys back to the project grid.
        Clear();
        grid_->setFocus(Qt::OtherFocusReason);
        return true;
    } else if (watched == ListSuchergebnis && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        const QModelIndex current = ListSuchergebnis->currentIndex();
        if (current.isValid()) Choose(current.row(), true);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
