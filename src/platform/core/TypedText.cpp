/*
 * Judges typed text by kind: the code page check comes first for every kind, then single-line and
 * multi-line text are checked for control characters against the text being replaced. Escaped
 * rewrites control and layout characters as visible escapes.
 */
#include "platform/core/TypedText.h"

#include "platform/core/Cp1252.h"

namespace typed {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Characters that move or reorder what follows them on a terminal line.
bool IsLayout(char32_t c) {
    return c == 0x2028 || c == 0x2029 || QChar::category(c) == QChar::Other_Format;
}

// At least four uppercase hex digits: U+1B gives "001B".
QString Code(char32_t c) { return QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')); }

}  // namespace

QString Refusal(const QString &text, TKind kind, const QString &before) {
    const qsizetype bad = cp1252::FirstUnencodable(text);
    if (bad >= 0)
        return kind == TKind::Secret
                   ? QStringLiteral("Das Kennwort enthält ein Zeichen, das nicht gespeichert werden kann: erlaubt sind nur "
                                    "Zeichen des westeuropäischen Zeichensatzes (Windows-1252)")
                   : cp1252::UnencodableMessage(text, bad);
    if (kind == TKind::Secret) return {};
    auto refused = [kind](QChar ch) {
        if (!IsControl(ch.unicode())) return false;
        // Single-line text refuses every control character; multi-line text lets line ends and
        // tabs through.
        return kind == TKind::SingleLine || (ch != QLatin1Char('\n') && ch != QLatin1Char('\r') && ch != QLatin1Char('\t'));
    };
    qsizetype had = 0;
    for (QChar ch : before) had += refused(ch) ? 1 : 0;
    QChar first;
    qsizetype has = 0;
    for (QChar ch : text)
        if (refused(ch) && has++ == 0) first = ch;
    // Only a rise in the count is refused: a name that already held one tab and still holds it
    // passes, a second one is refused, and the message names the first refused character of the
    // new text.
    if (has <= had) return {};
    QString message = QStringLiteral("Das Steuerzeichen U+%1 kann nicht gespeichert werden").arg(Code(first.unicode()));
    if (kind == TKind::SingleLine)
        message += QStringLiteral(": ein Name steht auf einer Zeile, ohne Zeilenumbruch, Tabulator oder andere Steuerzeichen");
    return message;
}

QString Escaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const char32_t c = ch.unicode();
        if (c == U'\n')
            out += QLatin1String("\\n");
        else if (c == U'\r')
            out += QLatin1String("\\r");
        else if (c == U'\t')
            out += QLatin1String("\\t");
        else if (IsControl(c))
            out += QStringLiteral("\\x") + QString::number(uint(c), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else if (IsLayout(c))
            out += QStringLiteral("\\u") + Code(c);
        else
            out += ch;
    }
    return out;
}

}  // namespace typed
