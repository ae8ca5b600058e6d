/*
 * Tests the stopwatch's German-formatted output with its self-chosen unit, and its measured
 * intervals. The interval test drives the timer with a counter it controls, so each elapsed value
 * is known exactly. A last test runs the timer on the real clock. The formatted texts use a comma
 * for the decimal point and a dot between thousands, as the text formatting tests also show.
 */
#include <QtTest>

#include "platform/core/Cp1252.h"
#include "platform/core/Stopwatch.h"

class TestStopwatch : public QObject {
    Q_OBJECT
private slots:
    void formatsWithTheFittingUnit_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("autoUnit");
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds") << 45.1e-3 << true << QStringLiteral("45,100000000 ms");
        QTest::newRow("seconds") << 1.5 << true << QStringLiteral("1,500000000 s.");
        QTest::newRow("over 100 seconds") << 1234.5 << true << QStringLiteral("1.234,500000000 s.");
        QTest::newRow("microseconds") << 2e-6 << true << QStringLiteral("2,000000000 \u00B5s");
        QTest::newRow("nanoseconds") << 50e-9 << true << QStringLiteral("50,000000000 ns");
        // 99.95 ms is not shown in milliseconds but as 99.950 µs, so the unit is stepped down
        // below its usual range.
        QTest::newRow("between 99.9 and 100 goes down a unit") << 99.95e-3 << true
                                                               << QStringLiteral("99.950,000000000 \u00B5s");
        // 0.1 s exactly is also shown in microseconds, as 100.000 µs.
        QTest::newRow("exactly 0.1 s") << 0.1 << true << QStringLiteral("100.000,000000000 \u00B5s");
        // Zero matches no larger unit and ends at the smallest one, nanoseconds.
        QTest::newRow("nothing fits") << 0.0 << true << QStringLiteral("0,000000000 ns");
        // With autoUnit off, the value always stays in seconds, even when it is small.
        QTest::newRow("fixed seconds") << 45.1e-3 << false << QStringLiteral("0,045100000 s.");
    }
    void formatsWithTheFittingUnit() {
        QFETCH(double, seconds);
        QFETCH(bool, autoUnit);
        QFETCH(QString, text);
        QCOMPARE(TQTimer::FormatSeconds(seconds, autoUnit), text);
    }

    void measuresIntervals() {
        qint64 ticks = 1000;
        // The clock lambda returns the ticks variable, and 1'000'000'000 ticks make a second, so
        // one tick is a nanosecond; the 45'100'000 ticks added below are 45.1 ms.
        TQTimer timer([&ticks] { return ticks; }, 1'000'000'000);
        timer.StartMark();
        ticks += 45'100'000;
        timer.StopMark();
        QCOMPARE(timer.ElapsedText(0), QStringLiteral("45,100000000 ms"));
        // The micro sign encodes to the single code-page byte 0xB5, so the unit text can be
        // stored.
        QCOMPARE(cp1252::Encode(TQTimer::FormatSeconds(3e-6, true)), QByteArray("3,000000000 \xB5s"));

        // StopMark ends the latest open interval; an open one runs until now.
        timer.ClearMarks();
        QCOMPARE(timer.Count(), 0);
        // With no marks left, asking for interval 0 gives an empty text rather than failing.
        QCOMPARE(timer.ElapsedText(0), QString());
        ticks = 0;
        // Trace: mark 0 opens at 0 and mark 1 at 10; the stop at 20 closes mark 1 (10 ns). Mark 2
        // runs 30 to 40 (10 ns). The second stop at 40 closes mark 0 (40 ns). Mark 3 opens at 100
        // and is read at 150 while still open (50 ns).
        timer.StartMark();
        ticks = 10;
        timer.StartMark();
        ticks = 20;
        timer.StopMark();
        ticks = 30;
        timer.StartMark();
        ticks = 40;
        timer.StopMark();
        timer.StopMark();
        ticks = 100;
        timer.StartMark();
        ticks = 150;
        QCOMPARE(timer.Elapsed(0), 40e-9);
        QCOMPARE(timer.Elapsed(1), 10e-9);
        QCOMPARE(timer.Elapsed(2), 10e-9);
        QCOMPARE(timer.Elapsed(3), 50e-9);
        // Only four marks exist, so index 4 gives an empty result.
        QVERIFY(!timer.Elapsed(4));
    }

    void runsOnThePerformanceCounter() {
        TQTimer timer;
        timer.StartMark();
        QTest::qSleep(20);
        timer.StopMark();
        // The sleep is 20 ms; the check allows down to 19 ms for the clock's granularity.
        QVERIFY(*timer.Elapsed(0) >= 0.019);
        QVERIFY(timer.ElapsedText(0).endsWith(QStringLiteral(" ms")));
    }
};

QTEST_GUILESS_MAIN(TestStopwatch)
#include "test_stopwatch.moc"
