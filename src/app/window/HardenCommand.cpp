/*
 * Turns a vault that already has a master password into the hardened form, behind a chain of
 * guards: a stored master digest must exist, the vault must not be hardened yet, no data set may
 * be in an editing state, the user must confirm, the master password must verify, and a backup
 * must succeed. HardenVault then re-encrypts the data and returns the counts. A backup-and-restore
 * round through a temporary file rebuilds the database, and the counts are reported with an added
 * note when that rebuild failed.
 */
#include "app/window/HardenCommand.h"

#include <QFile>

#include "platform/core/Dialogs.h"
#include "services/core/backup/BackupRestore.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"
#include "vault/core/MasterPassword.h"
#include "vault/core/Secrets.h"
#include "vault/core/VaultKeys.h"

void HardenVaultCommand(TDataModule1 &dm, TShell &shell, TLbSHA1 &sha, TBackupRestore &runner) {
    TDialogs &dialogs = TDialogs::Current();
    auto note = [&dialogs](const QString &text) { dialogs.MessageBox(text, QStringLiteral("Hinweis"), TMsgIcon::None, mbOK); };
    if (vault::StoredMasterDigest(dm).isEmpty()) return note(QStringLiteral("Es ist noch kein Masterkennwort angelegt."));
    if (vault::IsHardened(dm)) return note(QStringLiteral("Der Tresor ist bereits gehärtet."));
    // Any data set in an editing state stops the command before the user is asked anything.
    for (TIBDataSet *ds : dm.DataSets())
        if (IsEditing(ds->State())) return note(QStringLiteral("Bitte zuerst die Bearbeitung sichern oder abbrechen."));
    if (!dialogs.Confirm(QStringLiteral("Alle Kennwörter und Bilder werden mit Argon2id und XChaCha20-Poly1305 neu "
                                        "verschlüsselt; danach öffnet nur noch das Masterkennwort den Tresor. Vorher "
                                        "wird ein Backup gezogen.\r\nSoll der Tresor jetzt gehärtet werden?")))
        return;
    QString entry;
    if (!dialogs.InputQuery(QStringLiteral("Tresor härten"), QStringLiteral("Masterkennwort"), entry, true,
                            vault::kMasterPasswordMaxLength))
        return;
    // The typed password is wiped when this scope ends, whichever return is taken below.
    secure::TWipeOnExit wipe(entry);
    if (!vault::TMasterKey::Verify(dm, sha, entry)) {
        dialogs.MessageBox(QStringLiteral("falsches Masterkennwort!"), QStringLiteral("Fehler"), TMsgIcon::None, mbOK);
        return;
    }
    if (!runner.BackupFromMasterWindow()) return;  // it said why
    vault::THardenResult done;
    // An exception from HardenVault is shown and ends the command, so the rebuild below runs only
    // after a successful hardening.
    try {
        TWaitCursor busy;
        done = vault::HardenVault(dm, shell, sha, entry);
    } catch (const std::exception &e) {
        shell.ShowError(e);
        return;
    }
    // The engine keeps what it replaced in free pages until they are reused.
    const QString keep = runner.BackupFileName;
    // The rebuild uses its own backup file beside the database, and the configured name is put
    // back afterwards, so the regular backup setting is unchanged.
    runner.BackupFileName = runner.DatabaseFile() + QStringLiteral(".haertung.gbk");
    // Restore runs only if the backup succeeded, because of the short-circuit. The temporary file
    // is removed in either case.
    const bool rebuilt = runner.RunFor(TServiceAction::Backup) && runner.RunFor(TServiceAction::Restore);
    QFile::remove(runner.BackupFileName);
    runner.BackupFileName = keep;
    const QString text = QStringLiteral("Tresor wurde gehärtet: %1 Kennwörter und %2 Bilder neu verschlüsselt")
                             .arg(done.Passwords)
                             .arg(done.Pictures);
    shell.StatusMessage(text);
    dialogs.MessageBox(text + (rebuilt ? QString() : QStringLiteral(".\r\nDie Datenbankdatei konnte nicht neu aufgebaut "
                                                                     "werden; alte Formen können in ihr verblieben sein")),
                       QStringLiteral("Information"), TMsgIcon::None, mbOK);
}
