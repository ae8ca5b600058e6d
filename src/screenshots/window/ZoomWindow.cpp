/*
 * Shows the picture of the attached record's column in a fixed-size dialog at a scale chosen with
 * a slider, and exports it. The constructor builds toolbar, slider, image view and status bar and
 * wires the slider and both actions. zoom_ is the shared scale: the slider sets it through
 * FactorOf, BtnCancelZoomClick resets it to 1.5, and each change is passed on to the image view. A
 * show requested by the program runs FormShow, which decodes the picture again unless the view
 * already holds one of the same non-empty bytes. done runs FormClose, which deletes temporary JPEG
 * files in the program folder.
 */
#include "screenshots/window/ZoomWindow.h"

#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/window/icons/ImageListMain.h"
#include "platform/core/Dialogs.h"
#include "screenshots/window/PictureDialogs.h"
#include "store/core/Shell.h"

TfrmZoom::TfrmZoom(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZoom"));
    setWindowTitle(QStringLiteral("Zoom"));
    setProperty("HelpContext", 1000);
    setFixedSize(862, 613);
    // Adds the fixed-size hint and removes the context help button from the title bar.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    ToolBarZoom = new QToolBar(this);
    ToolBarZoom->setObjectName(QStringLiteral("ToolBarZoom"));
    ToolBarZoom->setIconSize(QSize(16, 16));
    // Gives an action its object name and the same hint as both tool tip and status tip.
    auto hinted = [](QAction *a, const char *name, const QString &hint) {
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
    };
    BtnExport = ToolBarZoom->addAction(ImageListMain::Icon(ImageListMain::ExportPicture), QStringLiteral("Export eines Bildes (*.jpg)"));
    hinted(BtnExport, "BtnExport", QStringLiteral("Export eines Bildes (*.jpg)"));
    ToolBarZoom->addSeparator();
    GaugeBarZoom = new QSlider(Qt::Horizontal, ToolBarZoom);
    GaugeBarZoom->setObjectName(QStringLiteral("GaugeBarZoom"));
    GaugeBarZoom->setFixedWidth(178);
    // Through FactorOf the range 0 to 100 gives scales from 0.001 to 10, and the start position 15
    // gives 1.5, the initial value of zoom_.
    GaugeBarZoom->setRange(0, 100);
    GaugeBarZoom->setSingleStep(1);
    GaugeBarZoom->setPageStep(1);
    GaugeBarZoom->setValue(15);
    GaugeBarZoom->setToolTip(QStringLiteral("Zoomfaktor einstellen"));
    ToolBarZoom->addWidget(GaugeBarZoom);
    BtnCancelZoom = ToolBarZoom->addAction(ImageListMain::Icon(ImageListMain::ZoomWholePicture), QStringLiteral("Bild komplett anzeigen"));
    hinted(BtnCancelZoom, "BtnCancelZoom", QStringLiteral("Bild komplett anzeigen"));

    ImageView32 = new TImageView32(this);
    ImageView32->SetScale(zoom_);
    // Screen readers: the slider by its hint, the picture as what it is.
    GaugeBarZoom->setAccessibleName(GaugeBarZoom->toolTip());
    ImageView32->setAccessibleName(QStringLiteral("Bild"));

    StatusBarZoom = new QStatusBar(this);
    StatusBarZoom->setObjectName(QStringLiteral("StatusBarZoom"));
    StatusBarZoom->setSizeGripEnabled(false);
    // An empty label 20 pixels wide is the status bar's only panel.
    auto *panel = new QLabel(StatusBarZoom);
    panel->setFixedWidth(20);
    StatusBarZoom->addWidget(panel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBarZoom);
    // Stretch 1 lets the image view take all the height left by the toolbar and status bar.
    layout->addWidget(ImageView32, 1);
    layout->addWidget(StatusBarZoom);

    // Program changes of the position go through a signal blocker, so this
    // runs for the user's own changes only.
    connect(GaugeBarZoom, &QSlider::valueChanged, this, &TfrmZoom::GaugeBarZoomUserChange);
    connect(BtnCancelZoom, &QAction::triggered, this, &TfrmZoom::BtnCancelZoomClick);
    connect(BtnExport, &QAction::triggered, this, &TfrmZoom::BtnExportClick);
}

// Position 15 gives 1.5 and 100 gives 10. Position 0 would give 0, so the floor of 0.001 keeps the
// scale above zero.
double TfrmZoom::FactorOf(int position) { return std::max(position / 10.0, 0.001); }

void TfrmZoom::GaugeBarZoomUserChange() {
    zoom_ = FactorOf(GaugeBarZoom->value());
    ImageView32->SetScale(zoom_);
}

void TfrmZoom::BtnCancelZoomClick() {
    zoom_ = 1.5;
    // The blocker holds only for this scope. Position 15 is the slider's counterpart of the 1.5
    // set above.
    const QSignalBlocker quiet(GaugeBarZoom);
    GaugeBarZoom->setValue(15);
    ImageView32->SetScale(zoom_);
}

QFileDialog *TfrmZoom::SaveDialog() {
    if (!saveDialog_) saveDialog_ = screenshots::MakeSavePictureDialog(this);
    return saveDialog_;
}

// Exports from the attached column, with source_.Shell handed on as it is.
void TfrmZoom::BtnExportClick() { screenshots::ExportScreenshot(SaveDialog(), source_.Column, source_.Shell); }

void TfrmZoom::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimised. Only
    // a show the program asked for recentres the window and reloads the picture.
    if (event->spontaneous()) return;
    // Moves by the difference of the two centres. For example, an available area of 1920x1040 at
    // 0,0 has its centre at (959,519), and the 862x613 dialog's rect has its centre at (430,306),
    // so the dialog moves to (529,213).
    if (QScreen *s = screen()) move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TfrmZoom::FormShow() {
    // The wait cursor lasts until busy leaves scope, on every return and on an exception.
    TWaitCursor busy;
    const QByteArray bytes = source_.Column.Bytes();
    // The same bytes as last time: the decoded picture is still right.
    if (!ImageView32->Picture().isNull() && bytes == shownBytes_ && !bytes.isEmpty()) return;
    // From here on the old picture is dropped first. A failure therefore leaves an empty view and
    // an empty shownBytes_, which forces a new decode on the next show.
    shownBytes_.clear();
    ImageView32->SetPicture(QImage());  // never the picture of another record
    try {
        // A sealed picture is opened and decoded in memory, never written out.
        std::optional<QByteArray> picture = source_.Column.Picture();
        if (!picture) {
            // Queued so that reject runs after showEvent has finished rather than inside it. With
            // no picture the window closes itself.
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
            return;
        }
        ImageView32->SetPicture(screenshots::ToImage(DecodeJpeg(*picture)));
        // Set only after a successful decode and display.
        shownBytes_ = bytes;
    } catch (const std::exception &e) {
        // A failed read or decode is shown as an error box, and the window stays open with an
        // empty view.
        TDialogs::Current().ShowError(e);
    }
}

void TfrmZoom::FormClose() {
    // Before the first connect there is no program folder, and the working
    // folder is not ours to clean.
    const QString folder = source_.ProgramFolder ? source_.ProgramFolder() : QString();
    if (!folder.isEmpty()) screenshots::DeleteFilesByMask(folder, screenshots::TempJpegName());
}

void TfrmZoom::done(int result) {
    // Accept, reject and closing the window all end in done, so the cleanup runs however the
    // dialog ends.
    FormClose();
    QDialog::done(result);
}
