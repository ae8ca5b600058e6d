/*
 * Moves screenshot bytes between a data set column, files on disk and a display sink.
 * TScreenshotColumn reads the field of the current record, opens sealed values through its sealing
 * callbacks and writes only while the record is being edited. The screenshots functions encode a
 * bitmap as JPEG, either in memory or through a scratch file that is read back, hand the decoded
 * result to the sink for display, and store the bytes in the column only when it is in edit mode.
 * Exports add ".jpg" where the name has no extension and ask before replacing a file.
 */
#include "screenshots/core/Screenshots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/Dialogs.h"
#include "platform/core/OutputFile.h"
#include "store/core/DataSet.h"

// --- the column ---------------------------------------------------------------------

bool TScreenshotColumn::Editing() const { return ds_ && IsEditing(ds_->State()); }

// Empty for an inactive data set, an unknown field, or a data set that is not being edited and has
// no current record (RecNo below zero).
QByteArray TScreenshotColumn::Bytes() const {
    if (!ds_ || !ds_->Active()) return {};
    const int f = ds_->FieldIndex(field_);
    if (f < 0) return {};
    if (!IsEditing(ds_->State()) && ds_->RecNo() < 0) return {};
    return ds_->CurrentValue(f).toByteArray();
}

void TScreenshotColumn::Store(const QByteArray &bytes) {
    // Throws std::logic_error outside edit mode, so callers check Editing() first.
    if (!Editing()) throw std::logic_error("Das Bild wird nur bei der Bearbeitung eines Datensatzes gespeichert");
    ds_->FieldByName(field_).SetValue(bytes);
}

// Without an IsSealed callback nothing counts as sealed.
bool TScreenshotColumn::Sealed() const { return sealing_.IsSealed && sealing_.IsSealed(Bytes()); }

std::optional<QByteArray> TScreenshotColumn::Picture() const {
    const QByteArray bytes = Bytes();
    // Unsealed bytes, empty ones included, come back as they are; a sealed value without an Open
    // callback gives nullopt.
    if (!sealing_.IsSealed || !sealing_.IsSealed(bytes)) return bytes;
    return sealing_.Open ? sealing_.Open(bytes) : std::nullopt;
}

namespace screenshots {

namespace {
std::string Text(const QString &s) { return s.toStdString(); }
}  // namespace

QByteArray ReadWholeFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EPictureFileError(Text(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                                         .arg(QDir::toNativeSeparators(path), f.errorString())));
    QByteArray bytes = f.readAll();
    // A read error after opening gives the same message as a failed open.
    if (f.error() != QFileDevice::NoError)
        throw EPictureFileError(Text(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                                         .arg(QDir::toNativeSeparators(path), f.errorString())));
    return bytes;
}

void WriteWholeFile(const QString &path, const QByteArray &bytes, bool scratch) {
    // The lambda always throws, so nothing after fail() runs.
    auto fail = [&path](const QString &reason) {
        throw EPictureFileError(Text(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                         .arg(QDir::toNativeSeparators(path), reason)));
    };
    // A screenshot of a log-in page is as private as the vault it comes
    // from: neither the scratch file nor an export is for other users.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (scratch) {
        QFile f(path);
        // Qt applies the open's permissions only when it creates the file, so setPermissions also
        // narrows a file that was already there.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) || !f.setPermissions(ownerOnly) ||
            f.write(bytes) != bytes.size() || !f.flush())
            fail(f.errorString());
        return;
    }
    try {
        outputfile::Write(path, bytes, true);
    } catch (const outputfile::EOutputFile &e) {
        // The output error is turned into EPictureFileError, so callers catch one type for both
        // kinds of write.
        throw EPictureFileError(e.what());
    }
}

bool DeleteFilesByMask(const QString &folder, const QString &mask) {
    QDir dir(folder);
    const QStringList names =
        dir.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Failed removals are ignored; the result is true as soon as any name matched.
    for (const QString &name : names) QFile::remove(dir.filePath(name));  // what will not go stays
    return !names.isEmpty();
}

QString TempDeletedLine(const QString &programFolder) {
    return QStringLiteral("temporäre JPG-Datei in ") + programFolder + QStringLiteral(" wurde gelöscht");
}

QString TempNotDeletedLine() { return QStringLiteral("temporäre JPG-Datei wurde nicht gelöscht"); }

void SaveTempJpeg(const TPixels &bitmap, int quality, const QString &programFolder) {
    TWaitCursor busy;
    // Read back at once and then deleted: no need to wait for the disk.
    WriteWholeFile(TempJpegPath(programFolder), EncodeJpeg(bitmap, quality), true);
}

namespace {
// ShowTempJpeg: the panel shows the compressed picture, as read back.
QByteArray ShowTempJpeg(const QString &programFolder, const TPictureSink &sink) {
    TWaitCursor busy;
    QByteArray jpeg = ReadWholeFile(TempJpegPath(programFolder));
    // The decode uses the sink's display options and throws before Show for unreadable data.
    const TPixels shown = DecodeJpeg(jpeg, sink.Display);
    if (sink.Show) sink.Show(shown, jpeg);
    return jpeg;
}
}  // namespace

void StoreBitmapAsJpeg(const TPixels &bitmap, int quality, const QString &programFolder, TScreenshotColumn &column,
                       const TPictureSink &sink) {
    // In memory there is no scratch file; the encoded bytes are decoded for display and stored as
    // they are.
    if (sink.InMemory) {
        const QByteArray jpeg = EncodeJpeg(bitmap, quality);
        if (sink.Show) sink.Show(DecodeJpeg(jpeg, sink.Display), jpeg);
        if (column.Editing()) column.Store(jpeg);
        return;
    }
    SaveTempJpeg(bitmap, quality, programFolder);
    const QByteArray shown = ShowTempJpeg(programFolder, sink);
    if (!column.Editing()) return;  // the file stays until the next import or the zoom window's close
    // A failed Store is held back so that the scratch file is still deleted and logged before the
    // error is rethrown.
    std::exception_ptr failure;
    try {
        // The bytes read back are the ones shown: the column gets exactly those.
        column.Store(shown);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool deleted = DeleteFilesByMask(programFolder, TempJpegName());
    if (sink.LogLine) sink.LogLine(deleted ? TempDeletedLine(programFolder) : TempNotDeletedLine());
    if (failure) std::rethrow_exception(failure);
}

bool ImportJpegFile(const QString &path, TScreenshotColumn &column, const TPictureSink &sink) {
    QByteArray bytes;
    {
        // The wait cursor's scope ends here, before the store.
        TWaitCursor busy;
        bytes = ReadWholeFile(path);
        // Decoding before the store means a file that is not a readable JPEG throws and never
        // reaches the column.
        const TPixels shown = DecodeJpeg(bytes, sink.Display);
        if (sink.Show) sink.Show(shown, bytes);
    }
    // Outside edit mode the picture is shown but not stored, and the result is false.
    if (!column.Editing()) return false;
    column.Store(bytes);
    return true;
}

QString ExportFileName(const QString &chosen) {
    // An empty choice, such as a cancelled dialog, stays empty and makes ExportBytes write
    // nothing.
    if (chosen.isEmpty()) return chosen;
    const QFileInfo info(chosen);
    // "bild." has an empty extension, like "bild".
    if (info.suffix().isEmpty()) {
        QString n = chosen;
        // The trailing dot goes, so "bild." becomes "bild.jpg" and not "bild..jpg"; any other
        // extension, such as "bild.png", is kept.
        if (n.endsWith(QLatin1Char('.'))) n.chop(1);
        return n + QStringLiteral(".jpg");
    }
    return chosen;
}

QString OverwriteQuestion(const QString &fileName) {
    return QDir::toNativeSeparators(fileName) + QStringLiteral(" ist bereits vorhanden.\r\nMöchten Sie sie ersetzen?");
}

QString OverwriteCaption() { return QStringLiteral("Speichern unter bestätigen"); }

QString ExportBytes(const QString &chosen, const QByteArray &bytes, TDialogs &dialogs) {
    const QString name = ExportFileName(chosen);
    if (name.isEmpty()) return {};
    const QFileInfo info(name);
    // A folder of that name is refused before any overwrite question.
    if (info.isDir())
        throw EPictureFileError(Text(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: ein Ordner trägt diesen Namen")
                                         .arg(QDir::toNativeSeparators(name))));
    // Any answer but Yes returns empty and writes nothing.
    if (info.exists() && dialogs.MessageBox(OverwriteQuestion(name), OverwriteCaption(), TMsgIcon::Warning,
                                            mbYes | mbNo | mbDefaultNo) != mbYes)
        return {};
    TWaitCursor busy;
    WriteWholeFile(name, bytes);
    // The returned name is the one written, with ".jpg" added where it was.
    return name;
}

}  // namespace screenshots
