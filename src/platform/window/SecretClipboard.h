#pragma once
// The desktop's clipboard for a password: the clipboard only (never the
// X11 selection, which any click would paste), with the hint
// "x-kde-passwordManagerHint: secret" that clipboard managers honour by not
// keeping it in their history.

#include <QMimeData>
#include <QPointer>

#include "vault/core/SecretCopy.h"

class TQtSecretClipboard : public vault::TSecretClipboard {
public:
    static constexpr const char *kHintFormat = "x-kde-passwordManagerHint";
    void PutSecret(const QString &text) override;
    bool HoldsSecret() const override;
    void Clear() override;

private:
    // Qt deletes the data once another program owns the clipboard.
    QPointer<QMimeData> ours_;
};
