/*
 * Runs a backup or restore through the database service manager, so that neither the live database
 * nor the last good backup changes before the new file has passed its checks. Run is the single
 * path. It refuses a second run while one is going, asks when told to, closes the connection and
 * calls Service. It then reports to the log, the status bar and a dialog, and finally clears
 * running_ and calls Reload whether or not the run failed. Service has the engine write a ".neu"
 * file beside the target and streams the engine's output into the log through ReadOutput. It
 * checks the result, then renames it over the target; any exception removes the ".neu" file and is
 * rethrown to Run. The front-end hooks are all optional and are called only when set.
 */
#include "services/core/backup/BackupRestore.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/core/Dialogs.h"
#include "platform/core/TerminationSignals.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"
#include "store/core/SqlStatement.h"

namespace {

// The eight user-visible texts of one kind of run. failedAfterReplace replaces failedStatus once
// the new file has been renamed into place.
struct TRunTexts {
    const char *question;
    const char *startStatus;
    const char *firstLine;
    const char *lastLine;
    const char *doneBox;
    const char *endStatus;
    const char *failedStatus;
    const char *failedAfterReplace;
};

// Any action other than Backup gets the restore texts. Both sets are static, so their pointers
// stay valid for the whole program run.
const TRunTexts &Texts(TServiceAction action) {
    static const TRunTexts backup{
        "Ein evtl. vorhandenes Backup TRESOROBACKUP wird überschrieben.\r\nSoll jetzt ein Backup gezogen werden?",
        "Datenbankverbindung wird geschlossen. Backup läuft.",
        "Backup beginnt",
        "Backup beendet",
        "Datenbankbackup TRESOROBACKUP wurde erzeugt.",
        "Datenbankverbindung wurde wieder geöffnet. Backup beendet.",
        "Backup fehlgeschlagen. Das vorige Backup bleibt erhalten.",
        "Das Backup TRESOROBACKUP wurde geschrieben; danach trat ein Fehler auf."};
    static const TRunTexts restore{
        "Das Backup TRESOROBACKUP wird geladen und ersetzt den aktuellen Datenbankinhalt.\r\nSoll jetzt die "
        "Datenbank wiederhergestellt werden?",
        "Datenbankverbindung wird geschlossen. Restore läuft.",
        "Restore beginnt",
        "Restore beendet",
        "Datenbank wurde aus Backup TRESOROBACKUP wieder hergestellt.",
        "Datenbankverbindung wurde wieder geöffnet. Restore beendet.",
        "Restore fehlgeschlagen. Die Datenbank bleibt unverändert.",
        "Die Datenbank wurde aus Backup TRESOROBACKUP wieder hergestellt; danach trat ein Fehler auf."};
    return action == TServiceAction::Backup ? backup : restore;
}

// The texts are UTF-8 literals with umlauts, and fromUtf8 keeps them intact.
QString U(const char *text) { return QString::fromUtf8(text); }

// Replaces target by source in one step, so that a reader sees either the
// old file or the new one, never a part.
void ReplaceFile(const QString &source, const QString &target) {
    // The database and its backup are the owner's alone.
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // On failure the message names the target, the source and the system's error text. The source
    // file then stays where it was, and the caller's catch removes it.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        throw EDatabaseError(QStringLiteral("Die Datei %1 konnte nicht durch %2 ersetzt werden: %3")
                                 .arg(target, source, QString::fromLocal8Bit(std::strerror(errno))));
}

// Clears a new file left by an earlier run before the engine writes one. A missing file is fine,
// but one that cannot be removed stops the run before the engine starts.
void RemoveStale(const QString &file) {
    if (!QFileInfo::exists(file)) return;
    if (!QFile::remove(file))
        throw EDatabaseError(QStringLiteral("Die alte Arbeitsdatei %1 konnte nicht gelöscht werden").arg(file));
}

}  // namespace

TBackupRestore::TBackupRestore(TDataModule1 &dm, TShell &shell) : dm_(dm), shell_(shell) {}

TBackupRestore::~TBackupRestore() = default;

// Seven table names. CheckRestoredDatabase joins them into an IN list and requires all seven to be
// found.
const QStringList &TBackupRestore::Tables() {
    static const QStringList tables{QStringLiteral("TBLPROJEKT"), QStringLiteral("TBLZUGANGSDATEN"),
                                    QStringLiteral("TBLEMAIL"),   QStringLiteral("TBLTELEFON"),
                                    QStringLiteral("TBLTERMINE"), QStringLiteral("TBLTODO"),
                                    QStringLiteral("TBLALLGEMEIN")};
    return tables;
}

QString TBackupRestore::DatabaseFile() const {
    // An empty DatabaseFile falls back to tresoro.gdb in the program folder. The names are joined
    // without a separator, so ProgramFolder must end with one.
    return dm_.DatabaseFile.isEmpty() ? dm_.ProgramFolder + QStringLiteral("tresoro.gdb") : dm_.DatabaseFile;
}
QString TBackupRestore::BackupFile() const {
    return BackupFileName.isEmpty() ? dm_.ProgramFolder + QStringLiteral("tresorobackup.gbk") : BackupFileName;
}
// For example, /opt/t/tresorobackup.gbk gives /opt/t/tresorobackup.gbk.neu. Both lie in the same
// folder, so the later rename stays on one file system.
QString TBackupRestore::NewBackupFile() const { return BackupFile() + QStringLiteral(".neu"); }
QString TBackupRestore::NewDatabaseFile() const { return DatabaseFile() + QStringLiteral(".neu"); }

bool TBackupRestore::Backuperzeugen1Click() { return Run(TServiceAction::Backup, true, true); }
bool TBackupRestore::RestoredesBackups1Click() { return Run(TServiceAction::Restore, true, true); }
bool TBackupRestore::BackupFromMasterWindow() { return Run(TServiceAction::Backup, false, false); }
bool TBackupRestore::RunFor(TServiceAction action) { return Run(action, false, false, false); }

void TBackupRestore::ProcessPending() const {
    if (ProcessEvents) ProcessEvents();
}

void TBackupRestore::Image(int image) const {
    if (SetConnectionImage) SetConnectionImage(image);
}

// Creates the manager on first use from the connection's client library, user and password, then
// keeps it in the given slot. Backup and restore have separate slots. A later change of user or
// password does not reach a manager that already exists.
TFbServiceManager &TBackupRestore::Manager(std::unique_ptr<TFbServiceManager> &slot) {
    if (!slot) {
        const TIBDatabase &db = dm_.IBDatabase;
        slot = std::make_unique<TFbServiceManager>(FbClient::Load(db.ClientLibrary), db.UserName, db.Password);
    }
    return *slot;
}

bool TBackupRestore::Run(TServiceAction action, bool ask, bool closeMasterWindow, bool reportSuccess) {
    if (running_) return false;  // one run at a time; the second command is refused
    const TRunTexts &t = Texts(action);
    // Replacing the database by the backup is the one run that Enter must not confirm.
    if (ask) {
        TDialogs &dialogs = TDialogs::Current();
        // Restore uses the destructive confirmation and backup the plain one. A no returns false
        // before anything has changed.
        const bool confirmed = action == TServiceAction::Restore ? dialogs.ConfirmDestructive(U(t.question))
                                                                 : dialogs.Confirm(U(t.question));
        if (!confirmed) return false;
    }

    // A termination signal waits for the end of the run: cut off between the
    // service and the rename, nobody could tell which file is in place.
    TTerminationHold hold;
    // running_ is set before any hook runs, so a Run re-entered through ProcessEvents is refused.
    // replaced_ starts again at false for this run.
    running_ = true;
    replaced_ = false;
    if (RunningChanged) RunningChanged(true);
    if (closeMasterWindow && CloseMasterWindow) CloseMasterWindow();
    shell_.StatusMessage(U(t.startStatus));
    // Lets the start message appear before the blocking close of the database.
    ProcessPending();

    std::optional<QString> failure;
    {
        // The wait cursor ends with this block, before Reload and the error box.
        TWaitCursor wait;
        try {
            // Connection closed: the engine must see the file alone.
            dm_.CloseDatabase();
            Image(13);
            Service(action);
            shell_.LogLine(U(t.lastLine));
            if (reportSuccess) TDialogs::Current().MessageBox(U(t.doneBox), QStringLiteral("Information"), TMsgIcon::None, mbOK);
            shell_.StatusMessage(U(t.endStatus));
            Image(0);
        } catch (const std::exception &e) {
            // Only std::exception is caught. Its text goes to the log now and to the error box
            // after the reload.
            failure = QString::fromUtf8(e.what());
            shell_.LogLine(*failure);
            // replaced_ tells whether the failure came after the rename, so the status can say
            // that the new file is already in place.
            shell_.StatusMessage(U(replaced_ ? t.failedAfterReplace : t.failedStatus));
        }
        ProcessPending();
    }
    // Cleared outside the try, so a failed run frees the other commands as well. Reload reopens
    // the database in both cases, and the error box comes last, once the main window is back.
    running_ = false;
    if (RunningChanged) RunningChanged(false);
    if (Reload) Reload();
    if (failure) TDialogs::Current().ShowError(*failure);
    return !failure;
}

// Pulls lines until NextLine reports the end, logging each one and yielding to events in between,
// so the window stays responsive during a long run.
void TBackupRestore::ReadOutput(TFbServiceManager &service) {
    QString line;
    bool more = true;
    while (more) {
        more = service.NextLine(line);
        // The fetch that finds the end yields an empty line, logged as well.
        shell_.LogLine(line);
        ProcessPending();
    }
}

void TBackupRestore::Service(TServiceAction action) {
    const TRunTexts &t = Texts(action);
    if (action == TServiceAction::Backup) {
        const QString target = NewBackupFile();
        // Outside the try, so a stale file that cannot be deleted throws without the catch
        // removing anything.
        RemoveStale(target);
        try {
            TFbServiceManager &service = Manager(backupService_);
            service.Attach();
            service.StartBackup(DatabaseFile(), target, true);
            shell_.LogLine(U(t.firstLine));
            ReadOutput(service);
            // An engine run that ended without error but left no file, or an empty one, counts as
            // a failure, and the old backup stays.
            if (!QFileInfo(target).isFile() || QFileInfo(target).size() == 0)
                throw EDatabaseError(QStringLiteral("Die Datenbanksicherung hat keine Backup-Datei erzeugt"));
            ReplaceFile(target, BackupFile());
            // Set only after the rename succeeded. Run reads it if anything throws from here on.
            replaced_ = true;
        } catch (...) {
            // Removes the new file on every failure, whether partial or unchecked, then rethrows
            // to Run. The old backup is untouched.
            QFile::remove(target);
            throw;
        }
        return;
    }

    const QString target = NewDatabaseFile();
    // The backup's head is checked first, so a missing or foreign file stops the run before the
    // engine reads it.
    CheckBackupFile(BackupFile());
    RemoveStale(target);
    try {
        TFbServiceManager &service = Manager(restoreService_);
        service.Attach();
        // The engine restores with page size kRestorePageSize (4096) into the new file, never over
        // the live database.
        service.StartRestore(BackupFile(), target, kRestorePageSize, false, true);
        shell_.LogLine(U(t.firstLine));
        ReadOutput(service);
        // The new database must attach, be online and hold the program's tables before it may
        // replace the live one.
        CheckRestoredDatabase(target);
        ReplaceFile(target, DatabaseFile());
        replaced_ = true;
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

void TBackupRestore::CheckBackupFile(const QString &file) {
    QFile f(file);
    if (!f.exists()) throw EDatabaseError(QStringLiteral("Die Backup-Datei %1 ist nicht vorhanden").arg(file));
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Die Backup-Datei %1 kann nicht gelesen werden").arg(file));
    // A backup opens with its description record: record type 0, then the
    // format attribute (2) with a four-byte little-endian version number.
    const QByteArray head = f.read(7);
    // All seven bytes are needed: a file of only 5 bytes fails the size test. The version byte is
    // compared as unsigned, so values above 127 do not turn negative.
    const bool looksRight = head.size() == 7 && head[0] == 0 && head[1] == 2 && head[2] == 4 &&
                            quint8(head[3]) >= 1 && quint8(head[3]) <= 64 && head[4] == 0 && head[5] == 0 &&
                            head[6] == 0;
    if (!looksRight)
        throw EDatabaseError(QStringLiteral("Die Datei %1 ist keine Datenbanksicherung").arg(file));
}

void TBackupRestore::CheckRestoredDatabase(const QString &file) {
    // A separate connection to the new file, using the live connection's user, password and client
    // library. The live connection was closed by Run.
    TIBDatabase db;
    db.DatabaseName = file;
    db.UserName = dm_.IBDatabase.UserName;
    db.Password = dm_.IBDatabase.Password;
    db.ClientLibrary = dm_.IBDatabase.ClientLibrary;
    TIBTransaction tr(db);
    db.Open();
    // online starts at -1, so a query that returns no row also fails the check below. tables
    // starts at 0.
    int online = -1, tables = 0;
    {
        // A restore that stopped early leaves its database in maintenance mode.
        TSqlStatement mode(tr, QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE"));
        const auto rows = mode.Fetch();
        if (!rows.isEmpty()) online = rows.first().value(0).toInt();
        // Builds "... IN ('TBLPROJEKT', 'TBLZUGANGSDATEN', ..., 'TBLALLGEMEIN')". TRIM is needed
        // because the system table pads names with blanks.
        TSqlStatement count(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE TRIM(RDB$RELATION_NAME) IN "
                                               "('") + Tables().join(QStringLiteral("', '")) +
                                    QStringLiteral("')"));
        const auto counted = count.Fetch();
        if (!counted.isEmpty()) tables = counted.first().value(0).toInt();
    }
    // Committed and closed before the checks can throw, so the new file has no open connection
    // when Service removes it.
    tr.Commit();
    db.Close();
    if (online != 0)
        throw EDatabaseError(QStringLiteral("Die Wiederherstellung wurde nicht abgeschlossen; die Datenbank bleibt "
                                            "unverändert"));
    // All seven must match. A database missing one table counts 6 and is refused.
    if (tables != Tables().size())
        throw EDatabaseError(QStringLiteral("Die Sicherung enthält nicht die Tabellen von Tresoro; die Datenbank "
                                            "bleibt unverändert"));
}
