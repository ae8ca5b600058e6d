/*
 * Tests the code-page text layer and the rules for typed text. Bytes are decoded to characters and
 * encoded back, and any character the code page cannot hold is refused with a message that names
 * it. The rules for typed text say what a name, a remark or a password may contain. One function
 * escapes whatever would steer a terminal. German date and number formats are checked, along with
 * an upper-casing that raises only A to Z.
 */
#include <QtTest>

#include "platform/core/Cp1252.h"
#include "platform/core/GermanFormat.h"
#include "platform/core/TypedText.h"

class TestText : public QObject {
    Q_OBJECT
private slots:
    // Each of the 256 byte values must decode to exactly one character and encode back to the same
    // byte, so nothing is lost in either direction.
    void roundTripsEveryByte() {
        QByteArray all;
        for (int b = 0; b < 256; ++b) all.append(char(b));
        const QString text = cp1252::Decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(cp1252::Encode(text), all);
    }
    void mapsTheHighRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Each row checks both directions for characters that sit in the range 0x80 to 0xFF.
        QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80");
        QTest::newRow("bullet") << QStringLiteral("•") << QByteArray("\x95");
        QTest::newRow("micro") << QStringLiteral("µ") << QByteArray("\xB5");
        QTest::newRow("umlauts") << QStringLiteral("Büro ß") << QByteArray("B\xFCro \xDF");
        QTest::newRow("quotes") << QStringLiteral("„x“") << QByteArray("\x84x\x93");
    }
    void mapsTheHighRange() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(cp1252::Encode(text), bytes);
        QCOMPARE(cp1252::Decode(bytes), text);
    }
    void refusesWhatItCannotHold() {
        // FirstUnencodable returns the index of the first character that cannot be held: 'a' is 0,
        // 'b' is 1, and the rouble sign is 2.
        const QString text = QStringLiteral("ab\u20BDc");  // rouble sign
        QCOMPARE(cp1252::FirstUnencodable(text), 2);
        QVERIFY(!cp1252::TryEncode(text));
        // Encode throws EncodeError, while TryEncode only reports the failure through its result.
        QVERIFY_THROWS_EXCEPTION(cp1252::EncodeError, cp1252::Encode(text));
        // A character outside the BMP takes two UTF-16 units, and neither unit can be encoded.
        QVERIFY(!cp1252::TryEncode(QString::fromUtf8("\xF0\x9F\x98\x80")));  // outside the BMP
        QVERIFY(cp1252::UnencodableMessage(U'\u20BD').contains(QStringLiteral("U+20BD")));
    }
    void namesAWholeCharacter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        // The message shows the character in quotes, followed by its code point.
        QTest::newRow("rouble sign") << QStringLiteral("ab\u20BD") << QStringLiteral("Das Zeichen \"\u20BD\" (U+20BD) kann nicht gespeichert werden");
        // The emoji is named as the one code point U+1F600, not as its two surrogate halves.
        QTest::newRow("emoji outside the basic plane") << QStringLiteral("x\U0001F600") << QStringLiteral("Das Zeichen \"\U0001F600\" (U+1F600) kann");
        // A lone surrogate half is named only by its code point, with no quoted character.
        QTest::newRow("a lone surrogate half") << QString(QChar(0xD83D)) << QStringLiteral("Das Zeichen (U+D83D) kann");
    }
    void namesAWholeCharacter() {
        QFETCH(QString, text);
        QFETCH(QString, named);
        const QString message = cp1252::UnencodableMessage(text, cp1252::FirstUnencodable(text));
        QVERIFY2(message.startsWith(named), qPrintable(message));
        try {
            cp1252::Encode(text);
            QFAIL("encoded");
        } catch (const cp1252::EncodeError &e) {
            // The exception's what() text equals the message built for the same position.
            QCOMPARE(QString::fromStdString(e.what()), message);
        }
    }

    // What typed text meets, the same in the window and the terminal program.
    void refusesWhatCannotBeKept_data() {
        using typed::TKind;
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("before");
        // Each row gives the text, its kind, the previously stored text, and the start of the
        // expected refusal; an empty refusal means the text is accepted.
        QTest::addColumn<QString>("refusal");  // its start; empty when kept
        const QString control = QStringLiteral("Das Steuerzeichen U+%1 kann nicht gespeichert werden");
        const QString oneLine = QStringLiteral(": ein Name steht auf einer Zeile, ohne Zeilenumbruch, Tabulator oder andere Steuerzeichen");
        // Umlauts and the euro sign fit the code page, so a plain name is kept.
        QTest::newRow("a plain name") << QStringLiteral("Bank Ü €") << int(TKind::SingleLine) << QString() << QString();
        // A name may hold no control character at all, so the refusal adds a clause about
        // single-line names.
        QTest::newRow("escape in a name") << QStringLiteral("a\x1B[2J") << int(TKind::SingleLine) << QString() << control.arg(QStringLiteral("001B")) + oneLine;
        QTest::newRow("line break in a name") << QStringLiteral("a\nb") << int(TKind::SingleLine) << QString() << control.arg(QStringLiteral("000A")) + oneLine;
        QTest::newRow("tab in a name") << QStringLiteral("a\tb") << int(TKind::SingleLine) << QString() << control.arg(QStringLiteral("0009")) + oneLine;
        // C1 controls in the 0x80 to 0x9F range count as control characters too.
        QTest::newRow("C1 control in a name") << QString(QChar(0x9D)) << int(TKind::SingleLine) << QString() << control.arg(QStringLiteral("009D")) + oneLine;
        // The stored text already holds the ESC, so typing one more letter keeps it: a control
        // that is already saved does not block a correction.
        QTest::newRow("a stored control being corrected") << QStringLiteral("a\u001Bbc") << int(TKind::SingleLine) << QStringLiteral("a\u001Bb") << QString();
        // Adding a second ESC to one already stored is refused. This refusal starts without the
        // single-line clause.
        QTest::newRow("a second control added") << QStringLiteral("a\x1B\x1B") << int(TKind::SingleLine) << QStringLiteral("a\x1B")
                                                << control.arg(QStringLiteral("001B"));
        // A multi-line remark accepts CR LF and tab, but still refuses ESC.
        QTest::newRow("lines in a remark") << QStringLiteral("a\r\nb\tc") << int(TKind::MultiLine) << QString() << QString();
        QTest::newRow("escape in a remark") << QStringLiteral("a\x1B") << int(TKind::MultiLine) << QString() << control.arg(QStringLiteral("001B"));
        QTest::newRow("outside the code page") << QStringLiteral("\u03A9") << int(TKind::SingleLine) << QString()
                                               << QStringLiteral("Das Zeichen \"\u03A9\" (U+03A9) kann nicht gespeichert werden");
        // A password gets a general refusal that does not quote the character.
        QTest::newRow("a password outside the code page")
            << QStringLiteral("geheim\u03A9") << int(TKind::Secret) << QString()
            << QStringLiteral("Das Kennwort enthält ein Zeichen, das nicht gespeichert werden kann: erlaubt sind nur Zeichen des "
                              "westeuropäischen Zeichensatzes (Windows-1252)");
        // A tab is accepted in a password, though a name refuses it.
        QTest::newRow("a tab in a password") << QStringLiteral("a\tb") << int(TKind::Secret) << QString() << QString();
    }
    void refusesWhatCannotBeKept() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, before);
        QFETCH(QString, refusal);
        const QString why = typed::Refusal(text, typed::TKind(kind), before);
        if (refusal.isEmpty())
            QCOMPARE(why, QString());
        else
            QVERIFY2(why.startsWith(refusal), qPrintable(why));
        // A password's refusal names nothing of it.
        if (typed::TKind(kind) == typed::TKind::Secret) QVERIFY(!why.contains(QStringLiteral("03A9")) && !why.contains(QChar(0x03A9)));
    }

    void escapesWhatWouldSteerATerminal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A backslash is left as it is, so escaped output can look the same as text that was
        // typed.
        QTest::newRow("plain") << QStringLiteral("Bank Ü € \\ ok") << QStringLiteral("Bank Ü € \\ ok");
        // ASCII controls become \x with two hex digits. The ESC of a clear-screen sequence is made
        // visible, so it cannot act.
        QTest::newRow("clear screen") << QStringLiteral("a\x1B[2Jb") << QStringLiteral("a\\x1B[2Jb");
        QTest::newRow("line ends and tab") << QStringLiteral("a\r\nb\tc") << QStringLiteral("a\\r\\nb\\tc");
        QTest::newRow("bell and delete") << QStringLiteral("\x07\x7F") << QStringLiteral("\\x07\\x7F");
        // C1 controls are escaped in the same \x form.
        QTest::newRow("C1 control") << QString(QChar(0x9B)) << QStringLiteral("\\x9B");
        QTest::newRow("right-to-left override") << QStringLiteral("a\u202Eb") << QStringLiteral("a\\u202Eb");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\\u2028b");
    }
    void escapesWhatWouldSteerATerminal() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(typed::Escaped(text), shown);
    }

    void germanFormats() {
        QCOMPARE(de::DateText(QDate(2008, 7, 23)), QStringLiteral("23.07.2008"));
        QCOMPARE(de::DateTimeText(QDateTime(QDate(2007, 6, 5), QTime(14, 3, 27))), QStringLiteral("05.06.2007 14:03:27"));
        QCOMPARE(de::LogLine(QStringLiteral("Backup beendet"), QDateTime(QDate(2007, 6, 5), QTime(14, 3, 27))),
                 QStringLiteral("05.06.2007 14:03:27: Backup beendet"));
        // Numbers use a comma as the decimal point and a dot between each group of three digits;
        // the second argument is the number of decimals.
        QCOMPARE(de::FixedText(45.1, 9), QStringLiteral("45,100000000"));
        QCOMPARE(de::FixedText(1234567.5, 2), QStringLiteral("1.234.567,50"));
        QCOMPARE(de::FixedText(-999.5, 1), QStringLiteral("-999,5"));
        QCOMPARE(de::FixedText(100, 0), QStringLiteral("100"));
        QCOMPARE(de::ParseDate(QStringLiteral("29.02.2008")), QDate(2008, 2, 29));
        // ParseDate accepts only the German day.month.year form, so the ISO form gives an invalid
        // date.
        QVERIFY(!de::ParseDate(QStringLiteral("2008-02-29")).isValid());
    }
    // Only ASCII a to z are raised: ß, umlauts and accented letters keep their case, and digits
    // and symbols pass through unchanged.
    void upperCaseRaisesOnlyAToZ() {
        QCOMPARE(de::UpperAZ(QStringLiteral("Büro")), QStringLiteral("BüRO"));
        QCOMPARE(de::UpperAZ(QStringLiteral("straße äöü ÄÖÜ éè 1-2 abc@xyz.de")), QStringLiteral("STRAßE äöü ÄÖÜ éè 1-2 ABC@XYZ.DE"));
        QCOMPARE(de::UpperAZ(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
