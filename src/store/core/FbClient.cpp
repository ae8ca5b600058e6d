#include "store/core/FbClient.h"

#include <QDir>
#include <QFile>
#include <map>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>
#include <dlfcn.h>
#include <ibase.h>
#include <memory>
#include <unistd.h>

using namespace Firebird;

namespace {

// The embedded engine keeps its lock files in one folder per machine by
// default; when another account created it with restrictive rights the
// attach fails, so each account gets its own folder unless one is chosen.
void ChooseLockFolder() {
    if (std::getenv("FIREBIRD_LOCK")) return;
    const QString folder = QDir::tempPath() + QStringLiteral("/firebird-") + QString::number(getuid());
    QDir().mkpath(folder);
    setenv("FIREBIRD_LOCK", QFile::encodeName(folder).constData(), 0);
}

}  // namespace

const char *FbClient::DefaultLibrary() { return "libfbclient.so.2"; }

FbClient &FbClient::Instance() { return Load(QString::fromLatin1(DefaultLibrary())); }

FbClient &FbClient::Load(const QString &libraryName) {
    static QMutex mutex;
    // The library itself is never unloaded: the engine does not survive dlclose.
    static std::map<QString, std::unique_ptr<FbClient>> loaded;
    QMutexLocker lock(&mutex);
    if (auto it = loaded.find(libraryName); it != loaded.end()) return *it->second;

    ChooseLockFolder();
    void *handle = dlopen(QFile::encodeName(libraryName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw EDatabaseError(QStringLiteral("Die Firebird-Clientbibliothek %1 konnte nicht geladen werden: %2")
                                 .arg(libraryName, QString::fromLocal8Bit(dlerror())));
    using GetMaster = IMaster *(*)();
    auto getMaster = reinterpret_cast<GetMaster>(dlsym(handle, "fb_get_master_interface"));
    if (!getMaster)
        throw EDatabaseError(QStringLiteral("Die Firebird-Clientbibliothek %1 bietet keine Schnittstelle "
                                            "fb_get_master_interface").arg(libraryName));
    auto &client = loaded[libraryName];
    client.reset(new FbClient(getMaster(), handle));
    return *client;
}

FbClient::FbClient(IMaster *master, void *library)
    : master_(master), library_(library), util_(master->getUtilInterface()), provider_(master->getDispatcher()) {}

QString FbClient::ClientVersion() const {
    const unsigned v = util_->getClientVersion();
    return QStringLiteral("%1.%2").arg(v >> 8).arg(v & 0xFF);
}

QString FbClient::ClientFileVersion() const {
    using GetVersion = void (*)(char *);
    auto getVersion = reinterpret_cast<GetVersion>(dlsym(library_, "isc_get_client_version"));
    if (!getVersion) return QString();
    char buffer[256] = {};
    getVersion(buffer);
    return ReleaseOfVersionText(QString::fromLatin1(buffer));
}

QString FbClient::ReleaseOfVersionText(const QString &text) {
    // "LI-V6.3.11.33637 Firebird 3.0": the number after the V leads with the
    // compatibility level of the old interface (6.3), not the release; the
    // release's major and minor number follow the product name, its patch
    // level and build end the V-number: 3.0.11.33637.
    const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("V(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)")).match(text);
    if (!number.hasMatch()) return QString();
    const QRegularExpressionMatch product = QRegularExpression(QStringLiteral("Firebird (\\d+)\\.(\\d+)")).match(text);
    if (!product.hasMatch()) return number.captured(0).mid(1);
    return QStringList{product.captured(1), product.captured(2), number.captured(3), number.captured(4)}.join(QLatin1Char('.'));
}

QString FbClient::FormatStatus(IStatus *status) const {
    char buffer[4096];
    const unsigned length = util_->formatStatus(buffer, sizeof buffer, status);
    QString text = QString::fromLocal8Bit(buffer, qMin<unsigned>(length, sizeof buffer - 1)).trimmed();
    return text;
}

QString EngineErrorSentence(const intptr_t *vector) {
    // The first code the table knows, in the order the engine gave them (the
    // cause first, its details after); "Dynamic SQL Error" only wraps the
    // cause of a statement's failure and speaks for it when nothing else does.
    static const std::map<intptr_t, const char *> sentences = {
        {isc_io_error, "Die Datenbankdatei kann nicht gelesen oder geschrieben werden."},
        {isc_unavailable, "Die Datenbank ist nicht erreichbar."},
        {isc_bad_db_format, "Die Datei ist keine Datenbank, die das Programm lesen kann."},
        {isc_wrong_ods, "Die Datenbankdatei hat ein Format, das diese Version der Datenbank nicht liest."},
        {isc_login, "Die Anmeldung an der Datenbank wurde abgelehnt."},
        {isc_no_priv, "Für diesen Zugriff auf die Datenbank fehlen die Rechte."},
        {isc_read_only_database, "Die Datenbank kann nur gelesen werden."},
        {isc_shutdown, "Die Datenbank ist heruntergefahren."},
        {isc_lost_db_connection, "Die Verbindung zur Datenbank ist verloren."},
        {isc_network_error, "Die Verbindung zur Datenbank ist gestört."},
        {isc_deadlock, "Die Daten werden gerade anderweitig bearbeitet; bitte den Vorgang wiederholen."},
        {isc_lock_conflict, "Die Daten werden gerade anderweitig bearbeitet; bitte den Vorgang wiederholen."},
        {isc_update_conflict, "Die Daten werden gerade anderweitig bearbeitet; bitte den Vorgang wiederholen."},
        {isc_lock_timeout, "Die Daten werden gerade anderweitig bearbeitet; bitte den Vorgang wiederholen."},
        {isc_unique_key_violation, "Einen solchen Eintrag gibt es bereits."},
        {isc_no_dup, "Einen solchen Eintrag gibt es bereits."},
        {isc_foreign_key, "Der Eintrag hängt mit anderen Daten zusammen, die fehlen oder ihn noch brauchen."},
        {isc_not_valid, "Ein Wert ist für sein Feld nicht zulässig."},
        {isc_check_constraint, "Ein Wert ist für sein Feld nicht zulässig."},
        {isc_string_truncation, "Ein Text ist zu lang für sein Feld."},
        {isc_arith_except, "Ein Wert ist zu lang oder zu groß für sein Feld."},
        {isc_sys_request, "Das Betriebssystem hat einen Zugriff der Datenbank abgelehnt."},
    };
    bool statement = false;
    for (const intptr_t *v = vector; v && *v != isc_arg_end; v += *v == isc_arg_cstring ? 3 : 2) {
        if (*v != isc_arg_gds) continue;
        if (v[1] == isc_dsql_error) {
            statement = true;
            continue;
        }
        const auto it = sentences.find(v[1]);
        if (it != sentences.end()) return QString::fromUtf8(it->second);
    }
    return statement ? QStringLiteral("Die Datenbank hat eine Anweisung des Programms abgelehnt.")
                     : QStringLiteral("Die Datenbank meldet einen Fehler.");
}

QString FbClient::ErrorText(IStatus *status) const {
    return EngineErrorSentence(status->getErrors()) + QLatin1Char('\n') + FormatStatus(status);
}

void FbClient::Raise(const FbException &e) const {
    throw EDatabaseError(ErrorText(e.getStatus()));
}
