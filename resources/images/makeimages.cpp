// Draws the program's pictures and writes them as PNG files into the folder given on the
// command line. It is run by hand when a picture changes; the files it writes are checked in
// and compiled into the program:
//   QuilleryImages.png     the 16 x 16 pictures of menus, toolbars and windows, 16 per row
//   QuilleryPlusMinus.png  the 16 x 16 icons that stand for the cell values "+" and "-"
//   QuilleryNoPicture.png  what a picture cell shows when its file cannot be loaded

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Paints small pictures with vector shapes and saves them as PNG files. A strip picture is a
// function that draws in a 16 x 16 square starting at (0, 0); Strip moves that square to the
// picture's cell, while main passes the finished images one by one to Save. The shape helpers
// share the painter they are given, and those such as Table and Card leave their last pen and
// brush set on it, so a caller sets its own before drawing more. Shapes drawn later cover earlier
// ones, which makes the order of calls part of a picture.
const QColor kOutline(0x4A, 0x55, 0x66);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kBlue(0x2F, 0x6F, 0xBF);
const QColor kLightBlue(0xB8, 0xD4, 0xF2);
const QColor kGreen(0x2E, 0x9E, 0x44);
const QColor kRed(0xD0, 0x30, 0x30);
const QColor kYellow(0xF0, 0xC0, 0x40);
const QColor kDarkYellow(0xA8, 0x7C, 0x18);
const QColor kGrey(0x8A, 0x92, 0x9C);

using TPainterFunc = std::function<void(QPainter&)>;

QPen Pen(const QColor& color, qreal width = 1.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with a folded top-right corner.
void Sheet(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(kOutline));
    p.setBrush(kPaper);
    p.drawPath(path);
    // These two lines draw the flap of the fold; its slanting edge is already part of the outline.
    p.drawLine(QPointF(r.right() - 3, r.top()), QPointF(r.right() - 3, r.top() + 3));
    p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right(), r.top() + 3));
}

// A grid of records with a blue heading row.
void Table(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setBrush(kBlue);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 3));
    p.setPen(Pen(kGrey, 0.8));
    // The first line lies 3 below the heading, and the loop stops short of the bottom edge so that
    // no line runs into the frame. With top 1.5 and height 11, lines fall at 7.5 and 10.5; a table
    // 6 high gets none.
    for (qreal y = r.top() + 6; y < r.bottom() - 1; y += 3) p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    const qreal column = r.left() + r.width() * 0.42;
    p.drawLine(QPointF(column, r.top() + 3), QPointF(column, r.bottom()));
    // The frame comes last, without a fill, so that it covers the ends of the grid lines and the
    // heading's edges but leaves the inside as drawn.
    p.setPen(Pen(kOutline));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// A record card: a sheet with label and value lines.
void Card(QPainter& p, const QRectF& r)
{
    p.setPen(Pen(kOutline));
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 1.5, 1.5);
    // The height decides the number of lines: a card from 1.5 to 12.5 gets them at 4.5, 7.5 and
    // 10.5, while one ending at 11.5 gets two, since 10.5 is no longer less than 10.5.
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 3) {
        p.setPen(Pen(kGrey, 1.0));
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.left() + r.width() * 0.35, y));
        p.setPen(Pen(kBlue, 1.0));
        p.drawLine(QPointF(r.left() + r.width() * 0.45, y), QPointF(r.right() - 2, y));
    }
}

// The handle starts at about the rim (0.7 of the radius both across and down is 0.99 of it along
// the diagonal) and is drawn first, so the lens covers its round inner end. The lens colour is
// slightly see-through, so a table or card beneath still shows faintly.
void Magnifier(QPainter& p, QPointF centre, qreal radius)
{
    p.setPen(Pen(kOutline, 2.2));
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.9, radius * 1.9));
    p.setPen(Pen(kOutline, 1.3));
    p.setBrush(QColor(0xDD, 0xEE, 0xFF, 0xE0));
    p.drawEllipse(centre, radius, radius);
}

// A filled arrow along a straight line, its head at `to`.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color, qreal width = 2.0)
{
    // The line runs from the head back to the tail, so its angle points along the shaft and the
    // two barbs lie 40 degrees to either side of it, each 4.2 from the tip.
    const QLineF line(to, from);
    QLineF side1 = QLineF::fromPolar(4.2, line.angle() + 40).translated(to);
    QLineF side2 = QLineF::fromPolar(4.2, line.angle() - 40).translated(to);
    // The shaft stops 2.5 before the tip, inside the head, which is about 3.2 deep; otherwise its
    // wide round end would blunt the point. From (0.5, 8.5) to (9.5, 8.5) it ends at x = 7. The
    // two ends must differ, as their distance is the divisor.
    const QPointF shaftEnd = to + (from - to) * (2.5 / line.length());
    p.setPen(Pen(color, width));
    p.drawLine(from, shaftEnd);
    p.setPen(Pen(color, 1.0));
    p.setBrush(color);
    p.drawPolygon(QPolygonF({to, side1.p2(), side2.p2()}));
}

// A curved arrow over the top, pointing right (clockwise) or left.
void TurnArrow(QPainter& p, bool clockwise)
{
    const QColor color = kBlue;
    QPainterPath path;
    const QRectF arc(3, 4, 10, 10);
    if (clockwise) {
        // Angles are in degrees, counter-clockwise from three o'clock, so a negative sweep runs
        // clockwise: from 200 by -170 over the top to 30. Without arcMoveTo the path would begin
        // with a straight line from (0, 0) to the arc.
        path.arcMoveTo(arc, 200);
        path.arcTo(arc, 200, -170);
    } else {
        path.arcMoveTo(arc, -20);
        path.arcTo(arc, -20, 170);
    }
    p.setPen(Pen(color, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The head is placed by fixed points, not worked out from the arc, so a change to the arc's
    // rectangle or angles means moving the tip too. The two tips mirror each other about x = 8,
    // the arc's centre, and dx mirrors the other corners.
    const QPointF tip = clockwise ? QPointF(13.5, 11.5) : QPointF(2.5, 11.5);
    const qreal dx = clockwise ? -1 : 1;
    p.setPen(Pen(color, 1.0));
    p.setBrush(color);
    p.drawPolygon(QPolygonF({tip, tip + QPointF(dx * 4.5, -1.0), tip + QPointF(dx * 0.5, -4.5)}));
}

// The origin is the free end of the short stroke. The scale stretches the strokes but not the pen:
// from (3.5, 8.5) at 1.2 the mark turns at (6.5, 11.5) and ends at (11.9, 4.3).
void CheckMark(QPainter& p, QPointF origin, qreal scale, const QColor& color)
{
    p.setPen(Pen(color, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({origin, origin + QPointF(2.5, 2.5) * scale, origin + QPointF(7, -3.5) * scale}));
}

void Box(QPainter& p, const QRectF& r)
{
    p.setPen(Pen(kOutline));
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 1, 1);
}

// A round badge at the bottom right with a white sign in it.
void Badge(QPainter& p, QPointF centre, const QColor& color, const TPainterFunc& sign)
{
    p.setPen(Pen(color.darker(130)));
    p.setBrush(color);
    p.drawEllipse(centre, 3.6, 3.6);
    // The sign is drawn around (0, 0) with the white pen set here. Restoring afterwards puts the
    // origin back, so that whatever the caller draws next is not shifted.
    p.save();
    p.translate(centre);
    p.setPen(Pen(Qt::white, 1.4));
    sign(p);
    p.restore();
}

// Like the other signs, it relies on Badge for the origin and the pen. Its arms reach 2.7 from the
// centre with the round caps of the 1.4 wide pen, inside the badge's radius of 3.6.
void PlusSign(QPainter& p)
{
    p.drawLine(QPointF(-2, 0), QPointF(2, 0));
    p.drawLine(QPointF(0, -2), QPointF(0, 2));
}

void MinusSign(QPainter& p)
{
    p.drawLine(QPointF(-2, 0), QPointF(2, 0));
}

void CrossSign(QPainter& p)
{
    p.drawLine(QPointF(-1.6, -1.6), QPointF(1.6, 1.6));
    p.drawLine(QPointF(-1.6, 1.6), QPointF(1.6, -1.6));
}

// The darker back with its tab is drawn first and the front over it. The open front leans to the
// right from the same bottom left corner, leaving part of the back in sight beside and above it.
void Folder(QPainter& p, bool open)
{
    p.setPen(Pen(kDarkYellow));
    p.setBrush(kYellow.darker(110));
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3.5);
    back.lineTo(5.5, 3.5);
    back.lineTo(7, 5);
    back.lineTo(13.5, 5);
    back.lineTo(13.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kYellow);
    if (open)
        p.drawPolygon(QPolygonF({QPointF(1.5, 13.5), QPointF(4, 7.5), QPointF(15, 7.5), QPointF(12.5, 13.5)}));
    else
        p.drawRect(QRectF(1.5, 6.5, 12, 7));
}

void Gear(QPainter& p, QPointF c, qreal outer, const QColor& color)
{
    QPainterPath path;
    const int teeth = 8;
    // Each step covers 22.5 degrees centred on i * 22.5, even steps at the outer radius and odd
    // ones at 0.72 of it. A step begins at the angle where the last one ended, so the line joining
    // them is the straight flank of a tooth.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = (i % 2 == 0) ? outer : outer * 0.72;
        const qreal a0 = (i - 0.5) * M_PI / teeth;
        const qreal a1 = (i + 0.5) * M_PI / teeth;
        const QPointF p0 = c + QPointF(r * std::cos(a0), r * std::sin(a0));
        const QPointF p1 = c + QPointF(r * std::cos(a1), r * std::sin(a1));
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    path.addEllipse(c, outer * 0.3, outer * 0.3);
    // A point in the inner circle is enclosed by two outlines, so even-odd filling leaves it
    // unpainted and what lies behind shows through the hub.
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(Pen(color.darker(140), 0.8));
    p.setBrush(color);
    p.drawPath(path);
}

void Sparkle(QPainter& p, QPointF c, qreal r, const QColor& color)
{
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        const qreal radius = (i % 2 == 0) ? r : r * 0.35;
        // Corners come every 45 degrees, and taking away a quarter turn puts the first one
        // straight up, since y grows downwards. Long and short radii alternate, which gives four
        // long points: up, right, down and left.
        const qreal a = i * M_PI / 4 - M_PI / 2;
        const QPointF point = c + QPointF(radius * std::cos(a), radius * std::sin(a));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    p.setPen(Pen(color.darker(150), 0.6));
    p.setBrush(color);
    p.drawPath(path);
}

// The pencil is laid out upright around (0, 0), point down, then turned 45 degrees clockwise, so
// the point ends up at the lower left, near (7, 13). The far corner of the red end reaches past x
// = 16 and is cut off at the edge of the cell. Restoring undoes the turn and the pens for the
// caller.
void Pencil(QPainter& p)
{
    p.save();
    p.translate(10.5, 9.5);
    p.rotate(45);
    p.setPen(Pen(kOutline, 0.8));
    p.setBrush(kYellow);
    p.drawRect(QRectF(-1.6, -6, 3.2, 8));
    p.setBrush(QColor(0xF0, 0xD0, 0xB0));
    p.drawPolygon(QPolygonF({QPointF(-1.6, 2), QPointF(1.6, 2), QPointF(0, 5)}));
    p.setBrush(kRed);
    p.drawRect(QRectF(-1.6, -7.5, 3.2, 1.5));
    p.restore();
}

void QuestionMark(QPainter& p)
{
    p.setPen(Pen(Qt::white, 1.9));
    // Without this the caller's brush would fill the open hook as if its ends were joined.
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(5.7, 6.2);
    hook.cubicTo(5.7, 3.6, 10.3, 3.6, 10.3, 6.2);
    hook.cubicTo(10.3, 7.8, 8, 8, 8, 9.8);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 12.2), 1.1, 1.1);
}

// The pictures of the strip, in their index order.
std::vector<TPainterFunc> StripPictures()
{
    // A picture's place in this list is its place in the strip, so inserting or removing one
    // shifts the pictures after it; a new one goes at the end.
    return {
        // 0: a separator of the toolbar
        [](QPainter& p) {
            p.setPen(Pen(kGrey, 1.0));
            p.drawLine(QPointF(7.5, 2.5), QPointF(7.5, 13.5));
            p.setPen(Pen(Qt::white, 1.0));
            p.drawLine(QPointF(8.5, 2.5), QPointF(8.5, 13.5));
        },
        // 1: online help
        [](QPainter& p) {
            p.setPen(Pen(kBlue.darker(130)));
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
            QuestionMark(p);
        },
        // 2: redo
        [](QPainter& p) { TurnArrow(p, true); },
        // 3: choose a record
        [](QPainter& p) {
            Box(p, QRectF(1.5, 3.5, 11, 11));
            CheckMark(p, QPointF(3.5, 8.5), 1.2, kGreen);
        },
        // 4: undo
        [](QPainter& p) { TurnArrow(p, false); },
        // 5: return a chosen record
        [](QPainter& p) {
            Box(p, QRectF(6.5, 3.5, 8, 10));
            Arrow(p, QPointF(11.5, 8.5), QPointF(1.5, 8.5), kBlue);
        },
        // 6: chart
        [](QPainter& p) {
            // The bars differ in top and height but share the foot y = 14: 8 + 6, 3 + 11 and 6 +
            // 8. The axes come afterwards as a polyline, which is not filled, so the red brush
            // still set does no harm.
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawRect(QRectF(3, 8, 3, 6));
            p.setBrush(kGreen);
            p.drawRect(QRectF(7, 3, 3, 11));
            p.setBrush(kRed);
            p.drawRect(QRectF(11, 6, 3, 8));
            p.setPen(Pen(kOutline));
            p.drawPolyline(QPolygonF({QPointF(1.5, 1.5), QPointF(1.5, 14.5), QPointF(15, 14.5)}));
        },
        // 7: delete
        [](QPainter& p) {
            p.setPen(Pen(kRed, 2.6));
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(3.5, 12.5), QPointF(12.5, 3.5));
        },
        // 8: add a record
        [](QPainter& p) {
            Card(p, QRectF(1.5, 1.5, 11, 11));
            Badge(p, QPointF(11.5, 11.5), kGreen, PlusSign);
        },
        // 9: save
        [](QPainter& p) {
            p.setPen(Pen(kBlue.darker(150)));
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
            p.setBrush(kPaper);
            p.drawRect(QRectF(4, 1.5, 8, 5));
            p.setBrush(kGrey);
            p.drawRect(QRectF(4.5, 9.5, 7, 5));
            p.setPen(Pen(kBlue.darker(150), 1.2));
            p.drawLine(QPointF(9.5, 2.5), QPointF(9.5, 5));
        },
        // 10: show the record in the whole table
        [](QPainter& p) {
            QPainterPath eye;
            // A curve of this kind rises half way to its control point, so the lids reach y = 4.5
            // and 11.5, not 1 and 15, and the iris from 5.2 to 10.8 fits between them.
            eye.moveTo(1, 8);
            eye.quadTo(8, 1, 15, 8);
            eye.quadTo(8, 15, 1, 8);
            p.setPen(Pen(kOutline));
            p.setBrush(kPaper);
            p.drawPath(eye);
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(8, 8), 2.8, 2.8);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
        },
        // 11: import
        [](QPainter& p) {
            Table(p, QRectF(5.5, 3.5, 9, 10));
            // The tail lies outside the table and the head inside it; the export picture has them
            // the other way round.
            Arrow(p, QPointF(0.5, 8.5), QPointF(9.5, 8.5), kGreen);
        },
        // 12: copy all
        [](QPainter& p) {
            Sheet(p, QRectF(1.5, 1.5, 8, 10));
            // The second sheet overlaps the first and hides its corner, and only this front one
            // gets text lines, at 8.5, 10.5 and 12.5.
            Sheet(p, QRectF(6.5, 4.5, 8, 10));
            p.setPen(Pen(kBlue, 1.0));
            for (qreal y = 8.5; y < 14; y += 2) p.drawLine(QPointF(8.5, y), QPointF(12.5, y));
        },
        // 13: advanced search
        [](QPainter& p) {
            Table(p, QRectF(1.5, 1.5, 12, 10));
            Magnifier(p, QPointF(7.5, 7.5), 3.3);
            Sparkle(p, QPointF(13, 13), 3, kYellow);
        },
        // 14: quick search
        [](QPainter& p) { Magnifier(p, QPointF(6.5, 6.5), 4.5); },
        // 15: normal search
        [](QPainter& p) {
            Card(p, QRectF(1.5, 1.5, 12, 10));
            Magnifier(p, QPointF(8, 8), 3.3);
        },
        // 16: print
        [](QPainter& p) {
            p.setPen(Pen(kOutline));
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(kGrey);
            p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 10.5, 7, 4));
            p.setPen(Pen(kGreen, 1.2));
            p.drawPoint(QPointF(12.5, 8.5));
        },
        // 17: options
        [](QPainter& p) { Gear(p, QPointF(8, 8), 6.8, kGrey); },
        // 18: close the table
        [](QPainter& p) {
            Table(p, QRectF(1.5, 1.5, 11, 11));
            Badge(p, QPointF(11.5, 11.5), kRed, CrossSign);
        },
        // 19: open
        [](QPainter& p) { Folder(p, true); },
        // 20: automated tasks
        [](QPainter& p) {
            Gear(p, QPointF(6, 10), 5, kGrey);
            p.setPen(Pen(kOutline, 1.8));
            p.drawLine(QPointF(8.5, 7.5), QPointF(14, 2));
            Sparkle(p, QPointF(12, 5), 3.4, kYellow);
        },
        // 21: export
        [](QPainter& p) {
            Table(p, QRectF(1.5, 3.5, 9, 10));
            Arrow(p, QPointF(6.5, 8.5), QPointF(15.5, 8.5), kBlue);
        },
        // 22: new table
        [](QPainter& p) {
            Sheet(p, QRectF(2.5, 1.5, 10, 13));
            Sparkle(p, QPointF(11.5, 4.5), 4, kYellow);
        },
        // 23: a table
        [](QPainter& p) { Table(p, QRectF(1.5, 2.5, 13, 11)); },
        // 24: table properties
        [](QPainter& p) {
            Table(p, QRectF(1.5, 1.5, 11, 11));
            // The sign gets the same painter with its origin at the badge's centre. The stem and
            // the dot above it keep a small gap even with their round ends, which take 0.7 each.
            Badge(p, QPointF(11.5, 11.5), kBlue, [](QPainter& q) {
                q.drawLine(QPointF(0, -0.5), QPointF(0, 2));
                q.drawPoint(QPointF(0, -2.2));
            });
        },
        // 25: select a table
        [](QPainter& p) {
            Folder(p, false);
            Table(p, QRectF(5.5, 8.5, 9, 6));
        },
        // 26: choose all
        [](QPainter& p) {
            CheckMark(p, QPointF(1.5, 6), 1.0, kGreen);
            CheckMark(p, QPointF(6.5, 11), 1.0, kGreen);
        },
        // 27: return all
        [](QPainter& p) {
            Arrow(p, QPointF(14.5, 5.5), QPointF(3.5, 5.5), kBlue, 1.6);
            Arrow(p, QPointF(14.5, 11.5), QPointF(3.5, 11.5), kBlue, 1.6);
        },
        // 28: edit a record
        [](QPainter& p) {
            Card(p, QRectF(1.5, 1.5, 11, 11));
            Pencil(p);
        },
        // 29: exit
        [](QPainter& p) {
            p.setPen(Pen(kOutline));
            p.setBrush(QColor(0xB0, 0x78, 0x40));
            p.drawRect(QRectF(2.5, 1.5, 7, 13));
            p.setPen(Pen(kYellow, 1.4));
            p.drawPoint(QPointF(8, 8.5));
            Arrow(p, QPointF(8.5, 8.5), QPointF(15.5, 8.5), kRed, 1.8);
        },
        // 30: the program
        [](QPainter& p) {
            Table(p, QRectF(1.5, 4.5, 10, 10));
            QPainterPath feather;
            feather.moveTo(5, 13);
            feather.cubicTo(6, 7, 10, 2, 15, 1);
            feather.cubicTo(14, 6, 10, 11, 5, 13);
            p.setPen(Pen(kBlue.darker(140), 0.8));
            p.setBrush(kLightBlue);
            p.drawPath(feather);
            p.setPen(Pen(kBlue.darker(140), 0.9));
            p.drawLine(QPointF(5, 13), QPointF(12, 4));
        },
        // 31: a column
        [](QPainter& p) {
            Table(p, QRectF(1.5, 2.5, 13, 11));
            p.setPen(Qt::NoPen);
            // The colour is partly transparent, so the grid shows through. The strip starts at
            // 5.5, just under the heading, and ends at 13.5, the table's foot.
            p.setBrush(QColor(0xF0, 0xC0, 0x40, 0x90));
            p.drawRect(QRectF(7.5, 5.5, 4, 8));
        },
    };
}

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new image's pixels hold no defined values until they are filled; painting alone would
    // leave the rest of the background undefined.
    image.fill(Qt::transparent);
    return image;
}

// Draws the pictures side by side in cells of 16 x 16, `perRow` of them per row.
QImage Strip(const std::vector<TPainterFunc>& pictures, int perRow)
{
    // Rounds up, so that a last row not full still gets its place: 32 pictures at 16 per row give
    // 47 / 16 = 2 rows, and 33 would give 3. perRow must be above zero.
    const int rows = int(pictures.size() + perRow - 1) / perRow;
    QImage image = Blank(16 * perRow, 16 * rows);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Saving and restoring around each picture keeps the shifts from adding up and gives each
        // one the same starting pen, brush and scale, whatever the one before it left behind.
        painter.save();
        // Picture 20 at 16 per row goes to column 4 of row 1, that is to (64, 16). The clip set
        // after the shift is in the cell's own coordinates and keeps strokes that overshoot out of
        // the neighbouring cells.
        painter.translate(16 * (int(i) % perRow), 16 * (int(i) / perRow));
        painter.setClipRect(0, 0, 16, 16);
        pictures[i](painter);
        painter.restore();
    }
    return image;
}

QImage PlusMinus()
{
    return Strip({[](QPainter& p) {
                      // A point is shifted first and then doubled, so the badge's centre (8, 8)
                      // becomes (4, 4) and then (8, 8) again: it stays in the middle while its
                      // radius grows from 3.6 to 7.2. The clip set by Strip is not scaled along
                      // and still ends at the cell.
                      p.scale(2, 2);
                      p.translate(-4, -4);
                      Badge(p, QPointF(8, 8), kGreen, PlusSign);
                  },
                  [](QPainter& p) {
                      p.scale(2, 2);
                      p.translate(-4, -4);
                      Badge(p, QPointF(8, 8), kRed, MinusSign);
                  }},
                 2);
}

QImage NoPicture()
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Pen(kGrey));
    p.setBrush(QColor(0xF4, 0xF6, 0xF8));
    p.drawRect(QRectF(2.5, 4.5, 27, 23));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0xCE, 0xD6));
    p.drawPolygon(QPolygonF({QPointF(4, 26), QPointF(12, 15), QPointF(17, 21), QPointF(21, 17), QPointF(28, 26)}));
    p.setBrush(QColor(0xE0, 0xC8, 0x80));
    p.drawEllipse(QPointF(22, 10.5), 2.5, 2.5);
    // The red stroke comes last so that it crosses out the whole scene of frame, hills and sun.
    p.setPen(Pen(kRed, 2.4));
    p.drawLine(QPointF(6, 8), QPointF(26, 24));
    return image;
}

// The program's icon: a table of records with a pencil across it.
QImage ProgramIcon()
{
    QImage image = Blank(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Four pixels per unit let the helpers made for 16 x 16 fill the 64 x 64 image, with the pen
    // widths growing alike. The later shift by (2, 1) is in these units too, so it moves the
    // pencil by 8 and 4 pixels.
    p.scale(4, 4);
    Table(p, QRectF(0.5, 1.5, 12.5, 12));
    p.translate(2, 1);
    Pencil(p);
    return image;
}

// The maker's small logo: a blue tile with a white quill stroke.
QImage MakerLogo()
{
    QImage image = Blank(28, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(0.5, 0.5, 27, 19), 4, 4);
    QPainterPath quill;
    quill.moveTo(6, 16);
    quill.cubicTo(10, 10, 16, 5, 23, 3);
    quill.cubicTo(20, 8, 15, 12, 8, 15);
    // The second curve ends at (8, 15), not where the first began, so this joins it to (6, 16) and
    // makes the blunt lower end of the quill.
    quill.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(quill);
    p.setPen(Pen(kYellow, 1.4));
    p.drawLine(QPointF(4, 17.5), QPointF(24, 17.5));
    return image;
}

// Replaces a file of the same name. The folder must exist already, as saving an image does not
// create it; a failure is reported with the full file name and returned to the caller.
bool Save(const QImage& image, const QString& folder, const QString& name)
{
    const QString fileName = QDir(folder).filePath(name);
    if (image.save(fileName, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(fileName));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when it is
    // constructed; "offscreen" lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object is made, because that takes the options Qt knows out of
    // argc and argv; what remains must be the program's name and the folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The chain stops at the first file that cannot be written: the later images are not even
    // drawn, while the files written before it stay in the folder. The exit code is then 1, as
    // against 2 for a wrong command line.
    const bool saved = Save(Strip(StripPictures(), 16), folder, QStringLiteral("QuilleryImages.png")) &&
                       Save(PlusMinus(), folder, QStringLiteral("QuilleryPlusMinus.png")) &&
                       Save(NoPicture(), folder, QStringLiteral("QuilleryNoPicture.png")) &&
                       Save(ProgramIcon(), folder, QStringLiteral("QuilleryIcon.png")) &&
                       Save(MakerLogo(), folder, QStringLiteral("QuilleryLogo.png"));
    return saved ? 0 : 1;
}
