// The JPEG codec against djpeg, and what hostile data gets from it.
#include <QtTest>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "Pictures.h"
#include "screenshots/core/JpegCodec.h"

class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void DecodesAsDjpegDoes_data();
    void DecodesAsDjpegDoes();
    void ByteOrdersEncodeAlike();
    void QualityDecidesSize();
    void HostileDataGivesDecoderCodes_data();
    void HostileDataGivesDecoderCodes();
    void SlightlyDamagedPicturesAreShown_data();
    void SlightlyDamagedPicturesAreShown();
    void ErrorsSayWhatIsWrong_data();
    void ErrorsSayWhatIsWrong();
    void OversizedPicturesRefusedBeforeDecoding_data();
    void OversizedPicturesRefusedBeforeDecoding();
    void EndlessScansRefused();
    void EmptyPictureIsNotEncoded();
};

// Fit sizes for an 800 x 600 picture. 100 x 75 is exactly 800/8 by 600/8, so 1/8 is used. One
// pixel wider exceeds 100, so the next larger scale, 1/4 (200 x 150), is needed. 401 exceeds
// 800/2, so the picture stays at full size. For 285 x 228, 1/4 gives 200 wide, which is too small,
// and 1/2 gives 400 x 300, which covers it. A zero fit and an empty djpeg scale both mean full
// size.
void TestCodec::DecodesAsDjpegDoes_data() {
    QTest::addColumn<int>("fitWidth");
    QTest::addColumn<int>("fitHeight");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<QString>("peerScale");
    // 800 x 600: the smallest reduction still covering the wanted size.
    QTest::newRow("full size") << 0 << 0 << 1 << QString();
    QTest::newRow("eighth exactly") << 100 << 75 << 8 << QStringLiteral("1/8");
    QTest::newRow("one pixel more: quarter") << 101 << 75 << 4 << QStringLiteral("1/4");
    QTest::newRow("half") << 400 << 300 << 2 << QStringLiteral("1/2");
    QTest::newRow("above half: full") << 401 << 300 << 1 << QString();
    QTest::newRow("panel of the tab") << 285 << 228 << 2 << QStringLiteral("1/2");
}

// For both pixel orders, the decoder must choose the expected denominator. Its size must equal
// djpeg's at the same scale, with a width of 800 divided by the denominator, and its pixels,
// turned into RGB, must equal djpeg's byte for byte.
void TestCodec::DecodesAsDjpegDoes() {
    QFETCH(int, fitWidth);
    QFETCH(int, fitHeight);
    QFETCH(int, denominator);
    QFETCH(QString, peerScale);
    const QByteArray jpeg = EncodeJpeg(Pattern(800, 600), 70);
    for (const TPixels::Layout order : {TPixels::Layout::Rgb, TPixels::Layout::Bgrx}) {
        TJpegDecodeOptions o;
        o.FitWidth = fitWidth;
        o.FitHeight = fitHeight;
        o.Order = order;
        const TPixels ours = DecodeJpeg(jpeg, o);
        QCOMPARE(ours.ScaleDenominator, denominator);
        const TPeerPicture peer = Djpeg(jpeg, peerScale);
        QVERIFY2(!peer.Rgb.isEmpty(), "djpeg gave nothing");
        QCOMPARE(ours.Width, peer.Width);
        QCOMPARE(ours.Height, peer.Height);
        QCOMPARE(ours.Width, 800 / denominator);
        QVERIFY(AsRgb(ours) == peer.Rgb);
    }
}

// The same pattern in RGB and BGRX layout must give equal RGB, and the two encodes must be
// byte-identical, so only the layout differs between them, not the picture.
void TestCodec::ByteOrdersEncodeAlike() {
    const TPixels rgb = Pattern(123, 77, TPixels::Layout::Rgb);
    const TPixels bgrx = Pattern(123, 77, TPixels::Layout::Bgrx);
    QCOMPARE(AsRgb(rgb), AsRgb(bgrx));
    QCOMPARE(EncodeJpeg(rgb, 50), EncodeJpeg(bgrx, 50));
    // A row gap beyond the pixels is skipped, not encoded.
    TPixels padded = TPixels::Make(123 + 5, 77, TPixels::Layout::Bgrx);
    for (int y = 0; y < 77; ++y)
        std::memcpy(padded.Data.data() + qsizetype(y) * padded.Stride, bgrx.Row(y), size_t(bgrx.Stride));
    padded.Width = 123;
    QCOMPARE(EncodeJpeg(padded, 50), EncodeJpeg(bgrx, 50));
}

void TestCodec::QualityDecidesSize() {
    const TPixels p = Pattern(640, 480);
    qsizetype last = 0;
    // Qualities 10, 20 and so on up to 90. Each step must give strictly more bytes than the step
    // before.
    for (int q = 10; q <= 90; q += 10) {
        const QByteArray jpeg = EncodeJpeg(p, q);
        QVERIFY2(jpeg.size() > last, qPrintable(QStringLiteral("quality %1: %2 bytes").arg(q).arg(jpeg.size())));
        last = jpeg.size();
        // The quality is the one asked for: djpeg reads the same picture.
        QCOMPARE(AsRgb(DecodeJpeg(jpeg)), Djpeg(jpeg).Rgb);
    }
    QVERIFY(EncodeJpeg(p, 90).size() > 3 * EncodeJpeg(p, 10).size());
}

// Each row is damaged input and the decoder code it must end with. -1 means the code is not
// pinned, and any code is accepted. Two of the expected codes are libjpeg warnings, not errors:
// the decoder must still throw on them. "start of image only" is just the two start-of-image
// bytes, and "cut in the header" keeps 40 bytes of a good file.
void TestCodec::HostileDataGivesDecoderCodes_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("code");
    const QByteArray good = EncodeJpeg(Pattern(64, 48), 70);
    QTest::newRow("empty") << QByteArray() << int(JERR_INPUT_EMPTY);
    QTest::newRow("not a JPEG") << QByteArray("BM this is a bitmap header") << int(JERR_NO_SOI);
    QTest::newRow("start of image only") << QByteArray("\xFF\xD8", 2) << int(JWRN_JPEG_EOF);
    QTest::newRow("cut in the header") << good.left(40) << int(JWRN_JPEG_EOF);
    QTest::newRow("cut in the data") << good.left(good.size() / 2) << int(JWRN_JPEG_EOF);
    QTest::newRow("zero width") << WithSize(good, 0, 48) << int(JERR_EMPTY_IMAGE);
    QTest::newRow("taller than its data") << WithSize(good, 64, 4000) << int(JWRN_HIT_MARKER);
    QByteArray badTable = good;
    badTable[FrameHeader(good) + 9] = 7;  // seven components
    QTest::newRow("impossible component count") << badTable << -1;
}

// Every row must throw EJpegError. Its text must end with " (Fehler N)." where N is the code it
// carries.
void TestCodec::HostileDataGivesDecoderCodes() {
    QFETCH(QByteArray, data);
    QFETCH(int, code);
    try {
        DecodeJpeg(data);
        QFAIL("decoded");
    } catch (const EJpegError &e) {
        if (code >= 0) QCOMPARE(e.Code(), code);
        QVERIFY2(QString::fromStdString(e.what()).endsWith(QStringLiteral(" (Fehler %1).").arg(e.Code())), e.what());
        // djpeg gives up too (a warning alone would still let it succeed).
        if (code != int(JWRN_JPEG_EOF) && code != int(JWRN_HIT_MARKER)) QVERIFY(Djpeg(data).Rgb.isEmpty());
    }
}

// Damage the decoder repairs without losing a pixel: the picture is shown as
// the whole file shows it.
void TestCodec::SlightlyDamagedPicturesAreShown_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = EncodeJpeg(Pattern(64, 48), 70);
    QTest::newRow("without its end marker") << good.chopped(2);
    QByteArray stray = good;
    stray.insert(stray.size() - 2, QByteArray("\x12\x34\x56", 3));  // bytes before the end marker
    QTest::newRow("stray bytes before a marker") << stray;
}

// Both damaged files must decode to the full 64 x 48 picture, with the same pixels as the intact
// file decoded in the same order.
void TestCodec::SlightlyDamagedPicturesAreShown() {
    QFETCH(QByteArray, data);
    TJpegDecodeOptions o;
    o.Order = TPixels::Layout::Rgb;
    const TPixels ours = DecodeJpeg(data, o);
    QCOMPARE(ours.Width, 64);
    QCOMPARE(ours.Height, 48);
    QVERIFY(AsRgb(ours) == AsRgb(DecodeJpeg(EncodeJpeg(Pattern(64, 48), 70), o)));
}

// What a user reads: what is wrong in German, the decoder's code kept.
void TestCodec::ErrorsSayWhatIsWrong_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    const QByteArray good = EncodeJpeg(Pattern(64, 48), 70);
    QTest::newRow("empty") << QByteArray()
                           << QStringLiteral("Die Datei ist leer, sie enthält kein JPEG-Bild (Fehler %1).").arg(int(JERR_INPUT_EMPTY));
    QTest::newRow("not a JPEG") << QByteArray("BM this is a bitmap header")
                                << QStringLiteral("Die Datei ist kein lesbares JPEG-Bild (Fehler %1).").arg(int(JERR_NO_SOI));
    const QString incomplete = QStringLiteral("Das JPEG-Bild ist unvollständig: seine Daten enden, bevor das Bild vollständig ist (Fehler %1).");
    QTest::newRow("cut in the data") << good.left(good.size() / 2) << incomplete.arg(int(JWRN_JPEG_EOF));
    QTest::newRow("taller than its data") << WithSize(good, 64, 4000) << incomplete.arg(int(JWRN_HIT_MARKER));
    QTest::newRow("zero width") << WithSize(good, 0, 48) << QStringLiteral("Das JPEG-Bild hat keine Bildpunkte (Fehler %1).").arg(int(JERR_EMPTY_IMAGE));
    QByteArray badTable = good;
    badTable[FrameHeader(good) + 9] = 7;
    QTest::newRow("impossible component count") << badTable << QStringLiteral("Das JPEG-Bild ist beschädigt und kann nicht gelesen werden (Fehler ");
}

void TestCodec::ErrorsSayWhatIsWrong() {
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    try {
        DecodeJpeg(data);
        QFAIL("decoded");
    } catch (const EJpegError &e) {
        QVERIFY2(QString::fromStdString(e.what()).startsWith(message), e.what());
    }
}

// WithSize rewrites the size stored in a 64 x 48 picture. Refusal is decided against MaxPixels
// before any decoding: the 60000 x 60000 file holds data for only 64 x 48, yet it is refused. The
// limit counts as allowed: 64 * 48 = 3072 passes, and a limit of 3071 refuses.
void TestCodec::OversizedPicturesRefusedBeforeDecoding_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("refused");
    QTest::newRow("60000 x 60000") << 60000 << 60000 << kMaxPicturePixels << true;
    QTest::newRow("10001 x 10000") << 10001 << 10000 << kMaxPicturePixels << true;
    QTest::newRow("at a small limit") << 64 << 48 << qint64(64 * 48) << false;
    QTest::newRow("one pixel above it") << 64 << 48 << qint64(64 * 48 - 1) << true;
}

void TestCodec::OversizedPicturesRefusedBeforeDecoding() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, limit);
    QFETCH(bool, refused);
    const QByteArray jpeg = WithSize(EncodeJpeg(Pattern(64, 48), 70), width, height);
    TJpegDecodeOptions o;
    o.MaxPixels = limit;
    try {
        const TPixels p = DecodeJpeg(jpeg, o);
        QVERIFY(!refused);
        // When accepted, the picture keeps its stored width, 64 here.
        QCOMPARE(p.Width, width);
    } catch (const EPictureRefused &e) {
        QVERIFY(refused);
        // The message is exactly PictureTooLargeText for the stored size, and it contains that
        // size as "W × H" with the multiplication sign.
        QCOMPARE(QString::fromStdString(e.what()), PictureTooLargeText(width, height));
        QVERIFY(QString::fromStdString(e.what()).contains(QStringLiteral("%1 × %2").arg(width).arg(height)));
    }
}

// Progressive data made by cjpeg, its last scan (a whole first pass over one
// component's AC coefficients) repeated: each repetition is one more pass
// over the picture, and the decoder only warns about them.
void TestCodec::EndlessScansRefused() {
    QTemporaryDir dir;
    const TPixels p = Pattern(64, 48, TPixels::Layout::Rgb);
    QFile ppm(dir.filePath(QStringLiteral("p.ppm")));
    QVERIFY(ppm.open(QIODevice::WriteOnly));
    // A binary PPM header, 64 by 48 with a maximum value of 255, followed by the pattern's RGB
    // bytes, gives cjpeg its input.
    ppm.write(QByteArray("P6\n64 48\n255\n") + p.Data);
    ppm.close();
    QFile script(dir.filePath(QStringLiteral("scans.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Four scans: the first covers all three components, then one scan per component. The last
    // one, for component 2, is the scan repeated below.
    script.write("0,1,2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n");
    script.close();
    QProcess cjpeg;
    cjpeg.start(QStringLiteral("cjpeg"), {QStringLiteral("-scans"), script.fileName(), ppm.fileName()});
    // cjpeg has 30 seconds to finish, and it writes the JPEG to its standard output.
    QVERIFY(cjpeg.waitForFinished(30000));
    const QByteArray progressive = cjpeg.readAllStandardOutput();
    QCOMPARE(DecodeJpeg(progressive).Width, 64);
    // The last start-of-scan marker begins the final scan. The file must close with an
    // end-of-image marker, so the slice runs from that marker up to, but not including, the final
    // two bytes.
    const qsizetype lastScan = progressive.lastIndexOf(QByteArray("\xFF\xDA", 2));
    QVERIFY(lastScan > 0 && progressive.endsWith(QByteArray("\xFF\xD9", 2)));
    const QByteArray scan = progressive.mid(lastScan, progressive.size() - 2 - lastScan);
    for (const int repeats : {10, kMaxJpegScans + 10}) {
        // The file without its end marker, the scan appended repeats times, and the end marker
        // again. Below kMaxJpegScans the picture still decodes; kMaxJpegScans + 10 repeats are
        // refused.
        const QByteArray data = progressive.chopped(2) + scan.repeated(repeats) + QByteArray("\xFF\xD9", 2);
        if (repeats < kMaxJpegScans) {
            QCOMPARE(DecodeJpeg(data).Width, 64);
        } else {
            QVERIFY_THROWS_EXCEPTION(EPictureRefused, DecodeJpeg(data));
            QVERIFY(!Djpeg(data).Rgb.isEmpty());  // a plain decoder would go through them all
        }
    }
}

// A default picture, and one whose data is a byte short of its size, both throw
// std::invalid_argument instead of being encoded.
void TestCodec::EmptyPictureIsNotEncoded() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EncodeJpeg(TPixels(), 70));
    TPixels shortData = Pattern(10, 10);
    shortData.Data.chop(1);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EncodeJpeg(shortData, 70));
}

QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"
