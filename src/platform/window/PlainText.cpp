#include "platform/window/PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace plain {

QString ToolTip(const QString &text) {
    // A tool tip has no text format of its own; only a text it would read as
    // markup is handed over as markup that shows the text itself.
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<qt>") + Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) + QStringLiteral("</qt>");
}

QLabel *Label(QLabel *label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace plain
