#pragma once
// The context entry "Als iCalendar exportieren …" of the tabs ToDo and
// Termine: the current project's appointments and to-dos to a file the user
// names, for the calendar program the user already has.

class QMenu;
class TDataModule1;
class TShell;

// Adds the entry (after a separator) to a tab's context menu.
void AddICalendarExportEntry(QMenu *popup, const char *objectName, TDataModule1 &dm, TShell &shell);
// The command itself: asks for the file, writes it, reports.
void ExportProjectAsICalendar(TDataModule1 &dm, TShell &shell);
