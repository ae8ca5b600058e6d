#include "app/window/Startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QVBoxLayout>

#include "app/window/HardenCommand.h"
#include "app/window/ImportCommand.h"
#include "app/window/MainWindow.h"
#include "platform/window/icons/ImageListMain.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/DatabaseLock.h"
#include "platform/core/Dialogs.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/TerminationSignals.h"
#include "platform/core/VersionInfo.h"
#include "platform/window/QtDialogs.h"
#include "platform/window/QtTexts.h"
#include "platform/window/WindowFront.h"
#include "records/window/ProjectList.h"
#include "screenshots/window/ScreenshotPanel.h"
#include "screenshots/window/ZoomWindow.h"
#include "services/window/AboutBox.h"
#include "services/window/BackupCommands.h"
#include "services/window/UpdateWindow.h"
#include "store/window/DataLinks.h"
#include "store/core/DataModule.h"
#include "vault/window/AccessDataTab.h"
#include "vault/window/VaultWindows.h"

TTresoroApp::TTresoroApp(const QString &programFile, const QStringList &params, const QString &lockName)
    : Log(programFile, params), programFile_(programFile), lockName_(lockName) {}

TTresoroApp::~TTresoroApp() {
    // Windows first, then the data module; the log object goes last.
    frmZoom.reset();
    frmInputMaster.reset();
    frmKennwort.reset();
    frmUpdate.reset();
    frmMasterKW.reset();
    frmAboutBox.reset();
    frmMain.reset();
    DataModule1.reset();
    // Only once the database is closed may another program have it.
    DatabaseLock.reset();
    Instance.reset();
}

bool TTresoroApp::Start() {
    auto phase = [this](const char *name) {
        if (PhaseDone) PhaseDone(name);
    };
    frmMain = std::make_unique<TfrmMain>(programFile_, Log);
    phase("main_window_built");
    Instance = std::make_unique<TSingleInstance>(lockName_);
    if (!Instance->TryAcquire()) {
        Instance->NotifyRunningCopy();
        TDialogs::Current().MessageBox(
            QStringLiteral("Es darf nur eine Instanz von Tresoro gestartet werden (kein Mehrbenutzerbetrieb möglich)"),
            TDialogs::ApplicationTitle(), TMsgIcon::Information, mbOK);
        frmMain.reset();
        return false;
    }
    // The desktop's lock keeps out a second window here; the database's lock
    // keeps out every other program on the same file, from any desktop or
    // terminal, for the whole run.
    DatabaseLock = std::make_unique<TDatabaseLock>(QFileInfo(programFile_).absolutePath() + QStringLiteral("/tresoro.gdb"));
    if (!DatabaseLock->TryAcquire(QStringLiteral("Tresoro"))) {
        if (DatabaseLock->HeldByOther())
            TDialogs::Current().MessageBox(
                QStringLiteral("Es darf nur eine Instanz von Tresoro gestartet werden (kein Mehrbenutzerbetrieb möglich)\r\n") +
                    DatabaseLock->ErrorText(),
                TDialogs::ApplicationTitle(), TMsgIcon::Information, mbOK);
        else
            TDialogs::Current().MessageBox(DatabaseLock->ErrorText(), QStringLiteral("Programmabbruch"), TMsgIcon::Error, mbOK);
        DatabaseLock.reset();
        Instance.reset();
        frmMain.reset();
        return false;
    }
    TfrmMain *w = frmMain.get();
    QObject::connect(Instance.get(), &TSingleInstance::ActivationRequested, w, [w] { BringToFront(w); });
    // What the links refuse or what fails while the user types goes to the general error box.
    links::SetErrorReporter([](const QString &message) { TDialogs::Current().ShowError(message); });
    w->FormCreate();
    phase("form_create");

    DataModule1 = std::make_unique<TDataModule1>(programFile_);
    DataModule1->Log = &Log;
    TDataModule1 *dm = DataModule1.get();
    frmAboutBox.SetMaker([dm] {
        auto about = std::make_unique<TfrmAboutBox>();
        about->Database = &dm->IBDatabase;
        return about;
    });
    frmMasterKW = std::make_unique<TfrmMasterKW>(w, *DataModule1, *w, Vault, &Log);
    frmUpdate.SetMaker([w, dm] {
        auto update = std::make_unique<TfrmUpdate>(w, *dm, *w);
        // The updater takes over: the program ends, what was written is committed.
        update->OnTerminate = [w] { w->CloseWithoutAsking(); };
        return update;
    });
    frmKennwort.SetMaker([this, w] { return std::make_unique<TfrmKennwort>(w, Vault); });
    frmInputMaster.SetMaker([this, w, dm] { return std::make_unique<TfrmInputMaster>(w, *dm, Vault); });
    phase("other_windows_built");

    // The caption's version is the one the About window shows, read without building it.
    w->AttachDataModule(DataModule1.get(), [] { return VersionInfo::Program().FileVersion; });
    w->AccessData = new TAccessDataTab(*DataModule1, *w, Vault,
                                       {w->AdvPageControl, w->AdvTabSheetZugangsdaten, w->DBAdvGridZugangsdaten,
                                        w->PopupMenuZugangsdaten, &w->LbSHA11, frmInputMaster.Getter(), frmKennwort.Getter()},
                                       w);
    w->Projects->EndAccessDataInput = [tab = w->AccessData] { tab->EndAccessDataInput(); };
    {
        // The screenshot of the access record: its panel on the tab, the zoom window.
        TAccessDataTab *tab = w->AccessData;
        auto programFolder = [dm] { return dm->ProgramFolder; };
        // A hardened vault seals its pictures; the access tab opens them.
        const TPictureSealing sealing{[tab](const QByteArray &column) { return tab->IsSealedPicture(column); },
                                      [tab](const QByteArray &column) { return tab->OpenSealedPicture(column); },
                                      [tab] { return tab->SealsPictures(); }};
        frmZoom.SetMaker([w, dm, sealing, programFolder] {
            auto zoom = std::make_unique<TfrmZoom>(w);
            zoom->Attach({TScreenshotColumn(dm->IBDataSetZugangsdaten, QStringLiteral("SCREENSHOT"), sealing), programFolder, w});
            return zoom;
        });
        auto *shots = new TScreenshotPanel(
            {dm->DataSourceZugangsdaten, QStringLiteral("SCREENSHOT"), w, programFolder, {}, frmZoom.Getter(), sealing},
            tab->PanelZugangsdatenImage);
        auto *imageLayout = new QVBoxLayout(tab->PanelZugangsdatenImage);
        imageLayout->setContentsMargins(0, 0, 0, 0);
        imageLayout->addWidget(shots);
        shots->AddToToolBar(tab->ToolBarZugangsdaten);  // after the tab's separator
        tab->BtnImport = shots->BtnImport;              // the tab's state rules drive it
        tab->DataSourceZugangsdatenStateChange();
    }
    w->ConnectEnterToSave(w->AdvTabSheetZugangsdaten);
    frmMasterKW->FilterDetailsByProjekt = [w] { w->Projects->FilterDetailsByProjekt(); };
    w->ShowAboutBox = [this] { TDialogs::Current().ShowModal(frmAboutBox.get()); };
    w->ShowMasterKW = [this] { TDialogs::Current().ShowModal(frmMasterKW.get()); };
    w->ShowUpdate = [this] { TDialogs::Current().ShowModal(frmUpdate.get()); };
    // --- backup and restore ---
    auto *backup = new TBackupCommands(*DataModule1, *w,
                                       {w, w->TBItemBackup, w->TBItemRestore, {w->AdvPageControl->tabBar(), w->AdvTabSheetLog},
                                        frmMasterKW.get(), w->TimerUpdateCheck,
                                        [w](int image) {
                                            // The core names the connection images by the program's numbers.
                                            w->StatusBarMain->SetPanelImage(image == 13 ? ImageListMain::DatabaseDisconnected
                                                                                        : ImageListMain::DatabaseConnected);
                                        }, [w] {
                                            w->FormShow();
                                            MarkDescriptorsCloseOnExec();
                                        }},
                                       w);
    frmMasterKW->StartBackup = [backup] { backup->StartBackupFromMasterWindow(); };
    QObject::connect(w->TBItemHaerten, &QAction::triggered, w, [this, w, backup] {
        HardenVaultCommand(*DataModule1, *w, w->LbSHA11, backup->Runner);
    });
    QObject::connect(w->TBItemImportieren, &QAction::triggered, w, [this, w] {
        ImportAccessDataCommand(*DataModule1, *w, w->LbSHA11, [w] { w->Projects->CountProjekte(); });
    });
    // --- end of backup and restore ---

    phase("tabs_attached");
    w->show();
    phase("window_shown");
    w->FormShow();
    // What the database client opened while connecting is no child's
    // business (the desktop's browser or mail program, the updater).
    MarkDescriptorsCloseOnExec();
    // The keyboard starts in the project list.
    w->DBGridProjekte->setFocus(Qt::OtherFocusReason);
    phase("form_show");
    return true;
}

void TTresoroApp::TerminationSignalArrived() {
    if (!frmMain) return;
    // A running update check is cancelled first, and the window closes once
    // the engine has returned: closing under it would pull its downloads
    // away mid-way. A backup or restore holds the close back by itself
    // until its run has ended.
    TfrmMain *w = frmMain.get();
    if (TfrmUpdate *update = frmUpdate.IfBuilt(); update && update->Running())
        update->CancelRun([w] { w->CloseWithoutAsking(); });
    else
        w->CloseWithoutAsking();
}

int TTresoroApp::ExitCode() const { return frmMain ? frmMain->ExitCode() : 0; }

int RunTresoro(int argc, char **argv) {
    BlockTerminationSignals();
    QApplication app(argc, argv);
    // No display name: the window system would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("Tresoro"));
    // Every window of the program, dialogs and help included, shows the safe.
    QApplication::setWindowIcon(ImageListMain::ApplicationIcon());
    InstallGermanQtTexts();
    TQtDialogs::InstallAsCurrent();
    QStringList params = QApplication::arguments();
    params.removeFirst();
    TTresoroApp program(QApplication::applicationFilePath(), params);
    if (!program.Start()) return 0;
    InstallTerminationHandler([&program] { program.TerminationSignalArrived(); });
    const int loop = program.frmMain->isVisible() ? app.exec() : 0;
    return program.ExitCode() != 0 ? program.ExitCode() : loop;
}
