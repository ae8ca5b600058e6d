/*
 * Paints the program's list and toolbar pictures and its own application picture with QPainter at
 * whatever pixel size is asked for, rather than loading image files. Each picture is a function
 * drawing on a 16-unit grid (the application picture on a 32-unit grid); Image scales the painter
 * so that grid fills the canvas, and kPainters maps an Index to its function. Shared helpers build
 * paths and gradients, fill shapes with an outline and cut transparent rims. Icon and
 * ApplicationIcon wrap these painters in a caching icon engine, held in one per-run object that is
 * deleted when the application object goes.
 */
#include "platform/window/icons/ImageListMain.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QTransform>

#include <QCoreApplication>
#include <QIconEngine>
#include <QMap>
#include <functional>
#include <array>
#include <cmath>

namespace {

// Shades of one colour: highlight, body, shadow side, outline.
struct Tone {
    // Pictures take light-to-dark gradients from light, base and dark and their outline colour
    // from line; the four are set independently and none is derived from another.
    QColor light, base, dark, line;
};

// Splits a 0xRRGGBB value into three fully opaque channels: 0x123456 gives red 0x12, green 0x34,
// blue 0x56; bits above the lowest 24 are ignored.
QColor Hex(unsigned rgb) { return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

// Palettes used by several pictures; a shade a picture needs only once is written in place with
// Hex.
const Tone kBlue{Hex(0x8DB9EE), Hex(0x4A84CF), Hex(0x2B5C9F), Hex(0x1B3D6E)};
const Tone kTeal{Hex(0x8FD4C8), Hex(0x2A9D8F), Hex(0x1B6F65), Hex(0x114A43)};
const Tone kGrey{Hex(0xE3E6EA), Hex(0xAAB0B8), Hex(0x7A818B), Hex(0x4B5159)};
const Tone kGreen{Hex(0x9BE27A), Hex(0x55B332), Hex(0x35891B), Hex(0x22600F)};
const Tone kRed{Hex(0xF58A80), Hex(0xE0382B), Hex(0xB51F16), Hex(0x7E120C)};
const Tone kGold{Hex(0xFFE58A), Hex(0xF2B824), Hex(0xC98A0A), Hex(0x825605)};
const Tone kOrange{Hex(0xFFC07A), Hex(0xF28C1C), Hex(0xCC6A06), Hex(0x8A4503)};
const Tone kPaper{Hex(0xFFFFFF), Hex(0xF4F6F9), Hex(0xDCE2EA), Hex(0x66717F)};

// Gradient ends are in the painter's current units, so under Image's scale a Vertical(2.5, 13.5,
// …) covers the same part of the picture at every pixel size.
QLinearGradient Vertical(qreal top, qreal bottom, const QColor &a, const QColor &b) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

QLinearGradient Horizontal(qreal left, qreal right, const QColor &a, const QColor &b) {
    QLinearGradient g(left, 0, right, 0);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

QLinearGradient Diagonal(const QRectF &r, const QColor &a, const QColor &b) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// Fills the path and outlines it. The outline is filled as a shape of its own
// rather than stroked: the stroker of the raster engine leaves the corners of
// a one-pixel frame partly transparent, which makes small frames look soft.
void Fill(QPainter &p, const QPainterPath &path, const QBrush &brush, const QColor &line, qreal width = 1.0,
          Qt::PenJoinStyle join = Qt::MiterJoin) {
    // Fill first, outline second, so the outline lies over the fill's edge: the stroke is centred
    // on the path, half its width inside and half outside. An invalid colour such as QColor()
    // leaves the shape without outline; a Qt::NoBrush brush leaves only the outline.
    p.fillPath(path, brush);
    if (!line.isValid()) return;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(join);
    stroker.setCapStyle(Qt::FlatCap);
    p.fillPath(stroker.createStroke(path), line);
}

// The pen stays set on the painter afterwards, so later drawing that sets no pen of its own uses
// it.
void Line(QPainter &p, QPointF a, QPointF b, const QColor &c, qreal width = 1.0, Qt::PenCapStyle cap = Qt::FlatCap) {
    p.setPen(QPen(c, width, Qt::SolidLine, cap, Qt::RoundJoin));
    p.drawLine(a, b);
}

// Moves to the first point and draws straight lines through the rest, leaving the path open; an
// empty list gives an empty path.
QPainterPath PathThrough(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF &pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    return path;
}

// The brush is cleared so an open line is never filled between its ends; round caps and joins keep
// the bends of a check mark free of sharp corners.
void Polyline(QPainter &p, std::initializer_list<QPointF> points, const QColor &c, qreal width) {
    const QPainterPath path = PathThrough(points);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

QPainterPath Rect(qreal x, qreal y, qreal w, qreal h) {
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

QPainterPath Rounded(qreal x, qreal y, qreal w, qreal h, qreal r) {
    QPainterPath path;
    path.addRoundedRect(x, y, w, h, r, r);
    return path;
}

QPainterPath Circle(QPointF c, qreal r) {
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
    // Closing back to the first point makes Fill's outline run along the last side as well.
    QPainterPath path = PathThrough(points);
    path.closeSubpath();
    return path;
}

// Clears a rim around what follows, so that a badge or an arrow stands apart
// from the picture beneath it.
void Cut(QPainter &p, const QPainterPath &path, qreal rim) {
    // Clear composition makes every pixel the pen or brush touches transparent, whatever was
    // painted there; the pen of width 2 × rim reaches rim units beyond the path on every side.
    // save and restore bring back normal painting for what follows.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 2 * rim, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::black);
    p.drawPath(path);
    p.restore();
}

// An arrow from `from` to `to`: shaft of width `shaft`, head of width `head`
// and length `headLength`.
QPainterPath Arrow(QPointF from, QPointF to, qreal shaft, qreal head, qreal headLength) {
    // The arrow is built along the x axis from the origin, then turned by the angle of from→to and
    // moved to from. Example: from (12, 0) to (12, 9.5), shaft 3, head 7, head length 4 gives
    // length 9.5, base 5.5, half shaft 1.5, half head 3.5; turned by 90° it points down, the shaft
    // spanning x 10.5 to 13.5 and the head x 8.5 to 15.5, the range the callers give their
    // Horizontal gradients.
    const qreal dx = to.x() - from.x(), dy = to.y() - from.y();
    const qreal length = std::hypot(dx, dy);
    const qreal s = shaft / 2, h = head / 2, base = length - headLength;
    QPainterPath local = Polygon({{0, -s}, {base, -s}, {base, -h}, {length, 0}, {base, h}, {base, s}, {0, s}});
    QTransform t;
    t.translate(from.x(), from.y());
    t.rotateRadians(std::atan2(dy, dx));
    return t.map(local);
}

// A round badge at the lower right, cut free from the picture beneath.
void Badge(QPainter &p, QPointF c, qreal r, const Tone &tone) {
    // Cut with the same circle, so a one-unit ring around the badge turns transparent before the
    // badge is filled.
    Cut(p, Circle(c, r), 1.0);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    Fill(p, Circle(c, r), Vertical(box.top(), box.bottom(), tone.light, tone.dark), tone.line);
}

void Cylinder(QPainter &p, const QRectF &r, const Tone &t) {
    // The ellipse height is rounded to whole units: width 11 gives 11 × 0.36 = 3.96, rounded to 4;
    // the sides then start at top + 2, the middle of the top ellipse, and end at bottom − 2, where
    // the lower half-ellipse begins.
    const qreal eh = std::round(r.width() * 0.36);
    QPainterPath body;
    body.moveTo(r.left(), r.top() + eh / 2);
    body.lineTo(r.left(), r.bottom() - eh / 2);
    // Qt counts angles counter-clockwise from three o'clock, so starting at 180° and sweeping 180°
    // runs from the left edge through the bottom to the right edge, the rounded underside.
    body.arcTo(QRectF(r.left(), r.bottom() - eh, r.width(), eh), 180, 180);
    body.lineTo(r.right(), r.top() + eh / 2);
    body.closeSubpath();
    // The lightest stop at 30% of the width puts the highlight left of centre, so the side reads
    // as round.
    QLinearGradient side = Horizontal(r.left(), r.right(), t.base, t.dark);
    side.setColorAt(0.3, t.light);
    Fill(p, body, side, t.line);
    // A band half-way down, so that it reads as a stack of disks.
    QPainterPath band;
    // For the rectangle (1.5, 1.5, 11, 13) and eh 4, mid is 1.5 + (13 − 4) / 2 = 6, so the band is
    // the lower half of an ellipse from y 6 to 10.
    const qreal mid = r.top() + (r.height() - eh) / 2;
    band.arcMoveTo(QRectF(r.left(), mid, r.width(), eh), 180);
    band.arcTo(QRectF(r.left(), mid, r.width(), eh), 180, 180);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(t.line, 0.8));
    p.drawPath(band);
    QPainterPath top;
    top.addEllipse(QRectF(r.left(), r.top(), r.width(), eh));
    // The top ellipse is filled last, covering the upper ends of the side and giving the lid its
    // own outline.
    Fill(p, top, Vertical(r.top(), r.top() + eh, t.light.lighter(110), t.base), t.line);
}

// A small landscape (sky, hills, sun) in the rectangle r; the frame is the
// caller's.
void Landscape(QPainter &p, const QRectF &r) {
    p.save();
    // The clip keeps sky and hills inside r; restore drops the clip and the NoPen again.
    p.setClipRect(r);
    p.fillRect(r, Vertical(r.top(), r.bottom(), Hex(0x7FBFF5), Hex(0xDDF0FF)));
    p.setPen(Qt::NoPen);
    p.setBrush(Hex(0xFFC928));
    p.drawEllipse(QPointF(r.right() - r.width() * 0.27, r.top() + r.height() * 0.3), r.height() * 0.17, r.height() * 0.17);
    const qreal l = r.left(), b = r.bottom(), w = r.width(), h = r.height();
    // Both hills are polygons closed along the bottom edge; the front one is drawn second and
    // darker, so it covers the back one where they meet.
    QPainterPath back = Polygon({{l, b}, {l, b - h * 0.35}, {l + w * 0.3, b - h * 0.75}, {l + w * 0.62, b - h * 0.28}, {l + w, b - h * 0.5}, {l + w, b}});
    p.setBrush(Vertical(b - h * 0.75, b, Hex(0x6FCB4A), Hex(0x2F8A1E)));
    p.drawPath(back);
    QPainterPath front = Polygon({{l, b}, {l + w * 0.45, b - h * 0.42}, {l + w * 0.8, b - h * 0.18}, {l + w, b - h * 0.3}, {l + w, b}});
    p.setBrush(Vertical(b - h * 0.42, b, Hex(0x4DAE2E), Hex(0x22700F)));
    p.drawPath(front);
    p.restore();
}

void Picture(QPainter &p, const QRectF &frame) {
    Fill(p, Rect(frame.x(), frame.y(), frame.width(), frame.height()), Qt::white, Hex(0x505A66));
    // Inset by 1.5 units, the landscape stays clear of the one-unit frame outline, which reaches
    // half a unit inside the rectangle.
    Landscape(p, frame.adjusted(1.5, 1.5, -1.5, -1.5));
}

// The pencil from the tip at `tip`, pointing away from the upper right.
void Pencil(QPainter &p, QPointF tip, qreal length, qreal width) {
    p.save();
    // After moving to the tip and turning by −45°, the local x axis runs from the tip toward the
    // upper right, and each part is laid out along it: cone from 0, wood from cone, metal band
    // from ferrule, eraser from eraser to length. Edit's width 4.4 and length 17.6 give cone 3.74,
    // lead about 1.42, ferrule 13.42 and eraser 15.62; the far end lies about 12.4 units right of
    // and above the tip (1.6, 14.4).
    p.translate(tip);
    p.rotate(-45);
    const qreal h = width / 2, cone = width * 0.85, lead = cone * 0.38;
    const qreal ferrule = length - width * 0.95, eraser = length - width * 0.45;
    QPainterPath outline = Polygon({{0, 0}, {cone, -h}, {length - 0.8, -h}, {length, -h + 0.8}, {length, h - 0.8}, {length - 0.8, h}, {cone, h}});
    p.setPen(Qt::NoPen);
    p.setBrush(Hex(0xF3D7A4));
    p.drawPath(Polygon({{0, 0}, {cone, -h}, {cone, h}}));
    p.setBrush(Hex(0x3A3A3A));
    // The half-width h × lead / cone keeps the lead's sides on the cone's sides, making the lead
    // tip a smaller copy of the cone.
    p.drawPath(Polygon({{0, 0}, {lead, -h * lead / cone}, {lead, h * lead / cone}}));
    QLinearGradient wood = Vertical(-h, h, kGold.light, kGold.dark);
    wood.setColorAt(0.45, kGold.base);
    p.setBrush(wood);
    p.drawRect(QRectF(cone, -h, ferrule - cone, width));
    p.setBrush(Vertical(-h, h, Hex(0xE8ECF0), Hex(0x8E96A0)));
    p.drawRect(QRectF(ferrule, -h, eraser - ferrule, width));
    p.setBrush(Vertical(-h, h, Hex(0xFFB3BF), Hex(0xD9667A)));
    p.drawPath(Polygon({{eraser, -h}, {length - 0.8, -h}, {length, -h + 0.8}, {length, h - 0.8}, {length - 0.8, h}, {eraser, h}}));
    p.setPen(QPen(kGold.dark, 0.6));
    p.drawLine(QPointF(cone + 0.5, h / 3), QPointF(ferrule, h / 3));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Hex(0x5C4106), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    // The single outline is drawn after all parts so it covers their seams; its corners cut at
    // length − 0.8 round off the eraser end.
    p.drawPath(outline);
    p.restore();
}

// ---------------------------------------------------------------- pictures

void DatabaseConnected(QPainter &p) {
    Cylinder(p, QRectF(1.5, 1.5, 11, 13), kBlue);
    // Centre (11.5, 11.5) with radius 4 reaches 15.5, the edge of the 16-unit grid, overlapping
    // the cylinder's lower right.
    Badge(p, {11.5, 11.5}, 4, kGreen);
    Polyline(p, {{9.6, 11.6}, {11.0, 13.0}, {13.5, 10.2}}, Qt::white, 1.5);
}

void DatabaseDisconnected(QPainter &p) {
    Cylinder(p, QRectF(1.5, 1.5, 11, 13), kGrey);
    Badge(p, {11.5, 11.5}, 4, kRed);
    Line(p, {10.0, 10.0}, {13.0, 13.0}, Qt::white, 1.5, Qt::RoundCap);
    Line(p, {13.0, 10.0}, {10.0, 13.0}, Qt::white, 1.5, Qt::RoundCap);
}

void Email(QPainter &p) {
    // The envelope's body comes first, its inner fold lines next, then the flap drawn over them
    // with round joins at its point.
    Fill(p, Rect(0.5, 2.5, 15, 11), Vertical(2.5, 13.5, kPaper.light, kPaper.dark), Hex(0x4D6480));
    Polyline(p, {{1.5, 12.5}, {6.2, 7.8}}, Hex(0xA9B7C8), 1.0);
    Polyline(p, {{14.5, 12.5}, {9.8, 7.8}}, Hex(0xA9B7C8), 1.0);
    QPainterPath flap = Polygon({{0.5, 2.5}, {8, 9.2}, {15.5, 2.5}});
    Fill(p, flap, Vertical(2.5, 9.2, Hex(0xFFFFFF), Hex(0xE4EAF2)), Hex(0x4D6480), 1.0, Qt::RoundJoin);
    // A red seal on the flap.
    Fill(p, Circle({8, 7.4}, 1.6), kRed.base, kRed.line, 0.7);
}

void Phone(QPainter &p) {
    // A desk telephone: the handset resting on a body with a round dial.
    const Tone t{Hex(0x8A94A3), Hex(0x4D5665), Hex(0x2B313B), Hex(0x171B21)};
    const QPainterPath body = Polygon({{4.5, 6.5}, {11.5, 6.5}, {14.5, 14.5}, {1.5, 14.5}});
    Fill(p, body, Vertical(6.5, 14.5, t.base, t.dark), t.line, 1.0, Qt::RoundJoin);
    Fill(p, Circle({8, 10.9}, 2.6), Vertical(8.3, 13.5, Hex(0xF4F6F8), Hex(0xB4BCC6)), t.line, 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(t.dark);
    p.drawEllipse(QPointF(8, 10.9), 0.9, 0.9);
    // Three rounded rectangles are united and simplified removes the edges where they overlap, so
    // the outline runs only around the whole handset.
    QPainterPath handset = Rounded(2.5, 1.5, 11, 3, 1.4).united(Rounded(0.5, 2.5, 4.5, 3.5, 1.2)).united(Rounded(11, 2.5, 4.5, 3.5, 1.2));
    Fill(p, handset.simplified(), Vertical(1.5, 6, t.light, t.base), t.line, 1.0, Qt::RoundJoin);
    Line(p, {4, 2.6}, {12, 2.6}, QColor(255, 255, 255, 120), 0.8);
}

void AccessData(QPainter &p) {
    const QPainterPath card = Rounded(0.5, 2.5, 15, 11, 1.5);
    Fill(p, card, Vertical(2.5, 13.5, kPaper.light, kPaper.dark), Hex(0x4F6580));
    p.save();
    // Clipping to the card makes the blue band follow its rounded top corners; the band is drawn
    // wider than the card for that reason.
    p.setClipPath(card);
    p.fillRect(QRectF(0, 2, 16, 3.5), Vertical(2.5, 5.5, kBlue.light, kBlue.base));
    p.restore();
    Line(p, {1, 5.5}, {15, 5.5}, Hex(0x4F6580), 1.0);
    // Photo, user ID, and the hidden password as three dots.
    p.fillRect(QRectF(2, 7, 4, 5), Hex(0xD6E0EC));
    p.save();
    // The clip cuts the shoulder ellipse, which reaches down to 14.5, off at the photo's lower
    // edge at 12.
    p.setClipRect(QRectF(2, 7, 4, 5));
    Fill(p, Circle({4, 8.9}, 1.3), Hex(0x5D7391), QColor());
    QPainterPath shoulders;
    shoulders.addEllipse(QRectF(1.6, 10.5, 4.8, 4.0));
    Fill(p, shoulders, Hex(0x5D7391), QColor());
    p.restore();
    Line(p, {7, 8.5}, {14, 8.5}, Hex(0x8894A3), 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(Hex(0x2B3440));
    for (const qreal x : {8.0, 11.0, 14.0}) p.drawEllipse(QPointF(x, 11.0), 1.0, 1.0);
}

void Appointments(QPainter &p) {
    Fill(p, Rect(1.5, 2.5, 13, 12), Vertical(2.5, 14.5, kPaper.light, kPaper.dark), Hex(0x5E6976));
    Fill(p, Rect(1.5, 2.5, 13, 3), Vertical(2.5, 5.5, kRed.light, kRed.base), kRed.line);
    p.setPen(Qt::NoPen);
    // A grid of 3 rows by 4 days, 2.75 units apart across and 2.5 down; only row 1, column 2, at
    // (8.5, 9.5), is red.
    for (const int row : {0, 1, 2}) {
        for (const int col : {0, 1, 2, 3}) {
            const bool marked = row == 1 && col == 2;
            p.setBrush(marked ? kRed.base : Hex(0xA7B1BD));
            p.drawRect(QRectF(3 + col * 2.75, 7 + row * 2.5, 1.75, 1.5));
        }
    }
    // The two binding rings are drawn last, so they overlap the red header.
    for (const qreal x : {4.5, 11.5}) {
        Fill(p, Rounded(x - 1, 0.5, 2, 4, 0.8), Vertical(0.5, 4.5, Hex(0xE9EDF1), Hex(0x8B939D)), Hex(0x3F4650), 0.8);
    }
}

void RoundSign(QPainter &p, const Tone &t) {
    // The gradient's centre sits up and left of the circle's centre (8, 8) and its radius 10.5
    // reaches past the circle, so the disc looks lit from the upper left.
    QRadialGradient g(QPointF(6.2, 4.8), 10.5);
    g.setColorAt(0, t.light);
    g.setColorAt(0.55, t.base);
    g.setColorAt(1, t.dark);
    Fill(p, Circle({8, 8}, 7), g, t.line);
}

void ProgramInfo(QPainter &p) {
    RoundSign(p, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.6), 1.3, 1.3);
    // The letter's stem as one polygon: a body from x 7 to 9, a serif out to 6.2 at the top and a
    // foot from 6.2 to 10.
    p.drawPath(Polygon({{6.2, 6.8}, {9.0, 6.8}, {9.0, 11.2}, {10.0, 11.2}, {10.0, 12.4}, {6.2, 12.4}, {6.2, 11.2}, {7.0, 11.2}, {7.0, 8.0}, {6.2, 8.0}}));
}

void Help(QPainter &p) {
    RoundSign(p, kTeal);
    QPainterPath hook;
    hook.moveTo(5.6, 6.0);
    hook.cubicTo(5.6, 2.6, 10.6, 2.6, 10.5, 5.8);
    hook.cubicTo(10.4, 7.6, 8.0, 7.6, 8.0, 9.8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 12.3), 1.25, 1.25);
}

void Add(QPainter &p) {
    // The two bars are united into one path, so the outline runs around the cross and not across
    // its middle.
    const QPainterPath plus = Rect(1.5, 5.5, 13, 5).united(Rect(5.5, 1.5, 5, 13));
    Fill(p, plus, Vertical(1.5, 14.5, kGreen.light, kGreen.dark), kGreen.line);
    Line(p, {2.5, 6.5}, {6.0, 6.5}, QColor(255, 255, 255, 120));
    Line(p, {6.5, 2.5}, {6.5, 6.0}, QColor(255, 255, 255, 120));
}

void Save(QPainter &p) {
    const QPainterPath body = Polygon({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}});
    Fill(p, body, Vertical(1.5, 14.5, kBlue.light, kBlue.dark), kBlue.line);
    Fill(p, Rect(4.5, 1.5, 7, 5), Vertical(1.5, 6.5, Hex(0xF2F4F7), Hex(0xAEB5BF)), Hex(0x4E5864));
    p.fillRect(QRectF(8.5, 2.5, 2, 3), Hex(0x3C4550));
    Fill(p, Rect(3.5, 8.5, 9, 6), Vertical(8.5, 14.5, Hex(0xFFFFFF), Hex(0xE5EBF3)), kBlue.line);
    Line(p, {5, 10.5}, {11, 10.5}, Hex(0x9DB0C8));
    Line(p, {5, 12.5}, {11, 12.5}, Hex(0x9DB0C8));
}

void Edit(QPainter &p) { Pencil(p, {1.6, 14.4}, 17.6, 4.4); }

void Delete(QPainter &p) {
    // The bin comes first, then the handle as an outline only (NoBrush), then the lid over the
    // handle's lower part.
    const QPainterPath bin = Polygon({{3.5, 5.5}, {12.5, 5.5}, {11.5, 14.5}, {4.5, 14.5}});
    QLinearGradient side = Horizontal(3.5, 12.5, kGrey.base, kGrey.dark);
    side.setColorAt(0.3, kGrey.light);
    Fill(p, bin, side, kGrey.line);
    for (const qreal x : {6.5, 8.0, 9.5}) Line(p, {x, 7.5}, {x, 12.5}, Hex(0x6B727C), 0.9);
    Fill(p, Rounded(6.0, 1.5, 4, 2.5, 0.8), Qt::NoBrush, kGrey.line, 1.0);
    Fill(p, Rect(1.5, 3.5, 13, 2), Vertical(3.5, 5.5, kGrey.light, kGrey.base), kGrey.line);
}

void ImportPicture(QPainter &p) {
    Picture(p, QRectF(0.5, 4.5, 12, 10));
    // Cutting the arrow out before filling it leaves a transparent one-unit gap between arrow and
    // picture.
    const QPainterPath arrow = Arrow({12.0, 0.0}, {12.0, 9.5}, 3.0, 7.0, 4.0);
    Cut(p, arrow, 1.0);
    Fill(p, arrow, Horizontal(8.5, 15.5, kGreen.light, kGreen.dark), kGreen.line, 1.0);
}

void ExportPicture(QPainter &p) {
    Picture(p, QRectF(0.5, 4.5, 12, 10));
    // The arrow of ImportPicture reversed, its head at the top.
    const QPainterPath arrow = Arrow({12.0, 10.0}, {12.0, 0.5}, 3.0, 7.0, 4.0);
    Cut(p, arrow, 1.0);
    Fill(p, arrow, Horizontal(8.5, 15.5, kOrange.light, kOrange.dark), kOrange.line, 1.0);
}

void MasterPassword(QPainter &p) {
    QPainterPath shackle;
    shackle.moveTo(4.5, 8);
    shackle.lineTo(4.5, 5.0);
    // Qt measures angles counter-clockwise, so the negative sweep from 180° runs clockwise over
    // the top of the circle from its left to its right side.
    shackle.arcTo(QRectF(4.5, 1.5, 7, 7), 180, -180);
    shackle.lineTo(11.5, 8);
    p.setBrush(Qt::NoBrush);
    // The shackle is stroked twice, thick and dark then thin and light, for a rimmed bar; the body
    // drawn next covers its lower ends.
    p.setPen(QPen(Hex(0x4B5159), 2.8, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);
    p.setPen(QPen(Hex(0xC6CCD4), 1.2, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);
    Fill(p, Rounded(2.5, 7.5, 11, 8, 1.5), Vertical(7.5, 15.5, kGold.light, kGold.dark), kGold.line);
    Line(p, {3.5, 8.5}, {12.5, 8.5}, QColor(255, 255, 255, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(Hex(0x5A3B00));
    p.drawEllipse(QPointF(8, 10.8), 1.35, 1.35);
    p.drawRect(QRectF(7.35, 11.2, 1.3, 2.6));
}

void Backup(QPainter &p) {
    Cylinder(p, QRectF(1.5, 1.5, 11, 13), kBlue);
    // From 5.5 to 15.5 is length 10, so with head length 4 the shaft is 6 units long.
    const QPainterPath arrow = Arrow({12.0, 5.5}, {12.0, 15.5}, 3.0, 7.0, 4.0);
    Cut(p, arrow, 1.0);
    Fill(p, arrow, Horizontal(8.5, 15.5, kGreen.light, kGreen.dark), kGreen.line, 1.0);
}

void Restore(QPainter &p) {
    Cylinder(p, QRectF(1.5, 1.5, 11, 13), kBlue);
    const QPainterPath arrow = Arrow({12.0, 15.5}, {12.0, 5.5}, 3.0, 7.0, 4.0);
    Cut(p, arrow, 1.0);
    Fill(p, arrow, Horizontal(8.5, 15.5, kOrange.light, kOrange.dark), kOrange.line, 1.0);
}

void Globe(QPainter &p, QPointF c, qreal r) {
    QRadialGradient sea(QPointF(c.x() - r * 0.35, c.y() - r * 0.4), r * 1.6);
    sea.setColorAt(0, Hex(0xA8DDFB));
    sea.setColorAt(0.5, Hex(0x3E97D8));
    sea.setColorAt(1, Hex(0x1D5C97));
    Fill(p, Circle(c, r), sea, Hex(0x164A7B));
    p.save();
    // The grid lines are clipped half a unit inside the outline, so they stop at its inner edge.
    p.setClipPath(Circle(c, r - 0.5));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 150), 0.8));
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x() - r, c.y() - r * 0.5), QPointF(c.x() + r, c.y() - r * 0.5));
    p.drawLine(QPointF(c.x() - r, c.y() + r * 0.5), QPointF(c.x() + r, c.y() + r * 0.5));
    p.restore();
}

void UpdateCheck(QPainter &p) {
    Globe(p, {7.0, 7.0}, 6.5);
    const QPainterPath arrow = Arrow({12.0, 6.5}, {12.0, 15.5}, 3.0, 7.0, 4.0);
    Cut(p, arrow, 1.0);
    Fill(p, arrow, Horizontal(8.5, 15.5, kGreen.light, kGreen.dark), kGreen.line, 1.0);
}

void Log(QPainter &p) {
    const QPainterPath page = Polygon({{2.5, 0.5}, {10.5, 0.5}, {13.5, 3.5}, {13.5, 15.5}, {2.5, 15.5}});
    Fill(p, page, Vertical(0.5, 15.5, kPaper.light, kPaper.dark), kPaper.line);
    Fill(p, Polygon({{10.5, 0.5}, {10.5, 3.5}, {13.5, 3.5}}), Hex(0xDDE3EA), kPaper.line, 1.0, Qt::RoundJoin);
    // A time stamp, then the message, on each line.
    const std::array<qreal, 5> ends{9.0, 12.0, 11.0, 12.0, 10.0};
    for (int i = 0; i < 5; ++i) {
        const qreal y = 5.5 + 2 * i;
        Line(p, {4, y}, {6, y}, kBlue.base);
        Line(p, {7, y}, {ends[size_t(i)], y}, Hex(0x8C96A3));
    }
}

void ToDo(QPainter &p) {
    Fill(p, Rounded(2.5, 1.5, 11, 14, 1.2), Vertical(1.5, 15.5, Hex(0xD9A56B), Hex(0x99642E)), Hex(0x6B4118));
    Fill(p, Rect(4.5, 3.5, 7, 11), Vertical(3.5, 14.5, Hex(0xFFFFFF), Hex(0xECEFF3)), Hex(0xA08A70));
    Fill(p, Rounded(5.5, 0.5, 5, 3, 0.8), Vertical(0.5, 3.5, Hex(0xF0F2F5), Hex(0x8D96A1)), Hex(0x454C55));
    // Two rows at y 6.5 and 9.5 get a check mark; the third, at 12.5, only an empty box.
    for (const qreal y : {6.5, 9.5}) {
        Polyline(p, {{5.3, y - 0.1}, {6.2, y + 0.9}, {7.6, y - 1.0}}, kGreen.dark, 1.2);
        Line(p, {8.5, y}, {10.5, y}, Hex(0x8C96A3));
    }
    Fill(p, Rect(5.5, 11.5, 2, 2), Qt::NoBrush, Hex(0x8C96A3), 0.8);
    Line(p, {8.5, 12.5}, {10.5, 12.5}, Hex(0x8C96A3));
}

void HintPanel(QPainter &p) {
    // The bulb is a circle united with a trapezoid neck and simplified, so the outline does not
    // cross where they meet.
    QPainterPath glass = Circle({8, 6.2}, 5.0).united(Polygon({{5.1, 9.4}, {10.9, 9.4}, {10.1, 11.5}, {5.9, 11.5}}));
    QRadialGradient light(QPointF(7.0, 5.0), 6.5);
    light.setColorAt(0, Hex(0xFFFBD6));
    light.setColorAt(0.45, Hex(0xFFE866));
    light.setColorAt(1, Hex(0xF0B400));
    Fill(p, glass.simplified(), light, Hex(0x9A7000), 1.0, Qt::RoundJoin);
    Polyline(p, {{6.6, 9.8}, {6.9, 7.0}, {7.6, 8.0}, {8.4, 7.0}, {9.1, 8.0}, {9.4, 9.8}}, Hex(0xC77700), 0.7);
    Fill(p, Rect(5.5, 11.5, 5, 3), Horizontal(5.5, 10.5, Hex(0xDADFE5), Hex(0x7D858F)), Hex(0x474D55));
    Line(p, {6, 13}, {10, 13}, Hex(0x5C636C), 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(Hex(0x474D55));
    p.drawRoundedRect(QRectF(6.8, 14.3, 2.4, 1.4), 0.6, 0.6);
}

void Spare(QPainter &p) {
    QPainterPath key = Circle({0, 0}, 3.8);
    key.addEllipse(QPointF(-1.0, 0), 1.25, 1.25);
    // Under the even-odd rule the smaller circle becomes a hole, turning the bow into a ring.
    key.setFillRule(Qt::OddEvenFill);
    QPainterPath blade = Rect(3.2, -1.1, 9.0, 2.2).united(Rect(8.2, 0.8, 1.6, 2.4)).united(Rect(10.6, 0.8, 1.6, 3.2));
    key = key.united(blade);
    QTransform t;
    // Built around the origin, the key is moved to (4.6, 4.6) and turned by 45°, so its blade runs
    // toward the lower right.
    t.translate(4.6, 4.6);
    t.rotate(45);
    Fill(p, t.map(key).simplified(), Diagonal(QRectF(1, 1, 14, 14), kGold.light, kGold.dark), kGold.line, 0.9, Qt::RoundJoin);
}

void CancelEditing(QPainter &p) {
    RoundSign(p, kRed);
    Line(p, {5.4, 5.4}, {10.6, 10.6}, Qt::white, 2.0, Qt::RoundCap);
    Line(p, {10.6, 5.4}, {5.4, 10.6}, Qt::white, 2.0, Qt::RoundCap);
}

// The two legend pictures repeat what the calendar draws on a marked day.
void LegendAppointment(QPainter &p) { Fill(p, Rect(2.5, 2.5, 11, 11), Vertical(2.5, 13.5, Hex(0xF0473A), Hex(0xC8190F)), kRed.line); }

void LegendToDo(QPainter &p) {
    Fill(p, Circle({8, 8}, 5.5), Vertical(2.5, 13.5, Hex(0xF0473A), Hex(0xC8190F)), kRed.line, 1.0, Qt::RoundJoin);
}

void ZoomWholePicture(QPainter &p) {
    // The handle is drawn first, so the lens drawn next covers its upper end.
    Line(p, {10.2, 10.2}, {14.2, 14.2}, Hex(0x2F2F33), 3.2, Qt::RoundCap);
    Line(p, {10.6, 10.6}, {13.6, 13.6}, Hex(0x6B6B73), 1.2, Qt::RoundCap);
    const QPointF c(6.5, 6.5);
    p.save();
    // The landscape is painted in a square larger than the lens and clipped to its circle, leaving
    // only a round view.
    p.setClipPath(Circle(c, 4.6));
    Landscape(p, QRectF(1.5, 1.5, 10, 10));
    p.restore();
    QRadialGradient glare(QPointF(5.0, 4.6), 3.5);
    glare.setColorAt(0, QColor(255, 255, 255, 140));
    glare.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glare);
    p.drawEllipse(c, 4.6, 4.6);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Hex(0x3A3F47), 1.4));
    p.drawEllipse(c, 5.0, 5.0);
}

using Painter = void (*)(QPainter &);
// Each function's position is the Index that selects it in Image, not the order in which the
// functions are written: DatabaseDisconnected, for one, sits at position 13.
constexpr std::array<Painter, ImageListMain::Count> kPainters{
    DatabaseConnected, Email,  Phone,          AccessData,    Appointments,      ProgramInfo, Add,
    Save,              Edit,   Delete,         ImportPicture, Help,              MasterPassword,
    DatabaseDisconnected,      Backup,         Restore,       UpdateCheck,       Log,         ToDo,
    HintPanel,         Spare,  ExportPicture,  CancelEditing, LegendAppointment, LegendToDo,  ZoomWholePicture,
};

// ---------------------------------------------------------------- the safe

// Painted on a 32-unit grid; below 32 pixels the fine detail is left out.
void Safe(QPainter &p, bool fine) {
    // Outline widths follow fine: at 16 pixels the scale is 0.5, so the coarse width 2.0 still
    // comes out as one pixel, where 1.0 would give a half-pixel, blurred edge.
    const QColor dark = Hex(0x1A222D);
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    // The feet are drawn first, so the body drawn next covers their tops.
    p.drawRoundedRect(QRectF(5, 26, 5, 4.5), 1, 1);
    p.drawRoundedRect(QRectF(22, 26, 5, 4.5), 1, 1);
    Fill(p, Rounded(1.5, 1.5, 29, 26, 3.5), Vertical(1.5, 27.5, Hex(0x7B8EA8), Hex(0x2C3A4C)), dark, fine ? 1.0 : 2.0);
    Fill(p, Rounded(5.5, 4.5, 21, 20, 2), Vertical(4.5, 24.5, Hex(0x9AAAC0), Hex(0x4C5D75)), dark, fine ? 1.0 : 2.0);
    if (fine) Line(p, {7, 5.7}, {25, 5.7}, QColor(255, 255, 255, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(7, 22, Hex(0x3B4654), dark));
    p.drawRoundedRect(QRectF(2.8, 8, 3.6, 4), 1, 1);
    p.drawRoundedRect(QRectF(2.8, 17, 3.6, 4), 1, 1);
    // The combination dial.
    const QPointF c(15, 14.5);
    QRadialGradient metal(QPointF(13.2, 12.4), 8);
    metal.setColorAt(0, Hex(0xFFFFFF));
    metal.setColorAt(0.6, Hex(0xC4CCD6));
    metal.setColorAt(1, Hex(0x7E8A99));
    Fill(p, Circle(c, 6.5), metal, dark, fine ? 1.0 : 1.6);
    if (fine) {
        p.setPen(QPen(Hex(0x39434F), 0.9, Qt::SolidLine, Qt::RoundCap));
        // Twelve ticks, one every 30°, each from radius 4.7 to 5.7 around the dial's centre.
        for (int i = 0; i < 12; ++i) {
            const qreal a = qDegreesToRadians(30.0 * i);
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 4.7, c + QPointF(std::cos(a), std::sin(a)) * 5.7);
        }
        Fill(p, Circle(c, 3.4), Vertical(c.y() - 3.4, c.y() + 3.4, Hex(0xDDE3EA), Hex(0x8794A4)), Hex(0x39434F), 0.8);
    }
    // The hub is larger when coarse: radius 2.2 at scale 0.5 still spans about two pixels.
    Fill(p, Circle(c, fine ? 1.5 : 2.2), Hex(0x2A323D), QColor());
    // The bolt handle, in brass.
    Fill(p, Rounded(23, 10.5, 2.6, 8, 1.3), Horizontal(23, 25.6, Hex(0xFFE27A), Hex(0xB07A06)), Hex(0x6E4A02), fine ? 0.8 : 1.4,
         Qt::RoundJoin);
}

QImage Canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Pixels no picture paints stay transparent, the same state Cut clears back to.
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

namespace {
// An icon that paints each picture when a size is first asked for, not every
// size up front: a start-up shows a few dozen pictures at 16 pixels, while
// painting all sizes of all pictures cost more than building the windows.
class TPaintedIconEngine final : public QIconEngine {
public:
    TPaintedIconEngine(std::function<QImage(int)> paint, QList<int> sizes) : paint_(std::move(paint)), sizes_(std::move(sizes)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        // The pixmap is asked for in device pixels: a 16 × 16 rectangle on a screen with ratio 2
        // gets a 32-pixel picture; without a paint device the ratio is 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
        // Icons are square: a request is answered with its smaller side, a negative one as 0.
        const int side = qMax(0, qMin(size.width(), size.height()));
        return {side, side};
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        // Non-square requests are painted at the smaller side, and any side from 1 up is painted,
        // not only those availableSizes lists.
        const int side = qMin(size.width(), size.height());
        if (side < 1) return QPixmap();
        // The first request for a side paints and stores it; operator[] creates an empty entry,
        // which isNull detects.
        QPixmap &normal = painted_[side];
        if (normal.isNull()) normal = QPixmap::fromImage(paint_(side));
        if (mode == QIcon::Normal) return normal;
        // Greyed and selected looks come from the style, as for any icon.
        QPixmap &other = derived_[{side, int(mode) * 2 + int(state)}];
        // A plain QIcon built from the normal pixmap leaves the greying or highlighting to the
        // style.
        if (other.isNull()) other = QIcon(normal).pixmap(normal.size(), mode, state);
        return other;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int s : sizes_) sizes << QSize(s, s);
        return sizes;
    }
    // Reported as never null, even before anything is painted, so QIcon treats the icon as
    // present.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TPaintedIconEngine"); }
    // The copy carries along the pixmaps painted so far.
    QIconEngine *clone() const override { return new TPaintedIconEngine(*this); }

private:
    std::function<QImage(int)> paint_;
    QList<int> sizes_;
    QMap<int, QPixmap> painted_;
    QMap<QPair<int, int>, QPixmap> derived_;
};

// The icons of the run; let go with the application, while pixmaps can
// still be freed.
struct TPainted {
    // One icon per Index, built on first use by Icon.
    std::array<QIcon, ImageListMain::Count> icons;
    QIcon application;
};
// A pointer rather than a static object, so ForgetPainted can free the icons while the application
// object still exists instead of at program exit.
TPainted *&PaintedSlot() {
    static TPainted *painted = nullptr;
    return painted;
}
void ForgetPainted() {
    delete PaintedSlot();
    // Set back to null so Painted builds a new set if asked after the routine has run.
    PaintedSlot() = nullptr;
}
TPainted &Painted() {
    if (!PaintedSlot()) {
        PaintedSlot() = new TPainted;
        // Registered once per allocated set; qAddPostRoutine runs it when the QCoreApplication
        // object is destroyed.
        qAddPostRoutine(ForgetPainted);
    }
    return *PaintedSlot();
}
}  // namespace

QImage ImageListMain::Image(Index index, int size) {
    // An index outside 0 to Count − 1 or a size below 1 gives a null image.
    if (index < 0 || index >= Count || size < 1) return QImage();
    QImage image = Canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid onto the canvas: size 24 gives the factor 1.5, so a line at 5.5 lands
    // at 8.25 pixels.
    p.scale(size / 16.0, size / 16.0);
    kPainters[size_t(index)](p);
    // Painting ends before the image is returned, so no painter is still working on it.
    p.end();
    return image;
}

// The side is the class's Size.
QPixmap ImageListMain::Pixmap(Index index) { return Pixmap(index, Size); }

QPixmap ImageListMain::Pixmap(Index index, int size) {
    const QImage image = Image(index, size);
    // A refused index or size gives a null pixmap rather than a converted null image.
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon ImageListMain::Icon(Index index) {
    if (index < 0 || index >= Count) return QIcon();
    // One icon per run: the windows ask for the same icons many times while
    // they are built.
    QIcon &icon = Painted().icons[size_t(index)];
    // The lambda keeps index, so each icon paints only its own picture; 16 to 48 are the sizes it
    // advertises.
    if (icon.isNull()) icon = QIcon(new TPaintedIconEngine([index](int size) { return Image(index, size); }, {16, 24, 32, 48}));
    return icon;
}

QImage ImageListMain::ApplicationImage(int size) {
    // Sizes above 1024 are refused like those below 1; this is also the range
    // WriteApplicationIconPng accepts.
    if (size < 1 || size > 1024) return QImage();
    QImage image = Canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    // Fine detail from 32 pixels up; below that the thicker outlines keep the shape readable.
    Safe(p, size >= 32);
    p.end();
    return image;
}

QIcon ImageListMain::ApplicationIcon() {
    QIcon &icon = Painted().application;
    // ApplicationImage already takes a size and returns an image, so it serves the engine
    // directly.
    if (icon.isNull()) icon = QIcon(new TPaintedIconEngine(&ApplicationImage, {16, 24, 32, 48, 64, 128, 256}));
    return icon;
}

bool ImageListMain::WriteApplicationIconPng(const QString &path, int size) {
    const QImage image = ApplicationImage(size);
    // False when the size is out of range or QImage::save fails.
    return !image.isNull() && image.save(path, "PNG");
}
