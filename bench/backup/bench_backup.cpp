// Backup and restore of the 1,000-project database through the program's
// code path (questions answered, connection closed and reopened, every
// output line logged, the data reloaded as the main window does it: project
// count, datasets with the details of the current project, calendar marks)
// next to the same service actions called bare.

#include <QCoreApplication>
#include <QFile>

#include "../common/BenchDatabase.h"
#include "platform/core/Dialogs.h"
#include "planning/core/CalendarMarks.h"
#include "platform/core/log/HotLog.h"
#include "records/core/DetailKinds.h"
#include "records/core/ProjectRules.h"
#include "services/core/backup/BackupRestore.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"

namespace {

// Stands in for the user during backup and restore: any message that offers Yes is answered Yes
// and any other with OK, while input, file and modal dialogs are declined or give empty results,
// so the program path runs to its end without waiting.
class TYesDialogs : public TDialogs {
public:
    int MessageBox(const QString &, const QString &, TMsgIcon, int buttons) override {
        // A Yes/No question returns mbYes; a message with only an OK button returns mbOK.
        return (buttons & mbYes) ? mbYes : mbOK;
    }
    bool InputQuery(const QString &, const QString &, QString &, bool, int) override { return false; }
    QString OpenFileName(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString SaveFileName(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    int ShowModal(QDialog *) override { return 0; }
    void Beep() override {}
};

// Sends every line the backup and restore write into the activity log, so the program runs pay for
// logging as the main window does; status text is only kept in memory.
class TLogShell : public TShell {
public:
    explicit TLogShell(THotLog &log) : log_(log) {}
    void StatusMessage(const QString &text) override { status_ = text; }
    QString CurrentStatusMessage() const override { return status_; }
    // The leading :: picks the free logging function, which the member of the same name would
    // otherwise hide, making the call recurse.
    void LogLine(const QString &message) override { ::LogLine(log_, message); }
    void SetSaveEnabled(bool) override {}
    bool SaveEnabled() const override { return false; }
    void ShowError(const std::exception &e) override { std::fprintf(stderr, "error: %s\n", e.what()); }
    void EndProgram() override {}

private:
    THotLog &log_;
    QString status_;
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Installed before any program action, because the backup's questions go through the installed
    // dialogs.
    TDialogs::Install(std::make_unique<TYesDialogs>());
    BenchFolder folder;
    FillDatabase(folder.Database(), FillPlan{});

    THotLog log(folder.ProgramFile(), {});
    log.StartWriters();
    TLogShell shell(log);
    TDataModule1 dm(folder.ProgramFile());
    TBackupRestore run(dm, shell);
    bool ok = true;
    // The project list shows the current project's details only.
    dm.IBDataSetProjekt->AfterScroll = [&dm] { FilterDetailsByProjekt(dm); };
    // Run after a restore in place of the main window's reload, in the window's order: connect,
    // count the projects, open the datasets, then mark the current month in the calendar.
    run.Reload = [&] {
        dm.Connect();
        projects::CountProjekte(dm);
        dm.OpenDatabase();
        planning::LoadMonthMarks(dm, QDate::currentDate());
    };
    dm.OpenDatabase();

    const int runs = 5;
    // The call comes before `&& ok`, so every run still executes after a failure and ok stays true
    // only if all five succeeded.
    const double programBackup = MedianMs(runs, [&] { ok = run.Backuperzeugen1Click() && ok; });
    const double programRestore = MedianMs(runs, [&] { ok = run.RestoredesBackups1Click() && ok; });
    // Closed so that no connection of the program holds the file while the bare service actions
    // run.
    dm.CloseDatabase();

    TFbServiceManager bare(FbClient::Instance(), dm.IBDatabase.UserName, dm.IBDatabase.Password);
    const QString bareBackup = folder.Path() + QStringLiteral("bare.gbk");
    const QString bareDb = folder.Path() + QStringLiteral("bare.gdb");
    const double bareBackupMs = MedianMs(runs, [&] {
        // Removed on each run, so no run finds the previous run's output already in place.
        QFile::remove(bareBackup);
        bare.StartBackup(folder.Database(), bareBackup, true);
        bare.WaitForEnd();
    });
    const double bareRestoreMs = MedianMs(runs, [&] {
        QFile::remove(bareDb);
        // Restores the file the program's backup wrote, so both restores read the same backup with
        // the same page size.
        bare.StartRestore(run.BackupFile(), bareDb, TBackupRestore::kRestorePageSize, false, true);
        bare.WaitForEnd();
    });
    if (!ok) {
        std::fprintf(stderr, "a program run failed\n");
        return 1;
    }
    PrintFigure("backup_program_ms", programBackup);
    PrintFigure("backup_bare_ms", bareBackupMs);
    PrintFigure("restore_program_ms", programRestore);
    PrintFigure("restore_bare_ms", bareRestoreMs);
    PrintFigure("restore_ratio", programRestore / bareRestoreMs);
    // The backup ratio is a ratio of the two medians, not a median of paired ratios; the restore
    // ratio goes out as its own figure above.
    PrintRatio(programBackup / bareBackupMs);
    return 0;
}
