/*
 * Replaces or creates a user-named output file through a scratch file in the same folder. Write
 * first checks the target with lstat, which does not follow a link, and refuses anything but a
 * regular file. It then writes, syncs and closes the scratch file and renames it over the target.
 * Each failure after the scratch file exists removes it, and every error leaves through Fail as an
 * EOutputFile carrying SystemReason's German text.
 */
#include "platform/core/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outputfile {
namespace {

[[noreturn]] void Fail(const QString &path, const QString &why) {
    throw EOutputFile(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(QDir::toNativeSeparators(path), why).toStdString());
}

QString WhatItIs(mode_t mode) {
    if (S_ISLNK(mode)) return QStringLiteral("sie ist eine Verknüpfung");
    if (S_ISDIR(mode)) return QStringLiteral("sie ist ein Ordner");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("sie ist ein Gerät");
    if (S_ISFIFO(mode)) return QStringLiteral("sie ist eine benannte Pipe");
    if (S_ISSOCK(mode)) return QStringLiteral("sie ist ein Socket");
    return QStringLiteral("sie ist keine gewöhnliche Datei");
}

}  // namespace

QString SystemReason(int error) {
    QString german;
    switch (error) {
    case ENOSPC: german = QStringLiteral("Auf dem Datenträger ist kein Platz mehr"); break;
    case EDQUOT: german = QStringLiteral("Das Speicherkontingent ist erschöpft"); break;
    case EFBIG: german = QStringLiteral("Die Datei wird zu groß"); break;
    case EACCES:
    case EPERM: german = QStringLiteral("Keine Berechtigung"); break;
    case EROFS: german = QStringLiteral("Das Dateisystem ist schreibgeschützt"); break;
    case EIO: german = QStringLiteral("Ein- oder Ausgabefehler des Datenträgers"); break;
    case ENOENT:
    case ENOTDIR: german = QStringLiteral("Der Ordner existiert nicht"); break;
    case ENAMETOOLONG: german = QStringLiteral("Der Name ist zu lang"); break;
    default: german = QStringLiteral("Das System meldet einen Fehler"); break;
    }
    // An unlisted error number gets the general German sentence, still followed by the system's
    // own text.
    return german + QStringLiteral(" (") + qt_error_string(error) + QLatin1Char(')');
}

void Write(const QString &path, const QByteArray &bytes, bool ownerOnly) {
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    // Only ENOENT means a new file; any other lstat error ends before anything is created.
    if (!exists && errno != ENOENT) Fail(path, SystemReason(errno));
    if (exists && !S_ISREG(old.st_mode))
        Fail(path, WhatItIs(old.st_mode) + QStringLiteral("; geschrieben wird nur in eine gewöhnliche Datei"));

    const QFileInfo info(path);
    QByteArray scratch;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        // A hidden name in the target's own folder, so the rename stays within one file system;
        // the random part is written in base 36.
        scratch = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                                    QString::number(QRandomGenerator::global()->generate(), 36));
        // O_EXCL and O_NOFOLLOW never reuse an existing file or link of that name; EEXIST draws a
        // new name, up to 16 tries, and any other error ends the loop at once.
        fd = ::open(scratch.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, ownerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) Fail(path, SystemReason(errno));
    auto failWith = [&](int error) {
        ::close(fd);
        ::unlink(scratch.constData());
        Fail(path, SystemReason(error));
    };
    // A replaced file keeps its permissions; a private one has 0600 whatever it had.
    if (ownerOnly ? ::fchmod(fd, 0600) != 0 : exists && ::fchmod(fd, old.st_mode & 07777) != 0) failWith(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would repeat forever, so it fails as EIO.
        if (n <= 0) failWith(n < 0 ? errno : EIO);
        done += n;
    }
    if (::fsync(fd) != 0) failWith(errno);
    // Close has released the descriptor even when it fails, so failWith, which would close it
    // again, is not used here.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(scratch.constData());
        Fail(path, SystemReason(error));
    }
    if (::rename(scratch.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(scratch.constData());
        Fail(path, SystemReason(error));
    }
}

}  // namespace outputfile
