// The main window: its construction, its start-up and the commands it
// handles itself; menus, tabs, focus and closing have files of their own.

#include "app/window/MainWindowParts.h"

#ifndef TRESORO_HOMEPAGE
// A build can define TRESORO_HOMEPAGE; otherwise this default is handed to the status bar.
#define TRESORO_HOMEPAGE "https://www.tresoro.example"
#endif

TfrmMain::TfrmMain(const QString &programFile, THotLog &log, QWidget *parent)
    : QMainWindow(parent), ProgramFile(programFile), Log(log) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tresoro"));
    setWindowIcon(ImageListMain::ApplicationIcon());
    resize(956, 573);
    // Centres the 956×573 window on the primary screen's available area. Without a screen the
    // window keeps its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    keyhints::InstallFocusRing();
    BuildMenus();
    BuildToolBars();
    BuildPanels();
    BuildTabs();
    StatusBarMain = new TStatusBarMain(QStringLiteral(TRESORO_HOMEPAGE), this);
    setStatusBar(StatusBarMain);
    // A single-shot 500 ms timer. FormShow starts it, so the update check runs once, half a second
    // after a successful start.
    TimerUpdateCheck = new QTimer(this);
    TimerUpdateCheck->setObjectName(QStringLiteral("TimerUpdateCheck"));
    TimerUpdateCheck->setInterval(500);
    TimerUpdateCheck->setSingleShot(true);
    connect(TimerUpdateCheck, &QTimer::timeout, this, &TfrmMain::TimerUpdateCheckTimer);
}

TfrmMain::~TfrmMain() {
    // Closing hands the focus on while this window is already half gone.
    disconnect(focusWatch_);
    // FormDestroy runs here only if it has not already run, which keeps it to one call.
    if (!destroyed_) FormDestroy();
    Log.DetachMemo();
    // The data module outlives this window; it must not call back into it.
    if (DataModule1) {
        DataModule1->OnAfterConnect = nullptr;
        DataModule1->OnAfterDisconnect = nullptr;
    }
    // The tabs are deleted before Projects, because they were built with a reference to it.
    delete EmailTab;
    delete TelefonTab;
    delete Projects;
}

void TfrmMain::FormCreate() {
    // The help file is looked up in the program file's folder.
    const QString folder = QFileInfo(ProgramFile).absolutePath() + QLatin1Char('/');
    HelpFile = folder + QStringLiteral("tresoro.chm");
    TDialogs &dialogs = TDialogs::Current();
    // A missing help file or an unsuitable help viewer only produces a warning, and start-up
    // continues.
    if (!QFileInfo::exists(HelpFile)) dialogs.ShowMessage(QStringLiteral("Hilfe-Datei nicht gefunden\r") + HelpFile);
    if (!HelpViewerVersionAcceptable(THelpViewer::Available(), THelpViewer::VersionMajor(), THelpViewer::VersionMinor()))
        dialogs.ShowMessage(QStringLiteral("Diese Anwendung erfordert die Installation der MS HTML Help 1.2 oder höher"));

    THLFileDef &def = Log.FileDef();
    def.SetAppendMode(true);
    def.SizeLimitOn = true;
    // The log is appended to and capped at 1 MiB (1048576 bytes).
    def.MaxSize = 1048576;
    Log.StartWriters();
    logFailure_ = Log.StartFailure();  // told once the window is shown
    Log.HeaderTemplate = THotLog::StandardHeaderTemplate();
    Log.FooterTemplate = THotLog::StandardFooterTemplate();
    Log.WriteTemplate(Log.HeaderTemplate);
    AttachLogMemo(Log, MemoLog);
}

// Must run before FormShow, which uses DataModule1 and the Projects object that ConnectDataModule
// creates.
void TfrmMain::AttachDataModule(TDataModule1 *dataModule, std::function<QString()> fileVersion) {
    DataModule1 = dataModule;
    fileVersion_ = std::move(fileVersion);
    ConnectDataModule();
}

void TfrmMain::ConnectDataModule() {
    TDataModule1 *dm = DataModule1;
    // Panel 2 shows the connection state, with only the file name of the database path.
    dm->OnAfterConnect = [this] {
        StatusBarMain->SetPanelText(2, QStringLiteral("connected: ") + QFileInfo(DataModule1->IBDatabase.DatabaseName).fileName());
        StatusBarMain->SetPanelImage(ImageListMain::DatabaseConnected);
    };
    dm->OnAfterDisconnect = [this] {
        StatusBarMain->SetPanelText(2, QStringLiteral("disconnected"));
        StatusBarMain->SetPanelImage(ImageListMain::DatabaseDisconnected);
    };
    DBGridProjekte->SetDataSource(dm->DataSourceProjekt, {{QStringLiteral("PROJEKTNAME"), QStringLiteral("Projektname"), false}});
    DBGridProjekte->horizontalHeader()->setStretchLastSection(true);
    DBAdvGridZugangsdaten->SetDataSource(dm->DataSourceZugangsdaten,
                                         {{QStringLiteral("USERID"), QStringLiteral("UserID")},
                                          {QStringLiteral("BESCHREIBUNG"), QStringLiteral("Beschreibung")},
                                          {QStringLiteral("KENNWORT"), QStringLiteral("Kennwort (verschlüsselt)")}});
    TProjectControls controls;
    controls.BtnInsert = BtnInsert;
    controls.BtnSave = BtnSave;
    controls.BtnEdit = BtnEdit;
    controls.BtnDelete = BtnDelete;
    controls.DBGridProjekte = DBGridProjekte;
    // Panel 1 shows the state of the record being edited in any tab, else the project list's.
    auto statePanel = [this, dm] {
        TDataSetState shown = dm->IBDataSetProjekt->State();
        for (TIBDataSet *ds : dm->DataSets())
            if (ds != dm->IBDataSetAllgemein && IsEditing(ds->State())) shown = ds->State();
        if (shown != TDataSetState::dsInactive) StatusBarMain->SetPanelText(1, StateName(shown));
    };
    // The text argument is ignored; the panel is always recomputed from the data sets.
    controls.SetStatePanel = [statePanel](const QString &) { statePanel(); };
    // Every data set except the project one recomputes panel 1 on each of its state changes.
    for (TIBDataSet *ds : dm->DataSets())
        if (ds != dm->IBDataSetProjekt) connect(ds, &TIBDataSet::StateChanged, this, statePanel);
    Projects = new TProjectList(*dm, *this, controls, this);
    Projects->ShowMasterPasswordWindow = [this] { MasterKennwort1Click(); };
    AttachProjectSearch();
    // The member is read when the lambda is called, because LoadCalendarMarks is only assigned
    // further down.
    Projects->LoadCalendarMarks = [this] {
        if (LoadCalendarMarks) LoadCalendarMarks();
    };

    EmailTab = new TEmailTab(AdvTabSheetEmail, PopupMenuEmail, *dm, *this, *Projects);
    TelefonTab = new TTelefonTab(AdvTabSheetTelefon, PopupMenuTelefon, *dm, *this, *Projects);
    RegisterTabShow(AdvTabSheetEmail, [this] { AdvTabSheetEmailShow(); });
    RegisterTabShow(AdvTabSheetTelefon, [this] { AdvTabSheetTelefonShow(); });
    CalendarMarks = new TCalendarMarksView(PlannerCalendar, *dm, this);
    LoadCalendarMarks = [this] { CalendarMarks->LoadCalendarMarks(); };
    ToDoTab = new TToDoTab(AdvTabSheetToDo, PopupMenuToDo, *dm, *this, *Projects);
    TermineTab = new TTermineTab(AdvTabSheetTermine, PopupMenuTermine, *dm, *this, *Projects);
    // These copy the function assigned just above, so they must stay after that assignment.
    ToDoTab->LoadCalendarMarks = LoadCalendarMarks;
    TermineTab->LoadCalendarMarks = LoadCalendarMarks;
    Projects->ToDoShow = [this] { ToDoTab->AdvTabSheetToDoShow(); };
    Projects->TermineShow = [this] { TermineTab->AdvTabSheetTermineShow(); };
    RegisterTabShow(AdvTabSheetToDo, [this] { ToDoTab->AdvTabSheetToDoShow(); });
    RegisterTabShow(AdvTabSheetTermine, [this] { TermineTab->AdvTabSheetTermineShow(); });
    InstallKeys();
    // A record added or opened for editing in the shown tab, by key, button or
    // menu, takes the cursor into its first field, as typing it wants next,
    // wherever the cursor was. Typing into a field that starts the editing
    // leaves the cursor where the user types.
    const std::pair<TIBDataSet *, QWidget *> records[] = {
        {dm->IBDataSetZugangsdaten, AdvTabSheetZugangsdaten}, {dm->IBDataSetEmail, AdvTabSheetEmail},
        {dm->IBDataSetTelefon, AdvTabSheetTelefon},           {dm->IBDataSetToDo, AdvTabSheetToDo},
        {dm->IBDataSetTermine, AdvTabSheetTermine}};
    for (const auto &[ds, page] : records)
        connect(ds, &TIBDataSet::StateChanged, this, [this, ds = ds, page = page] {
            // Focus moves only when a record enters an editing state that typing did not start.
            if (!IsEditing(ds->State()) || ds->EditingByInput()) return;
            // After the tab's own state handler has opened the fields.
            QTimer::singleShot(0, this, [this, ds = QPointer<TIBDataSet>(ds), page] {
                if (!ds || !IsEditing(ds->State()) || AdvPageControl->currentWidget() != page) return;
                if (QApplication::activeModalWidget()) return;
                if (QWidget *first = FirstField(page, true)) first->setFocus(Qt::OtherFocusReason);
            });
        });

    TProjectList *p = Projects;
    // Each toolbar button and its matching item share the same project handler.
    for (QAction *a : {BtnInsert, TBItemHinzufuegen}) connect(a, &QAction::triggered, p, &TProjectList::BtnInsertClick);
    for (QAction *a : {BtnEdit, TBItemBearbeiten}) connect(a, &QAction::triggered, p, &TProjectList::BtnEditClick);
    for (QAction *a : {BtnSave, TBItemSichern}) connect(a, &QAction::triggered, p, &TProjectList::BtnSaveClick);
    for (QAction *a : {BtnDelete, TBItemLoeschen}) connect(a, &QAction::triggered, p, &TProjectList::BtnDeleteClick);
    connect(BtnProjektAbbrechen, &QAction::triggered, p, &TProjectList::BtnProjektAbbrechenClick);
    struct Entry {
        const char *caption;
        ImageListMain::Index icon;
        void (TProjectList::*handler)();
    };
    const Entry entries[] = {{"Projekt hinzufügen", ImageListMain::Add, &TProjectList::BtnInsertClick},
                             {"Projekt bearbeiten", ImageListMain::Edit, &TProjectList::BtnEditClick},
                             {"Projekt sichern", ImageListMain::Save, &TProjectList::BtnSaveClick},
                             {"Projekt löschen", ImageListMain::Delete, &TProjectList::BtnDeleteClick},
                             {"Bearbeitung abbrechen", ImageListMain::CancelEditing, &TProjectList::BtnProjektAbbrechenClick}};
    // The project list's popup menu gets one action per entry, wired to the same handlers as the
    // buttons.
    for (const Entry &e : entries)
        connect(PopupMenuProjektliste->addAction(ImageListMain::Icon(e.icon), QString::fromUtf8(e.caption)),
                &QAction::triggered, p, e.handler);
}

void TfrmMain::FormShow() {
    TDataModule1 *dm = DataModule1;
    try {
        // Only EConnectError is caught here; it ends the program through CriticalOpenError.
        dm->Connect();
    } catch (const EConnectError &) {
        CriticalOpenError();
        return;
    }
    // A connect error in these steps is still critical. Any other exception is shown and stops the
    // start-up before the tab, buttons and timer below are set.
    try {
        Projects->CountProjekte();
        setWindowTitle(QStringLiteral("Tresoro ") + (fileVersion_ ? fileVersion_() : QString()));
        StatusBarMain->SetPanelHint(2, dm->IBDatabase.DatabaseName);
        dm->OpenDatabase();
    } catch (const EConnectError &) {
        CriticalOpenError();
        return;
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    AdvPageControl->setCurrentWidget(AdvTabSheetZugangsdaten);
    NameControls();
    SetSaveEnabled(false);
    TimerUpdateCheck->start();
    SetCalendarToday();
    if (LoadCalendarMarks) links::Guard(LoadCalendarMarks);
    // A log that is not written is told once, after the start's own messages.
    if (!logFailure_.isEmpty()) StatusMessage(std::exchange(logFailure_, QString()));
}

void TfrmMain::CriticalOpenError() {
    TDialogs &dialogs = TDialogs::Current();
    dialogs.Beep();
    dialogs.MessageBox(QStringLiteral("E: Kritischer Fehler beim Öffnen der Datenbank\r\nProgramm wird beendet ..."),
                       QStringLiteral("Fehler"), TMsgIcon::None, mbOK);
    LogLine(QStringLiteral("Kritischer Fehler beim Öffnen der Datenbank"));
    // Sets exit code 1 and then closes the window.
    exitCode_ = 1;
    close();
}

// Panel 3 holds status messages, and CurrentStatusMessage reads back the same panel.
void TfrmMain::StatusMessage(const QString &text) { StatusBarMain->SetPanelText(3, text); }

QString TfrmMain::CurrentStatusMessage() const { return StatusBarMain->PanelText(3); }

// The qualified call reaches the free LogLine function, not this member.
void TfrmMain::LogLine(const QString &message) { ::LogLine(Log, message); }

void TfrmMain::SetSaveEnabled(bool enabled) { BtnSave->setEnabled(enabled); }

// Reads the Save button's enabled state, so it mirrors SetSaveEnabled.
bool TfrmMain::SaveEnabled() const { return BtnSave->isEnabled(); }

void TfrmMain::ShowError(const std::exception &e) { TDialogs::Current().ShowError(e); }

void TfrmMain::EndProgram() {
    exitCode_ = 1;
    // After the running command has returned, like the end of a message loop turn.
    QMetaObject::invokeMethod(this, [this] { CloseWithoutAsking(); }, Qt::QueuedConnection);
}

// --- handlers ---------------------------------------------------------------------

void TfrmMain::Hilfe2Click() { HelpViewer.ShowTopic(HelpFile, 9001); }

void TfrmMain::Info1Click() {
    if (ShowAboutBox) ShowAboutBox();
}

void TfrmMain::ToolBtnAboutClick() { Info1Click(); }

void TfrmMain::MasterKennwort1Click() {
    if (ShowMasterKW) ShowMasterKW();
}

void TfrmMain::Update1Click() {
    if (ShowUpdate) ShowUpdate();
}

void TfrmMain::TimerUpdateCheckTimer() {
    TimerUpdateCheck->stop();
    // Nothing happens unless a data module is attached and its database is connected.
    if (!DataModule1 || !DataModule1->IBDatabase.Connected()) return;
    links::Guard([this] { updatecheck::CheckUpdateDue(*DataModule1, *this, ProgramFile, ShowUpdate, UpdateCheckNow()); });
}
