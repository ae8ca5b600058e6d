#pragma once
// A password put on the clipboard: for how long ("[sicherheit]
// zwischenablage_sekunden=" in tresoro.ini, 10 seconds unless set, 0 =
// until the program ends), cleared then only if the clipboard still holds
// it (what the user copied meanwhile stays), and at the end of the program.
// The clipboard itself is reached through a port the window provides.

#include <QObject>
#include <QString>
#include <QTimer>

namespace vault {

constexpr int kClipboardDefaultSeconds = 10;

// The setting from "tresoro.ini" in the program folder; the default when
// the file, the key or a valid value (a whole number from 0) is missing.
int ClipboardSeconds(const QString &programFolder);

// What the status line says after a copy, and once the time cleared it.
QString CopiedStatusText(int seconds);
QString ClearedStatusText();
// The log line: names the record, never the password.
QString CopiedLogText(const QString &userId, const QString &project);

// The password as a window shows it: a blank at its start or end is drawn
// as "␣", which no stored password can hold (it is no Windows-1252
// character), so every blank that matters can be seen.
QString VisibleEdges(const QString &password);

class TSecretClipboard {
public:
    virtual ~TSecretClipboard() = default;
    // Puts the text on the clipboard (not the selection), marked as a secret
    // for clipboard managers.
    virtual void PutSecret(const QString &text) = 0;
    // The clipboard still holds what PutSecret put there.
    virtual bool HoldsSecret() const = 0;
    virtual void Clear() = 0;
};

class TClipboardGuard : public QObject {
    Q_OBJECT
public:
    explicit TClipboardGuard(TSecretClipboard &clipboard, QObject *parent = nullptr);
    // Clears what is still ours.
    ~TClipboardGuard() override;

    // Puts the password on the clipboard for `seconds` (0: until the end).
    void Copy(const QString &password, int seconds);
    // Clears the clipboard when it still holds the copied password; true
    // when it did.
    bool ClearIfOurs();
    bool Armed() const { return timer_.isActive(); }

signals:
    // The set time ran out and the password was taken off the clipboard.
    void TimeCleared();

private:
    TSecretClipboard &clipboard_;
    QTimer timer_;
    bool copied_ = false;
};

}  // namespace vault
