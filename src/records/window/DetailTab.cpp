/*
 * Builds the e-mail and phone tabs of a project's detail records on one shared frame: a toolbar of
 * four actions above a splitter with an entry panel and a grid, all bound to one dataset through
 * its data source. TDetailTab does the common steps: BuildFrame lays out and wires the frame,
 * AddField adds a bound line edit and remembers it for enabling, and AddPopupEntries mirrors the
 * buttons in the context menu. Each subclass builds its own entry panel, connects its own delete
 * handler and sets the dataset's BeforePost and AfterPost callables, which its destructor clears
 * again. BuildFrame must run first, since it creates EntryPanel and the buttons the subclass then
 * uses. Enabling follows the data source: each state change runs ApplyStateRules.
 */
#include "records/window/DetailTab.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "platform/window/icons/ImageListMain.h"
#include "platform/window/KeyHints.h"
#include "store/window/Looks.h"
#include "records/core/ProjectRules.h"
#include "records/window/TabFrame.h"
#include "store/core/Workflow.h"

// Parents itself to the page, so Qt deletes the tab with the page; nothing is built here, the
// subclass constructor calls BuildFrame next.
TDetailTab::TDetailTab(QWidget *page, QMenu *popup, TDataModule1 &dm, TShell &shell, TProjectList &projects,
                       TIBDataSet *ds, TDataSource *source)
    : QObject(page), page_(page), popup_(popup), dm_(dm), shell_(shell), projects_(projects), ds_(ds), source_(source) {}

// The subclasses pass the four buttons as insert, edit, cancel and delete, the order in which
// BuildToolBar's result is read back into the Btn members below.
void TDetailTab::BuildFrame(const char *toolBarName, const std::array<std::pair<const char *, QString>, 4> &buttons,
                            const char *panelName, const char *gridName, QVector<TGridColumn> columns) {
    auto *layout = new QVBoxLayout(page_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    ToolBar = new QToolBar(page_);
    ToolBar->setObjectName(QString::fromLatin1(toolBarName));
    const tabframe::TButtons made = tabframe::BuildToolBar(
        ToolBar, {{{buttons[0].first, buttons[0].second}, {buttons[1].first, buttons[1].second},
                   {buttons[2].first, buttons[2].second}, {buttons[3].first, buttons[3].second}}});
    BtnInsert = made.Insert;
    BtnEdit = made.Edit;
    BtnAbbrechen = made.Cancel;
    BtnDelete = made.Delete;
    layout->addWidget(ToolBar);

    Splitter = new QSplitter(Qt::Vertical, page_);
    // The splitter's name follows the toolbar's, e.g. "ToolBarEmail" gives "ToolBarEmailSplitter".
    Splitter->setObjectName(QString::fromLatin1(toolBarName) + QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    EntryPanel = new QWidget(Splitter);
    EntryPanel->setObjectName(QString::fromLatin1(panelName));
    EntryPanel->setMinimumHeight(68);
    Grid = new TDBGridView(Splitter);
    Grid->setObjectName(QString::fromLatin1(gridName));
    Grid->SetDataSource(source_, std::move(columns));
    Grid->SetRowHeight(22);
    Grid->setFocusPolicy(Qt::ClickFocus);  // skipped by the Tab key
    // The grid only shows and selects rows; records are typed into the entry panel's fields.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SetGridLook(Grid);
    Splitter->addWidget(EntryPanel);
    Splitter->addWidget(Grid);
    // Stretch 0 for the panel and 1 for the grid: extra height goes to the grid, and the panel
    // keeps the 68 pixels of its minimum and of the first size below.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({68, 400});
    layout->addWidget(Splitter, 1);

    tabframe::InstallKeys(page_, made, Grid);
    // Delete is not wired here: each subclass connects BtnDelete to its own handler, which passes
    // the texts of its kind.
    connect(BtnInsert, &QAction::triggered, this, &TDetailTab::Add);
    connect(BtnEdit, &QAction::triggered, this, &TDetailTab::EditRecord);
    connect(BtnAbbrechen, &QAction::triggered, this, &TDetailTab::CancelRecord);
    // Every state change of the data source (browse, edit, insert) enables or disables the fields
    // and buttons again.
    connect(source_, &TDataSource::StateChange, this, &TDetailTab::ApplyStateRules);
    // The grid carries the tab's context menu too.
    keyhints::AttachContextMenu(Grid, popup_);
}

// The edit is limited to 40 characters and bound to `field` of the tab's data source.
QLineEdit *TDetailTab::AddField(QWidget *parent, const char *name, const QString &field, int width, const QString &hint) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(40);
    // As wide as designed where there is room, narrower in a small window.
    edit->setMinimumWidth(qMin(width, 120));
    edit->setMaximumWidth(width);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edit->setToolTip(hint);
    new TDBEditLink(edit, source_, field);
    // Remembered so ApplyStateRules enables and disables the edit with the dataset's state.
    Fields << edit;
    return edit;
}

void TDetailTab::AddPopupEntries(const std::array<QString, 4> &captions, std::function<void()> onDelete) {
    // Entries stay enabled and run the button's handler; without a project
    // there is nothing a new or changed record could belong to.
    auto guarded = [this](std::function<void()> handler) {
        // The test runs at each click, not when the menu is built, so it follows projects added or
        // deleted later.
        return [this, handler = std::move(handler)] {
            if (!dm_.ProjekteVorhanden) {
                shell_.StatusMessage(QStringLiteral("Kein Projekt vorhanden: bitte zuerst ein Projekt anlegen"));
                return;
            }
            handler();
        };
    };
    // Captions come as add, edit, delete, cancel; only cancel runs without the project test.
    tabframe::AddPopupEntries(popup_, {{{"", captions[0], guarded([this] { Add(); })},
                                        {"", captions[1], guarded([this] { EditRecord(); })},
                                        {"", captions[2], guarded(std::move(onDelete))},
                                        {"", captions[3], [this] { CancelRecord(); }}}});
}

// The ID of the project dataset's current row; BeforePost writes it into PROJEKTID, so a record
// belongs to the project current when it is written.
QVariant TDetailTab::CurrentProjectId() const { return dm_.IBDataSetProjekt->FieldByName(QStringLiteral("ID")).Value(); }

void TDetailTab::Add() {
    links::Guard([this] { ds_->Insert(); });
}

void TDetailTab::EditRecord() {
    links::Guard([this] { ds_->Edit(); });
}

void TDetailTab::CancelRecord() {
    links::Guard([this] { ds_->Cancel(); });
}

// Returns whether the record was deleted; a thrown error is shown and counts as not deleted, so
// callers can act only on a delete that went through.
bool TDetailTab::DeleteRecord(const QString &keyField, const QString &nothingToDelete, const QString &question,
                              const QString &what) {
    try {
        const QString done = QStringLiteral(" wurde gelöscht");
        // Both message pairs of TDeleteTexts are the same here, `what` with " wurde gelöscht"; the
        // project list fills the second pair with its own text.
        return DeleteCurrentRecord(*ds_, dm_.IBTransaction, keyField, {nothingToDelete, question, what, done, what, done},
                                   shell_);
    } catch (const std::exception &e) {
        shell_.ShowError(e);
        return false;
    }
}

// Apply takes plain widgets, so the remembered edits are copied into a QList<QWidget *>; the row
// of rules is picked by the dataset's state and by whether any project exists.
void TDetailTab::ApplyStateRules() {
    QList<QWidget *> fields;
    for (QLineEdit *field : Fields) fields << field;
    tabframe::Apply(Enabling->Row(ds_->State(), dm_.ProjekteVorhanden), fields, {BtnInsert, BtnEdit, BtnAbbrechen, BtnDelete},
                    shell_);
}

void TDetailTab::AfterSave(const QString &what) { projects::DetailAfterPost(dm_, shell_, what); }

// --- e-mail ---------------------------------------------------------------------

TEmailTab::TEmailTab(QWidget *page, QMenu *popup, TDataModule1 &dm, TShell &shell, TProjectList &projects)
    : TDetailTab(page, popup, dm, shell, projects, dm.IBDataSetEmail, dm.DataSourceEmail) {
    // The grid shows one column, EMAILADRESSE.
    BuildFrame("ToolBarEmail",
               {{{"BtnInsertEmail", QStringLiteral("Emailadresse hinzufügen")},
                 {"BtnEditEmail", QStringLiteral("Emailadresse bearbeiten")},
                 {"BtnEmailAbbrechen", QStringLiteral("Bearbeitung/Erfassung abbrechen")},
                 {"BtnDeleteEmail", QStringLiteral("Emailadresse löschen")}}},
               "PanelEmailErfassen", "DBAdvGridEmail", {{QStringLiteral("EMAILADRESSE"), QStringLiteral("Emailadresse")}});
    auto *grid = new QGridLayout(EntryPanel);
    auto *label = new QLabel(QStringLiteral("Emailadresse"), EntryPanel);
    DBAdvEditEmailadresse = AddField(EntryPanel, "DBAdvEditEmailadresse", QStringLiteral("EMAILADRESSE"), 633,
                                     QStringLiteral("Hier die Emailadresse eingeben "));
    label->setBuddy(DBAdvEditEmailadresse);
    grid->addWidget(label, 0, 0);
    grid->addWidget(DBAdvEditEmailadresse, 1, 0);
    // The spacer in column 1 takes the width beyond the edit's maximum of 633; the stretch of 633
    // to 1 gives column 0 nearly all of it up to that width.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 1, 1);
    grid->setColumnStretch(0, 633);
    grid->setColumnStretch(1, 1);
    // The empty row 2 takes the spare height and keeps label and edit at the top.
    grid->setRowStretch(2, 1);
    AddPopupEntries({QStringLiteral("Email hinzufügen"), QStringLiteral("Email bearbeiten"),
                     QStringLiteral("Email löschen"), QStringLiteral("Bearbeitung abbrechen")},
                    [this] { BtnDeleteEmailClick(); });
    // Possible only now, as BuildFrame has set BtnDelete.
    connect(BtnDelete, &QAction::triggered, this, &TEmailTab::BtnDeleteEmailClick);
    // The dataset holds one callable of each kind; the destructor resets both, so the dataset
    // never calls into a destroyed tab.
    ds_->BeforePost = [this] { IBDataSetEmailBeforePost(); };
    ds_->AfterPost = [this] { IBDataSetEmailAfterPost(); };
}

TEmailTab::~TEmailTab() {
    ds_->BeforePost = nullptr;
    ds_->AfterPost = nullptr;
}

// Runs before each write: ties the record to the current project and writes the edit's text into
// EMAILADRESSE.
void TEmailTab::IBDataSetEmailBeforePost() {
    ds_->FieldByName(QStringLiteral("PROJEKTID")).SetValue(CurrentProjectId());
    ds_->FieldByName(QStringLiteral("EMAILADRESSE")).SetValue(DBAdvEditEmailadresse->text());
}

void TEmailTab::BtnDeleteEmailClick() {
    DeleteRecord(QStringLiteral("EMAILADRESSE"), QStringLiteral("Keine Emailadresse zum Löschen vorhanden"),
                 QStringLiteral("Soll die Emailadresse "), QStringLiteral("Emailadresse "));
}

// The single column fills the grid less 4 pixels, e.g. a width of 404 gives 400.
void TEmailTab::AdvTabSheetEmailShow() { Grid->horizontalHeader()->resizeSection(0, Grid->width() - 4); }

// --- phone ----------------------------------------------------------------------

TTelefonTab::TTelefonTab(QWidget *page, QMenu *popup, TDataModule1 &dm, TShell &shell, TProjectList &projects)
    : TDetailTab(page, popup, dm, shell, projects, dm.IBDataSetTelefon, dm.DataSourceTelefon) {
    // The grid shows NAME, then TELEFONNUMMER.
    BuildFrame("ToolBarTelefon",
               {{{"BtnInsertTelefon", QStringLiteral("Telefonnummer hinzufügen")},
                 {"BtnEditTelefon", QStringLiteral("Telefonnummer bearbeiten")},
                 {"BtnTelefonAbbrechen", QStringLiteral("Bearbeitung/Erfassung abbrechen")},
                 {"BtnDeleteTelefon", QStringLiteral("Telefonnummer löschen")}}},
               "PanelTelefonDetails", "DBAdvGridTelefon",
               {{QStringLiteral("NAME"), QStringLiteral("Name")},
                {QStringLiteral("TELEFONNUMMER"), QStringLiteral("Telefonnummer")}});
    auto *grid = new QGridLayout(EntryPanel);
    auto *nameLabel = new QLabel(QStringLiteral("Name"), EntryPanel);
    auto *numberLabel = new QLabel(QStringLiteral("Telefonnummer"), EntryPanel);
    DBAdvEditTelefonName = AddField(EntryPanel, "DBAdvEditTelefonName", QStringLiteral("NAME"), 385,
                                    QStringLiteral("Name des Ansprechpartners eingeben"));
    DBAdvEditTelefonnummer = AddField(EntryPanel, "DBAdvEditTelefonnummer", QStringLiteral("TELEFONNUMMER"), 169,
                                      QStringLiteral("Telefonnummer des Ansprechpartners eingeben"));
    nameLabel->setBuddy(DBAdvEditTelefonName);
    numberLabel->setBuddy(DBAdvEditTelefonnummer);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(DBAdvEditTelefonName, 1, 0);
    grid->addWidget(numberLabel, 0, 1);
    grid->addWidget(DBAdvEditTelefonnummer, 1, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 1, 2);
    // Stretches of 385 and 169 share the width between the two edits as their maximum widths do;
    // the spacer column takes what is left beyond them.
    grid->setColumnStretch(0, 385);
    grid->setColumnStretch(1, 169);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    // Tab goes from the name to the number, in the order the grid shows them.
    QWidget::setTabOrder(DBAdvEditTelefonName, DBAdvEditTelefonnummer);
    AddPopupEntries({QStringLiteral("Telefonnummer hinzufügen"), QStringLiteral("Telefonnummer bearbeiten"),
                     QStringLiteral("Telefonnummer löschen"), QStringLiteral("Bearbeitung abbrechen")},
                    [this] { BtnDeleteTelefonClick(); });
    connect(BtnDelete, &QAction::triggered, this, &TTelefonTab::BtnDeleteTelefonClick);
    ds_->BeforePost = [this] { IBDataSetTelefonBeforePost(); };
    ds_->AfterPost = [this] { IBDataSetTelefonAfterPost(); };
}

TTelefonTab::~TTelefonTab() {
    ds_->BeforePost = nullptr;
    ds_->AfterPost = nullptr;
}

// Runs before each write: ties the record to the current project and writes both edits' texts into
// their fields.
void TTelefonTab::IBDataSetTelefonBeforePost() {
    ds_->FieldByName(QStringLiteral("PROJEKTID")).SetValue(CurrentProjectId());
    ds_->FieldByName(QStringLiteral("TELEFONNUMMER")).SetValue(DBAdvEditTelefonnummer->text());
    ds_->FieldByName(QStringLiteral("NAME")).SetValue(DBAdvEditTelefonName->text());
}

void TTelefonTab::BtnDeleteTelefonClick() {
    // Only a delete that went through filters the detail datasets by the current project again.
    if (DeleteRecord(QStringLiteral("TELEFONNUMMER"), QStringLiteral("Keine Telefonnummer zum Löschen vorhanden"),
                     QStringLiteral("Soll die Telefonnummer "), QStringLiteral("Telefonnummer ")))
        links::Guard([this] { projects_.FilterDetailsByProjekt(); });
}

// Two columns share the width, e.g. 501 gives 250 and 501 - 250 - 4 = 247.
void TTelefonTab::AdvTabSheetTelefonShow() {
    const int w = Grid->width();
    Grid->horizontalHeader()->resizeSection(0, w / 2);
    Grid->horizontalHeader()->resizeSection(1, w - w / 2 - 4);
}
