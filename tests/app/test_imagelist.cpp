/*
 * Checks the main window's picture list and the application icon. Every index must give a distinct
 * 16-pixel picture with enough drawn on it, and indices outside the range or a size of zero must
 * give null results. Each icon must hold pictures painted at 16 and 32 pixels and a greyed
 * disabled form. The two legend pictures must be a red square and a red circle. The application
 * icon must come in four sizes and be writable as a PNG file. ImageListMain is reached only
 * through static members, so no state is shared between the tests.
 */
#include <QtTest>

#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include "platform/window/icons/ImageListMain.h"

namespace {

// A pixel counts as red when its alpha is at least 200, its red is above 110, and its red is more
// than twice both green and blue. For example, (180, 60, 40) passes, but (180, 100, 40) fails
// because 180 is not more than 200.
bool IsRed(QRgb px) {
    return qAlpha(px) >= 200 && qRed(px) > 110 && qRed(px) > 2 * qGreen(px) && qRed(px) > 2 * qBlue(px);
}

// Counts the pixels that are more than half covered (alpha above 128), whatever their colour, as a
// measure of how much was drawn.
int OpaquePixels(const QImage &image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

}  // namespace

class TestImageList : public QObject {
    Q_OBJECT
private slots:
    void everyIndexHasASmallPicture() {
        for (int i = 0; i < ImageListMain::Count; ++i) {
            const QPixmap pixmap = ImageListMain::Pixmap(ImageListMain::Index(i));
            QVERIFY2(!pixmap.isNull(), qPrintable(QString::number(i)));
            QCOMPARE(pixmap.size(), QSize(16, 16));
            // Something must be drawn, and not merely a speck.
            QVERIFY2(OpaquePixels(pixmap.toImage()) >= 40, qPrintable(QString::number(i)));
        }
        // -1 and Count lie just outside the valid range on either side, and both Pixmap and Icon
        // must give null for them.
        for (const int outside : {-1, ImageListMain::Count}) {
            QVERIFY(ImageListMain::Pixmap(ImageListMain::Index(outside)).isNull());
            QVERIFY(ImageListMain::Icon(ImageListMain::Index(outside)).isNull());
        }
        // A requested size of zero gives a null image.
        QVERIFY(ImageListMain::Image(ImageListMain::DatabaseConnected, 0).isNull());
    }

    void picturesDifferPairwise() {
        QList<QImage> images;
        // All pictures are taken at 16 pixels so they compare like for like, and each pair a < b
        // is checked once. With n indices that makes n(n-1)/2 comparisons, and a failure names
        // both indices.
        for (int i = 0; i < ImageListMain::Count; ++i) images << ImageListMain::Image(ImageListMain::Index(i), 16);
        for (int a = 0; a < images.size(); ++a)
            for (int b = a + 1; b < images.size(); ++b)
                QVERIFY2(images[a] != images[b], qPrintable(QStringLiteral("%1 and %2 look the same").arg(a).arg(b)));
    }

    // On a high-density screen the icon must give the picture painted at
    // double size, not the small one enlarged.
    void iconCarriesSharpLargerPictures() {
        for (int i = 0; i < ImageListMain::Count; ++i) {
            const QIcon icon = ImageListMain::Icon(ImageListMain::Index(i));
            // Asking for 16×16 at ratio 2.0 must give 32×32 device pixels, which is what the Image
            // at 32 is compared with.
            const QPixmap hiDpi = icon.pixmap(QSize(16, 16), 2.0);
            QCOMPARE(hiDpi.size(), QSize(32, 32));
            // The format is matched to the one Image returns and the ratio is set back to 1, so
            // the comparison with Image(…, 32) is on equal terms.
            QImage painted = hiDpi.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            painted.setDevicePixelRatio(1.0);
            QCOMPARE(painted, ImageListMain::Image(ImageListMain::Index(i), 32));
            // At ratio 1 the icon must give exactly the 16-pixel picture.
            QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     ImageListMain::Image(ImageListMain::Index(i), 16));
        }
    }

    // A switched-off tool bar button must look switched off, at every size.
    void disabledPicturesAreGreyed() {
        for (int i = 0; i < ImageListMain::Count; ++i) {
            const QIcon icon = ImageListMain::Icon(ImageListMain::Index(i));
            for (const int size : {16, 32}) {
                const QImage normal = icon.pixmap(QSize(size, size), 1.0, QIcon::Normal).toImage();
                const QImage disabled = icon.pixmap(QSize(size, size), 1.0, QIcon::Disabled).toImage();
                QCOMPARE(disabled.size(), QSize(size, size));
                // The disabled form must differ from the normal one, so the greying is visible.
                QVERIFY2(normal != disabled, qPrintable(QString::number(i)));
                // Greying may change colours but not coverage: the same number of pixels stay more
                // than half opaque.
                QCOMPARE(OpaquePixels(disabled), OpaquePixels(normal));
            }
        }
    }

    void legendPicturesAreARedSquareAndARedCircle() {
        const QImage square = ImageListMain::Image(ImageListMain::LegendAppointment);
        const QImage circle = ImageListMain::Image(ImageListMain::LegendToDo);
        for (const QImage &image : {square, circle}) {
            int opaque = 0, red = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Pixels with alpha below 200 are not judged, so soft edges do not count
                    // against the colour.
                    if (qAlpha(image.pixel(x, y)) < 200) continue;
                    ++opaque;
                    red += IsRed(image.pixel(x, y));
                }
            // At least 80 of the 256 pixels must be solid, and at least 90% of those red. For
            // example, 120 opaque pixels need 108 red ones (120 * 9 / 10 in integer arithmetic).
            QVERIFY(opaque >= 80);
            QVERIFY(red >= opaque * 9 / 10);
            QVERIFY(IsRed(image.pixel(8, 8)));
        }
        // The square fills its corners, the circle leaves them empty.
        for (const QPoint corner : {QPoint(2, 2), QPoint(13, 2), QPoint(2, 13), QPoint(13, 13)}) {
            QVERIFY(IsRed(square.pixel(corner)));
            QCOMPARE(qAlpha(square.pixel(corner)), 255);
            QCOMPARE(qAlpha(circle.pixel(corner)), 0);
        }
    }

    void applicationIcon() {
        const QIcon icon = ImageListMain::ApplicationIcon();
        QVERIFY(!icon.isNull());
        // All four sizes must be among the icon's available sizes.
        for (const int size : {16, 32, 48, 256}) QVERIFY(icon.availableSizes().contains(QSize(size, size)));

        // The temporary folder and anything written into it are removed when dir goes out of
        // scope.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("tresoro-48.png"));
        QVERIFY(ImageListMain::WriteApplicationIconPng(path, 48));
        QImage written(path, "PNG");
        QCOMPARE(written.size(), QSize(48, 48));
        // More than half of the 48×48 area, that is over 1152 pixels, must be drawn.
        QVERIFY(OpaquePixels(written) > 48 * 48 / 2);
        // The file read back must hold the same pixels as ApplicationImage(48), once converted to
        // the same format.
        QCOMPARE(written.convertToFormat(QImage::Format_ARGB32_Premultiplied), ImageListMain::ApplicationImage(48));

        // Sizes 0 and 4096 are refused, and a refused size must leave no file behind.
        QVERIFY(!ImageListMain::WriteApplicationIconPng(dir.filePath(QStringLiteral("zero.png")), 0));
        QVERIFY(!ImageListMain::WriteApplicationIconPng(dir.filePath(QStringLiteral("huge.png")), 4096));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("zero.png"))));
        // A path inside a folder that does not exist makes the write report failure.
        QVERIFY(!ImageListMain::WriteApplicationIconPng(dir.filePath(QStringLiteral("missing/folder/x.png")), 32));
    }
};

// Generates main, which creates the application object and runs each private slot as a test.
QTEST_MAIN(TestImageList)
#include "test_imagelist.moc"
