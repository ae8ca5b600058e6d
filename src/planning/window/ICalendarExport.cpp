/*
 * Adds an iCalendar export command to a tab's context menu and runs it for the current project.
 * Without a project the command stops with a status message. Otherwise it builds a file name from
 * the project name and lets the user choose the path. It reads the appointments and to-dos and
 * writes the file under a wait cursor. Any exception's text goes into an error box. On success it
 * reports the counts in the status bar and in the log.
 */
#include "planning/window/ICalendarExport.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "planning/core/ICalendar.h"
#include "platform/core/Dialogs.h"
#include "platform/core/OutputFile.h"
#include "store/core/DataModule.h"
#include "store/core/Shell.h"

void AddICalendarExportEntry(QMenu *popup, const char *objectName, TDataModule1 &dm, TShell &shell) {
    popup->addSeparator();
    QAction *entry = popup->addAction(QStringLiteral("Als iCalendar exportieren …"));
    entry->setObjectName(QString::fromLatin1(objectName));
    // dm and shell are captured by reference, so both must outlive the menu. The popup is the
    // context object, so the connection ends when the popup is destroyed.
    QObject::connect(entry, &QAction::triggered, popup, [&dm, &shell] { ExportProjectAsICalendar(dm, shell); });
}

void ExportProjectAsICalendar(TDataModule1 &dm, TShell &shell) {
    if (!dm.ProjekteVorhanden) {
        shell.StatusMessage(QStringLiteral("Kein Projekt vorhanden: bitte zuerst ein Projekt anlegen"));
        return;
    }
    TIBDataSet *p = dm.IBDataSetProjekt;
    const qint64 id = p->FieldByName(QStringLiteral("ID")).AsLargeInt();
    const QString name = p->FieldByName(QStringLiteral("PROJEKTNAME")).AsString();
    // A project name may hold characters no file name can.
    QString suggested = name.trimmed();
    // Each separator, control character and character from :*?"<>| becomes an underscore: "A/B:
    // Plan" gives "A_B_ Plan".
    for (QChar &c : suggested)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || QStringLiteral(":*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (suggested.isEmpty()) suggested = QStringLiteral("Termine");
    TDialogs &dialogs = TDialogs::Current();
    QString path = dialogs.SaveFileName(QStringLiteral("Als iCalendar exportieren"), QStringLiteral("iCalendar (*.ics)"),
                                        QDir::homePath(), suggested + QStringLiteral(".ics"));
    if (path.isEmpty()) return;
    // A path typed as "plan" becomes "plan.ics". A path that already has any suffix is kept as it
    // is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".ics");
    QList<planning::ics::TItem> items;
    try {
        TWaitCursor busy;
        items = planning::ics::ReadItems(dm, {id});
        outputfile::Write(path, planning::ics::Write(items, QDateTime::currentDateTimeUtc()), true);
    } catch (const std::exception &e) {
        dialogs.MessageBox(TDialogs::ErrorText(QString::fromStdString(e.what())), QStringLiteral("Fehler"), TMsgIcon::None, mbOK);
        // Nothing is reported as exported when reading or writing threw.
        return;
    }
    int todos = 0;
    for (const planning::ics::TItem &item : items) todos += item.What == planning::ics::TItem::Kind::ToDo ? 1 : 0;
    const QString text = QStringLiteral("%1 Termine und %2 ToDos von Projekt %3 wurden als iCalendar exportiert (%4)")
                             .arg(items.size() - todos)
                             .arg(todos)
                             .arg(name, QFileInfo(path).fileName());
    shell.StatusMessage(text);
    shell.LogLine(text);
}
