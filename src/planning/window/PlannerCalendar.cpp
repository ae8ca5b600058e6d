/*
 * A self-drawn month calendar widget. It has a header with year and month arrows and the title, a
 * row of day names from Monday, a six-by-seven grid holding only the shown month's days, and a
 * clickable today line. Every change of the selected date passes through SetSelectedDate, which
 * ignores unchanged dates and those outside FirstYear..LastYear and emits SelectionChanged and,
 * for a new month, MonthChanged. Markers are kept in a list plus a map from each date to its first
 * marker, and only that marker is drawn and hinted. ComputeLayout derives all rectangles from size
 * and font, and painting, hit testing and tooltips share it.
 */
#include "planning/window/PlannerCalendar.h"

#include "platform/window/PlainText.h"

#include <QDateTime>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int kColumns = 7;
// A month whose first day is a Sunday has offset 6, so its day 31 sits at index 36, in row 5, the
// last row.
constexpr int kRows = 6;  // enough for any month: at most 31 days from a Sunday
// The preferred size returned by sizeHint. The vertical policy is fixed, so the height stays at
// this value.
constexpr int kDesignWidth = 183;
constexpr int kDesignHeight = 181;

const QColor kTeal(0, 128, 128);
const QColor kTealDark(0, 84, 84);
const QColor kWeekend(200, 16, 32);
const QColor kInk(40, 56, 64);           // arrows and title
const QColor kMuted(96, 110, 118);       // day names
const QColor kRule(214, 223, 227);       // separator lines
const QColor kBorder(160, 174, 181);
const QColor kHover(226, 240, 240);
const QColor kButtonHover(207, 224, 228);
const QColor kButtonDown(178, 204, 210);

// Linear mix per channel: t 0 gives a, t 1 gives b. The result is always opaque. Painting uses it
// at 0.2 to tint a marker's fill towards the background.
QColor Blend(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A chevron pointing left or right, centred on c.
void Chevron(QPainter &p, QPointF c, bool left, qreal half) {
    // For a left chevron both ends lie at c.x + dx and the tip at c.x - dx, so the point faces
    // left. The shape is 2 × half tall and 1.1 × half wide.
    const qreal dx = left ? half * 0.55 : -half * 0.55;
    QPainterPath path;
    path.moveTo(c.x() + dx, c.y() - half);
    path.lineTo(c.x() - dx, c.y());
    path.lineTo(c.x() + dx, c.y() + half);
    p.drawPath(path);
}

// Invalid dates are out of range too, so callers need no separate validity check.
bool InRange(const QDate &date) {
    return date.isValid() && date.year() >= TPlannerCalendar::FirstYear && date.year() <= TPlannerCalendar::LastYear;
}

}  // namespace

struct TPlannerCalendar::Layout {
    QRect header;
    std::array<QRect, 4> buttons;  // previous year, previous month, next month, next year
    QRect title;
    QRect names;
    QRect grid;
    QRect todayLine;
    QRect todayLink;  // the clickable text within the today line
    qreal columnWidth = 0;
    qreal rowHeight = 0;

    // Both edges are rounded from the grid's left and top, so neighbouring cells share an edge
    // with no gap and widths differ by at most one pixel. For a grid 177 wide, each column is
    // 25.29: column 0 spans 0..25 and column 1 spans 25..51.
    QRect Cell(int column, int row) const {
        const int x0 = grid.left() + qRound(column * columnWidth);
        const int x1 = grid.left() + qRound((column + 1) * columnWidth);
        const int y0 = grid.top() + qRound(row * rowHeight);
        const int y1 = grid.top() + qRound((row + 1) * rowHeight);
        return QRect(x0, y0, x1 - x0, y1 - y0);
    }
    QRect Column(int column) const {
        // The column's horizontal span, but placed over the day-name row rather than the grid.
        const QRect c = Cell(column, 0);
        return QRect(c.left(), names.top(), c.width(), names.height());
    }
};

TPlannerCalendar::TPlannerCalendar(QWidget *parent) : QWidget(parent), m_selected(QDate::currentDate()) {
    setObjectName(QStringLiteral("PlannerCalendar"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // paintEvent fills the whole rectangle first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // If the system date lies outside the range, the selection starts at the last day of LastYear.
    if (!InRange(m_selected)) m_selected = QDate(LastYear, 12, 31);
    m_midnight = new QTimer(this);
    m_midnight->setSingleShot(true);
    // The timer fires once. Each timeout repaints for the new day and arms the next midnight.
    connect(m_midnight, &QTimer::timeout, this, [this] {
        Repaint();
        ArmMidnightTimer();
    });
    ArmMidnightTimer();
}

TPlannerCalendar::~TPlannerCalendar() = default;

// ------------------------------------------------------------ selection

void TPlannerCalendar::SetSelectedDate(const QDate &date) {
    // Because unchanged dates return here, listeners never get a signal for a no-op.
    if (!InRange(date) || date == m_selected) return;
    // Computed before m_selected is overwritten. SelectionChanged is always emitted before
    // MonthChanged.
    const bool monthChanges = date.year() != m_selected.year() || date.month() != m_selected.month();
    m_selected = date;
    Repaint();
    emit SelectionChanged();
    if (monthChanges) emit MonthChanged();
}

void TPlannerCalendar::SetYear(int year) {
    year = std::clamp(year, FirstYear, LastYear);
    const int month = m_selected.month();
    // The day is cut to the target month's length: 29 February of a leap year moved to a common
    // year becomes 28 February.
    SetSelectedDate(QDate(year, month, std::min(m_selected.day(), QDate(year, month, 1).daysInMonth())));
}

void TPlannerCalendar::SetMonth(int month) {
    month = std::clamp(month, 1, 12);
    const int year = m_selected.year();
    SetSelectedDate(QDate(year, month, std::min(m_selected.day(), QDate(year, month, 1).daysInMonth())));
}

void TPlannerCalendar::SetDay(int day) {
    // The day is clamped to the selected month, so SetDay(40) in April selects the 30th.
    SetSelectedDate(QDate(m_selected.year(), m_selected.month(), std::clamp(day, 1, m_selected.daysInMonth())));
}

void TPlannerCalendar::ShowToday() { SetSelectedDate(Today()); }

// An invalid override means the system date is used.
QDate TPlannerCalendar::Today() const { return m_todayOverride.isValid() ? m_todayOverride : QDate::currentDate(); }

void TPlannerCalendar::SetToday(const QDate &date) {
    // Passing an invalid date returns to the system clock. The timer is re-armed because it runs
    // only without an override.
    m_todayOverride = date;
    ArmMidnightTimer();
    Repaint();
}

// A step that would leave the year range is dropped whole: Left on the first day of FirstYear does
// nothing.
void TPlannerCalendar::MoveSelection(int days) { SetSelectedDate(m_selected.addDays(days)); }

// addMonths keeps the day where the target month has it and otherwise takes
// the month's last day.
void TPlannerCalendar::MoveMonths(int months) { SetSelectedDate(m_selected.addMonths(months)); }

// ------------------------------------------------------------ markers

void TPlannerCalendar::AddMarker(const QDate &date, Shape shape, const QColor &color, const QString &hint) {
    // Invalid dates are ignored. A date outside the shown month is stored and drawn once that
    // month is shown.
    if (!date.isValid()) return;
    m_markers.append(Marker{date, shape, color, hint});
    // Only a day's first marker is indexed, so later markers on the same date are kept but never
    // drawn or hinted.
    if (!m_firstMarker.contains(date)) {
        m_firstMarker.insert(date, m_markers.size() - 1);
        // A repaint is asked for only when this marker is the first for its date and the date is
        // visible.
        if (date.year() == ShownYear() && date.month() == ShownMonth()) Repaint();
    }
}

void TPlannerCalendar::ClearMarkers() {
    if (m_markers.isEmpty()) return;
    m_markers.clear();
    m_firstMarker.clear();
    Repaint();
}

// Calls nest. Only the EndUpdate that brings the depth back to zero performs the held-back
// repaint.
void TPlannerCalendar::BeginUpdate() { ++m_updateDepth; }

void TPlannerCalendar::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the depth never goes below zero.
    if (m_updateDepth == 0) return;
    if (--m_updateDepth == 0 && m_repaintPending) {
        m_repaintPending = false;
        update();
    }
}

// All repaint requests inside the widget go through here, so they respect an open BeginUpdate.
void TPlannerCalendar::Repaint() {
    if (m_updateDepth > 0)
        m_repaintPending = true;
    else
        update();
}

std::optional<TPlannerCalendar::Marker> TPlannerCalendar::MarkerOn(const QDate &date) const {
    const auto it = m_firstMarker.constFind(date);
    if (it == m_firstMarker.cend()) return std::nullopt;
    // Returns a copy of the first marker for the date.
    return m_markers.at(it.value());
}

QString TPlannerCalendar::HintAt(const QDate &date) const {
    const auto marker = MarkerOn(date);
    return marker ? marker->hint : QString();
}

// ------------------------------------------------------------ texts

QString TPlannerCalendar::DayName(int dayOfWeek) {
    static const std::array<const char *, 7> names{"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    // The index follows QDate::dayOfWeek, from 1 for Monday to 7 for Sunday. Any other value gives
    // an empty text.
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromLatin1(names[size_t(dayOfWeek - 1)]) : QString();
}

QString TPlannerCalendar::MonthName(int month) {
    static const std::array<const char *, 12> names{"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                                    "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[size_t(month - 1)]) : QString();
}

QString TPlannerCalendar::TitleText() const { return MonthName(ShownMonth()) + QLatin1Char(' ') + QString::number(ShownYear()); }

QString TPlannerCalendar::TodayText() const {
    const QDate today = Today();
    // Day and month are padded to two digits and the year to four, so day 5 of month 3 shows as
    // "05.03,".
    return QStringLiteral("Heute: %1.%2, %3")
        .arg(today.day(), 2, 10, QLatin1Char('0'))
        .arg(today.month(), 2, 10, QLatin1Char('0'))
        .arg(today.year(), 4, 10, QLatin1Char('0'));
}

// ------------------------------------------------------------ geometry

TPlannerCalendar::Layout TPlannerCalendar::ComputeLayout() const {
    Layout l;
    const QFontMetrics fm(font());
    const int w = width(), h = height();
    // The header is at least 20 pixels tall, even with a small font.
    const int headerHeight = std::max(20, fm.height() + 8);
    const int namesHeight = fm.height() + 4;
    const int todayHeight = fm.height() + 6;

    l.header = QRect(1, 1, w - 2, headerHeight);
    // The buttons are 4 pixels less tall than the header and at least 16 wide.
    const int bh = headerHeight - 4, bw = std::max(16, bh - 2), by = l.header.top() + 2;
    l.buttons[0] = QRect(l.header.left() + 2, by, bw, bh);
    l.buttons[1] = QRect(l.buttons[0].right() + 1, by, bw, bh);
    // The year arrows sit at the outer ends and the month arrows next to them. The title takes the
    // space between the month arrows.
    l.buttons[3] = QRect(l.header.left() + l.header.width() - 2 - bw, by, bw, bh);
    l.buttons[2] = QRect(l.buttons[3].left() - bw, by, bw, bh);
    l.title = QRect(QPoint(l.buttons[1].right() + 1, l.header.top()), QPoint(l.buttons[2].left() - 1, l.header.bottom()));

    l.names = QRect(3, l.header.bottom() + 2, w - 6, namesHeight);
    l.todayLine = QRect(1, h - 1 - todayHeight, w - 2, todayHeight);
    const int gridTop = l.names.bottom() + 2;
    // The grid fills the space between the day names and the today line. It is at least kRows
    // pixels tall, so rowHeight is never below 1.
    l.grid = QRect(l.names.left(), gridTop, l.names.width(), std::max(kRows, l.todayLine.top() - 1 - gridTop));
    l.columnWidth = l.grid.width() / qreal(kColumns);
    l.rowHeight = l.grid.height() / qreal(kRows);

    // The link covers the text, a sample square about the font height and a gap. It is centred in
    // the line and widened by 3 on each side.
    const int linkWidth = fm.horizontalAdvance(TodayText()) + fm.height() + 6;  // text and the sample frame
    l.todayLink = QRect(l.todayLine.center().x() - linkWidth / 2 - 3, l.todayLine.top() + 1, linkWidth + 6, l.todayLine.height() - 2);
    return l;
}

QPoint TPlannerCalendar::GridPosition(const QDate &date) const {
    if (!date.isValid() || date.year() != ShownYear() || date.month() != ShownMonth()) return QPoint(-1, -1);
    // The first day's weekday, counted from Monday as 0, plus day − 1. For a month starting on a
    // Wednesday (offset 2), day 10 has index 11, which is column 4, row 1.
    const int index = QDate(date.year(), date.month(), 1).dayOfWeek() - 1 + date.day() - 1;
    return QPoint(index % kColumns, index / kColumns);
}

QRect TPlannerCalendar::DayRect(const QDate &date) const {
    const QPoint at = GridPosition(date);
    // An empty rectangle for any date not in the shown month.
    return at.x() < 0 ? QRect() : ComputeLayout().Cell(at.x(), at.y());
}

TPlannerCalendar::Area TPlannerCalendar::AreaAt(const QPoint &pos, QDate *day) const {
    const Layout l = ComputeLayout();
    static constexpr std::array<Area, 4> buttons{Area::PreviousYear, Area::PreviousMonth, Area::NextMonth, Area::NextYear};
    // Buttons are tested first, then the today link, then the grid, so an overlap goes to the
    // earlier area.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (l.buttons[i].contains(pos)) return buttons[i];
    if (l.todayLink.contains(pos)) return Area::TodayLine;
    if (!l.grid.contains(pos)) return Area::None;
    // The clamp keeps a position on the grid's right or bottom edge from giving column 7 or row 6.
    const int column = std::clamp(int((pos.x() - l.grid.left()) / l.columnWidth), 0, kColumns - 1);
    const int row = std::clamp(int((pos.y() - l.grid.top()) / l.rowHeight), 0, kRows - 1);
    const QDate first(ShownYear(), ShownMonth(), 1);
    // The inverse of GridPosition. With offset 2, row 0, column 1 gives day 0, so the blank cells
    // before the first and after the last day yield None.
    const int dayNumber = row * kColumns + column - (first.dayOfWeek() - 1) + 1;
    if (dayNumber < 1 || dayNumber > first.daysInMonth()) return Area::None;
    // day is written only for Area::Day and may be null.
    if (day) *day = QDate(ShownYear(), ShownMonth(), dayNumber);
    return Area::Day;
}

QDate TPlannerCalendar::DateAt(const QPoint &pos) const {
    QDate day;
    return AreaAt(pos, &day) == Area::Day ? day : QDate();
}

QRect TPlannerCalendar::ButtonRect(Button button) const {
    const Layout l = ComputeLayout();
    switch (button) {
    case Button::PreviousYear: return l.buttons[0];
    case Button::PreviousMonth: return l.buttons[1];
    case Button::NextMonth: return l.buttons[2];
    case Button::NextYear: return l.buttons[3];
    case Button::TodayLine: return l.todayLink;
    }
    return QRect();
}

QString TPlannerCalendar::ToolTipAt(const QPoint &pos) const {
    QDate day;
    // Only the arrows and marked days have tooltips. A day without a marker gets an empty hint.
    switch (AreaAt(pos, &day)) {
    case Area::PreviousYear: return QStringLiteral("vorheriges Jahr");
    case Area::PreviousMonth: return QStringLiteral("vorheriger Monat");
    case Area::NextMonth: return QStringLiteral("nächster Monat");
    case Area::NextYear: return QStringLiteral("nächstes Jahr");
    case Area::Day: return HintAt(day);
    case Area::TodayLine:
    case Area::None: break;
    }
    return QString();
}

QSize TPlannerCalendar::sizeHint() const { return QSize(kDesignWidth, kDesignHeight); }

QSize TPlannerCalendar::minimumSizeHint() const {
    const QFontMetrics fm(font());
    // Each cell must fit two digits plus 6 pixels. The height follows the rows of ComputeLayout,
    // using fm.height() + 2 for each grid row.
    const int cell = fm.horizontalAdvance(QStringLiteral("00")) + 6;
    return QSize(kColumns * cell + 6, std::max(20, fm.height() + 8) + 2 * fm.height() + 12 + kRows * (fm.height() + 2));
}

// ------------------------------------------------------------ input

void TPlannerCalendar::Activate(Area area) {
    switch (area) {
    // Year arrows move by twelve months, so the day is shortened the way addMonths does. Days act
    // on press, not here.
    case Area::PreviousYear: MoveMonths(-12); break;
    case Area::PreviousMonth: MoveMonths(-1); break;
    case Area::NextMonth: MoveMonths(1); break;
    case Area::NextYear: MoveMonths(12); break;
    case Area::TodayLine: ShowToday(); break;
    case Area::Day:
    case Area::None: break;
    }
}

void TPlannerCalendar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QDate day;
    const Area area = AreaAt(event->position().toPoint(), &day);
    // A day acts at once on press. DayClicked is emitted even when that day was already selected,
    // which sends no selection signal.
    if (area == Area::Day) {
        SetSelectedDate(day);
        emit DayClicked(day);
    } else {
        // Buttons and the today link are only remembered on press, and are drawn as pressed, until
        // the release decides.
        m_pressedArea = area;
        Repaint();
    }
    event->accept();
}

// Buttons act on release over the same button, as push buttons do.
void TPlannerCalendar::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The pressed area is cleared in every case, so releasing elsewhere cancels the press.
    const Area pressed = std::exchange(m_pressedArea, Area::None);
    if (pressed != Area::None && AreaAt(event->position().toPoint()) == pressed) Activate(pressed);
    Repaint();
    event->accept();
}

void TPlannerCalendar::mouseMoveEvent(QMouseEvent *event) {
    QDate day;
    // Mouse tracking is on, so hover feedback also works with no button held.
    const Area area = AreaAt(event->position().toPoint(), &day);
    SetHover(area, day);
    QWidget::mouseMoveEvent(event);
}

void TPlannerCalendar::leaveEvent(QEvent *event) {
    SetHover(Area::None, QDate());
    QWidget::leaveEvent(event);
}

void TPlannerCalendar::SetHover(Area area, const QDate &day) {
    // Returning here avoids a repaint on every mouse move inside the same area.
    if (area == m_hoverArea && day == m_hoverDay) return;
    if (area == Area::TodayLine)
        setCursor(Qt::PointingHandCursor);
    else if (m_hoverArea == Area::TodayLine)
        unsetCursor();
    m_hoverArea = area;
    m_hoverDay = day;
    Repaint();
}

void TPlannerCalendar::keyPressEvent(QKeyEvent *event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left: MoveSelection(-1); break;
    case Qt::Key_Right: MoveSelection(1); break;
    case Qt::Key_Up: MoveSelection(-7); break;
    case Qt::Key_Down: MoveSelection(7); break;
    // Ctrl with Page Up or Page Down moves a whole year.
    case Qt::Key_PageUp: MoveMonths(control ? -12 : -1); break;
    case Qt::Key_PageDown: MoveMonths(control ? 12 : 1); break;
    case Qt::Key_Home: SetDay(1); break;
    case Qt::Key_End: SetDay(m_selected.daysInMonth()); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// One notch back shows the previous month, one notch on the next; smooth
// wheels and touch pads add up their small steps to whole notches.
void TPlannerCalendar::wheelEvent(QWheelEvent *event) {
    // A notch is 120 units and a forward turn is positive, so it gives −1 month. The remainder
    // carries over: three steps of 40 make one month back and leave 0.
    m_wheelRest += event->angleDelta().y();
    int months = 0;
    for (; m_wheelRest >= 120; m_wheelRest -= 120) --months;
    for (; m_wheelRest <= -120; m_wheelRest += 120) ++months;
    if (months != 0) MoveMonths(months);
    event->accept();
}

void TPlannerCalendar::focusInEvent(QFocusEvent *event) {
    Repaint();
    QWidget::focusInEvent(event);
}

void TPlannerCalendar::focusOutEvent(QFocusEvent *event) {
    Repaint();
    QWidget::focusOutEvent(event);
}

void TPlannerCalendar::changeEvent(QEvent *event) {
    // The font sets minimumSizeHint, so the layout must ask again.
    if (event->type() == QEvent::FontChange) updateGeometry();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        Repaint();
    QWidget::changeEvent(event);
}

bool TPlannerCalendar::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        QDate day;
        const Area area = AreaAt(help->pos(), &day);
        const QString text = ToolTipAt(help->pos());
        // With no text of its own, the tooltip falls back to the widget's toolTip if one is set.
        // Otherwise the event is ignored.
        if (text.isEmpty()) {
            QToolTip::hideText();
            if (!toolTip().isEmpty()) return QWidget::event(event);
            event->ignore();
            return true;
        }
        const Layout l = ComputeLayout();
        QRect region;
        switch (area) {
        case Area::PreviousYear: region = l.buttons[0]; break;
        case Area::PreviousMonth: region = l.buttons[1]; break;
        case Area::NextMonth: region = l.buttons[2]; break;
        case Area::NextYear: region = l.buttons[3]; break;
        case Area::Day: region = DayRect(day); break;
        case Area::TodayLine:
        case Area::None: break;
        }
        // The region makes Qt hide the tooltip once the cursor leaves that button or day.
        QToolTip::showText(help->globalPos(), plain::ToolTip(text), this, region);
        return true;
    }
    return QWidget::event(event);
}

void TPlannerCalendar::ArmMidnightTimer() {
    // Keeps the today mark and the today line right across midnight.
    if (m_todayOverride.isValid()) {
        m_midnight->stop();
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The timer fires a second after the next midnight. It is clamped to 1 s..25 h, so clock
    // shifts cannot give a zero or overlong wait.
    const qint64 wait = now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0))) + 1000;
    m_midnight->start(int(std::clamp<qint64>(wait, 1000, 25 * 3600 * 1000)));
}

// ------------------------------------------------------------ painting

void TPlannerCalendar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const Layout l = ComputeLayout();
    const bool enabled = isEnabled();
    const QPalette &pal = palette();
    const QColor base = pal.color(QPalette::Base);
    const QColor text = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    const QColor gone = pal.color(QPalette::Disabled, QPalette::Text);
    // When disabled, every accent colour is replaced by the disabled text colour.
    const auto tone = [&](const QColor &c) { return enabled ? c : gone; };

    p.fillRect(rect(), base);

    // Header: arrows and the month.
    QLinearGradient band(0, l.header.top(), 0, l.header.bottom());
    band.setColorAt(0, QColor(238, 244, 246));
    band.setColorAt(1, QColor(214, 227, 231));
    p.fillRect(l.header, band);
    p.fillRect(QRect(l.header.left(), l.header.bottom(), l.header.width(), 1), QColor(190, 204, 209));

    p.setRenderHint(QPainter::Antialiasing);
    static constexpr std::array<Area, 4> buttonAreas{Area::PreviousYear, Area::PreviousMonth, Area::NextMonth, Area::NextYear};
    for (size_t i = 0; i < 4; ++i) {
        const QRect r = l.buttons[i];
        const bool back = i < 2, year = i == 0 || i == 3;
        // A back arrow is at its end in FirstYear, the month arrow only in January. Forward arrows
        // mirror this for LastYear. Ended arrows stay grey and get no hover or press fill.
        const bool atEnd = back ? ShownYear() == FirstYear && (year || ShownMonth() == 1)
                                : ShownYear() == LastYear && (year || ShownMonth() == 12);
        if (enabled && !atEnd && (m_pressedArea == buttonAreas[i] || m_hoverArea == buttonAreas[i])) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_pressedArea == buttonAreas[i] ? kButtonDown : kButtonHover);
            p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(atEnd ? gone : tone(kInk), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(r).center();
        // The chevron's half height is 20 % of the button's smaller side. The year arrows draw two
        // chevrons shifted apart.
        const qreal half = std::min(r.height(), r.width()) * 0.2;
        if (year) {
            Chevron(p, c - QPointF(half * 0.55, 0), back, half);
            Chevron(p, c + QPointF(half * 0.55, 0), back, half);
        } else {
            Chevron(p, c, back, half);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(tone(kInk));
    p.drawText(l.title, Qt::AlignCenter, TitleText());

    // Day names.
    p.setFont(font());
    for (int column = 0; column < kColumns; ++column) {
        // Columns 5 and 6 are Saturday and Sunday, shown in the weekend red.
        p.setPen(tone(column >= 5 ? kWeekend : kMuted));
        p.drawText(l.Column(column), Qt::AlignCenter, DayName(column + 1));
    }
    p.fillRect(QRect(l.names.left(), l.names.bottom() + 1, l.names.width(), 1), kRule);

    // Days of the shown month, and only those.
    const QDate first(ShownYear(), ShownMonth(), 1);
    const QDate today = Today();
    const int offset = first.dayOfWeek() - 1;
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        const QDate date(first.year(), first.month(), day);
        // Only the shown month's days are drawn. The cells before and after them stay blank.
        const int index = offset + day - 1;
        const QRect cell = l.Cell(index % kColumns, index / kColumns);
        const QRect inner = cell.adjusted(1, 0, -1, 0);
        const bool selected = date == m_selected;
        const auto marker = MarkerOn(date);

        if (selected)
            p.fillRect(inner, enabled ? kTeal : gone);
        else if (enabled && m_hoverArea == Area::Day && m_hoverDay == date)
            p.fillRect(inner, kHover);

        if (marker) {
            // As large as the cell allows inside the today frame, so that two
            // bold figures fit.
            // A circle leaves its corners empty and may touch the frame there.
            const int side = std::max(6, std::min(cell.width(), cell.height()) - (marker->shape == Shape::Circle ? 1 : 3));
            const QRect box(cell.left() + (cell.width() - side) / 2, cell.top() + (cell.height() - side) / 2, side, side);
            // On the selected day the marker is outlined white and not filled, so the teal
            // selection shows through.
            const QColor edge = !enabled ? gone : selected ? QColor(Qt::white) : marker->color;
            const QBrush fill = selected ? QBrush(Qt::NoBrush) : QBrush(Blend(base, edge, 0.2));
            p.setRenderHint(QPainter::Antialiasing, marker->shape == Shape::Circle);
            p.setPen(QPen(edge, marker->shape == Shape::Circle ? 1.3 : 1.0));
            p.setBrush(fill);
            if (marker->shape == Shape::Square)
                p.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
            else
                p.drawEllipse(QRectF(box).adjusted(0.65, 0.65, -0.65, -0.65));
            p.setRenderHint(QPainter::Antialiasing, false);
        }

        // Drawn after the fill and the marker, so the today frame stays visible on top of both.
        if (date == today) {
            p.setPen(QPen(selected ? kTealDark : tone(kTeal), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(inner.adjusted(0, 0, -1, -1));
        }

        // The first matching case wins: selected, then disabled, then marked (black and bold),
        // then weekend, and the palette text otherwise.
        QColor figure = text;
        if (selected)
            figure = enabled ? QColor(Qt::white) : base;
        else if (!enabled)
            figure = gone;
        else if (marker)
            figure = Qt::black;
        else if (date.dayOfWeek() >= 6)
            figure = kWeekend;
        p.setFont(marker ? bold : font());
        p.setPen(figure);
        p.drawText(cell, Qt::AlignCenter, QString::number(day));

        // The keyboard's place; on a marked day the white outline of the
        // marker already frames it.
        if (selected && hasFocus() && !marker) {
            QPen dots(QColor(255, 255, 255, 220), 1, Qt::DotLine);
            p.setPen(dots);
            p.setBrush(Qt::NoBrush);
            p.drawRect(inner.adjusted(1, 1, -2, -2));
        }
    }

    // The today line: a sample of the today mark, then the date.
    p.setFont(font());
    p.fillRect(QRect(l.todayLine.left() + 2, l.todayLine.top(), l.todayLine.width() - 4, 1), kRule);
    const QFontMetrics fm(font());
    // The sample square tracks the font height with a minimum of 7 pixels. Its two nested frames
    // are drawn in teal.
    const int sample = std::max(7, fm.height() - 5);
    const QRect link = l.todayLink.adjusted(3, 0, -3, 0);
    const QRect frame(link.left(), link.center().y() - sample / 2, sample, sample);
    p.setPen(tone(kTeal));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.drawRect(frame.adjusted(1, 1, -2, -2));
    QFont linkFont = font();
    // The text is underlined while hovered or pressed, like a link.
    linkFont.setUnderline(enabled && (m_hoverArea == Area::TodayLine || m_pressedArea == Area::TodayLine));
    p.setFont(linkFont);
    p.setPen(tone(kTealDark));
    p.drawText(link.adjusted(sample + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, TodayText());

    // Frame, in the accent colour while the calendar has the keyboard.
    p.setPen(hasFocus() && enabled ? kTeal : kBorder);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
