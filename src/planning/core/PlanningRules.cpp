/*
 * Rules the to-do and appointment tabs share: how stored dates are shown, how progress snaps, how
 * the done flag is read, how an entry is written to a dataset, plus delete texts, column widths
 * and the enabling row for a dataset state. Both write functions check the date text before they
 * touch any field, so an invalid date throws EDatabaseError and leaves the record unchanged.
 */
#include "planning/core/PlanningRules.h"

#include "store/core/Enabling.h"

#include <optional>

#include "platform/core/GermanFormat.h"
#include "store/core/DatabaseError.h"

namespace planning {

QDate NoDateThreshold() { return de::ParseDate(QStringLiteral("01.01.2000")); }

namespace {
// Takes a date or a datetime and drops the time; an invalid or null variant gives an invalid
// QDate.
QDate StoredDate(const QVariant &stored) {
    if (!stored.isValid() || stored.isNull()) return {};
    if (stored.typeId() == QMetaType::QDateTime) return stored.toDateTime().date();
    return stored.toDate();
}
}  // namespace

QDate ShownDueDate(const QVariant &stored) {
    const QDate d = StoredDate(stored);
    // A due date on or before the threshold shows as empty; appointment dates are shown as stored.
    return d.isValid() && d > NoDateThreshold() ? d : QDate();
}

QDate ShownAppointmentDate(const QVariant &stored) { return StoredDate(stored); }

QString DateFieldText(const QDate &date) { return date.isValid() ? de::DateText(date) : QString(); }

int SnapProgress(int value) {
    // Clamps, then snaps to the nearest quarter: 12 gives 0, 13 gives 25, 37 gives 25, 38 gives
    // 50, and 130 gives 100.
    const int v = qBound(0, value, 100);
    return (v + 12) / 25 * 25;
}

// A stored 1 or 0 decides. Null, invalid, non-numeric or any other number falls back to the
// slider's state.
bool DoneShown(const QVariant &erledigt, bool fromSlider) {
    if (erledigt.isNull() || !erledigt.isValid()) return fromSlider;
    bool ok = false;
    const int v = erledigt.toInt(&ok);
    if (ok && v == 1) return true;
    if (ok && v == 0) return false;
    return fromSlider;
}

namespace {
// The date of a non-empty field, refused before the record is touched.
std::optional<QDate> FieldDate(const QString &dateText) {
    const TDateEntry e = ParseDateEntry(dateText);
    if (e.kind == TDateEntry::Kind::Invalid) throw EDatabaseError(NotADateMessage(dateText));
    if (e.kind == TDateEntry::Kind::Empty) return std::nullopt;
    return e.date;
}
}  // namespace

void WriteToDo(TIBDataSet &ds, const QVariant &projectId, const TToDoEntry &entry) {
    // Parsing comes first, so a bad date throws before PROJEKTID is set.
    const std::optional<QDate> date = FieldDate(entry.dateText);
    ds.FieldByName(QStringLiteral("PROJEKTID")).SetValue(projectId);
    // An empty field leaves the stored date: dates up to the threshold show
    // empty and must survive a save.
    if (date) ds.FieldByName(QStringLiteral("BISTERMIN")).SetValue(*date);
    ds.FieldByName(QStringLiteral("FORTSCHRITT")).SetValue(entry.progress);
    ds.FieldByName(QStringLiteral("ERLEDIGT")).SetValue(entry.done ? 1 : 0);
}

void WriteAppointment(TIBDataSet &ds, const QVariant &projectId, const QString &dateText) {
    const std::optional<QDate> date = FieldDate(dateText);
    ds.FieldByName(QStringLiteral("PROJEKTID")).SetValue(projectId);
    if (date) ds.FieldByName(QStringLiteral("TERMINDATUM")).SetValue(*date);
}

TDeleteTexts ToDoDeleteTexts() {
    const QString done = QStringLiteral(" wurde gelöscht");
    return {QStringLiteral("Kein ToDo-Item zum Löschen vorhanden"), QStringLiteral("Soll das ToDo-Item "),
            QStringLiteral("ToDo-Item "), done, QStringLiteral("ToDo-Item "), done};
}

TDeleteTexts AppointmentDeleteTexts() {
    const QString done = QStringLiteral(" wurde gelöscht");
    return {QStringLiteral("Kein Termin zum Löschen vorhanden"), QStringLiteral("Soll der Termin "),
            QStringLiteral("Termin "), done, QStringLiteral("Termin "), done};
}

std::array<int, 4> ToDoColumnWidths(int width, int dateWidth) {
    const int description = width / 2;
    // The date column is at least 66. With width 400 and dateWidth 80 this gives 200, 44, 72 and
    // 80; the columns always sum to width minus 4.
    const int date = qMax(66, dateWidth);
    // A wider date column is taken from "Fortschritt".
    return {description, 44, width - description - 114 - (date - 66), date};
}

std::array<int, 2> AppointmentColumnWidths(int width, int dateWidth) {
    const int date = qMax(66, dateWidth);
    // For example, width 300 and dateWidth 50 give 66 and 230.
    return {date, width - date - 4};
}

const TEnabling &PlanningEnabling(TPlanningKind kind, TDataSetState state, bool projekteVorhanden) {
    // The tab kind selects the table, and the dataset state and the presence of projects select
    // its row.
    const TEnablingTable &table = kind == TPlanningKind::ToDo ? enabling::kToDo : enabling::kAppointments;
    return table.Row(state, projekteVorhanden);
}

}  // namespace planning
