#pragma once
// What the user types or a script passes in, judged the same way by every
// front end: the code page must hold it, and a name or other single-line text
// holds no control characters (a line break or an escape sequence in a name
// splits lists and steers terminals that print it).

#include <QString>

namespace typed {

enum class TKind {
    SingleLine,  // names, user IDs, descriptions: no control characters
    MultiLine,   // remarks and hints: line ends and tabs allowed
    Secret,      // passwords: any character the code page holds; never named back
};

// Why the text cannot be kept, or empty text when it can. `before` is the
// text it replaces: a stored text that already holds control characters can
// still be corrected, only new ones are refused.
QString Refusal(const QString &text, TKind kind, const QString &before = QString());

// Control and layout characters as escapes (\n, \t, \x1B, \u202E), so that a
// stored or passed-in text printed to a terminal stays on its line and cannot
// steer the terminal. Everything else is left as it is.
QString Escaped(const QString &text);

}  // namespace typed
