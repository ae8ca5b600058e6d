/*
 * Shows and edits a project's to-do items in the same way as the appointments tab: a four-column
 * grid and an entry panel. Two delegates draw the done column as a check box and the progress
 * column as a bar. Only the description field is bound through AddField. The end date, the
 * progress slider and the done box are filled by FillControls from the current row and written
 * back together by the BeforePost hook through planning::WriteToDo. The slider and the box follow
 * each other: moving the slider sets the box by planning::DoneForProgress, and ticking the box
 * moves the slider by planning::ProgressForDone.
 */
#include "planning/window/ToDoTab.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "planning/core/PlanningRules.h"
#include "planning/window/ICalendarExport.h"
#include "platform/window/TextEntry.h"
#include "store/window/Looks.h"

namespace {

// "Erledigt": a check box, ticked for 1; read-only like the whole list.
class TDoneDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The cell is drawn as usual but without its text, and a check box indicator is centred on top
    // of it. Only the trimmed text "1" ticks it, so "0", an empty cell or a null value all show an
    // empty box.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const bool ticked = cell.text.trimmed() == QStringLiteral("1");
        // Clearing the text keeps the raw "1" or "0" from showing under the box.
        cell.text.clear();
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, w);
        QStyleOptionButton box;
        // Without State_On or State_Off the style would draw no tick state; the box is only a
        // picture and takes no clicks.
        box.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w));
        box.rect = QRect(QPoint(0, 0), size);
        box.rect.moveCenter(option.rect.center());
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
    }
};

// "Fortschritt": a blue bar filled to the percentage, the percentage as text.
class TProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the normal cell background, then an outlined white frame, a blue fill for the
    // percentage, and the percentage centred in the frame.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = cell.text.trimmed();
        cell.text.clear();
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, w);
        // An empty progress value, such as a null field, shows only the background.
        if (text.isEmpty()) return;
        // Values are clamped, so "130" shows 100%, and text that is not a number gives 0%.
        const int percent = qBound(0, text.toInt(), 100);
        // The frame keeps 2 pixels free left and right and 3 pixels above and below the cell's
        // edge.
        const QRect frame = option.rect.adjusted(2, 3, -2, -3);
        painter->save();
        painter->setPen(QColor(0, 0, 128));
        painter->setBrush(Qt::white);
        // The outline is shrunk by one pixel so that the pen's right and bottom edges stay inside
        // the frame.
        painter->drawRect(frame.adjusted(0, 0, -1, -1));
        QRect fill = frame.adjusted(1, 1, -1, -1);
        // Integer width: an inner width of 150 at 75% gives 150 * 75 / 100 = 112 pixels.
        fill.setWidth(fill.width() * percent / 100);
        painter->fillRect(fill, QColor(0, 0, 255));
        // Dark figures on the empty part, white ones on the bar.
        const QString label = QString::number(percent) + QLatin1Char('%');
        painter->setPen(Qt::black);
        painter->drawText(frame, Qt::AlignCenter, label);
        // The second, white pass is clipped to the fill, so it covers the black text only where
        // the bar lies beneath it.
        painter->setClipRect(fill);
        painter->setPen(Qt::white);
        painter->drawText(frame, Qt::AlignCenter, label);
        // Restoring removes the clip, pen and brush, so that no later cell inherits them.
        painter->restore();
    }
};

}  // namespace

TToDoTab::TToDoTab(QWidget *page, QMenu *popup, TDataModule1 &dm, TShell &shell, TProjectList &projects)
    : TDetailTab(page, popup, dm, shell, projects, dm.IBDataSetToDo, dm.DataSourceToDo) {
    BuildFrame("ToolBarToDo",
               {{{"BtnInsertToDo", QStringLiteral("ToDo-Eintrag hinzufügen")},
                 {"BtnEditToDo", QStringLiteral("ToDo-Eintrag bearbeiten")},
                 {"BtnToDoAbbrechen", QStringLiteral("Bearbeitung/Erfassung abbrechen")},
                 {"BtnDeleteToDo", QStringLiteral("ToDo-Eintrag löschen")}}},
               "PanelToDo", "DBAdvGridToDo",
               {{QStringLiteral("BESCHREIBUNG"), QStringLiteral("Beschreibung")},
                {QStringLiteral("ERLEDIGT"), QStringLiteral("Erledigt")},
                {QStringLiteral("FORTSCHRITT"), QStringLiteral("Fortschritt")},
                {QStringLiteral("BISTERMIN"), QStringLiteral("Endtermin")}});
    // Columns 1 and 2 are ERLEDIGT and FORTSCHRITT, in the order given to BuildFrame; the grid
    // owns both delegates.
    Grid->setItemDelegateForColumn(1, new TDoneDelegate(Grid));
    Grid->setItemDelegateForColumn(2, new TProgressDelegate(Grid));
    EntryPanel->setMinimumHeight(76);
    Splitter->setSizes({76, 400});

    auto *grid = new QGridLayout(EntryPanel);
    grid->setVerticalSpacing(1);
    auto *descriptionLabel = new QLabel(QStringLiteral("Beschreibung ToDo"), EntryPanel);
    DBAdvEditToDoItem = AddField(EntryPanel, "DBAdvEditToDoItem", QStringLiteral("BESCHREIBUNG"), 385,
                                 QStringLiteral("Geben Sie eine Beschreibung für das ToDo-Item ein"));
    DBAdvEditToDoItem->setMaxLength(80);
    descriptionLabel->setBuddy(DBAdvEditToDoItem);

    auto *dateLabel = new QLabel(QStringLiteral("Endtermin"), EntryPanel);
    PlannerDatePickerToDo = new TPlannerDatePicker(source_, EntryPanel);
    PlannerDatePickerToDo->setObjectName(QStringLiteral("PlannerDatePickerToDo"));
    const QString dateHint = QStringLiteral("Bis zu welchem Terrmin muss das ToDo-Item erledigt sein?");
    PlannerDatePickerToDo->setToolTip(dateHint);
    PlannerDatePickerToDo->Edit()->setToolTip(dateHint);
    PlannerDatePickerToDo->setFixedWidth(110);
    dateLabel->setBuddy(PlannerDatePickerToDo);

    // The Tab key skips the slider; Alt+F, the label's mnemonic, reaches it.
    auto *progressLabel = new QLabel(QStringLiteral("&Fortschritt"), EntryPanel);
    // The slider and its five stop labels share a small grid, so that each label sits under its
    // own fifth of the slider.
    auto *progressBox = new QWidget(EntryPanel);
    auto *progressLayout = new QGridLayout(progressBox);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(0);
    VrTrackBarToDo = new QSlider(Qt::Horizontal, progressBox);
    VrTrackBarToDo->setObjectName(QStringLiteral("VrTrackBarToDo"));
    VrTrackBarToDo->setRange(0, 100);
    VrTrackBarToDo->setTickPosition(QSlider::TicksBelow);
    VrTrackBarToDo->setFocusPolicy(Qt::ClickFocus);  // the Tab key skips it; arrows move by a stop
    VrTrackBarToDo->setToolTip(QStringLiteral("Fortschritt eingeben (0, 25, 50, 75 oder 100%)"));
    sliderLink_ = new TDBSliderLink(VrTrackBarToDo, source_, 25);
    // The slider spans all five columns of row 0; the labels fill row 1, one per column.
    progressLayout->addWidget(VrTrackBarToDo, 0, 0, 1, 5);
    const char *stops[] = {"0%", "25%", "50%", "75%", "100%"};
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(QString::fromLatin1(stops[i]), progressBox);
        // The end labels are pushed to the edges and the middle ones are centred, so that 0% and
        // 100% line up with the ends of the slider.
        l->setAlignment(i == 0 ? Qt::AlignLeft : i == 4 ? Qt::AlignRight : Qt::AlignHCenter);
        QFont f = l->font();
        // The stop labels are drawn at 85% of the normal font size.
        f.setPointSizeF(f.pointSizeF() * 0.85);
        l->setFont(f);
        progressLayout->addWidget(l, 1, i);
    }
    progressBox->setFixedWidth(180);
    progressLabel->setBuddy(VrTrackBarToDo);

    ToDoErledigt = new QCheckBox(QStringLiteral("Erledigt"), EntryPanel);
    ToDoErledigt->setObjectName(QStringLiteral("ToDoErledigt"));
    ToDoErledigt->setToolTip(QStringLiteral("Ist das ToDo-Item erledigt (= 100% Fortschritt)?"));
    boxLink_ = new TDBCheckBoxLink(ToDoErledigt, source_);

    grid->addWidget(descriptionLabel, 0, 0);
    grid->addWidget(DBAdvEditToDoItem, 1, 0);
    grid->addWidget(dateLabel, 0, 1);
    grid->addWidget(PlannerDatePickerToDo, 1, 1);
    grid->addWidget(progressLabel, 0, 2);
    // The progress box spans rows 1 and 2, top-aligned, because the slider with its labels is
    // taller than one field row.
    grid->addWidget(progressBox, 1, 2, 2, 1, Qt::AlignTop);
    grid->addWidget(ToDoErledigt, 1, 3);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 1, 4);
    grid->setColumnStretch(0, 385);
    grid->setColumnStretch(4, 1);
    // Row 3 takes the spare height, so the controls stay at the top of the panel.
    grid->setRowStretch(3, 1);
    QWidget::setTabOrder(DBAdvEditToDoItem, PlannerDatePickerToDo->Edit());
    // The slider is left out of the tab order: description, then date edit, then the done box.
    QWidget::setTabOrder(PlannerDatePickerToDo->Edit(), ToDoErledigt);

    AddPopupEntries({QStringLiteral("ToDo-Eintrag hinzufügen"), QStringLiteral("ToDo-Eintrag bearbeiten"),
                     QStringLiteral("ToDo-Eintrag löschen"), QStringLiteral("Bearbeitung abbrechen")},
                    [this] { BtnDeleteToDoClick(); });
    AddICalendarExportEntry(popup, "ToDoICalendarExport", dm, shell);
    // The add button clears the unbound controls once the insert has started,
    // so that a changed record posted by the add keeps its own values.
    disconnect(BtnInsert, &QAction::triggered, this, &TDetailTab::Add);
    connect(BtnInsert, &QAction::triggered, this, &TToDoTab::BtnInsertToDoClick);
    connect(BtnDelete, &QAction::triggered, this, &TToDoTab::BtnDeleteToDoClick);
    connect(VrTrackBarToDo, &QSlider::valueChanged, this, &TToDoTab::VrTrackBarToDoChange);
    // The box is followed through the link's userToggled signal and not through the check box
    // itself.
    connect(boxLink_, &TDBCheckBoxLink::userToggled, this, &TToDoTab::ToDoErledigtClick);
    connect(Grid, &TDBGridView::CellClicked, this, &TToDoTab::DBAdvGridToDoClick);
    connect(source_, &TDataSource::StateChange, this, &TToDoTab::DataSourceToDoStateChange);
    // What the controls show is always the current row: a save writes it.
    connect(ds_, &TIBDataSet::CurrentRowChanged, this, &TToDoTab::FillControls);
    connect(ds_, &TIBDataSet::RowsReset, this, &TToDoTab::FillControls);
    // Leaving edit or insert, by post or cancel, reloads the unbound controls from the stored row.
    connect(ds_, &TIBDataSet::StateChanged, this, [this] {
        if (ds_->State() == TDataSetState::dsBrowse) FillControls();
    });
    ds_->BeforePost = [this] { IBDataSetToDoBeforePost(); };
    ds_->AfterPost = [this] { IBDataSetToDoAfterPost(); };
    DataSourceToDoStateChange();
    FillControls();
}

// Both hooks capture this; clearing them keeps a later post on the shared dataset from calling
// into a destroyed tab.
TToDoTab::~TToDoTab() {
    ds_->BeforePost = nullptr;
    ds_->AfterPost = nullptr;
}

void TToDoTab::BtnInsertToDoClick() {
    Add();
    // When Add starts no insert, the current row's values stay on show.
    if (ds_->State() != TDataSetState::dsInsert) return;
    // A new item starts at 0% progress with an empty end date.
    sliderLink_->SetPosition(0);
    PlannerDatePickerToDo->Clear();
}

void TToDoTab::BtnDeleteToDoClick() {
    // Stays false when the delete is declined or throws, so the calendar marks are reloaded only
    // after a real delete.
    bool deleted = false;
    try {
        deleted = DeleteCurrentRecord(*ds_, dm_.IBTransaction, QStringLiteral("BESCHREIBUNG"), planning::ToDoDeleteTexts(),
                                      shell_);
    } catch (const std::exception &e) {
        shell_.ShowError(e);
    }
    // The deleted item's marker must not outlive it.
    if (deleted && LoadCalendarMarks) links::Guard(LoadCalendarMarks);
}

void TToDoTab::AdvTabSheetToDoShow() {
    const auto w = planning::ToDoColumnWidths(Grid->width(), Grid->CellWidthFor(QStringLiteral("00.00.0000")));
    for (int i = 0; i < 4; ++i) Grid->horizontalHeader()->resizeSection(i, w[size_t(i)]);
    FillControls();
}

void TToDoTab::FillControls() {
    // With no projects, the controls keep what they show.
    if (!dm_.ProjekteVorhanden) return;
    // A record the user has changed keeps what the controls show.
    if (IsEditing(ds_->State()) && ds_->Modified()) return;
    const bool rows = ds_->Active() && !ds_->IsEmpty();
    // Gives a null QVariant when the dataset is inactive or empty, or when the field does not
    // exist, so each control below falls back to its empty state.
    const auto value = [&](const char *field) {
        const int f = ds_->FieldIndex(QString::fromLatin1(field));
        return rows && f >= 0 ? ds_->CurrentValue(f) : QVariant();
    };
    PlannerDatePickerToDo->SetDate(planning::ShownDueDate(value("BISTERMIN")));
    const QVariant progress = value("FORTSCHRITT");
    // A null progress shows as 0%.
    sliderLink_->SetPosition(progress.isNull() ? 0 : progress.toInt());
    const bool fromSlider = planning::DoneForProgress(VrTrackBarToDo->value());
    boxLink_->SetChecked(fromSlider);
    // The stored ERLEDIGT value and the state derived from the slider both go to
    // planning::DoneShown, and its result is what the box finally shows.
    boxLink_->SetChecked(planning::DoneShown(value("ERLEDIGT"), fromSlider));
    // The bound description field is only repainted here; its text comes through its own binding.
    DBAdvEditToDoItem->update();
}

// Moving the slider sets the box to whatever planning::DoneForProgress says for the new position.
void TToDoTab::VrTrackBarToDoChange() { boxLink_->SetChecked(planning::DoneForProgress(VrTrackBarToDo->value())); }

// Ticking or unticking the box moves the slider to planning::ProgressForDone's position.
void TToDoTab::ToDoErledigtClick() { sliderLink_->SetPosition(planning::ProgressForDone(ToDoErledigt->isChecked())); }

void TToDoTab::IBDataSetToDoBeforePost() {
    // The date text, the slider position and the box state are written in one call, inside the
    // post and before the record is stored.
    planning::WriteToDo(*ds_, CurrentProjectId(),
                        {PlannerDatePickerToDo->Text(), VrTrackBarToDo->value(), ToDoErledigt->isChecked()});
}

void TToDoTab::DataSourceToDoStateChange() {
    const TEnabling &e = planning::PlanningEnabling(planning::TPlanningKind::ToDo, ds_->State(), dm_.ProjekteVorhanden);
    if (!e.Touch) return;
    SetLook(DBAdvEditToDoItem, e.FieldsOpen);
    PlannerDatePickerToDo->SetOpen(e.FieldsOpen);
    // The slider and the box are disabled outright as well as restyled; the description field only
    // changes its look, and the picker is opened or closed through SetOpen.
    for (QWidget *w : {static_cast<QWidget *>(VrTrackBarToDo), static_cast<QWidget *>(ToDoErledigt)}) {
        SetLook(w, e.FieldsOpen);
        w->setEnabled(e.FieldsOpen);
    }
    BtnInsert->setEnabled(e.Insert);
    BtnEdit->setEnabled(e.Edit);
    BtnDelete->setEnabled(e.Delete);
    // Leave keeps the shell's save button as it is; the other rules switch it on or off.
    if (e.Save != TSaveRule::Leave) shell_.SetSaveEnabled(e.Save == TSaveRule::Enable);
}
