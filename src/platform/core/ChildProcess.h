#pragma once
// Nothing this process has open may reach a program it starts. Qt opens its
// files close-on-exec, the database client library does not: a started
// program (the updater, and through it the updated program) would keep the
// database file open and its engine lock taken, and the new program could
// not attach. Called right before every start of another program.

// Marks every descriptor above standard error close-on-exec.
void MarkDescriptorsCloseOnExec();
// Closes every descriptor above standard error (for a program at its start,
// before it has opened anything of its own).
void CloseInheritedDescriptors();
