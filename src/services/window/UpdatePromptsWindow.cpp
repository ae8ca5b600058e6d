/*
 * Shows the update engine's prompts as Qt dialogs and hands web addresses to the desktop. WhatsNew
 * and License each build a read-only text window through TextWindow, add their own controls, run
 * it modally through TDialogs, and delete it before returning the answer. ShowUrl, and HtmlDialog
 * through it, opens only addresses that MayOpen accepts.
 */
#include "services/window/UpdatePromptsWindow.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/core/ChildProcess.h"
#include "platform/core/Dialogs.h"

namespace {

// A read-only text in a 400 x 400 window; the caller adds its controls.
QDialog *TextWindow(QWidget *parent, const TTextDialog &d, QVBoxLayout *&layout) {
    // The dialog is returned unshown, and each caller deletes it after ShowModal. The layout goes
    // back through the reference so that callers can add their controls below the text.
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("UpdateTextDialog"));
    dialog->setWindowTitle(d.Caption);
    dialog->resize(400, 400);
    layout = new QVBoxLayout(dialog);
    auto *text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("UpdateText"));
    text->setReadOnly(true);
    text->setPlainText(d.Text);
    // Stretch 1 gives the text all the height the added controls leave.
    layout->addWidget(text, 1);
    return dialog;
}

}  // namespace

bool TWindowUpdatePrompts::WhatsNew(const TTextDialog &d) {
    QVBoxLayout *layout = nullptr;
    // parent_ is a QPointer, so if the parent is destroyed this yields a top-level window rather
    // than a dangling parent.
    QDialog *dialog = TextWindow(parent_, d, layout);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(d.OkButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(d.CancelButton, QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("UpdateOk"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Only the OK button's accepted role returns true; the cancel button, Escape and closing the
    // window all give false.
    const bool accepted = TDialogs::Current().ShowModal(dialog) == QDialog::Accepted;
    delete dialog;
    return accepted;
}

bool TWindowUpdatePrompts::License(const TTextDialog &d) {
    QVBoxLayout *layout = nullptr;
    QDialog *dialog = TextWindow(parent_, d, layout);
    auto *accept = new QRadioButton(d.Accept, dialog);
    auto *notAccept = new QRadioButton(d.NotAccept, dialog);
    accept->setObjectName(QStringLiteral("UpdateAccept"));
    notAccept->setObjectName(QStringLiteral("UpdateNotAccept"));
    notAccept->setChecked(true);  // Enter on the window never accepts
    layout->addWidget(accept);
    layout->addWidget(notAccept);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(d.OkButton, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("UpdateOk"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // Acceptance needs both OK and the accept radio. OK with "not accept" still selected, or
    // closing the window, returns false. Both radios share the dialog as parent, so only one can
    // be checked.
    const bool accepted = TDialogs::Current().ShowModal(dialog) == QDialog::Accepted && accept->isChecked();
    delete dialog;
    return accepted;
}

bool TWindowUpdatePrompts::MayOpen(const QString &url) {
    const QUrl u(url);
    return u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) && !u.host().isEmpty();
}

// HtmlDialog shows no window of its own; it goes through the same checks as ShowUrl.
void TWindowUpdatePrompts::HtmlDialog(const QString &url) { ShowUrl(url); }

void TWindowUpdatePrompts::ShowUrl(const QString &url) {
    if (!MayOpen(url)) return;  // no file, script or program address from a server
    MarkDescriptorsCloseOnExec();  // the desktop's browser gets no database handle
    QDesktopServices::openUrl(QUrl(url));
}
