#pragma once
// What the user reads in the tool tip on screen: its label's text, rendered
// the way the label renders it (markup read as markup), so that a test sees
// a swallowed "<Kunde>" or a bold "<b>" as the user does.

#include <QApplication>
#include <QLabel>
#include <QTextDocument>

inline QString ShownText(const QLabel *label) {
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The tool tip on screen, or empty text when none is shown.
inline QString ShownToolTip() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            if (auto *label = qobject_cast<QLabel *>(w)) return ShownText(label);
    return QString();
}
