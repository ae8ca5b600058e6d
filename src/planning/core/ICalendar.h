#pragma once
// Appointments and to-dos for the calendar program the user already has:
// an iCalendar file (RFC 5545, UTF-8, folded lines). Appointments become
// all-day events, to-dos with a due date become VTODO items with their
// progress and done state. Every item's UID comes from its record, so a
// second export of the same records updates them instead of adding copies.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class TDataModule1;

namespace planning::ics {

struct TItem {
    enum class Kind { Appointment, ToDo };
    Kind What = Kind::Appointment;
    qint64 Id = 0;
    QString Project;
    QString Text;
    QDate Date;  // the appointment's day, the to-do's due date
    int Progress = 0;
    bool Done = false;
};

// The appointments with a date and the to-dos with a due date (one after
// 1 January 2000) of the given projects, all projects when none are given.
QList<TItem> ReadItems(TDataModule1 &dm, const QList<qint64> &projectIds = {});

// The calendar file; `stamp` is the moment of the export.
QByteArray Write(const QList<TItem> &items, const QDateTime &stamp);

// A TEXT value: backslash, semicolon, comma and line ends escaped.
QString EscapeText(const QString &text);
// One content line folded to lines of at most 75 octets, ended by CRLF; a
// character is never split.
QByteArray FoldLine(const QString &line);

}  // namespace planning::ics
