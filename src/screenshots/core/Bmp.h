#pragma once
// Uncompressed Windows bitmaps (24 and 32 bits a pixel), the kind a screen
// capture saves, read without any window library and without a copy of
// their pixels. The window program leaves every other kind to Qt's reader.

#include <QByteArray>
#include <QSize>

#include "screenshots/core/JpegCodec.h"

// The header says an uncompressed 24- or 32-bit bitmap.
bool IsPlainBmp(const QByteArray &head);
// Width and height as the header of a plain bitmap claims them.
QSize BmpSize(const QByteArray &head);
// The pixels point into `data` (shared, not copied).
// Throws EPictureRefused for anything else than an uncompressed 24- or
// 32-bit bitmap, for damaged data and for a picture above the size limit.
TPixels DecodeBmp(const QByteArray &data, qint64 maxPixels = kMaxPicturePixels);
