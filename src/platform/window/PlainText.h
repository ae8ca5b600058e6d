#pragma once
// Text that users typed, shown where Qt would otherwise guess markup from it
// (tool tips, labels): "<b>fett</b>" stays as typed and "<Kunde>" is not
// swallowed as an unknown tag.

#include <QString>

class QLabel;

namespace plain {
// The text as a tool tip shows it unchanged, its line breaks kept; empty
// text stays empty (no tool tip).
QString ToolTip(const QString &text);
// The label shows every text it is given as it is.
QLabel *Label(QLabel *label);
}  // namespace plain
