/*
 * Reads how long a copied password may stay on the clipboard and builds the status and log texts
 * for it. TClipboardGuard puts a password on the clipboard through the TSecretClipboard port. It
 * takes the password off when its single-shot timer runs out, when the application is about to
 * quit, or when the guard is destroyed. copied_ marks that this guard put something there, and the
 * clipboard is cleared only while the port still reports that secret, so text copied meanwhile
 * stays.
 */
#include "vault/core/SecretCopy.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace vault {

int ClipboardSeconds(const QString &programFolder) {
    // programFolder is joined directly to the file name, so it must end with a separator.
    const QString ini = programFolder + QStringLiteral("tresoro.ini");
    if (!QFileInfo::exists(ini)) return kClipboardDefaultSeconds;
    QSettings settings(ini, QSettings::IniFormat);
    const QString text = settings.value(QStringLiteral("sicherheit/zwischenablage_sekunden")).toString().trimmed();
    bool ok = false;
    const int seconds = text.toInt(&ok);
    // Beyond a day the timer's range ends; such a value means "long".
    if (!ok || seconds < 0) return kClipboardDefaultSeconds;
    // Values are capped at one day: 100000 becomes 86400, and 86400*1000 still fits the int that
    // the timer is started with.
    return qMin(seconds, 86400);
}

QString CopiedStatusText(int seconds) {
    // Short enough for the status panel to show the time.
    if (seconds == 0) return QStringLiteral("Kennwort kopiert – geleert beim Beenden");
    return QStringLiteral("Kennwort kopiert – in %1 %2 geleert")
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("Sekunde") : QStringLiteral("Sekunden"));
}

QString ClearedStatusText() { return QStringLiteral("Kennwort aus der Zwischenablage entfernt"); }

QString CopiedLogText(const QString &userId, const QString &project) {
    return QStringLiteral("Kennwort der Zugangsdaten zu UserID %1 (Projekt %2) wurde in die Zwischenablage kopiert").arg(userId, project);
}

// Only the leading and trailing runs of blanks change: " a b " becomes "␣a b␣", and the inner
// blank stays.
QString VisibleEdges(const QString &password) {
    QString shown = password;
    const QChar blank(0x2423);
    for (qsizetype i = 0; i < shown.size() && shown.at(i) == QLatin1Char(' '); ++i) shown[i] = blank;
    for (qsizetype i = shown.size() - 1; i >= 0 && shown.at(i) == QLatin1Char(' '); --i) shown[i] = blank;
    return shown;
}

TClipboardGuard::TClipboardGuard(TSecretClipboard &clipboard, QObject *parent) : QObject(parent), clipboard_(clipboard) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The signal is sent only when the clear actually removed the password.
        if (ClearIfOurs()) emit TimeCleared();
    });
    // Before the application object goes, not only when this guard does.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TClipboardGuard::ClearIfOurs);
}

TClipboardGuard::~TClipboardGuard() { ClearIfOurs(); }

void TClipboardGuard::Copy(const QString &password, int seconds) {
    // A new copy restarts the count. With 0 seconds no timer is started, and clearing is left to
    // quit time or the destructor.
    timer_.stop();
    clipboard_.PutSecret(password);
    copied_ = true;
    if (seconds > 0) timer_.start(seconds * 1000);
}

bool TClipboardGuard::ClearIfOurs() {
    timer_.stop();
    if (!copied_) return false;
    // copied_ is reset before the port is asked, so a later call, for example at quit after the
    // timer has already cleared, does nothing.
    copied_ = false;
    if (!clipboard_.HoldsSecret()) return false;
    clipboard_.Clear();
    return true;
}

}  // namespace vault
