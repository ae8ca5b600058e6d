/*
 * Converts between QString and Windows-1252 bytes. Characters below 0x80 and from 0xA0 to 0xFF
 * keep their value; the 32 bytes from 0x80 to 0x9F go through kHigh in both directions. Encode
 * first looks for a character without a byte and throws EncodeError naming it, while TryEncode
 * gives nothing instead. Decode cannot fail, because every byte has a character.
 */
#include "platform/core/Cp1252.h"

namespace cp1252 {
namespace {

// 0x80..0x9F; the five bytes the code page leaves undefined map to the C1
// control of the same value so that whatever the database holds round-trips.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

EncodeError::EncodeError(const QString &text, qsizetype pos)
    : std::runtime_error(UnencodableMessage(text, pos).toStdString()), character(text.at(pos)), position(pos) {}

std::optional<char> ByteFor(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<char>(ch);
    // A character found at entry i of the table becomes byte 0x80 + i.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

qsizetype FirstUnencodable(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!ByteFor(text.at(i).unicode())) return i;
    return -1;
}

std::optional<QByteArray> TryEncode(const QString &text) {
    QByteArray out;
    // One byte per UTF-16 unit; a surrogate never has a byte, so any character outside the basic
    // plane makes the encoding fail.
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        auto b = ByteFor(text.at(i).unicode());
        if (!b) return std::nullopt;
        out[i] = *b;
    }
    return out;
}

QByteArray Encode(const QString &text) {
    const qsizetype bad = FirstUnencodable(text);
    if (bad >= 0) throw EncodeError(text, bad);
    // FirstUnencodable has just found no bad character, so TryEncode returns a value here.
    return *TryEncode(text);
}

QString Decode(const char *bytes, qsizetype length) {
    QString out(length, Qt::Uninitialized);
    // Written through the raw buffer: every row the datasets read passes
    // here, and the checked index operator costs more than the lookup.
    QChar *to = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Bytes 0x80 to 0x9F come from the table, and every other byte is its own code point.
        to[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

QString Decode(const QByteArray &bytes) { return Decode(bytes.constData(), bytes.size()); }

QString UnencodableMessage(const QString &text, qsizetype at) {
    const QChar ch = text.at(at);
    // A surrogate pair is reported as one code point instead of its first half.
    if (ch.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return UnencodableMessage(QChar::surrogateToUcs4(ch, text.at(at + 1)));
    return UnencodableMessage(char32_t(ch.unicode()));
}

QString UnencodableMessage(char32_t codePoint) {
    // Uppercase hex padded to four digits: 0x3A9 gives "03A9".
    const QString code = QString::number(uint(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    const bool printable = QChar::isPrint(codePoint) && !QChar::isSurrogate(codePoint);
    // A character that cannot be printed is named only by its code.
    const QString shown = printable ? QStringLiteral("\"%1\" ").arg(QString::fromUcs4(&codePoint, 1)) : QString();
    return QStringLiteral("Das Zeichen %1(U+%2) kann nicht gespeichert werden: erlaubt sind nur "
                          "Zeichen des westeuropäischen Zeichensatzes (Windows-1252)")
        .arg(shown, code);
}

}  // namespace cp1252
