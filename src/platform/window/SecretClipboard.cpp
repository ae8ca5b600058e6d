/*
 * Puts a password on the clipboard as text plus a hint entry, keeps a guarded pointer to that
 * data, and counts the secret as held only while the clipboard still returns that same object.
 */
#include "platform/window/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void TQtSecretClipboard::PutSecret(const QString &text) {
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(kHintFormat), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    ours_ = data;
}

bool TQtSecretClipboard::HoldsSecret() const {
    return ours_ && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == ours_.data();
}

void TQtSecretClipboard::Clear() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    ours_.clear();
}
