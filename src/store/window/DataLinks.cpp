/*
 * Binds line edits, plain-text memos and a table view to the current record of a dataset reached
 * through a data source. TFieldLink holds the shared cycle: Start registers the link and reloads
 * on data and state changes, OnUserText checks each typed text with typed::Refusal, puts the
 * dataset into editing and marks it modified, and UpdateRecord writes the pending text into the
 * field. The quiet_ flag is raised whenever a link changes its own widget or record, so the
 * signals that follow are not taken as user input or as a reason to reload. TDBGridModel mirrors
 * the dataset's row signals with a cached count, and TDBGridView keeps its current cell and the
 * dataset's current record in step both ways, using syncing_ to tell its own moves from the
 * user's.
 */
#include "store/window/DataLinks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include "platform/core/GermanFormat.h"
#include "platform/core/TypedText.h"
#include "platform/window/PlainText.h"



namespace {

// Puts the dataset into editing for typed input; false when it cannot be.
bool StartEditing(TDataSource *source, bool readOnly) {
    TIBDataSet *ds = source ? source->DataSet() : nullptr;
    // Without an active dataset, or in a read-only widget, typing cannot reach the record.
    if (!ds || !ds->Active() || readOnly) return false;
    if (IsEditing(ds->State())) return true;
    // Without AutoEdit the source is never put into editing by typing.
    if (!source->AutoEdit) return false;
    // Guard yields false when EditByInput fails, and the state is read again afterwards, so the
    // result is true only when editing was really entered.
    return links::Guard([ds] { ds->EditByInput(); }) && IsEditing(ds->State());
}

}  // namespace

// --- TFieldLink ----------------------------------------------------------------

TFieldLink::TFieldLink(QWidget *widget, TDataSource *source, const QString &fieldName)
    : QObject(widget), widget_(widget), source_(source), field_(fieldName) {}

// The subclass calls this after wiring its widget, so the first Load already goes through the
// subclass's text accessors.
void TFieldLink::Start() {
    if (source_->DataSet()) source_->DataSet()->RegisterLink(this);
    connect(source_, &TDataSource::DataChange, this, [this](int field) {
        TIBDataSet *ds = source_ ? source_->DataSet() : nullptr;
        if (quiet_ || !ds) return;
        // Typed text a show-only link keeps must survive its field's changes.
        if (!writes_ && pending_ && IsEditing(ds->State())) return;
        // A negative field index means the whole record changed; any other field's change leaves
        // this widget alone.
        if (field < 0 || field == ds->FieldIndex(field_)) Load();
    });
    connect(source_, &TDataSource::StateChange, this, [this] {
        // A handler run without a change of state must not drop what is typed.
        TIBDataSet *ds = source_ ? source_->DataSet() : nullptr;
        if (quiet_ || (pending_ && ds && IsEditing(ds->State()))) return;
        Load();
    });
    // Shows the current record at once, before any signal arrives.
    Load();
}

TFieldLink::~TFieldLink() {
    // source_ is a QPointer, so a destroyed source leaves nothing to unregister from.
    if (source_ && source_->DataSet()) source_->DataSet()->UnregisterLink(this);
}

void TFieldLink::Load() {
    if (!widget_) return;
    TIBDataSet *ds = source_ ? source_->DataSet() : nullptr;
    // A field the dataset does not have gives -1 and the widget shows empty text.
    const int f = ds ? ds->FieldIndex(field_) : -1;
    const QString text = f >= 0 ? Shown(DisplayText(ds->CurrentValue(f))) : QString();
    // A reload drops any typed text not yet handed over and makes the loaded text the baseline for
    // the next refusal.
    pending_ = false;
    lastGood_ = text;
    // An unchanged text leaves the widget untouched.
    if (WidgetText() != text) {
        // Raised so the memo's textChanged from setPlainText is not handled as typing.
        quiet_ = true;
        SetWidgetText(text);
        quiet_ = false;
    }
}

void TFieldLink::OnUserText(const QString &text) {
    // Repeated signals for the text already accepted, and the link's own changes, are ignored.
    if (quiet_ || !widget_ || text == lastGood_) return;
    const QString why = typed::Refusal(text, Kind(), lastGood_);
    if (!why.isEmpty()) {
        // The refused character sits just before the cursor: typing at position 5 leaves the
        // cursor at 6, so it goes back to 5, clamped to the length of the restored text.
        const int cursor = qMax(0, CursorPosition() - 1);
        quiet_ = true;
        SetWidgetText(lastGood_);
        SetCursorPosition(qMin(cursor, int(lastGood_.size())));
        quiet_ = false;
        links::ReportRefusal(widget_, why);
        return;
    }
    // The text is accepted as the baseline even when editing cannot start below, so the widget
    // keeps it.
    lastGood_ = text;
    quiet_ = true;  // entering edit state must not reload the typed text away
    const bool editing = StartEditing(source_, WidgetReadOnly());
    quiet_ = false;
    // Read-only widget or no auto-edit: the text stays only in the widget and is never written.
    if (!editing) return;
    pending_ = true;
    source_->DataSet()->SetModified(true);
}

// Returns the field's own text, not its shown form, while the dataset's controls are disabled.
QString TFieldLink::ControlText() const {
    TIBDataSet *ds = source_ ? source_->DataSet() : nullptr;
    if (ds && ds->ControlsDisabled()) {
        const int f = ds->FieldIndex(field_);
        return f >= 0 ? DisplayText(ds->CurrentValue(f)) : QString();
    }
    // Stored turns a memo's line ends back into the stored form.
    return Stored(WidgetText());
}

void TFieldLink::UpdateRecord() {
    // Nothing typed, a show-only link, or a widget already destroyed.
    if (!pending_ || !widget_ || !writes_) return;
    TIBDataSet *ds = source_ ? source_->DataSet() : nullptr;
    // Cleared first, so typed text is handed over at most once, even when the dataset has left
    // editing or the write throws.
    pending_ = false;
    if (!ds || !IsEditing(ds->State())) return;
    quiet_ = true;
    try {
        ds->FieldByName(field_).SetValue(Stored(WidgetText()));
    } catch (...) {
        quiet_ = false;
        throw;
    }
    quiet_ = false;
}

// --- TDBEditLink ------------------------------------------------------------------

TDBEditLink::TDBEditLink(QLineEdit *edit, TDataSource *source, const QString &fieldName)
    : TFieldLink(edit, source, fieldName), edit_(edit) {
    // textEdited fires only for user edits, not for setText in Load.
    connect(edit, &QLineEdit::textEdited, this, &TDBEditLink::OnUserText);
    // editingFinished comes on Return or on losing the focus; Guard handles a failing write.
    connect(edit, &QLineEdit::editingFinished, this, [this] { links::Guard([this] { UpdateRecord(); }); });
    Start();
}

QString TDBEditLink::WidgetText() const { return edit_ ? edit_->text() : QString(); }
void TDBEditLink::SetWidgetText(const QString &shown) { edit_->setText(shown); }
bool TDBEditLink::WidgetReadOnly() const { return edit_->isReadOnly(); }
int TDBEditLink::CursorPosition() const { return edit_->cursorPosition(); }
void TDBEditLink::SetCursorPosition(int position) { edit_->setCursorPosition(position); }
typed::TKind TDBEditLink::Kind() const {
    // Any echo mode other than Normal, such as Password, is checked as a secret.
    return edit_ && edit_->echoMode() != QLineEdit::Normal ? typed::TKind::Secret : typed::TKind::SingleLine;
}

// --- TDBMemoLink ------------------------------------------------------------------

TDBMemoLink::TDBMemoLink(QPlainTextEdit *memo, TDataSource *source, const QString &fieldName)
    : TFieldLink(memo, source, fieldName), memo_(memo) {
    // textChanged also fires for setPlainText, which is why OnUserText checks quiet_ and the last
    // good text.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { OnUserText(WidgetText()); });
    // QPlainTextEdit has no editingFinished, so losing the focus is caught here.
    memo->installEventFilter(this);
    Start();
}

QString TDBMemoLink::StoredText(const QPlainTextEdit *memo) { return MemoToStored(memo->toPlainText()); }

bool TDBMemoLink::eventFilter(QObject *watched, QEvent *event) {
    if (watched == memo_ && event->type() == QEvent::FocusOut) links::Guard([this] { UpdateRecord(); });
    // The base result is returned, so the memo still gets its focus-out.
    return QObject::eventFilter(watched, event);
}

QString TDBMemoLink::WidgetText() const { return memo_ ? memo_->toPlainText() : QString(); }
void TDBMemoLink::SetWidgetText(const QString &shown) { memo_->setPlainText(shown); }
bool TDBMemoLink::WidgetReadOnly() const { return memo_->isReadOnly(); }
int TDBMemoLink::CursorPosition() const { return memo_->textCursor().position(); }

void TDBMemoLink::SetCursorPosition(int position) {
    QTextCursor c = memo_->textCursor();
    c.setPosition(position);
    memo_->setTextCursor(c);
}

// --- TDBGridModel ---------------------------------------------------------------

TDBGridModel::TDBGridModel(TDataSource *source, QVector<TGridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), source_(source), columns_(std::move(columns)) {
    TIBDataSet *ds = source->DataSet();
    // The count is cached so every begin/end pair reports a row count that matches what the view
    // was told before.
    count_ = ds->RecordCount();
    connect(ds, &TIBDataSet::RowsReset, this, [this, ds] {
        beginResetModel();
        count_ = ds->RecordCount();
        endResetModel();
    });
    connect(ds, &TIBDataSet::RowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        ++count_;
        endInsertRows();
    });
    connect(ds, &TIBDataSet::RowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        --count_;
        endRemoveRows();
    });
    connect(ds, &TIBDataSet::RowUpdated, this, [this](int row) {
        // Updates for rows outside the known range are dropped.
        if (row >= 0 && row < count_) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(ds, &TIBDataSet::StateChanged, this, [this, ds] {
        // Editability follows the state; only the current row can change.
        const int row = ds->RecNo();
        if (row >= 0 && row < count_) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int TDBGridModel::FieldOf(int column) const {
    TIBDataSet *ds = source_ ? source_->DataSet() : nullptr;
    // -1 for a column outside the list or a field the dataset lacks.
    if (!ds || column < 0 || column >= columns_.size()) return -1;
    return ds->FieldIndex(columns_.at(column).FieldName);
}

int TDBGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count_; }

int TDBGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant TDBGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    TIBDataSet *ds = source_ ? source_->DataSet() : nullptr;
    const int f = FieldOf(index.column());
    // A row past the dataset's count shows nothing rather than reading out of range.
    if (!ds || f < 0 || index.row() >= ds->RecordCount()) return QVariant();
    QString text = DisplayText(ds->RowValue(index.row(), f));
    // Only the display form flattens line breaks: "a\r\nb" shows as "a b" while editing still gets
    // "a\r\nb".
    if (role == Qt::DisplayRole) text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (role == Qt::ToolTipRole) return plain::ToolTip(text);
    return text;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return QVariant();
    // The tool tip role returns the title too, so a cut heading can be read whole.
    if (orientation == Qt::Horizontal && section >= 0 && section < columns_.size()) return columns_.at(section).Title;
    return QVariant();
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    TIBDataSet *ds = source_ ? source_->DataSet() : nullptr;
    // Only the current row of a column not marked read-only is editable, and only while the
    // dataset is in Edit or Insert.
    if (ds && index.isValid() && !columns_.at(index.column()).ReadOnly && IsEditing(ds->State()) &&
        index.row() == ds->RecNo())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDBGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // flags decides, so a cell that turned read-only since its editor opened is refused.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    TIBDataSet *ds = source_->DataSet();
    const int f = FieldOf(index.column());
    if (f < 0) return false;
    const QString text = value.toString();
    // Committing the unchanged text of an unmodified record counts as success without writing, so
    // closing an untouched editor does not dirty the record.
    if (DisplayText(ds->CurrentValue(f)) == text && !ds->Modified()) return true;
    // Guard turns a refused value into false.
    return links::Guard([&] { ds->Fields(f).SetValue(text); });
}

// --- TDBGridView ---------------------------------------------------------------

class TDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGridView *view) : QStyledItemDelegate(view), view_(view) {}

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The current cell is drawn bold; CellWidthFor measures in bold to match.
        if (index == view_->currentIndex()) option->font.setBold(true);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        // Only line-edit editors get the length limit and refusal checks.
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            TDataSource *source = view_->DataSource();
            edit->setMaxLength(view_->EditorMaxLength());
            // The last accepted text lives on the heap, shared by the lambda and freed when the
            // editor is destroyed.
            auto *last = new QString;
            QObject::connect(edit, &QObject::destroyed, [last] { delete last; });
            QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, source, last](const QString &text) {
                const QString why = typed::Refusal(text, typed::TKind::SingleLine, *last);
                if (!why.isEmpty()) {
                    // A refused character restores the last accepted text, without cursor repair.
                    edit->setText(*last);
                    links::ReportRefusal(edit, why);
                    return;
                }
                *last = text;
                // Each accepted keystroke marks the record modified before the value is committed.
                if (source && source->DataSet()) source->DataSet()->SetModified(true);
            });
            *last = index.data(Qt::EditRole).toString();  // what setEditorData will show
        }
        return w;
    }

protected:
    bool eventFilter(QObject *editor, QEvent *event) override {
        // The refusal box takes the focus for a moment; the edit goes on afterwards.
        if ((event->type() == QEvent::FocusOut || event->type() == QEvent::Hide) && links::RefusalUnderWay()) return false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool accept = key == Qt::Key_Return || key == Qt::Key_Enter;
            const bool cancel = key == Qt::Key_Escape;
            // The base filter commits or closes first; the notifications are queued so they arrive
            // after that is done.
            const bool handled = QStyledItemDelegate::eventFilter(editor, event);
            // Tell the view's owner once the editor has committed or closed.
            if (accept) QMetaObject::invokeMethod(view_, &TDBGridView::EditorAccepted, Qt::QueuedConnection);
            if (cancel) QMetaObject::invokeMethod(view_, &TDBGridView::EditorCancelled, Qt::QueuedConnection);
            return handled;
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    TDBGridView *view_;
};

THeadingFit FitHeading(const QString &text, const QFontMetrics &metrics, int width) {
    // A negative width is clamped to 0; elidedText returns the text unchanged when it fits, which
    // is how fitting is detected.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, qMax(0, width));
    return {shown, (shown == text ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter};
}

namespace {
// A heading wider than its column shows from its first letter, cut at the
// end; one that fits is centred. Measured and drawn here, in the header's
// own font and margins, so the two always agree.
class TGridHeader : public QHeaderView {
public:
    explicit TGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(true);
        setHighlightSections(false);
        setTextElideMode(Qt::ElideRight);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        QStyleOptionHeader opt;
        initStyleOptionForIndex(&opt, logicalIndex);
        opt.rect = rect;
        const QString text = opt.text;
        // Cleared so the style draws only the section frame and background; the text is drawn
        // below.
        opt.text.clear();
        painter->save();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, this);
        const QRect room = rect.adjusted(margin, 0, -margin, 0);
        const THeadingFit fit = FitHeading(text, opt.fontMetrics, room.width());
        // Clipped to the section so a heading never draws into its neighbours.
        painter->setClipRect(rect);
        painter->setPen(opt.palette.color(QPalette::ButtonText));
        painter->drawText(room, int(fit.Align), fit.Shown);
        painter->restore();
    }
};
}  // namespace

TDBGridView::TDBGridView(QWidget *parent) : QTableView(parent) {
    setHorizontalHeader(new TGridHeader(this));
    setItemDelegate(new TDBGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing any key on a cell opens its editor, as do F2 and a double click.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    verticalHeader()->hide();
    setWordWrap(false);
    // The whole heading is the tool tip (see the model).
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { emit CellClicked(i.row(), i.column()); });
}

TDBGridView::~TDBGridView() {
    if (source_ && source_->DataSet()) source_->DataSet()->UnregisterLink(this);
}

int TDBGridView::CellWidthFor(const QString &sample) const {
    QFont bold = font();
    bold.setBold(true);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Example: a 50-pixel sample with a style margin of 2 gives 50 + 2·3 + 2 = 58 pixels.
    return QFontMetrics(bold).horizontalAdvance(sample) + 2 * margin + 2;  // and the grid line
}

void TDBGridView::SetRowHeight(int pixels) {
    // Fixed mode stops the rows from being resized, so every row keeps the given height.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(pixels);
}

void TDBGridView::SetDataSource(TDataSource *source, QVector<TGridColumn> columns) {
    if (source_ && source_->DataSet()) source_->DataSet()->UnregisterLink(this);
    source_ = source;
    // The old model is deleted only after setModel, so the view never holds a deleted model.
    TDBGridModel *old = model_;
    model_ = new TDBGridModel(source, std::move(columns), this);
    // Rows coming and going move the view's current cell; that is not the
    // user choosing a row, so it must not move the dataset. The selection
    // model moves the current cell while it hears of a removal, so the hold
    // is connected before the view and its selection model are.
    auto hold = [this] { syncing_ = true; };
    auto release = [this] {
        syncing_ = false;
        SyncToDataSet();
    };
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, hold);
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, hold);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, hold);
    setModel(model_);
    delete old;
    // The source must have a dataset; it is used here without a check.
    TIBDataSet *ds = source->DataSet();
    ds->RegisterLink(this);
    // Connected after setModel, so the release runs after the view's own handling of the change,
    // then re-selects the dataset's row.
    connect(model_, &QAbstractItemModel::rowsInserted, this, release);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, release);
    connect(model_, &QAbstractItemModel::modelReset, this, release);
    connect(ds, &TIBDataSet::CurrentRowChanged, this, [this] { SyncToDataSet(); });
    connect(ds, &TIBDataSet::RowsReset, this, [this] { SyncToDataSet(); });
    connect(ds, &TIBDataSet::StateChanged, this, [this] {
        // Leaving Edit or Insert closes an open cell editor.
        if (source_ && !IsEditing(source_->State()) && state() == QAbstractItemView::EditingState)
            closePersistentEditor(currentIndex());
    });
    SyncToDataSet();
}

void TDBGridView::SyncToDataSet() {
    if (!source_ || !model_) return;
    const int row = source_->DataSet()->RecNo();
    // Held so the currentChanged this triggers does not move the dataset back.
    syncing_ = true;
    // No current record, or a row the model does not yet know, leaves no current cell.
    if (row < 0 || row >= model_->rowCount()) {
        setCurrentIndex(QModelIndex());
    } else {
        // The column is kept when moving rows, so moving down a column stays in it.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        setCurrentIndex(model_->index(row, column));
    }
    syncing_ = false;
    viewport()->update();
}

void TDBGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    viewport()->update();
    if (syncing_ || !source_ || !current.isValid()) return;
    TIBDataSet *ds = source_->DataSet();
    // Re-selecting the dataset's own row does not move it.
    if (current.row() == ds->RecNo()) return;
    const int target = current.row();
    // Moving may post or cancel the edited record or fail; Guard keeps a failure from escaping the
    // view.
    links::Guard([ds, target] { ds->MoveTo(target); });
    // Whatever happened (post, cancel, failure), show the dataset's row.
    QMetaObject::invokeMethod(this, [this] { SyncToDataSet(); }, Qt::QueuedConnection);
}

void TDBGridView::keyPressEvent(QKeyEvent *event) {
    // Escape in the grid itself abandons the record being edited.
    if (event->key() == Qt::Key_Escape && source_ && IsEditing(source_->State()) &&
        isSignalConnected(QMetaMethod::fromSignal(&TDBGridView::EditorCancelled))) {
        emit EditorCancelled();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGridView::UpdateRecord() {
    // Without an open cell editor there is nothing to hand over.
    if (state() != QAbstractItemView::EditingState) return;
    // The open cell editor lives on the viewport.
    const auto editors = viewport()->findChildren<QLineEdit *>();
    // Each line edit on the viewport is committed through the delegate into setData.
    for (QLineEdit *e : editors) commitData(e);
}
