/*
 * Reads appointments and due-dated to-dos from the database into TItem records, then writes them
 * as an iCalendar file. ReadItems runs two queries, appointments first, each ordered by project,
 * date and ID, and filters by project in code. Write turns each item into a VEVENT or VTODO block,
 * passes free text through EscapeText and sends every content line through FoldLine. The result is
 * the file's bytes: UTF-8 with CRLF line ends.
 */
#include "planning/core/ICalendar.h"

#include "platform/core/TypedText.h"
#include "store/core/DataModule.h"
#include "store/core/SqlStatement.h"

namespace planning::ics {

namespace {

// A DATE value is year, month and day as eight digits with no separators.
QString DateValue(const QDate &d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// A due date not later than this counts as none, as the to-do tab shows it.
const QDate kNoDueDateBefore(2000, 1, 1);

}  // namespace

QList<TItem> ReadItems(TDataModule1 &dm, const QList<qint64> &projectIds) {
    QList<TItem> items;
    // An empty list selects every project; otherwise each row's project ID is looked up in the
    // list.
    auto wanted = [&projectIds](qint64 id) { return projectIds.isEmpty() || projectIds.contains(id); };
    {
        // The block closes this statement before the second one runs on the same transaction.
        // Appointments with no date are left out by the query itself.
        TSqlStatement st(dm.IBTransaction, QStringLiteral("select T.ID, T.TERMINDATUM, T.BESCHREIBUNG, P.PROJEKTNAME, P.ID "
                                                          "from TBLTERMINE T join TBLPROJEKT P on P.ID = T.PROJEKTID "
                                                          "where T.TERMINDATUM is not null order by P.ID, T.TERMINDATUM, T.ID"));
        for (const TRowValues &row : st.Fetch()) {
            // Column 4 is the project's ID, the only column the filter looks at.
            if (!wanted(row.value(4).toLongLong())) continue;
            TItem item;
            item.What = TItem::Kind::Appointment;
            item.Id = row.value(0).toLongLong();
            item.Date = row.value(1).toDate();
            item.Text = row.value(2).toString();
            item.Project = row.value(3).toString();
            items << item;
        }
    }
    // The strict comparison drops a due date on the threshold day too, as the to-do tab shows that
    // date as empty.
    TSqlStatement st(dm.IBTransaction, QStringLiteral("select T.ID, T.BISTERMIN, T.BESCHREIBUNG, P.PROJEKTNAME, P.ID, "
                                                      "T.FORTSCHRITT, T.ERLEDIGT from TBLTODO T join TBLPROJEKT P on "
                                                      "P.ID = T.PROJEKTID where T.BISTERMIN > :D order by P.ID, T.BISTERMIN, T.ID"));
    for (const TRowValues &row : st.Fetch({kNoDueDateBefore})) {
        if (!wanted(row.value(4).toLongLong())) continue;
        TItem item;
        item.What = TItem::Kind::ToDo;
        item.Id = row.value(0).toLongLong();
        item.Date = row.value(1).toDate();
        item.Text = row.value(2).toString();
        item.Project = row.value(3).toString();
        // Stored progress is clamped, so 150 is written as 100 and -5 as 0.
        item.Progress = qBound(0, row.value(5).toInt(), 100);
        // Only the value 1 counts as done; null or any other number does not.
        item.Done = row.value(6).toInt() == 1;
        items << item;
    }
    return items;
}

QString EscapeText(const QString &text) {
    QString out;
    out.reserve(text.size());
    // CRLF becomes LF first, so a stored line end turns into one \n escape and not an escaped CR
    // plus \n. A lone CR stays a control character and is escaped.
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The loop walks UTF-16 units; both halves of a surrogate pair are at or above 0x20 and pass
    // through unchanged.
    for (QChar c : plain) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case ';': out += QLatin1String("\\;"); break;
        case ',': out += QLatin1String("\\,"); break;
        case '\n': out += QLatin1String("\\n"); break;
        default:
            // Other control characters cannot stand in a TEXT value; they are
            // written as a terminal shows them.
            out += (c.unicode() < 0x20 || c.unicode() == 0x7F) ? typed::Escaped(QString(c)) : QString(c);
        }
    }
    return out;
}

// Octets of the UTF-8 form are counted, not characters. Each continuation line starts with a space
// that counts as its first octet, hence lineBytes = 1. For example, 80 ASCII characters give 75 on
// the first line, then a space and 5.
QByteArray FoldLine(const QString &line) {
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    // Reserves room for about three extra octets per 70 plus the final CRLF; this only sets
    // capacity.
    out.reserve(utf8.size() + utf8.size() / 70 * 3 + 2);
    qsizetype lineBytes = 0;
    for (qsizetype i = 0; i < utf8.size();) {
        // The length of the UTF-8 sequence that starts here.
        const uchar lead = uchar(utf8.at(i));
        // The lead byte gives the sequence length. A multi-byte character that would pass 75
        // octets moves whole to the next line.
        const qsizetype n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lineBytes + n > 75) {
            out += "\r\n ";
            lineBytes = 1;
        }
        out += utf8.mid(i, n);
        lineBytes += n;
        i += n;
    }
    out += "\r\n";
    return out;
}

QByteArray Write(const QList<TItem> &items, const QDateTime &stamp) {
    QByteArray out;
    auto line = [&out](const QString &text) { out += FoldLine(text); };
    line(QStringLiteral("BEGIN:VCALENDAR"));
    line(QStringLiteral("VERSION:2.0"));
    line(QStringLiteral("PRODID:-//Tresoro//Tresoro//DE"));
    line(QStringLiteral("CALSCALE:GREGORIAN"));
    // All items share one DTSTAMP, converted to UTC and marked with Z.
    const QString dtstamp = stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (const TItem &item : items) {
        const bool todo = item.What == TItem::Kind::ToDo;
        line(todo ? QStringLiteral("BEGIN:VTODO") : QStringLiteral("BEGIN:VEVENT"));
        // The record's table and ID: the same record keeps its UID.
        line(QStringLiteral("UID:%1-%2@tresoro").arg(todo ? QStringLiteral("todo") : QStringLiteral("termin")).arg(item.Id));
        line(QStringLiteral("DTSTAMP:") + dtstamp);
        line(QStringLiteral("SUMMARY:") + EscapeText(item.Text));
        line(QStringLiteral("CATEGORIES:") + EscapeText(item.Project));
        if (todo) {
            line(QStringLiteral("DUE;VALUE=DATE:") + DateValue(item.Date));
            line(QStringLiteral("PERCENT-COMPLETE:%1").arg(item.Progress));
            // Done wins over progress; otherwise progress 50 gives IN-PROCESS and progress 0 gives
            // NEEDS-ACTION.
            line(QStringLiteral("STATUS:") + (item.Done               ? QStringLiteral("COMPLETED")
                                              : item.Progress > 0    ? QStringLiteral("IN-PROCESS")
                                                                     : QStringLiteral("NEEDS-ACTION")));
            line(QStringLiteral("END:VTODO"));
        } else {
            line(QStringLiteral("DTSTART;VALUE=DATE:") + DateValue(item.Date));
            // DTEND is the following day because the end is exclusive, so the event covers exactly
            // one whole day; TRANSPARENT keeps it from marking that day busy.
            line(QStringLiteral("DTEND;VALUE=DATE:") + DateValue(item.Date.addDays(1)));
            line(QStringLiteral("TRANSP:TRANSPARENT"));
            line(QStringLiteral("END:VEVENT"));
        }
    }
    line(QStringLiteral("END:VCALENDAR"));
    return out;
}

}  // namespace planning::ics
