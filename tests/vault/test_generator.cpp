// The password generator: what each choice of classes and length gives,
// that every password the options allow is equally likely (chi-square
// with bounds far beyond chance, so the test does not flake), and the
// strength figure the window shows.

#include <QtTest>
#include <cmath>

#include "vault/core/PasswordGenerator.h"

using vault::TGeneratorOptions;
Q_DECLARE_METATYPE(vault::TGeneratorOptions)

namespace {
TGeneratorOptions With(int length, bool upper, bool lower, bool digits, bool symbols, bool avoid) {
    TGeneratorOptions o;
    o.Length = length;
    o.Upper = upper;
    o.Lower = lower;
    o.Digits = digits;
    o.Symbols = symbols;
    o.AvoidLookalikes = avoid;
    return o;
}

int ClassOf(QChar c) {
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) return 0;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) return 1;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return 2;
    return 3;
}
}  // namespace

class TestGenerator : public QObject {
    Q_OBJECT
private slots:
    void everyChosenClassAndNothingElse_data() {
        QTest::addColumn<TGeneratorOptions>("options");
        QTest::newRow("defaults") << TGeneratorOptions{};
        QTest::newRow("shortest, all four") << With(4, true, true, true, true, true);
        QTest::newRow("longest, with look-alikes") << With(128, true, true, true, true, false);
        QTest::newRow("no symbols") << With(20, true, true, true, false, true);
        QTest::newRow("digits only") << With(8, false, false, true, false, true);
        QTest::newRow("symbols and lower") << With(12, false, true, false, true, false);
    }
    void everyChosenClassAndNothingElse() {
        QFETCH(TGeneratorOptions, options);
        const bool chosen[4] = {options.Upper, options.Lower, options.Digits, options.Symbols};
        for (int round = 0; round < 300; ++round) {
            const QString p = vault::GeneratePassword(options);
            QCOMPARE(p.size(), options.Length);
            bool seen[4] = {};
            for (QChar c : p) {
                // Printable ASCII without the blank: every vault and code page takes it.
                QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f, qPrintable(p));
                QVERIFY2(chosen[ClassOf(c)], qPrintable(p));
                seen[ClassOf(c)] = true;
                if (options.AvoidLookalikes) QVERIFY2(!QStringLiteral("lI1O0|").contains(c), qPrintable(p));
            }
            for (int k = 0; k < 4; ++k) QCOMPARE(seen[k], chosen[k]);
        }
    }

    void lookalikesAreLeftOutOnlyWhenAsked() {
        const QString avoided = vault::GeneratorAlphabet(With(20, true, true, true, true, true));
        const QString all = vault::GeneratorAlphabet(With(20, true, true, true, true, false));
        QCOMPARE(all.size(), 94);
        QCOMPARE(avoided.size(), 88);
        for (QChar c : QStringLiteral("lI1O0|")) QVERIFY(all.contains(c) && !avoided.contains(c));
    }

    void impossibleOptionsAreRefused_data() {
        QTest::addColumn<TGeneratorOptions>("options");
        QTest::newRow("too short") << With(3, false, true, false, false, true);
        QTest::newRow("too long") << With(129, false, true, false, false, true);
        QTest::newRow("no class") << With(20, false, false, false, false, true);
    }
    void impossibleOptionsAreRefused() {
        QFETCH(TGeneratorOptions, options);
        QVERIFY(!vault::GeneratorRefusal(options).isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, vault::GeneratePassword(options));
        QCOMPARE(vault::GeneratorStrengthBits(options), 0.0);
    }

    // Every character of one class equally often.
    void charactersAreDrawnUniformly() {
        const TGeneratorOptions o = With(20, false, true, false, false, true);
        const QString alphabet = vault::GeneratorAlphabet(o);
        QHash<QChar, int> counts;
        const int draws = 4000;
        for (int i = 0; i < draws; ++i)
            for (QChar c : vault::GeneratePassword(o)) ++counts[c];
        const double expected = double(draws) * o.Length / alphabet.size();
        double chi = 0;
        for (QChar c : alphabet) chi += std::pow(counts.value(c) - expected, 2) / expected;
        // 24 degrees of freedom: mean 24; 90 lies past one in a billion.
        QVERIFY2(chi < 90, qPrintable(QString::number(chi)));
    }

    // With a class required, the number of digits in a password follows the
    // count of passwords that have it, and no position is favoured: placing
    // the required characters first, or filling up after them, shows here.
    void requiredClassesKeepEveryPasswordEquallyLikely() {
        const TGeneratorOptions o = With(4, true, false, true, false, true);  // 24 upper, 8 digits
        const int draws = 30000;
        int byDigits[5] = {};
        int digitAt[4] = {};
        for (int i = 0; i < draws; ++i) {
            const QString p = vault::GeneratePassword(o);
            int digits = 0;
            for (int pos = 0; pos < 4; ++pos)
                if (p.at(pos).isDigit()) {
                    ++digits;
                    ++digitAt[pos];
                }
            ++byDigits[digits];
        }
        QCOMPARE(byDigits[0] + byDigits[4], 0);
        // Passwords with k digits: C(4,k) 8^k 24^(4-k).
        const double weight[5] = {0, 4.0 * 8 * 24 * 24 * 24, 6.0 * 64 * 24 * 24, 4.0 * 512 * 24, 0};
        const double total = weight[1] + weight[2] + weight[3];
        double chi = 0;
        for (int k = 1; k <= 3; ++k) {
            const double expected = draws * weight[k] / total;
            chi += std::pow(byDigits[k] - expected, 2) / expected;
        }
        QVERIFY2(chi < 40, qPrintable(QString::number(chi)));  // 2 degrees of freedom
        const double perPosition = (digitAt[0] + digitAt[1] + digitAt[2] + digitAt[3]) / 4.0;
        double chiPos = 0;
        for (int pos = 0; pos < 4; ++pos) chiPos += std::pow(digitAt[pos] - perPosition, 2) / perPosition;
        QVERIFY2(chiPos < 40, qPrintable(QString::number(chiPos)));  // 3 degrees of freedom
    }

    void strengthCountsThePasswordsTheOptionsAllow_data() {
        QTest::addColumn<TGeneratorOptions>("options");
        QTest::addColumn<double>("bits");
        QTest::newRow("one class: length times log2 of 25") << With(10, false, true, false, false, true) << 10 * std::log2(25.0);
        // Two of 25 lower and 8 digits, one of each: 2 * 25 * 8 passwords.
        QTest::newRow("two classes, both required") << With(4, false, true, true, false, true)
                                                    << std::log2(std::pow(33.0, 4) - std::pow(25.0, 4) - std::pow(8.0, 4));
        QTest::newRow("defaults, about 129 bits") << TGeneratorOptions{} << 20 * std::log2(88.0) - 0.0;
    }
    void strengthCountsThePasswordsTheOptionsAllow() {
        QFETCH(TGeneratorOptions, options);
        QFETCH(double, bits);
        // The defaults lose a little to the required classes, well under a bit.
        QVERIFY2(std::abs(vault::GeneratorStrengthBits(options) - bits) < (options.Length == 20 ? 0.5 : 1e-9),
                 qPrintable(QString::number(vault::GeneratorStrengthBits(options))));
    }
};


QTEST_GUILESS_MAIN(TestGenerator)
#include "test_generator.moc"
