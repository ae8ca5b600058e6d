// The picture panel and the zoom window driven as a user drives them.
#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>

#include <jerror.h>
#include <jpeglib.h>

#include "ShotsFixture.h"

using namespace screenshots;

// Qt Test runs each private slot as a test case, and a slot whose name ends in _data supplies the
// rows for the slot of the same name without that suffix.
class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void BitmapImportAtQualityTenAndNinety();
    void JpegImportIgnoresTheSlider_data();
    void JpegImportIgnoresTheSlider();
    void BitmapImportWhileBrowsingAndZoomClose();
    void ImportFailuresKeepThePicture_data();
    void ImportFailuresKeepThePicture();
    void ImportCancelledOrButtonLocked();
    void Export_data();
    void Export();
    void ExportWhileEditingWritesTheNewPicture();
    void QualityHint();
    void PanelFollowsRecords();
    void PictureScaledToFitAndCentred_data();
    void PictureScaledToFitAndCentred();
    void ZoomSlider();
    void ZoomKeptForNextOpeningWithNewPicture();
    void ZoomOfUnreadableColumn_data();
    void ZoomOfUnreadableColumn();
    void ZoomPaintsOnlyWhatIsInSight();
    void Paste();
    void BitmapKindsEncodeAsQtReadsThem_data();
    void BitmapKindsEncodeAsQtReadsThem();
};

// Imports one bitmap at slider values 10 and 90. Each pass checks that the column holds exactly
// the JPEG encoded at that quality, that the panel shows that JPEG decoded, that the temporary
// file is gone with one log line, and that saving commits it to record 1.
void TestWindows::BitmapImportAtQualityTenAndNinety() {
    ShotsFixture f;
    const QString bmp = f.BitmapFile(QStringLiteral("shot.bmp"), 640, 400);
    const QImage original = QImage(bmp).convertToFormat(QImage::Format_RGB32);
    QList<QByteArray> stored;
    for (const int quality : {10, 90}) {
        f.panel->VrTrackBarQualityJPG->setValue(quality);
        // Edit is needed on every pass because the Save at the end of the previous pass leaves
        // edit mode, and the import button is only enabled while editing.
        f.Access()->Edit();
        QVERIFY(f.panel->BtnImport->isEnabled());
        // Cleared so the log comparison below sees only this pass's message.
        f.shell.log.clear();
        // The second argument is the file type picked in the dialog; 3 is the type this file uses
        // for bitmaps throughout.
        f.AnswerFile(bmp, 3);
        f.panel->BtnImport->trigger();
        QVERIFY(f.Errors().isEmpty());
        const QByteArray jpeg = f.Column().Bytes();
        // Encoding must be deterministic for this to hold: the same pixels at the same quality
        // give the same bytes.
        QCOMPARE(jpeg, EncodeJpeg(FromImage(original), quality));
        // The compressed picture, not the bitmap as loaded.
        const QImage shown = f.panel->DBImage->Picture();
        QCOMPARE(shown, f.PanelPictureOf(jpeg));
        QVERIFY(shown != original.scaled(shown.size()));
        QVERIFY(!QFile::exists(f.Temp()));
        // Exactly one log line, naming the folder that held the temporary JPEG.
        QCOMPARE(f.shell.log, QStringList{QStringLiteral("temporäre JPG-Datei in ") + f.Folder() + QStringLiteral(" wurde gelöscht")});
        f.Save();
        QCOMPARE(f.CommittedPicture(1), jpeg);
        stored << jpeg;
    }
    // The quality-90 file must be more than three times the quality-10 one: 9000 against 40000
    // bytes passes, 9000 against 25000 fails. The message prints both sizes when it fails.
    QVERIFY2(stored[1].size() > 3 * stored[0].size(),
             qPrintable(QStringLiteral("%1 / %2 bytes").arg(stored[0].size()).arg(stored[1].size())));
    // Counts dialogs the fixture was not told to answer; any such dialog fails the test.
    QCOMPARE(f.dialogs.Unexpected, 0);
}

// Rows give the dialog's file type and the file name. The third row shows that the picked type,
// not the extension, decides that the file is taken as JPEG.
void TestWindows::JpegImportIgnoresTheSlider_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("*.jpg") << 1 << "foto.jpg";
    QTest::newRow("*.jpeg") << 2 << "foto.jpeg";
    QTest::newRow("a JPEG named .bmp, picked as JPEG") << 1 << "foto.bmp";
}

// A JPEG file is stored byte for byte even though the slider is at 10, with no temporary file and
// no log line. Next moves to record 2, so the commit is checked there.
void TestWindows::JpegImportIgnoresTheSlider() {
    QFETCH(int, type);
    QFETCH(QString, name);
    ShotsFixture f;
    f.panel->VrTrackBarQualityJPG->setValue(10);
    const QByteArray file = EncodeJpeg(Pattern(300, 200, TPixels::Layout::Rgb, 4), 95);
    const QString path = f.JpegFile(name, file);
    f.Access()->Next();
    f.Access()->Edit();
    // Cleared so that finding it set afterwards proves the import itself raised it.
    f.shell.save = false;
    f.AnswerFile(path, type);
    f.panel->BtnImport->trigger();
    QVERIFY(f.Errors().isEmpty());
    QVERIFY(f.shell.save);
    // Identical bytes show that the file was not re-encoded at the slider's quality.
    QCOMPARE(f.Column().Bytes(), file);
    QCOMPARE(f.panel->DBImage->Picture(), f.PanelPictureOf(file));
    f.Save();
    QCOMPARE(f.CommittedPicture(2), file);
    QVERIFY(f.shell.log.isEmpty());
    QVERIFY(!QFile::exists(f.Temp()));
}

// While browsing, the import handler is called directly. The column stays unchanged and only the
// panel shows the imported picture, from a temporary file that closing the zoom window removes
// without a log line.
void TestWindows::BitmapImportWhileBrowsingAndZoomClose() {
    ShotsFixture f;
    const QString bmp = f.BitmapFile(QStringLiteral("shot.bmp"), 200, 100);
    // The button is locked while browsing; the command itself still only shows.
    f.AnswerFile(bmp, 3);
    // Calls the handler directly, because the disabled action would not run it.
    f.panel->BtnImportClick();
    QVERIFY(QFile::exists(f.Temp()));
    QCOMPARE(f.Column().Bytes(), f.firstPicture);
    // The panel shows what the temporary file holds, not what the column holds.
    QCOMPARE(f.panel->DBImage->Picture(), f.PanelPictureOf(ReadWholeFile(f.Temp())));
    QVERIFY(f.shell.log.isEmpty());
    // Closing the zoom window removes the file that was left.
    f.OpenZoom();
    QVERIFY(!QFile::exists(f.Temp()));
    QVERIFY(f.shell.log.isEmpty());
    QCOMPARE(f.CommittedPicture(1), f.firstPicture);
    // Moving on shows the records' own pictures again.
    f.Access()->Next();
    // Record 2 has no picture, so a null picture here shows the imported one is not carried across
    // records.
    QVERIFY(f.panel->DBImage->Picture().isNull());
    f.Access()->Prior();
    QCOMPARE(f.panel->DBImage->Picture(), f.PanelPictureOf(f.firstPicture));
}

// An empty content means a real bitmap is made, and the marker "huge" means a bitmap with a
// patched header. Any other content is written to a file as it stands.
void TestWindows::ImportFailuresKeepThePicture_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("error");
    // The length 13 is given because the bytes contain zeros: "BM" plus four size bytes plus seven
    // letters. The const char* constructor alone would stop at the first zero.
    QTest::newRow("damaged bitmap") << QByteArray("BM\x10\x00\x00\x00garbage", 13) << 3 << "kann nicht als Bild gelesen werden";
    // A real bitmap read as JPEG makes libjpeg report a missing start-of-image marker, and its
    // code is shown in the message.
    QTest::newRow("a bitmap picked as JPEG") << QByteArray() << 1 << QStringLiteral("Die Datei ist kein lesbares JPEG-Bild (Fehler %1).").arg(int(JERR_NO_SOI));
    // Only the first 200 bytes are kept, so libjpeg warns that the data ended early.
    QTest::newRow("truncated JPEG") << EncodeJpeg(Pattern(64, 64), 70).left(200) << 2
                                    << QStringLiteral("Das JPEG-Bild ist unvollständig: seine Daten enden, bevor das Bild vollständig ist (Fehler %1).").arg(int(JWRN_JPEG_EOF));
    QTest::newRow("60000 x 60000") << WithSize(EncodeJpeg(Pattern(64, 64), 70), 60000, 60000) << 1
                                   << "60000 × 60000 Bildpunkten zu groß";
    // The content "huge" is only a marker that the branch below replaces with a patched bitmap.
    QTest::newRow("bitmap header of 12000 x 9000") << QByteArray("huge") << 3 << "12000 × 9000 Bildpunkten zu groß";
}

void TestWindows::ImportFailuresKeepThePicture() {
    QFETCH(QByteArray, content);
    QFETCH(int, type);
    QFETCH(QString, error);
    ShotsFixture f;
    QString path;
    if (content.isEmpty()) {
        path = f.BitmapFile(QStringLiteral("echt.bmp"), 40, 30);
    } else if (content == "huge") {
        // A real bitmap whose header claims 12000 x 9000 (width and height at 18 and 22).
        QByteArray bmp = ReadWholeFile(f.BitmapFile(QStringLiteral("klein.bmp"), 40, 30));
        // The pixel data stays 40 x 30; only the header's claim is too large.
        const qint32 width = 12000, height = 9000;
        std::memcpy(bmp.data() + 18, &width, 4);
        std::memcpy(bmp.data() + 22, &height, 4);
        path = f.JpegFile(QStringLiteral("riesig.bmp"), bmp);
    } else {
        path = f.JpegFile(QStringLiteral("kaputt.bin"), content);
    }
    f.Access()->Edit();
    f.AnswerFile(path, type);
    f.panel->BtnImport->trigger();
    // Contains rather than equals, since the message may hold more text around the expected part.
    QCOMPARE(f.Errors().size(), 1);
    QVERIFY2(f.Errors().first().contains(error), qPrintable(f.Errors().first()));
    QCOMPARE(f.dialogs.Messages().first().Caption, QStringLiteral("Tresoro"));
    QCOMPARE(f.Column().Bytes(), f.firstPicture);
    // A failed import does not even mark the record as modified.
    QVERIFY(!f.Access()->Modified());
    QCOMPARE(f.panel->DBImage->Picture(), f.PanelPictureOf(f.firstPicture));
    QVERIFY(!QFile::exists(f.Temp()));
}

// The import button follows edit mode: it is locked while browsing, open after Append and locked
// again after Cancel. Export stays open while browsing, and a cancelled file dialog stores nothing
// and shows no message.
void TestWindows::ImportCancelledOrButtonLocked() {
    ShotsFixture f;
    QVERIFY(!f.panel->BtnImport->isEnabled());
    QVERIFY(f.panel->BtnExport->isEnabled());
    f.Access()->Append();
    QVERIFY(f.panel->BtnImport->isEnabled());
    f.CancelFile();
    f.panel->BtnImport->trigger();
    QVERIFY(f.Column().Bytes().isEmpty());
    QVERIFY(f.dialogs.Messages().isEmpty());
    f.Access()->Cancel();
    QVERIFY(!f.panel->BtnImport->isEnabled());
    QCOMPARE(f.dialogs.Unexpected, 0);
}

// A name without a suffix gets ".jpg" appended, and a name with a suffix is kept as given. The
// third row exports from the zoom window instead of the panel.
void TestWindows::Export_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("fromZoom");
    QTest::newRow("bild gives bild.jpg") << "bild" << "bild.jpg" << false;
    QTest::newRow("bild.png keeps its name") << "bild.png" << "bild.png" << false;
    QTest::newRow("from the zoom window") << "z" << "z.jpg" << true;
}

void TestWindows::Export() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(bool, fromZoom);
    ShotsFixture f;
    if (fromZoom) {
        // The callback runs while the zoom window is open, so its own export button is used.
        f.OpenZoom([&](TfrmZoom &z) {
            f.AnswerFile(f.folder.File(chosen));
            z.BtnExport->trigger();
        });
    } else {
        f.AnswerFile(f.folder.File(chosen));
        f.panel->BtnExport->trigger();
    }
    QFile out(f.folder.File(written));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The exported file holds the column's bytes unchanged, not a re-encoded picture.
    QCOMPARE(out.readAll(), f.firstPicture);
    QVERIFY(f.dialogs.Messages().isEmpty());
    QCOMPARE(f.dialogs.Unexpected, 0);
    // Cancelled: nothing written, nothing asked.
    f.CancelFile();
    f.panel->BtnExport->trigger();
    QVERIFY(f.dialogs.Messages().isEmpty());
    // The dialog starts with an empty name every time.
    bool emptyName = false;
    // The callback gets the open dialog, reads its name field and then rejects it, so the export
    // ends as cancelled.
    f.dialogs.AnswerModal([&emptyName](QDialog *d) {
        emptyName = ShotsFixture::NameBox(static_cast<QFileDialog *>(d))->text().isEmpty();
        d->reject();
    });
    f.panel->BtnExport->trigger();
    QVERIFY(emptyName);
    QCOMPARE(f.dialogs.Unexpected, 0);
}

// Export during editing writes the imported, unsaved bytes, and exporting an empty column writes
// an empty file.
void TestWindows::ExportWhileEditingWritesTheNewPicture() {
    ShotsFixture f;
    const QString bmp = f.BitmapFile(QStringLiteral("neu.bmp"), 120, 90);
    f.Access()->Edit();
    f.AnswerFile(bmp, 3);
    f.panel->BtnImport->trigger();
    const QByteArray fresh = f.Column().Bytes();
    QVERIFY(fresh != f.firstPicture);
    f.AnswerFile(f.folder.File(QStringLiteral("export")));
    f.panel->BtnExport->trigger();
    QCOMPARE(ReadWholeFile(f.folder.File(QStringLiteral("export.jpg"))), fresh);
    QCOMPARE(f.CommittedPicture(1), f.firstPicture);  // not saved yet
    // An empty column gives an empty file.
    f.Access()->Cancel();
    // Cancel drops the import so record 1 keeps its picture. Next goes to record 2, whose column
    // is empty.
    f.Access()->Next();
    // This name already ends in ".jpg", so nothing is appended.
    f.AnswerFile(f.folder.File(QStringLiteral("leer.jpg")));
    f.panel->BtnExport->trigger();
    QCOMPARE(ReadWholeFile(f.folder.File(QStringLiteral("leer.jpg"))), QByteArray());
}

// The slider sits in the tool bar and starts at 70. It snaps to the nearest multiple of ten within
// 10 to 90, so 43 lands on 40, 45 on 50, 5 on 10 and 99 on 90. Its tooltip follows every move.
void TestWindows::QualityHint() {
    ShotsFixture f;
    QSlider *q = f.panel->VrTrackBarQualityJPG;
    QCOMPARE(q->parentWidget(), f.toolBar);
    QCOMPARE(q->toolTip(), QStringLiteral("JPG-Qualität: 70%"));
    QCOMPARE(q->value(), 70);
    const struct {
        int set, lands;
    } moves[] = {{10, 10}, {43, 40}, {45, 50}, {90, 90}, {5, 10}, {99, 90}};
    for (const auto &m : moves) {
        q->setValue(m.set);
        QCOMPARE(q->value(), m.lands);
        QCOMPARE(q->toolTip(), QStringLiteral("JPG-Qualität: %1%").arg(m.lands));
    }
    q->setValue(10);
    // One arrow key press moves a whole step of ten, here from 10 to 20.
    QTest::keyClick(q, Qt::Key_Right);
    QCOMPARE(q->toolTip(), QStringLiteral("JPG-Qualität: 20%"));
    QCOMPARE(f.panel->BtnImport->toolTip(), QStringLiteral("Import eines Bildes (JPG, BMP)"));
    QCOMPARE(f.panel->BtnExport->toolTip(), QStringLiteral("Export eines Bildes (*.jpg)"));
    QCOMPARE(f.panel->DBImage->toolTip(), QStringLiteral("Geben Sie bei Bedarf ein Bild zu dem Zugang ein"));
}

// Adds record 3 holding a truncated picture and steps through the records. Only record 3 reports
// an error, no record shows a picture it does not own, and no dialog opens while moving.
void TestWindows::PanelFollowsRecords() {
    ShotsFixture f;
    // A third of the picture's bytes; for example, 3000 bytes leave 1000.
    const QByteArray damaged = f.firstPicture.left(f.firstPicture.size() / 3);
    f.Exec(QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, PROJEKTID, SCREENSHOT) values (3, 'dritter', 1, ?)"),
           {damaged});
    // Reopened so the dataset includes the row just inserted.
    f.Access()->Close();
    f.Access()->Open();
    QCOMPARE(f.panel->DBImage->Picture(), f.PanelPictureOf(f.firstPicture));
    QVERIFY(f.panel->PictureError().isEmpty());
    f.Access()->Next();
    QVERIFY(f.panel->DBImage->Picture().isNull());
    QVERIFY(f.panel->PictureError().isEmpty());
    f.Access()->Next();
    QVERIFY(f.panel->DBImage->Picture().isNull());  // never the last record's picture
    QCOMPARE(f.panel->PictureError(), QStringLiteral("Das JPEG-Bild ist unvollständig: seine Daten enden, bevor das Bild vollständig ist (Fehler %1).").arg(int(JWRN_JPEG_EOF)));
    f.Access()->First();
    QCOMPARE(f.panel->DBImage->Picture(), f.PanelPictureOf(f.firstPicture));
    QVERIFY(f.dialogs.Messages().isEmpty());  // moving through records asks nothing
}

// A picture much wider than the 285 x 228 widget, one much taller, and one smaller than it in both
// directions.
void TestWindows::PictureScaledToFitAndCentred_data() {
    QTest::addColumn<QSize>("picture");
    QTest::newRow("wide") << QSize(800, 100);
    QTest::newRow("tall") << QSize(100, 900);
    QTest::newRow("small") << QSize(40, 30);
}

// The picture rectangle must fill the content area in one direction, even when that means scaling
// the small picture up. It must stay inside the area, keep the picture's proportions and be
// centred.
void TestWindows::PictureScaledToFitAndCentred() {
    QFETCH(QSize, picture);
    TDBImage image;
    image.resize(285, 228);
    image.SetPicture(ToImage(Pattern(picture.width(), picture.height())));
    const QRect area = image.contentsRect();
    const QRect r = image.PictureRect();
    QVERIFY(r.width() == area.width() || r.height() == area.height());  // fills one direction
    QVERIFY(area.contains(r));
    // Proportions kept, up to the rounding of the shorter side.
    QVERIFY(qAbs(qint64(r.width()) * picture.height() - qint64(r.height()) * picture.width()) <=
            std::max(picture.width(), picture.height()));
    // A tolerance of one pixel allows for an odd amount of leftover space.
    QVERIFY(qAbs(r.center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(r.center().y() - area.center().y()) <= 1);
}

// The zoom factor is the slider position divided by ten, except that 0 gives 0.001. Opening starts
// at 15, which is 1.5, and the reset button returns there.
void TestWindows::ZoomSlider() {
    ShotsFixture f;
    const struct {
        int position;
        double factor;
    } steps[] = {{100, 10.0}, {0, 0.001}, {1, 0.1}, {47, 4.7}};
    f.OpenZoom([&](TfrmZoom &z) {
        QCOMPARE(z.windowTitle(), QStringLiteral("Zoom"));
        QCOMPARE(z.ZoomFactor(), 1.5);
        QCOMPARE(z.GaugeBarZoom->value(), 15);
        QCOMPARE(z.ImageView32->Scale(), 1.5);
        QVERIFY(!z.ImageView32->Picture().isNull());
        for (const auto &s : steps) {
            z.GaugeBarZoom->setValue(s.position);
            QCOMPARE(z.ZoomFactor(), s.factor);
            QCOMPARE(z.ImageView32->Scale(), s.factor);
        }
        // The picture shrinks to a dot, never to nothing.
        z.GaugeBarZoom->setValue(0);
        // At factor 0.001, a 320 x 200 picture would round to nothing, but it keeps one pixel.
        QCOMPARE(z.ImageView32->ScaledSize(), QSize(1, 1));
        z.GaugeBarZoom->setValue(70);
        // The first picture measures 320 x 200, so factor 7 gives 2240 x 1400.
        QCOMPARE(z.ImageView32->ScaledSize(), QSize(320 * 7, 200 * 7));
        QCOMPARE(z.BtnCancelZoom->toolTip(), QStringLiteral("Bild komplett anzeigen"));
        z.BtnCancelZoom->trigger();
        QCOMPARE(z.ZoomFactor(), 1.5);
        QCOMPARE(z.GaugeBarZoom->value(), 15);
        QCOMPARE(z.ImageView32->Scale(), 1.5);
        QCOMPARE(z.GaugeBarZoom->toolTip(), QStringLiteral("Zoomfaktor einstellen"));
        QCOMPARE(z.BtnExport->toolTip(), QStringLiteral("Export eines Bildes (*.jpg)"));
    });
    QVERIFY(f.dialogs.Messages().isEmpty());
    QCOMPARE(f.dialogs.Unexpected, 0);
}

// A zoom factor set in one opening is kept for the next one, even after moving to a record with a
// different picture.
void TestWindows::ZoomKeptForNextOpeningWithNewPicture() {
    ShotsFixture f;
    const QByteArray second = EncodeJpeg(Pattern(90, 60, TPixels::Layout::Bgrx, 11), 80);
    f.Exec(QStringLiteral("update TBLZUGANGSDATEN set SCREENSHOT = ? where ID = 2"), {second});
    f.Access()->Close();
    f.Access()->Open();
    f.OpenZoom([](TfrmZoom &z) { z.GaugeBarZoom->setValue(30); });
    f.Access()->Next();
    bool opened = false;
    // Enter on the picture opens it as a double click does.
    f.OpenZoom([&](TfrmZoom &z) {
        opened = true;
        QCOMPARE(z.ZoomFactor(), 3.0);
        QCOMPARE(z.GaugeBarZoom->value(), 30);
        QCOMPARE(z.ImageView32->Picture(), ToImage(DecodeJpeg(second)));
    }, true);
    QVERIFY(opened);
    QVERIFY(f.dialogs.Messages().isEmpty());
}

void TestWindows::ZoomOfUnreadableColumn_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // An empty row stores SQL NULL in the column.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("Die Datei ist leer, sie enthält kein JPEG-Bild (Fehler %1).").arg(int(JERR_INPUT_EMPTY));
    QTest::newRow("not a JPEG") << QByteArray("Bild") << QStringLiteral("Die Datei ist kein lesbares JPEG-Bild (Fehler %1).").arg(int(JERR_NO_SOI));
    QTest::newRow("60000 x 60000")
        << WithSize(EncodeJpeg(Pattern(64, 64), 70), 60000, 60000) << PictureTooLargeText(60000, 60000) + QLatin1Char('.');
}

// The zoom window is opened on record 1 first so that its view already holds a picture. For record
// 2's unreadable column, the view must be emptied and one OK-only message shown, with no override
// cursor left active.
void TestWindows::ZoomOfUnreadableColumn() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    ShotsFixture f;
    f.Exec(QStringLiteral("update TBLZUGANGSDATEN set SCREENSHOT = ? where ID = 2"),
           {content.isEmpty() ? QVariant() : QVariant(content)});
    f.Access()->Close();
    f.Access()->Open();
    f.OpenZoom();  // the first record's picture is shown there first
    f.Access()->Next();
    f.OpenZoom([](TfrmZoom &z) { QVERIFY(z.ImageView32->Picture().isNull()); });
    QCOMPARE(f.Errors(), QStringList{message});
    const TDialogCall box = f.dialogs.Messages().first();
    QCOMPARE(box.Caption, QStringLiteral("Tresoro"));
    QCOMPARE(box.Buttons, int(mbOK));
    QVERIFY(!QApplication::overrideCursor());
}

// At factor 10 a 4000 x 3000 picture is 40000 x 30000, so scrolling to 20000, 15000 shows picture
// pixels from 2000, 1500 on. Only about a tenth of the viewport's size in picture pixels may be
// read.
void TestWindows::ZoomPaintsOnlyWhatIsInSight() {
    TfrmZoom z;
    z.show();
    QVERIFY(QTest::qWaitForWindowExposed(&z));
    z.ImageView32->SetPicture(ToImage(Pattern(4000, 3000)));
    z.GaugeBarZoom->setValue(100);
    // The viewport excludes the scroll bars, so the scroll range is measured against it.
    const QSize view = z.ImageView32->viewport()->size();
    QCOMPARE(z.ImageView32->horizontalScrollBar()->maximum(), 40000 - view.width());
    z.ImageView32->horizontalScrollBar()->setValue(20000);
    z.ImageView32->verticalScrollBar()->setValue(15000);
    QImage canvas(view, QImage::Format_RGB32);
    QPainter p(&canvas);
    z.ImageView32->PaintVisible(p, QRect(QPoint(0, 0), view));
    p.end();
    const QRect source = z.ImageView32->LastSourceRect();
    // The two extra pixels allow for picture pixels cut off at both edges of the view.
    QVERIFY(source.width() <= view.width() / 10 + 2);
    QVERIFY(source.height() <= view.height() / 10 + 2);
    // The centre of the view, mapped back into picture coordinates.
    QVERIFY(source.contains(2000 + view.width() / 20, 1500 + view.height() / 20));
    // Nearest neighbour: each picture pixel is a 10 x 10 block of one colour.
    const QImage &picture = z.ImageView32->Picture();
    const int offsetX = 20000 % 10, offsetY = 15000 % 10;
    // 20000 and 15000 are multiples of ten, so the blocks start at the canvas origin. The 30 x 30
    // corner covers 3 x 3 picture pixels.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            QCOMPARE(canvas.pixel(x, y), picture.pixel((20000 + x) / 10, (15000 + y) / 10));
    Q_UNUSED(offsetX);
    Q_UNUSED(offsetY);
}

// Pasting while browsing does nothing and leaves the action disabled. While editing, both Ctrl+V
// and the menu action store the clipboard image as JPEG at the slider's quality and show it. A
// clipboard without an image gives a status hint and stores nothing.
void TestWindows::Paste() {
    ShotsFixture f;
    const QImage clip = ToImage(Pattern(160, 120, TPixels::Layout::Bgrx, 13)).copy();
    QApplication::clipboard()->setImage(clip);
    f.panel->VrTrackBarQualityJPG->setValue(30);
    // Browsing: nothing happens.
    QTest::keyClick(f.panel->DBImage, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Column().Bytes(), f.firstPicture);
    QVERIFY(!f.panel->BildEinfuegen->isEnabled());
    for (const bool fromMenu : {false, true}) {
        f.Access()->Edit();
        // Cleared each pass so that the check after the paste reflects this paste alone.
        f.shell.save = false;
        QVERIFY(f.panel->BildEinfuegen->isEnabled());
        QCOMPARE(f.panel->BildEinfuegen->text(), QStringLiteral("Bild einfügen"));
        if (fromMenu) f.panel->BildEinfuegen->trigger();
        else QTest::keyClick(f.panel->DBImage, Qt::Key_V, Qt::ControlModifier);
        const QByteArray jpeg = f.Column().Bytes();
        QCOMPARE(jpeg, EncodeJpeg(FromImage(clip), 30));
        QVERIFY(f.shell.save);
        QCOMPARE(f.panel->DBImage->Picture(), f.PanelPictureOf(jpeg));
        f.Save();
        QCOMPARE(f.CommittedPicture(1), jpeg);
    }
    // No picture on the clipboard: a hint, nothing stored.
    QApplication::clipboard()->setText(QStringLiteral("kein Bild"));
    f.Access()->Edit();
    const QByteArray before = f.Column().Bytes();
    // Called directly, so the hint is checked without going through a key or the menu.
    f.panel->PastePicture();
    QCOMPARE(f.Column().Bytes(), before);
    QCOMPARE(f.shell.status, QStringLiteral("Die Zwischenablage enthält kein Bild"));
    QVERIFY(f.dialogs.Messages().isEmpty());
}


namespace {
// A bitmap file written by hand, so that every header variant the fast
// reader takes (and some it leaves to Qt) can be made.
QByteArray BitmapBytes(const QImage &image, int bits, bool topDown, bool bitFields, quint32 redMask = 0x00ff0000u) {
    const int w = image.width(), h = image.height();
    // Rows are padded to a multiple of four bytes: 37 pixels at 24 bits take 111 bytes and are
    // stored in 112.
    const int stride = (w * bits / 8 + 3) & ~3;
    const int header = 40;  // the masks follow it
    // A 14-byte file header and a 40-byte info header come first. With bit fields, three 4-byte
    // masks follow at 54, 58 and 62.
    const int offset = 14 + header + (bitFields ? 12 : 0);
    QByteArray d(offset, '\0');
    auto put32 = [&d](int at, quint32 v) { qToLittleEndian<quint32>(v, d.data() + at); };
    auto put16 = [&d](int at, quint16 v) { qToLittleEndian<quint16>(v, d.data() + at); };
    d[0] = 'B';
    d[1] = 'M';
    // The BMP fields are file size at 2, data offset at 10, header size at 14, width at 18, height
    // at 22, planes at 26, bits per pixel at 28, compression at 30 and image size at 34.
    put32(2, quint32(offset + stride * h));
    put32(10, quint32(offset));
    put32(14, quint32(header));
    put32(18, quint32(w));
    // A negative height marks rows stored top row first.
    put32(22, quint32(topDown ? -h : h));
    put16(26, 1);
    put16(28, quint16(bits));
    // Compression 3 means the masks decide the channels, and 0 means plain BGR order.
    put32(30, bitFields ? 3 : 0);
    put32(34, quint32(stride * h));
    if (bitFields) {
        // Blue takes whichever of the two outer byte positions red does not use.
        const quint32 blueMask = redMask == 0x00ff0000u ? 0x000000ffu : 0x00ff0000u;
        put32(54, redMask);
        put32(58, 0x0000ff00u);
        put32(62, blueMask);
    }
    for (int row = 0; row < h; ++row) {
        // In a bottom-up file the last picture row is stored first.
        const int y = topDown ? row : h - 1 - row;
        QByteArray line(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            uchar *px = reinterpret_cast<uchar *>(line.data()) + x * bits / 8;
            // When the masks put red in the lowest byte, the first byte of each pixel holds red
            // instead of blue.
            const bool swapped = bitFields && redMask != 0x00ff0000u;
            px[0] = uchar(swapped ? qRed(c) : qBlue(c));
            px[1] = uchar(qGreen(c));
            px[2] = uchar(swapped ? qBlue(c) : qRed(c));
            if (bits == 32) px[3] = 0x5a;  // unused; must not matter
        }
        d += line;
    }
    return d;
}
}  // namespace

// The import reads a screen capture's kind of bitmap itself, straight from
// the file's bytes; whatever the header says, the stored JPEG must be the
// one Qt's reader gives for the same file.
void TestWindows::BitmapKindsEncodeAsQtReadsThem_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<bool>("bitFields");
    QTest::addColumn<quint32>("redMask");
    QTest::addColumn<int>("width");
    QTest::newRow("24 bit, bottom up, padded rows") << 24 << false << false << 0x00ff0000u << 37;
    QTest::newRow("24 bit, top down") << 24 << true << false << 0x00ff0000u << 40;
    QTest::newRow("32 bit") << 32 << false << false << 0x00ff0000u << 37;
    QTest::newRow("32 bit, bit fields") << 32 << false << true << 0x00ff0000u << 37;
    QTest::newRow("32 bit, red and blue swapped (Qt reads it)") << 32 << true << true << 0x000000ffu << 37;
}

// The handmade bitmap must first read back in Qt as the original, which proves the file is valid.
// The pixels from LoadBitmapFile must then encode to the same JPEG and convert to the same
// picture.
void TestWindows::BitmapKindsEncodeAsQtReadsThem() {
    QFETCH(int, bits);
    QFETCH(bool, topDown);
    QFETCH(bool, bitFields);
    QFETCH(quint32, redMask);
    QFETCH(int, width);
    QImage image(width, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 6 % 256, y * 11 % 256, (x * y) % 256));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bild.bmp"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(BitmapBytes(image, bits, topDown, bitFields, redMask));
    f.close();
    QImage qtRead;
    QVERIFY(qtRead.load(path, "BMP"));
    QCOMPARE(qtRead.convertToFormat(QImage::Format_RGB32), image);
    const TPixels loaded = LoadBitmapFile(path);
    QCOMPARE(EncodeJpeg(loaded, 70), EncodeJpeg(FromImage(image), 70));
    // And what the panel would show of it.
    QCOMPARE(ToImage(loaded).convertToFormat(QImage::Format_RGB32), image);
}

// QTEST_MAIN creates the application object and runs every test slot. The moc include is needed
// because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestWindows)
#include "test_windows.moc"
