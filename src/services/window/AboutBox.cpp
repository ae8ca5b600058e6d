/*
 * Builds the about dialog: a header with the program icon and product lines, group boxes for the
 * operating system, the database and the support mail, and a bottom row with two drawn pictures
 * and the OK button. The constructor only creates, names and lays out widgets and wires the
 * clicks. The texts are filled in FormShow, which runs on every show and reads ProgramLines of
 * ExeInfo, the running system and DatabaseLines of the Database member. The mail address and the
 * envelope lead to Image1Click; the database line and the drum lead to ImageFirebirdClick. Both
 * slots mark descriptors close-on-exec before handing an address to the desktop. TClickLabel turns
 * left-button releases and double-clicks into its Clicked signal.
 */
#include "services/window/AboutBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

#include "platform/core/ChildProcess.h"
#include "platform/core/Dialogs.h"
#include "services/core/about/AboutFacts.h"

#ifndef TRESORO_SUPPORT_MAIL
// Used only when the build does not define the address; both the label text and the mailto link
// read it through SupportMail.
#define TRESORO_SUPPORT_MAIL "support@tresoro.example"
#endif
#ifndef TRESORO_DATABASE_WEB
// Used only when the build does not define the web address; ImageFirebirdClick opens it through
// DatabaseWebAddress.
#define TRESORO_DATABASE_WEB "https://firebirdsql.org/"
#endif

void TClickLabel::mouseReleaseEvent(QMouseEvent *event) {
    // Only the left button emits Clicked; the event still goes on to QLabel so the label's own
    // mouse handling runs.
    if (event->button() == Qt::LeftButton) emit Clicked();
    QLabel::mouseReleaseEvent(event);
}

void TClickLabel::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) emit Clicked();
    QLabel::mouseDoubleClickEvent(event);
}

// The shown address and the mailto target come from this one function, so they cannot differ.
QString TfrmAboutBox::SupportMail() { return QStringLiteral(TRESORO_SUPPORT_MAIL); }
QString TfrmAboutBox::DatabaseWebAddress() { return QStringLiteral(TRESORO_DATABASE_WEB); }

namespace {
// The label gets a hand cursor and a tooltip. The parent takes ownership through Qt's object tree,
// so nothing here deletes it.
TClickLabel *Link(QWidget *parent, const char *name, const QString &hint) {
    auto *l = new TClickLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setCursor(Qt::PointingHandCursor);
    l->setToolTip(hint);
    return l;
}
// The window's pictures, drawn by the program itself at the size they are
// shown: an envelope for the mail link, a database drum with the database's
// name for its web link.
QPixmap Drawn(QSize size, const std::function<void(QPainter &, const QRectF &)> &draw) {
    // The bitmap is made at size times the ratio and then tagged with that ratio, so it keeps the
    // logical size and uses every physical pixel. For example, 92 x 105 at ratio 2 becomes a 184 x
    // 210 bitmap that is shown as 92 x 105.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap holds undefined pixels, so it is filled transparent before painting; the
    // shapes then sit on the dialog's own background.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The callback gets the logical area, not the pixel one, because the painter already scales by
    // the ratio.
    draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QPixmap MailPicture() {
    return Drawn(QSize(92, 105), [](QPainter &p, const QRectF &area) {
        // The envelope is 56 high and centred vertically. In the 105-high area its top is at 52.5
        // - 26 = 26.5 and its bottom at 82.5, with a 6-pixel margin on the left and right.
        const QRectF letter(area.left() + 6, area.center().y() - 26, area.width() - 12, 56);
        p.setPen(QPen(QColor(0x1F, 0x3A, 0x6E), 2));
        p.setBrush(QColor(0xF4, 0xF1, 0xE6));
        p.drawRoundedRect(letter, 3, 3);
        // The flap and the folds.
        QPainterPath flap;
        flap.moveTo(letter.topLeft());
        // The flap's point lies 30 below the top edge, at the horizontal centre. The fold lines
        // below end 4 higher, at 26.
        flap.lineTo(letter.center().x(), letter.top() + 30);
        flap.lineTo(letter.topRight());
        p.setBrush(QColor(0xE2, 0xDC, 0xC8));
        p.drawPath(flap);
        p.drawLine(letter.bottomLeft(), QPointF(letter.left() + 30, letter.top() + 26));
        p.drawLine(letter.bottomRight(), QPointF(letter.right() - 30, letter.top() + 26));
        // A stamp.
        p.setPen(QPen(QColor(0x9E, 0x1B, 0x1B), 1));
        p.setBrush(QColor(0xD9, 0x4A, 0x3A));
        // The stamp's 11 x 13 box sits 4 below the top, and its right side is 5 inside the
        // envelope's right edge (16 - 11).
        p.drawRect(QRectF(letter.right() - 16, letter.top() + 4, 11, 13));
    });
}

QPixmap DatabasePicture() {
    return Drawn(QSize(120, 40), [](QPainter &p, const QRectF &area) {
        // A drum of three discs.
        const QRectF drum(area.left() + 4, area.top() + 4, 24, 32);
        p.setPen(QPen(QColor(0x5A, 0x2A, 0x08), 1.5));
        p.setBrush(QColor(0xE8, 0x7A, 0x1E));
        // The body is inset 4 at the top and bottom, so the 8-high top and bottom discs cap it at
        // their middles.
        p.drawRect(QRectF(drum.left(), drum.top() + 4, drum.width(), drum.height() - 8));
        // In the 40-high area the discs start at y 28, 16 and 4. The bottom one ends at the drum's
        // bottom, 36. The middle one starts at 4 + 4 + (32 - 16) / 2 = 16. The top disc is drawn
        // last, so it lies over the body's upper edge.
        for (qreal y : {drum.bottom() - 8, drum.top() + 4 + (drum.height() - 16) / 2, drum.top()})
            p.drawEllipse(QRectF(drum.left(), y, drum.width(), 8));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(17);
        p.setFont(f);
        p.setPen(QColor(0x5A, 0x2A, 0x08));
        // The text takes the width to the right of the drum, after a 6-pixel gap: from x 34 to
        // 120, that is 86 wide.
        p.drawText(QRectF(drum.right() + 6, area.top(), area.right() - drum.right() - 6, area.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Firebird"));
    });
}

// Underline and navy make the clickable labels look like links. The font is copied, changed and
// set back, because font() returns a copy.
void LinkLook(QLabel *l) {
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: navy"));
}
}  // namespace

// ExeInfo is kept for FormShow, which replaces the title set here with the caption from
// ProgramLines.
TfrmAboutBox::TfrmAboutBox(QWidget *parent, const VersionInfo &exeInfo) : QDialog(parent), ExeInfo(exeInfo) {
    setObjectName(QStringLiteral("frmAboutBox"));
    setFixedSize(440, 407);
    // Customising the frame and giving only a title hint leaves out the minimise, maximise and
    // close buttons, so OK or Escape dismisses the fixed-size dialog.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Tresoro ") + ExeInfo.FileVersion);
    auto *layout = new QVBoxLayout(this);
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    // The application's window icon is taken at 32 x 32; with no icon set the label stays empty.
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    ProductName = new QLabel(this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelCopyright = new QLabel(this);
    LabelCopyright->setObjectName(QStringLiteral("LabelCopyright"));
    auto *head = new QHBoxLayout;
    head->addWidget(ProgramIcon);
    auto *lines = new QVBoxLayout;
    for (QLabel *l : {ProductName, LabelVersion, LabelCopyright}) lines->addWidget(l);
    // Stretch 1 gives the text column all the spare width, so the icon keeps its own size.
    head->addLayout(lines, 1);
    layout->addLayout(head);

    GroupBoxBetriebssystem = new QGroupBox(QStringLiteral("Betriebssystem"), this);
    GroupBoxBetriebssystem->setObjectName(QStringLiteral("GroupBoxBetriebssystem"));
    LabelOS = new QLabel(GroupBoxBetriebssystem);
    LabelOS->setObjectName(QStringLiteral("LabelOS"));
    (new QVBoxLayout(GroupBoxBetriebssystem))->addWidget(LabelOS);
    layout->addWidget(GroupBoxBetriebssystem);

    GroupBoxDatenbank = new QGroupBox(QStringLiteral("Datenbank"), this);
    GroupBoxDatenbank->setObjectName(QStringLiteral("GroupBoxDatenbank"));
    // The database version line is itself a link to the same web page as the drum picture.
    LabelDBVersion = Link(GroupBoxDatenbank, "LabelDBVersion", QStringLiteral("Firebird im Internet"));
    LinkLook(LabelDBVersion);
    LabelODS = new QLabel(GroupBoxDatenbank);
    LabelODS->setObjectName(QStringLiteral("LabelODS"));
    LabelODS->setToolTip(QStringLiteral(
        "On-Disk-Structure (ODS) definiert, wie die Datenspeicherung in der DB intern organisiert ist."));
    LabelDBGroesse = new QLabel(GroupBoxDatenbank);
    LabelDBGroesse->setObjectName(QStringLiteral("LabelDBGroesse"));
    auto *db = new QVBoxLayout(GroupBoxDatenbank);
    // The cast gives the initializer list one element type, because LabelDBVersion is a
    // TClickLabel pointer and the others are plain QLabel pointers.
    for (QLabel *l : {static_cast<QLabel *>(LabelDBVersion), LabelODS, LabelDBGroesse}) db->addWidget(l);
    layout->addWidget(GroupBoxDatenbank);

    GroupBox1 = new QGroupBox(QStringLiteral("Bugs und Verbesserungsvorschläge:"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    LabelMail = Link(GroupBox1, "LabelMail", QStringLiteral("email schreiben"));
    LabelMail->setText(SupportMail());
    LinkLook(LabelMail);
    (new QVBoxLayout(GroupBox1))->addWidget(LabelMail);
    layout->addWidget(GroupBox1);

    auto *bottom = new QHBoxLayout;
    ImageFirebird = Link(this, "ImageFirebird", QStringLiteral("Firebird im Internet"));
    ImageFirebird->setFixedSize(120, 40);
    ImageFirebird->setPixmap(DatabasePicture());
    Image1 = Link(this, "Image1", QStringLiteral("email schreiben"));
    Image1->setFixedSize(92, 105);
    Image1->setPixmap(MailPicture());
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    bottom->addWidget(ImageFirebird);
    // The stretch keeps the drum on the left and pushes OK and the envelope to the right.
    bottom->addStretch(1);
    bottom->addWidget(OKButton);
    bottom->addWidget(Image1);
    layout->addLayout(bottom);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // The address text and the envelope both open mail; the version line and the drum both open
    // the web page.
    connect(LabelMail, &TClickLabel::Clicked, this, &TfrmAboutBox::Image1Click);
    connect(Image1, &TClickLabel::Clicked, this, &TfrmAboutBox::Image1Click);
    connect(LabelDBVersion, &TClickLabel::Clicked, this, &TfrmAboutBox::ImageFirebirdClick);
    connect(ImageFirebird, &TClickLabel::Clicked, this, &TfrmAboutBox::ImageFirebirdClick);
}

void TfrmAboutBox::showEvent(QShowEvent *event) {
    // The base class runs first. The texts are then refilled on every show, so a dialog shown
    // again reflects the current database.
    QDialog::showEvent(event);
    FormShow();
}

void TfrmAboutBox::FormShow() {
    const TAboutProgramLines p = ProgramLines(ExeInfo);
    setWindowTitle(p.Caption);
    ProductName->setText(p.ProductName);
    LabelVersion->setText(p.Version);
    LabelCopyright->setText(p.Legal);
    LabelOS->setText(TOperatingSystemInfo::Running().Line());
    try {
        // A missing database goes down the same path as a failing query: one error box appears and
        // the three database labels keep their previous text, which is empty on a first show.
        if (!Database) throw std::runtime_error("Keine Verbindung zur Datenbank");
        const TAboutDatabaseLines d = DatabaseLines(*Database);
        LabelDBVersion->setText(d.DBVersion);
        LabelODS->setText(d.ODS);
        LabelDBGroesse->setText(d.Size);
    } catch (const std::exception &e) {
        TDialogs::Current().ShowError(e);
    }
}

// A link the desktop cannot open reports nothing.
// The desktop's handler is a program of its own: it inherits nothing of ours.
void TfrmAboutBox::Image1Click() {
    MarkDescriptorsCloseOnExec();
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + SupportMail()));
}

void TfrmAboutBox::ImageFirebirdClick() {
    MarkDescriptorsCloseOnExec();
    // As in Image1Click, descriptors are marked before the desktop is asked to open the page.
    QDesktopServices::openUrl(QUrl(DatabaseWebAddress()));
}
