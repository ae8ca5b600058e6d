#pragma once
// The program's objects in their creation order, and the start-up sequence:
// the log first (it outlives every window), the main window with the
// single-instance check and the database lock before its FormCreate, the data
// module, the master password window, then the main window is shown; the
// other windows are built when first needed.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/core/log/HotLog.h"
#include "platform/window/LazyWindow.h"
#include "vault/core/VaultState.h"

class TfrmMain;
class TDataModule1;
class TfrmAboutBox;
class TfrmMasterKW;
class TfrmUpdate;
class TfrmKennwort;
class TfrmInputMaster;
class TfrmZoom;
class TSingleInstance;
class TDatabaseLock;

class TTresoroApp {
public:
    // lockName: the single-instance lock, the application title in the program.
    TTresoroApp(const QString &programFile, const QStringList &params, const QString &lockName = QStringLiteral("Tresoro"));
    ~TTresoroApp();
    TTresoroApp(const TTresoroApp &) = delete;
    TTresoroApp &operator=(const TTresoroApp &) = delete;

    // Creates and shows everything; false when another copy runs (it was
    // told to come to the front and the user was told why this one ends).
    bool Start();
    int ExitCode() const;
    // What a termination signal does: the program closes without asking,
    // once a running update check or backup or restore has ended.
    void TerminationSignalArrived();

    // Told the name of each start-up phase as it ends (a benchmark times them).
    std::function<void(const char *)> PhaseDone;

    THotLog Log;
    TVaultState Vault;  // the master password's and the access data's program state
    std::unique_ptr<TSingleInstance> Instance;
    std::unique_ptr<TDatabaseLock> DatabaseLock;  // held until the data module is gone
    std::unique_ptr<TfrmMain> frmMain;
    std::unique_ptr<TDataModule1> DataModule1;
    // The master password window is built at the start: its rules are the
    // general settings' save hooks. The others are built when first shown.
    std::unique_ptr<TfrmMasterKW> frmMasterKW;
    TLazyWindow<TfrmAboutBox> frmAboutBox;
    TLazyWindow<TfrmUpdate> frmUpdate;
    TLazyWindow<TfrmKennwort> frmKennwort;
    TLazyWindow<TfrmInputMaster> frmInputMaster;
    TLazyWindow<TfrmZoom> frmZoom;

private:
    QString programFile_;
    QString lockName_;
};

// main(): the whole program.
int RunTresoro(int argc, char **argv);
