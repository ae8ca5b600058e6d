/*
 * Shows the current record's picture column fitted into a TDBImage and routes import, export,
 * paste and zoom to the screenshots functions. The data source's signals call Reload, which
 * compares the column's bytes with those last seen and those shown, and calls Decode only when
 * they differ; Decode shows a note for sealed bytes and otherwise decodes at the panel's size
 * through Sink(). Sink() records the size the picture is decoded for, so resizeEvent can decode
 * again larger once the panel outgrows it. A failed user action is reported and followed by
 * Reload(true), which brings the panel back to what the column holds.
 */
#include "screenshots/window/ScreenshotPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/window/icons/ImageListMain.h"
#include "platform/core/Dialogs.h"
#include "platform/window/KeyHints.h"
#include "screenshots/window/PictureDialogs.h"
#include "screenshots/window/ZoomWindow.h"
#include "store/core/DataSet.h"
#include "store/core/Shell.h"
#include "store/window/Looks.h"

// --- the picture control ----------------------------------------------------------

TDBImage::TDBImage(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("DBImage"));
    setToolTip(QStringLiteral("Geben Sie bei Bedarf ein Bild zu dem Zugang ein"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The Window colour is what autoFillBackground paints behind the picture and in the margins
    // around it.
    pal.setColor(QPalette::Window, Cl3DLight());
    setPalette(pal);
    setMinimumSize(16, 16);
}

void TDBImage::SetPicture(const QImage &picture) {
    picture_ = picture;
    update();
}

QRect TDBImage::PictureRect() const {
    // Without a picture there is nowhere to draw, so the rectangle is empty.
    if (picture_.isNull()) return {};
    const QRect area = contentsRect();
    const QSize fitted = picture_.size().scaled(area.size(), Qt::KeepAspectRatio);
    // The fitted size is centred in the contents: an 800x600 picture in a 400x400 area becomes
    // 400x300 with a vertical offset of (400-300)/2 = 50.
    return QRect(area.topLeft() + QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2),
                 fitted);
}

void TDBImage::SetNote(const QString &note) {
    // An unchanged note skips the repaint; a new note also replaces the tool tip, including the
    // one set in the constructor.
    if (note_ == note) return;
    note_ = note;
    setToolTip(note);
    update();
}

void TDBImage::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    if (picture_.isNull()) {
        // Neither picture nor note: only the frame is drawn.
        if (note_.isEmpty()) return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::PlaceholderText));
        // The note is inset 6 pixels from the frame and word-wrapped so long notes such as
        // kSealedNote fit a narrow panel.
        p.drawText(contentsRect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, note_);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(PictureRect(), picture_);
}

void TDBImage::mouseDoubleClickEvent(QMouseEvent *event) {
    // The base handler runs first, then the panel hears of the double click.
    QFrame::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

void TDBImage::keyPressEvent(QKeyEvent *event) {
    // Paste is matched before Enter, and both are consumed; any other key, and Enter with a
    // modifier, goes to the base class.
    if (event->matches(QKeySequence::Paste)) {
        emit PasteRequested();
        return;
    }
    // Enter opens the picture as a double click does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        emit DoubleClicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

// --- the panel ------------------------------------------------------------------------

TScreenshotPanel::TScreenshotPanel(const TScreenshotHost &host, QWidget *parent) : QWidget(parent), host_(host) {
    setObjectName(QStringLiteral("ScreenshotPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DBImage = new TDBImage(this);
    layout->addWidget(DBImage);

    BtnImport = new QAction(ImageListMain::Icon(ImageListMain::ImportPicture), QStringLiteral("Import eines Bildes (JPG, BMP)"), this);
    BtnImport->setObjectName(QStringLiteral("BtnImport"));
    BtnExport = new QAction(ImageListMain::Icon(ImageListMain::ExportPicture), QStringLiteral("Export eines Bildes (*.jpg)"), this);
    BtnExport->setObjectName(QStringLiteral("BtnExport"));
    for (QAction *a : {BtnImport, BtnExport}) {
        a->setToolTip(a->text());
        a->setStatusTip(a->text());
    }
    VrTrackBarQualityJPG = new QSlider(Qt::Horizontal, this);
    VrTrackBarQualityJPG->setObjectName(QStringLiteral("VrTrackBarQualityJPG"));
    VrTrackBarQualityJPG->setFixedWidth(175);
    // Ten to ninety in steps of ten: the JPEG quality used by bitmap imports and paste.
    VrTrackBarQualityJPG->setRange(10, 90);
    VrTrackBarQualityJPG->setSingleStep(10);
    VrTrackBarQualityJPG->setPageStep(10);
    VrTrackBarQualityJPG->setTickInterval(10);
    VrTrackBarQualityJPG->setTickPosition(QSlider::TicksBelow);
    VrTrackBarQualityJPG->setValue(70);
    VrTrackBarQualityJPG->hide();  // until a tool bar takes it

    PopupMenuImage = new QMenu(this);
    PopupMenuImage->setObjectName(QStringLiteral("PopupMenuImage"));
    BildEinfuegen = PopupMenuImage->addAction(QStringLiteral("Bild einfügen"));
    BildEinfuegen->setObjectName(QStringLiteral("BildEinfuegen"));
    DBImage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBImage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuImage->popup(DBImage->mapToGlobal(at)); });

    connect(BtnImport, &QAction::triggered, this, &TScreenshotPanel::BtnImportClick);
    connect(BtnExport, &QAction::triggered, this, &TScreenshotPanel::BtnExportClick);
    connect(BildEinfuegen, &QAction::triggered, this, &TScreenshotPanel::PastePicture);
    connect(DBImage, &TDBImage::PasteRequested, this, &TScreenshotPanel::PastePicture);
    connect(DBImage, &TDBImage::DoubleClicked, this, &TScreenshotPanel::DBImageDblClick);
    connect(VrTrackBarQualityJPG, &QSlider::valueChanged, this, [this](int value) {
        // Every position lands on the nearest multiple of ten.
        const int stop = qBound(10, (value + 5) / 10 * 10, 90);
        // Snapping example: a drag to 74 gives (74+5)/10*10 = 70; setValue(70) emits valueChanged
        // again with 70, which passes this check and updates the hint, so the hint is written once
        // per settled value.
        if (stop != value) {
            VrTrackBarQualityJPG->setValue(stop);
            return;
        }
        VrTrackBarQualityJPGChange();
    });
    // The hint is set once before the slider has moved.
    VrTrackBarQualityJPGChange();

    if (host_.Source) {
        connect(host_.Source, &TDataSource::DataChange, this, [this](int field) {
            TIBDataSet *ds = host_.Source->DataSet();
            // A negative field means the whole record changed, so the comparison with the shown
            // bytes is forced; a change to another field of the same record is ignored.
            if (field < 0) Reload(true);
            else if (ds && field == ds->FieldIndex(host_.Field)) Reload(false);
        });
        connect(host_.Source, &TDataSource::StateChange, this, [this] {
            // Entering or leaving edit mode switches import and paste, and the column may now read
            // from the edit buffer.
            ImportStateChanged();
            Reload(false);
        });
    }
    // The initial state and picture, as a state change would set them.
    ImportStateChanged();
    Reload(true);
}

void TScreenshotPanel::AddToToolBar(QToolBar *toolBar) {
    toolBar->addAction(BtnImport);
    toolBar->widgetForAction(BtnImport)->setObjectName(QStringLiteral("BtnImportButton"));
    toolBar->addAction(BtnExport);
    toolBar->widgetForAction(BtnExport)->setObjectName(QStringLiteral("BtnExportButton"));
    // The slider, hidden since the constructor, becomes visible only through the tool bar's action
    // for it.
    toolBar->addWidget(VrTrackBarQualityJPG)->setVisible(true);
    // The tab holding the tool bar gets the picture keys.
    QWidget *tab = toolBar->parentWidget() ? toolBar->parentWidget() : toolBar;
    const std::pair<QAction *, QKeySequence> keys[] = {{BtnImport, QKeySequence(Qt::CTRL | Qt::Key_I)},
                                                       {BtnExport, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}};
    for (const auto &[action, key] : keys) {
        auto *shortcut = new QShortcut(key, tab);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, action, [action = action] {
            if (action->isEnabled()) action->trigger();
        });
        keyhints::NameKeys(action, keyhints::KeyText(key));
    }
}

TScreenshotColumn TScreenshotPanel::Column() const {
    // A column is built fresh for each use from the host's current data set, field and sealing, so
    // it always reflects the source's present data set.
    return TScreenshotColumn(host_.Source ? host_.Source->DataSet() : nullptr, host_.Field, host_.Sealing);
}

void TScreenshotPanel::VrTrackBarQualityJPGChange() {
    // For example "JPG-Qualität: 70%".
    const QString hint = QStringLiteral("JPG-Qualität: ") + QString::number(VrTrackBarQualityJPG->value()) +
                         QStringLiteral("%");
    VrTrackBarQualityJPG->setToolTip(hint);
    VrTrackBarQualityJPG->setStatusTip(hint);
}

void TScreenshotPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    VrTrackBarQualityJPGChange();
}

void TScreenshotPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    VrTrackBarQualityJPGChange();
    // A picture decoded small for a smaller panel is decoded again larger.
    const QImage &shown = DBImage->Picture();
    // Only a picture decoded scaled down is decoded again, and only when the control has grown
    // past the size it was decoded for in either direction; Decode calls Sink(), which records the
    // new size.
    if (!shown.isNull() && scaledDown_ &&
        (DBImage->width() > decodedFor_.width() || DBImage->height() > decodedFor_.height()))
        Decode(shownBytes_);
}

void TScreenshotPanel::ImportStateChanged() {
    const bool editing = Column().Editing();
    BtnImport->setEnabled(editing);
    BildEinfuegen->setEnabled(editing);
}

void TScreenshotPanel::Log(const QString &message) {
    // The host's own log wins; without it the shell's; without either the line is dropped.
    if (host_.LogLine) host_.LogLine(message);
    else if (host_.Shell) host_.Shell->LogLine(message);
}

void TScreenshotPanel::Report(const std::exception &e) {
    if (host_.Shell) host_.Shell->ShowError(e);
    else TDialogs::Current().ShowError(e);
}

screenshots::TPictureSink TScreenshotPanel::Sink() {
    screenshots::TPictureSink sink;
    sink.Show = [this](const TPixels &picture, const QByteArray &jpeg) { Show(picture, jpeg); };
    sink.LogLine = [this](const QString &message) { Log(message); };
    // At least 1x1, so a hidden or collapsed panel still gives the decoder a fit size; every call
    // also updates decodedFor_.
    decodedFor_ = DBImage->size().expandedTo(QSize(1, 1));
    sink.Display.FitWidth = decodedFor_.width();
    sink.Display.FitHeight = decodedFor_.height();
    // A sealing vault gets the bitmap encoded in memory, with no temporary file.
    sink.InMemory = Column().Sealing();
    return sink;
}

void TScreenshotPanel::Show(const TPixels &picture, const QByteArray &jpeg) {
    shownBytes_ = jpeg;
    // A denominator above one means the decoder produced less than full size, which resizeEvent
    // needs to know.
    scaledDown_ = picture.ScaleDenominator > 1;
    error_.clear();
    DBImage->SetPicture(screenshots::ToImage(picture));
}

void TScreenshotPanel::Decode(const QByteArray &bytes) {
    shownBytes_ = bytes;
    error_.clear();
    scaledDown_ = false;
    // Clearing first means a failure below leaves the control empty.
    DBImage->SetPicture(QImage());  // never the picture of another record
    DBImage->SetNote(QString());
    if (bytes.isEmpty()) return;
    // A sealed picture is opened only when asked for, with the master password.
    if (host_.Sealing.IsSealed && host_.Sealing.IsSealed(bytes)) {
        // shownBytes_ already holds the sealed bytes, so an unchanged column is not looked at
        // again.
        DBImage->SetNote(kSealedNote);
        return;
    }
    try {
        const screenshots::TPictureSink sink = Sink();
        Show(DecodeJpeg(bytes, sink.Display), bytes);
    } catch (const std::exception &e) {
        // No box while the user moves through records: the panel stays empty
        // and the zoom window reports the error when opened.
        error_ = QString::fromStdString(e.what());
    }
}

void TScreenshotPanel::Reload(bool recordChanged) {
    const QByteArray bytes = Column().Bytes();
    // Without a record change, bytes equal to the last seen ones mean nothing happened.
    if (!recordChanged && bytes == columnBytes_) return;
    columnBytes_ = bytes;
    // The shown bytes with a settled result (nothing, a picture or an error) need no new decoding,
    // e.g. when an import already showed what it then stored.
    if (bytes == shownBytes_ && (bytes.isEmpty() || !DBImage->Picture().isNull() || !error_.isEmpty())) return;
    Decode(bytes);
}

QFileDialog *TScreenshotPanel::OpenPictureDialog() {
    // Made on first use and owned by the panel as its parent.
    if (!openDialog_) openDialog_ = screenshots::MakeOpenPictureDialog(this);
    return openDialog_;
}

void TScreenshotPanel::BtnImportClick() {
    const std::optional<screenshots::TChosenFile> chosen = screenshots::RunFileDialog(OpenPictureDialog());
    if (!chosen) return;
    TScreenshotColumn column = Column();
    try {
        // Type is the 1-based position of the chosen filter in OpenPictureFilters: 1 and 2 are
        // JPEG, 3 is bitmaps.
        if (chosen->Type == 3) {
            const QString folder = host_.ProgramFolder ? host_.ProgramFolder() : QString();
            // StoreBitmapAsJpeg needs the folder, so it must be known before the bitmap is loaded.
            if (folder.isEmpty()) throw std::runtime_error("Der Programmordner ist noch nicht bekannt");
            TPixels bitmap;
            {
                // The wait cursor covers only loading; its scope ends before encoding and storing.
                TWaitCursor busy;
                bitmap = screenshots::LoadBitmapFile(chosen->Path);
            }
            screenshots::StoreBitmapAsJpeg(bitmap, Quality(), folder, column, Sink());
        } else if (chosen->Type == 1 || chosen->Type == 2) {
            // The save button is enabled only when the bytes actually went into the column, which
            // happens only while editing.
            if (screenshots::ImportJpegFile(chosen->Path, column, Sink()) && host_.Shell) host_.Shell->SetSaveEnabled(true);
        }
    } catch (const std::exception &e) {
        Report(e);
        // Forced, because columnBytes_ may equal the column while the panel shows something else.
        Reload(true);  // the panel shows what the column holds, as before
    }
}

void TScreenshotPanel::BtnExportClick() {
    if (host_.Zoom) {
        // With a zoom window attached, its export serves this button and the panel's own save
        // dialog is never built.
        host_.Zoom()->BtnExportClick();
        return;
    }
    if (!saveDialog_) saveDialog_ = screenshots::MakeSavePictureDialog(this);
    screenshots::ExportScreenshot(saveDialog_, Column(), host_.Shell);
}

void TScreenshotPanel::DBImageDblClick() {
    if (host_.Zoom) TDialogs::Current().ShowModal(host_.Zoom());
}

void TScreenshotPanel::PastePicture() {
    TScreenshotColumn column = Column();
    // Outside editing a paste is ignored without a message.
    if (!column.Editing()) return;
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) {
        if (host_.Shell) host_.Shell->StatusMessage(QStringLiteral("Die Zwischenablage enthält kein Bild"));
        return;
    }
    try {
        // The pixel limit is checked before any encoding work.
        if (qint64(image.width()) * image.height() > kMaxPicturePixels)
            throw EPictureRefused(PictureTooLargeText(image.width(), image.height()).toStdString());
        TWaitCursor busy;
        const QByteArray jpeg = EncodeJpeg(screenshots::FromImage(image), Quality());
        const screenshots::TPictureSink sink = Sink();
        Show(DecodeJpeg(jpeg, sink.Display), jpeg);
        // Shown before stored: if storing throws, the handler reloads the column's previous
        // picture.
        column.Store(jpeg);
        if (host_.Shell) host_.Shell->SetSaveEnabled(true);
    } catch (const std::exception &e) {
        Report(e);
        Reload(true);
    }
}
