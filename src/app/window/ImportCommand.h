#pragma once
// Projekt -> "Importieren …": access data from a KeePassXC export. A file
// dialog, the master password, then a summary of what will be stored and
// skipped; nothing is written before the user confirms it.

#include <functional>

class TDataModule1;
class TLbSHA1;
class TShell;

// `stored` runs after an import was stored (the project list recounts).
void ImportAccessDataCommand(TDataModule1 &dm, TShell &shell, TLbSHA1 &sha, const std::function<void()> &stored);
