// The calendar file: which rows it holds, RFC 5545 escaping and folding, and
// a real reader (Python's icalendar package) getting back the same dates,
// texts and states.

#include <QProcess>
#include <QTimeZone>
#include <QtTest>

#include "planning/core/ICalendar.h"
#include "store/StoreFixture.h"

using namespace planning::ics;

namespace {

// Rows chosen to stress the export: project 1's name and appointment 1's text hold commas,
// semicolons and an ampersand, and appointment 2 holds a backslash, so the reader only gets them
// back if escaping is undone correctly. Appointment 3 has no date and to-do 4 has no due date.
// To-do 5 is due on 2000-01-01, which counts as no due date, as ShownDueDate in the rules test
// shows. That leaves five exported rows.
QStringList Seed() {
    return {
        QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (1, 'Büro & Haus; Süd')"),
        QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (2, 'Garten')"),
        QStringLiteral("insert into TBLTERMINE (ID, TERMINDATUM, BESCHREIBUNG, PROJEKTID) values (1, '2026-11-14', 'Zahnarzt, Dr. Weiß; 9 Uhr', 1)"),
        QStringLiteral("insert into TBLTERMINE (ID, TERMINDATUM, BESCHREIBUNG, PROJEKTID) values (2, '2026-12-31', 'Silvester \\ Feier', 2)"),
        QStringLiteral("insert into TBLTERMINE (ID, TERMINDATUM, BESCHREIBUNG, PROJEKTID) values (3, NULL, 'ohne Datum', 1)"),
        QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, FORTSCHRITT, ERLEDIGT, BISTERMIN, PROJEKTID) values (1, 'offen', 0, 0, '2026-11-20', 1)"),
        QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, FORTSCHRITT, ERLEDIGT, BISTERMIN, PROJEKTID) values (2, 'halb', 50, 0, '2026-11-21', 1)"),
        QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, FORTSCHRITT, ERLEDIGT, BISTERMIN, PROJEKTID) values (3, 'fertig', 100, 1, '2026-11-22', 2)"),
        QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, FORTSCHRITT, ERLEDIGT, BISTERMIN, PROJEKTID) values (4, 'kein Datum', 25, 0, NULL, 1)"),
        QStringLiteral("insert into TBLTODO (ID, BESCHREIBUNG, FORTSCHRITT, ERLEDIGT, BISTERMIN, PROJEKTID) values (5, 'alt', 25, 0, '2000-01-01', 1)"),
    };
}

// What the reader makes of the file: one line per item.
const char *const kReader = R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for c in cal.walk():
    if c.name not in ('VEVENT', 'VTODO'):
        continue
    cats = [str(x) for x in c.get('categories').cats]
    if c.name == 'VEVENT':
        when = '%s..%s' % (c.decoded('dtstart'), c.decoded('dtend'))
        state = ''
    else:
        when = str(c.decoded('due'))
        state = '%d %s' % (int(c.get('percent-complete')), c.get('status'))
    print('\t'.join([c.name, str(c.get('uid')), str(c.get('summary')), '|'.join(cats), when, state]))
)";

}  // namespace

class TestICalendar : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs raw text with the form EscapeText must produce for an iCalendar TEXT value.
    void escapesText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << QStringLiteral("Zahnarzt") << QStringLiteral("Zahnarzt");
        QTest::newRow("separators") << QStringLiteral("a,b;c") << QStringLiteral("a\\,b\\;c");
        // The input is a, backslash, comma. The backslash is doubled first and the comma escaped
        // after that. Escaping the comma first would add a backslash that then got doubled as
        // well.
        QTest::newRow("backslash first") << QStringLiteral("a\\,") << QStringLiteral("a\\\\\\,");
        // CRLF counts as a single line end, so "1\r\n2\n3" gives two literal \n sequences, not
        // three.
        QTest::newRow("line ends") << QStringLiteral("1\r\n2\n3") << QStringLiteral("1\\n2\\n3");
        // The 0x1B control character is written out as the visible text \x1B, and the printable
        // characters after it stay as they are.
        QTest::newRow("control character") << QStringLiteral("a\x1b[31m") << QStringLiteral("a\\x1B[31m");
        // Colons are not escaped in TEXT values, so a time of day passes through unchanged.
        QTest::newRow("colon stays") << QStringLiteral("9:30") << QStringLiteral("9:30");
    }
    void escapesText() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(EscapeText(text), escaped);
    }

    // Lines of at most 75 octets; a folded line goes on after CRLF and one
    // blank; a character of several octets is never split.
    void foldsLongLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("folded");
        // Exactly 75 octets fit on one line; only the CRLF terminator is appended.
        QTest::newRow("75 octets stay") << QString(75, QLatin1Char('a')) << QByteArray(75, 'a') + "\r\n";
        // The 76th octet goes to a continuation line that starts with CRLF and one blank.
        QTest::newRow("76 octets fold") << QString(76, QLatin1Char('a')) << QByteArray(75, 'a') + "\r\n a\r\n";
        // 74 ASCII octets plus the two-octet UTF-8 ä make 76 octets. The fold comes after 74 so
        // that ä is not cut between its two octets.
        QTest::newRow("umlaut at the edge") << QString(74, QLatin1Char('a')) + QStringLiteral("ä")
                                            << QByteArray(74, 'a') + "\r\n \xc3\xa4\r\n";
        // 150 octets: the first line takes 75. Each continuation line spends one octet on its
        // leading blank, so it carries only 74. That leaves 75 + 74 = 149 octets on two lines, and
        // the last b on a third.
        QTest::newRow("second line holds 74") << QString(75 + 74 + 1, QLatin1Char('b'))
                                              << QByteArray(75, 'b') + "\r\n " + QByteArray(74, 'b') + "\r\n b\r\n";
    }
    void foldsLongLines() {
        QFETCH(QString, line);
        QFETCH(QByteArray, folded);
        QCOMPARE(FoldLine(line), folded);
    }

    void readerGetsBackDatesTextsAndStates() {
        StoreFixture store;
        for (const QString &s : Seed()) store.Exec(s);
        const QList<TItem> items = ReadItems(*store.dm);
        QCOMPARE(items.size(), 5);  // no appointment without a date, no to-do without a due date
        // Restricted with {2}, the count matches project 2's rows: appointment 2 and to-do 3.
        QCOMPARE(ReadItems(*store.dm, {2}).size(), 2);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tresoro.ics"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QList<TItem> all = items;
        // A copy of the first item under a new Id, with a text far over 75 octets. Its trailing
        // run of ä forces folds inside multi-octet text, and the reader must join the pieces back
        // together.
        TItem longOne = items.first();
        longOne.Id = 99;
        longOne.Text = QStringLiteral("Ein sehr langer Termin mit Ümläuten, der weit über eine gefaltete Zeile hinaus reicht: ") +
                       QString(80, QChar(0xE4));
        all << longOne;
        // A fixed UTC moment is passed rather than the current time.
        const QByteArray bytes = Write(all, QDateTime(QDate(2026, 12, 13), QTime(11, 0), QTimeZone::utc()));
        f.write(bytes);
        f.close();
        // Splitting on '\n' leaves the '\r' on each piece, so the limit is 75 content octets plus
        // one CR.
        for (const QByteArray &line : bytes.split('\n')) QVERIFY2(line.size() <= 76, line.constData());

        QProcess python;
        // The reader script is run through -c, and the written file becomes its sys.argv[1].
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), file});
        QVERIFY(python.waitForFinished(60000));
        const QString err = QString::fromUtf8(python.readAllStandardError());
        // A missing package is checked before the exit code, so the test is skipped instead of
        // failing.
        if (err.contains(QStringLiteral("No module named 'icalendar'")))
            QSKIP("Python's icalendar package is missing (Debian package python3-icalendar)");
        QVERIFY2(python.exitCode() == 0, qPrintable(err));
        const QStringList got = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // All-day appointments end on the following day, crossing the year for 2026-12-31. To-do
        // states follow progress: 0 gives NEEDS-ACTION, 50 IN-PROCESS and 100 COMPLETED.
        // Appointments print an empty state field.
        const QStringList expected{
            QStringLiteral("VEVENT\ttermin-1@tresoro\tZahnarzt, Dr. Weiß; 9 Uhr\tBüro & Haus; Süd\t2026-11-14..2026-11-15\t"),
            QStringLiteral("VEVENT\ttermin-2@tresoro\tSilvester \\ Feier\tGarten\t2026-12-31..2027-01-01\t"),
            QStringLiteral("VTODO\ttodo-1@tresoro\toffen\tBüro & Haus; Süd\t2026-11-20\t0 NEEDS-ACTION"),
            QStringLiteral("VTODO\ttodo-2@tresoro\thalb\tBüro & Haus; Süd\t2026-11-21\t50 IN-PROCESS"),
            QStringLiteral("VTODO\ttodo-3@tresoro\tfertig\tGarten\t2026-11-22\t100 COMPLETED"),
            QStringLiteral("VEVENT\ttermin-99@tresoro\t") + longOne.Text + QStringLiteral("\tBüro & Haus; Süd\t2026-11-14..2026-11-15\t"),
        };
        // The whole list is compared in order, so Write must keep the order of the items it was
        // given.
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestICalendar)
#include "test_icalendar.moc"
