/*
 * Reads little-endian fields of a BMP header from a byte array at their fixed offsets: pixel data
 * offset at 10, header size at 14, width at 18, height at 22, bits per pixel at 28, compression at
 * 30. IsPlainBmp and BmpSize are quick checks on a header alone; DecodeBmp checks everything and
 * then returns a TPixels that shares the file's bytes and points at the rows.
 */
#include "screenshots/core/Bmp.h"

#include <QtEndian>
#include <cstring>

namespace {
quint32 U32(const QByteArray &d, qsizetype at) {
    quint32 v;
    std::memcpy(&v, d.constData() + at, 4);
    return qFromLittleEndian(v);
}
quint16 U16(const QByteArray &d, qsizetype at) {
    quint16 v;
    std::memcpy(&v, d.constData() + at, 2);
    return qFromLittleEndian(v);
}
// Bit fields of a 32-bit bitmap in blue, green, red order: the only ones read here.
bool StandardMasks(const QByteArray &d) {
    return d.size() >= 66 && U32(d, 54) == 0x00ff0000u && U32(d, 58) == 0x0000ff00u && U32(d, 62) == 0x000000ffu;
}
[[noreturn]] void Refuse(const char *why) {
    throw EPictureRefused(QStringLiteral("Die Bitmap kann nicht gelesen werden: %1").arg(QString::fromUtf8(why)).toStdString());
}
}  // namespace

bool IsPlainBmp(const QByteArray &d) {
    // A header size below 40 is the older core header, which has no compression field.
    if (d.size() < 54 || d.at(0) != 'B' || d.at(1) != 'M' || U32(d, 14) < 40) return false;
    const quint16 bits = U16(d, 28);
    const quint32 compression = U32(d, 30);
    // Compression 0 is uncompressed; 3 means bit fields, accepted for 32 bits and only with the
    // masks StandardMasks expects.
    return (bits == 24 || bits == 32) && (compression == 0 || (compression == 3 && bits == 32 && StandardMasks(d)));
}

QSize BmpSize(const QByteArray &d) {
    if (d.size() < 26) return {};
    // A negative height marks top-down rows. Taken through qint64, INT32_MIN gives 2147483648
    // without overflow and is then capped to 2147483647.
    const qint64 height = qAbs(qint64(qint32(U32(d, 22))));
    return QSize(qint32(U32(d, 18)), int(qMin<qint64>(height, INT32_MAX)));
}

TPixels DecodeBmp(const QByteArray &d, qint64 maxPixels) {
    if (d.size() < 54 || d.at(0) != 'B' || d.at(1) != 'M') Refuse("keine Bitmap-Datei");
    const quint32 offset = U32(d, 10), header = U32(d, 14);
    if (header < 40) Refuse("veraltetes Dateiformat");
    const qint32 width = qint32(U32(d, 18));
    const qint32 rawHeight = qint32(U32(d, 22));
    const quint16 bits = U16(d, 28);
    const quint32 compression = U32(d, 30);
    // INT32_MIN is refused because its absolute value does not fit the int Height.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) Refuse("ungültige Abmessungen");
    const qint64 height = qAbs(qint64(rawHeight));
    // The size is checked before the format, so a huge picture gets the size message.
    if (qint64(width) * height > maxPixels) throw EPictureRefused(PictureTooLargeText(width, height).toStdString());
    if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
        Refuse("nur unkomprimierte Bitmaps mit 24 oder 32 Bit je Bildpunkt");
    if (compression == 3 && !StandardMasks(d)) Refuse("nur Bitmaps mit Farbanteilen in der Folge Blau, Grün, Rot");
    // Rows are padded to 4 bytes: width 3 at 24 bits is 9 bytes, rounded to 12.
    const qint64 stride = (qint64(width) * bits / 8 + 3) & ~qint64(3);
    // The offset is compared first, so the subtraction after it cannot go below zero.
    if (offset > quint32(d.size()) || stride * height > d.size() - qint64(offset)) Refuse("die Datei ist unvollständig");
    // The rows are encoded straight from the file's bytes: no copy of a
    // picture that may be hundreds of megabytes.
    TPixels p;
    p.Width = width;
    p.Height = int(height);
    p.Stride = int(stride);
    p.Order = bits == 24 ? TPixels::Layout::Bgr : TPixels::Layout::Bgrx;
    p.Data = d;
    p.Offset = offset;
    // A positive height means the file stores the bottom row first; Row() reverses it.
    p.BottomUp = rawHeight > 0;
    return p;
}
