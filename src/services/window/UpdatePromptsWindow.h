#pragma once
// The update engine's prompts on the desktop: the news and licence texts in
// 400 x 400 windows with the control file's button texts (the licence's
// "not accept" preselected, so Enter never accepts), and web pages opened
// by the desktop, http and https only.

#include <QPointer>
#include <QWidget>

#include "services/core/update/UpdatePrompts.h"

class QDialog;

class TWindowUpdatePrompts : public TUpdatePrompts {
public:
    explicit TWindowUpdatePrompts(QWidget *parent) : parent_(parent) {}
    bool WhatsNew(const TTextDialog &dialog) override;
    bool License(const TTextDialog &dialog) override;
    void HtmlDialog(const QString &url) override;
    void ShowUrl(const QString &url) override;

    // The addresses the desktop may open.
    static bool MayOpen(const QString &url);

private:
    QPointer<QWidget> parent_;
};
