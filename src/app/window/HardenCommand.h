#pragma once
// Optionen -> "Tresor härten ...": a legacy vault moves to the hardened
// format. The master password is asked, a backup made first, every password
// and picture sealed in one transaction, and the file rebuilt from a backup
// of the hardened vault so that nothing of the old forms stays in it.

class TBackupRestore;
class TDataModule1;
class TLbSHA1;
class TShell;

void HardenVaultCommand(TDataModule1 &dm, TShell &shell, TLbSHA1 &sha, TBackupRestore &runner);
