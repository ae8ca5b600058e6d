/*
 * Shows and edits a project's appointments on top of TDetailTab: the constructor builds the
 * toolbar, the two-column grid and an entry panel with a date picker and a description field. The
 * description field goes through AddField, but the date is moved by hand. FillControls copies the
 * current row's TERMINDATUM into the picker whenever the row, the row set or the browse state
 * changes, and the BeforePost hook writes the picker's text back through
 * planning::WriteAppointment. Each state change of the data source passes through
 * planning::PlanningEnabling, which decides what is editable and which buttons work.
 */
#include "planning/window/TermineTab.h"

#include <QGridLayout>
#include <QHeaderView>

#include "planning/core/PlanningRules.h"
#include "planning/window/ICalendarExport.h"
#include "platform/window/TextEntry.h"
#include "store/window/Looks.h"

// The handlers are wired only after every widget exists; the two calls at the end set the first
// enabling and show the current row without waiting for a signal.
TTermineTab::TTermineTab(QWidget *page, QMenu *popup, TDataModule1 &dm, TShell &shell, TProjectList &projects)
    : TDetailTab(page, popup, dm, shell, projects, dm.IBDataSetTermine, dm.DataSourceTermine) {
    // The tool buttons carry no hints.
    BuildFrame("ToolBarTermine",
               {{{"BtnInsertTermine", QString()},
                 {"BtnEditTermine", QString()},
                 {"BtnTermineAbbrechen", QString()},
                 {"BtnDeleteTermine", QString()}}},
               "PanelTermine", "DBAdvGridTermine",
               {{QStringLiteral("TERMINDATUM"), QStringLiteral("Termin")},
                {QStringLiteral("BESCHREIBUNG"), QStringLiteral("Beschreibung")}});
    auto *grid = new QGridLayout(EntryPanel);
    auto *dateLabel = new QLabel(QStringLiteral("Termin"), EntryPanel);
    PlannerDatePickerTermin = new TPlannerDatePicker(source_, EntryPanel);
    PlannerDatePickerTermin->setObjectName(QStringLiteral("PlannerDatePickerTermin"));
    const QString dateHint = QStringLiteral("An welchem Datum ist dieser Termin?");
    PlannerDatePickerTermin->setToolTip(dateHint);
    PlannerDatePickerTermin->Edit()->setToolTip(dateHint);
    PlannerDatePickerTermin->setFixedWidth(110);
    dateLabel->setBuddy(PlannerDatePickerTermin);
    auto *descriptionLabel = new QLabel(QStringLiteral("Beschreibung Termin"), EntryPanel);
    DBAdvEditTerminbeschreibung = AddField(EntryPanel, "DBAdvEditTerminbeschreibung", QStringLiteral("BESCHREIBUNG"), 521,
                                           QStringLiteral("Hier bittte die Beschreibung des Termins eintragen"));
    DBAdvEditTerminbeschreibung->setMaxLength(80);
    descriptionLabel->setBuddy(DBAdvEditTerminbeschreibung);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(PlannerDatePickerTermin, 1, 0);
    grid->addWidget(descriptionLabel, 0, 1);
    grid->addWidget(DBAdvEditTerminbeschreibung, 1, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 1, 2);
    // Column 1 takes nearly all spare width (521 against 1 for the spacer column), and row 2 takes
    // the spare height so the fields stay at the top.
    grid->setColumnStretch(1, 521);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    // The tab order starts at the picker's inner edit, because that edit, not the picker's frame,
    // is what takes the focus.
    QWidget::setTabOrder(PlannerDatePickerTermin->Edit(), DBAdvEditTerminbeschreibung);

    // The delete entry gets the same handler as the delete button, so the popup also reloads the
    // calendar marks after a delete.
    AddPopupEntries({QStringLiteral("Termin hinzufügen"), QStringLiteral("Termin bearbeiten"),
                     QStringLiteral("Termin löschen"), QStringLiteral("Bearbeitung abbrechen")},
                    [this] { BtnDeleteTermineClick(); });
    AddICalendarExportEntry(popup, "TermineICalendarExport", dm, shell);
    // The base class wires insert straight to Add; rewiring it lets the picker be cleared once the
    // insert has begun.
    disconnect(BtnInsert, &QAction::triggered, this, &TDetailTab::Add);
    connect(BtnInsert, &QAction::triggered, this, &TTermineTab::BtnInsertTermineClick);
    connect(BtnDelete, &QAction::triggered, this, &TTermineTab::BtnDeleteTermineClick);
    connect(Grid, &TDBGridView::CellClicked, this, &TTermineTab::DBAdvGridTermineClick);
    connect(source_, &TDataSource::StateChange, this, &TTermineTab::DataSourceTermineStateChange);
    // What the date field shows is always the current row: a save writes it.
    connect(ds_, &TIBDataSet::CurrentRowChanged, this, &TTermineTab::FillControls);
    connect(ds_, &TIBDataSet::RowsReset, this, &TTermineTab::FillControls);
    // Leaving edit or insert, by post or cancel, refreshes the picker; while a record is being
    // edited it is left alone.
    connect(ds_, &TIBDataSet::StateChanged, this, [this] {
        if (ds_->State() == TDataSetState::dsBrowse) FillControls();
    });
    // Every post, whatever starts it, first writes the picker's date into the record.
    ds_->BeforePost = [this] { IBDataSetTermineBeforePost(); };
    ds_->AfterPost = [this] { IBDataSetTermineAfterPost(); };
    DataSourceTermineStateChange();
    FillControls();
}

// Both hooks capture this, so clearing them keeps a later post on the shared dataset from calling
// into a destroyed tab.
TTermineTab::~TTermineTab() {
    ds_->BeforePost = nullptr;
    ds_->AfterPost = nullptr;
}

void TTermineTab::BtnInsertTermineClick() {
    Add();
    // The picker is cleared only if Add really started an insert; otherwise it keeps the current
    // row's date.
    if (ds_->State() == TDataSetState::dsInsert) PlannerDatePickerTermin->Clear();
}

void TTermineTab::BtnDeleteTermineClick() {
    // Stays false when the delete is declined or throws, so the calendar marks are reloaded only
    // after a real delete.
    bool deleted = false;
    try {
        deleted = DeleteCurrentRecord(*ds_, dm_.IBTransaction, QStringLiteral("BESCHREIBUNG"),
                                      planning::AppointmentDeleteTexts(), shell_);
    } catch (const std::exception &e) {
        shell_.ShowError(e);
    }
    // The deleted appointment's marker must not outlive it.
    if (deleted && LoadCalendarMarks) links::Guard(LoadCalendarMarks);
}

void TTermineTab::AdvTabSheetTermineShow() {
    // The date column is sized from the width of a sample date text, and the rest of the grid's
    // width is split by planning::AppointmentColumnWidths.
    const auto w = planning::AppointmentColumnWidths(Grid->width(), Grid->CellWidthFor(QStringLiteral("00.00.0000")));
    for (int i = 0; i < 2; ++i) Grid->horizontalHeader()->resizeSection(i, w[size_t(i)]);
    FillControls();
}

void TTermineTab::FillControls() {
    // With no projects, the picker keeps what it shows.
    if (!dm_.ProjekteVorhanden) return;
    // A record the user has changed keeps what the field shows.
    if (IsEditing(ds_->State()) && ds_->Modified()) return;
    const int f = ds_->FieldIndex(QStringLiteral("TERMINDATUM"));
    // With no active dataset, no rows or no TERMINDATUM field, the picker gets a null QDate.
    const bool rows = ds_->Active() && !ds_->IsEmpty() && f >= 0;
    PlannerDatePickerTermin->SetDate(rows ? planning::ShownAppointmentDate(ds_->CurrentValue(f)) : QDate());
}

void TTermineTab::IBDataSetTermineBeforePost() {
    // Runs inside the post, so the project id and the date reach the record before it is stored.
    planning::WriteAppointment(*ds_, CurrentProjectId(), PlannerDatePickerTermin->Text());
}

void TTermineTab::DataSourceTermineStateChange() {
    const TEnabling &e =
        planning::PlanningEnabling(planning::TPlanningKind::Appointment, ds_->State(), dm_.ProjekteVorhanden);
    // When Touch is false, every control keeps its current state.
    if (!e.Touch) return;
    SetLook(DBAdvEditTerminbeschreibung, e.FieldsOpen);
    PlannerDatePickerTermin->SetOpen(e.FieldsOpen);
    BtnInsert->setEnabled(e.Insert);
    BtnEdit->setEnabled(e.Edit);
    BtnDelete->setEnabled(e.Delete);
    // Leave keeps the shell's save button as it is; the other rules switch it on or off.
    if (e.Save != TSaveRule::Leave) shell_.SetSaveEnabled(e.Save == TSaveRule::Enable);
}
