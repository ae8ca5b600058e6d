#include "platform/core/DatabaseLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The same file under two spellings (a link, "..") is one lock.
QString Canonical(const QString &file) {
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool Alive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

}  // namespace

TDatabaseLock::TDatabaseLock(const QString &databaseFile) : database_(Canonical(databaseFile)) {}

TDatabaseLock::~TDatabaseLock() { Release(); }

QString TDatabaseLock::LockFileBeside(const QString &databaseFile) { return Canonical(databaseFile) + QStringLiteral(".lock"); }

QString TDatabaseLock::LockFileInTemp(const QString &databaseFile) {
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(Canonical(databaseFile)), QCryptographicHash::Sha1);
    return QDir::tempPath() + QStringLiteral("/tresoro-") + QString::fromLatin1(key.toHex().left(20)) + QStringLiteral(".lock");
}

int TDatabaseLock::Open(const QString &path, bool &readOnly) {
    const QByteArray name = QFile::encodeName(path);
    // Never through a link: in a shared temporary folder it could point anywhere.
    readOnly = false;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // Somebody else's lock file still locks: flock needs no write access.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        readOnly = fd >= 0;
    }
    return fd;
}

void TDatabaseLock::ReadHolder(int fd) {
    holderProgram_.clear();
    holderPid_ = 0;
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return;
    const QString text = QString::fromUtf8(buffer, qsizetype(n)).section(QLatin1Char('\n'), 0, 0);
    bool ok = false;
    const qint64 pid = text.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    // A holder that could not write leaves the line of an earlier one.
    if (ok && Alive(pid)) {
        holderPid_ = pid;
        holderProgram_ = text.section(QLatin1Char(' '), 1).trimmed();
    }
}

QString TDatabaseLock::HolderText() const {
    if (holderPid_ <= 0) return QStringLiteral("ein anderes Programm");
    const QString program = holderProgram_.isEmpty() ? QStringLiteral("ein anderes Programm") : holderProgram_;
    return QStringLiteral("%1 (Prozess %2)").arg(program).arg(holderPid_);
}

bool TDatabaseLock::TryAcquire(const QString &program) {
    if (IsHeld()) return true;
    heldByOther_ = false;
    holderProgram_.clear();
    holderPid_ = 0;
    error_.clear();

    lockPath_ = LockFileBeside(database_);
    bool readOnly = false;
    int fd = Open(lockPath_, readOnly);
    if (fd < 0 && errno != ELOOP) {
        // A folder the user may not write to and no lock file in it yet.
        lockPath_ = LockFileInTemp(database_);
        fd = Open(lockPath_, readOnly);
    }
    if (fd < 0) {
        const int err = errno;
        error_ = QStringLiteral("Die Sperrdatei %1 kann nicht angelegt werden: %2")
                     .arg(lockPath_, QString::fromLocal8Bit(std::strerror(err)));
        return false;
    }
    auto tryLock = [fd] { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; };
    int err = tryLock();
    // Without a line the holder has just taken the lock (its line follows at
    // once) or is just letting go of it (its line went first): a moment later
    // we know which.
    for (int attempt = 0; err == EWOULDBLOCK && attempt < 10; ++attempt) {
        ReadHolder(fd);
        if (holderPid_ > 0) break;
        QThread::msleep(20);
        err = tryLock();
    }
    if (err != 0) {
        if (err == EWOULDBLOCK) {
            heldByOther_ = true;
            error_ = QStringLiteral("Die Datenbank %1 wird gerade von %2 benutzt.").arg(database_, HolderText());
        } else {
            error_ = QStringLiteral("Die Sperrdatei %1 kann nicht gesperrt werden: %2")
                         .arg(lockPath_, QString::fromLocal8Bit(std::strerror(err)));
        }
        ::close(fd);
        return false;
    }
    if (!readOnly) {
        const QByteArray line = QByteArray::number(qint64(::getpid())) + ' ' + program.toUtf8() + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, line.constData(), size_t(line.size()), 0) != ssize_t(line.size())) {
            // The lock holds all the same; only the name of the holder is missing.
        }
    }
    fd_ = fd;
    return true;
}

void TDatabaseLock::Release() {
    if (fd_ < 0) return;
    // The line goes before the lock, so nobody reads it about a holder that has gone.
    if (::ftruncate(fd_, 0) != 0) {
        // a read-only lock file: its line was somebody else's anyway
    }
    ::close(fd_);
    fd_ = -1;
}
