/*
 * Measures, lays out and paints a client's caption, image and signs in the look its styler gives
 * for the client's state. CalcSize, Paint and GetChangeEffects open a TOperation that puts client
 * and canvas into members the helpers read; StyleFor adds the style. Paint goes from the
 * background inwards: signs take strips off the content, and padding, caption and image share what
 * remains. Sizing and layout both use MeasureContent, so a client sized by CalcSize fits what
 * Paint draws. Without a styler these two fall back to the base class. Changes of styler or image
 * lists are passed on to the clients.
 */
#include "baStyledPainter.h"

#include <optional>

namespace {

// The height of the rectangle text is measured in: no limit in practice.
constexpr qint64 kEndless = 0x7FFFFFF;

// Nothing is clamped: padding larger than the rectangle makes its sides cross.
TRect Shrunk(const TRect& r, const TMargins& p)
{
    return TRect(r.Left + p.Left, r.Top + p.Top, r.Right - p.Right, r.Bottom - p.Bottom);
}

// A filled triangle pointing in the sign's direction inside the box from p of 2s + 1 across
// and s + 1 along it.
void DrawArrow(TCanvas& canvas, QPoint p, int s, TSignAt sign)
{
    // For s = 2 pointing right, column 0 runs from 0 to 5, column 1 from 1 to 4 and column 2, the
    // tip, from 2 to 3, where the second number is one past the last pixel. Left and up take the
    // same strokes in reverse order along the axis.
    for (int i = 0; i <= s; ++i) {
        const int along = (sign == saArrowRight || sign == saArrowDown) ? i : s - i;
        const int from = i, to = 2 * s - i + 1; // across, tapering to the tip
        if (sign == saArrowLeft || sign == saArrowRight) {
            canvas.MoveTo(p.x() + along, p.y() + from);
            canvas.LineTo(p.x() + along, p.y() + to);
        } else {
            canvas.MoveTo(p.x() + from, p.y() + along);
            canvas.LineTo(p.x() + to, p.y() + along);
        }
    }
}

// A chevron two pixels thick in the same box as the arrow, its tip where the arrow's is.
void DrawChevron(TCanvas& canvas, QPoint p, int s, TSignAt sign, TColor color)
{
    const bool forward = sign == saArrowRight || sign == saArrowDown;
    for (int across = 0; across <= 2 * s; ++across) {
        // For s = 3 the bends are 0, 1, 2, 3, 2, 1, 0. The second pixel of the thickness lies
        // behind the first, away from the tip, so it moves against the arrow's direction.
        const int bend = s - std::abs(s - across); // 0 at the ends, s at the tip
        for (int thick = 0; thick < 2; ++thick) {
            const int along = forward ? bend - thick : s - bend + thick;
            if (sign == saArrowLeft || sign == saArrowRight)
                canvas.SetPixel(p.x() + along, p.y() + across, color);
            else
                canvas.SetPixel(p.x() + across, p.y() + along, color);
        }
    }
}

// A check mark three pixels thick around p; size scales it.
void DrawCheck(TCanvas& canvas, QPoint p, int size)
{
    // With k = 1 the stroke runs from (-2, -1) through (-1, 0) to (3, -4) relative to p. Three
    // copies, each one pixel lower, make the thickness; k stays at least 1 so the mark cannot
    // shrink to a point.
    const int k = std::max(size, 1);
    for (int t = 0; t < 3; ++t)
        canvas.Polyline(QPolygon({QPoint(p.x() - 2 * k, p.y() - k + t), QPoint(p.x() - k, p.y() + t),
                                  QPoint(p.x() + 2 * k + 1, p.y() - 3 * k + t - 1)}));
}

} // namespace

// ---- Free helpers ----

TThemedDetails ThemedDetailsFor(TStylerMode mode, TPainterClientState state, bool defaulted)
{
    // A control looks pressed only while the pointer is also over it; a press dragged off it shows
    // as hot.
    const bool pressed = state & pcsPressed, hot = state & pcsHot, checked = state & pcsChecked;
    const bool disabled = state & pcsDisabled;
    switch (mode) {
    case smThemeHeader:
        // Headers have no disabled look here, and checked counts as pressed.
        return {tbHeaderItem, checked || (pressed && hot) ? tsPressed : pressed || hot ? tsHot : tsNormal};
    case smThemeToolBtn:
        // Disabled is tested first and so wins over pressed, checked and hot.
        if (disabled) return {tbToolButton, tsDisabled};
        if (pressed && hot) return {tbToolButton, tsPressed};
        if (checked) return {tbToolButton, pressed || hot ? tsCheckedHot : tsChecked};
        return {tbToolButton, pressed || hot ? tsHot : tsNormal};
    case smThemeStatusPane: return {tbStatusPane, tsNormal};
    default:
        if (disabled) return {tbPushButton, tsDisabled};
        if (checked || (pressed && hot)) return {tbPushButton, tsPressed};
        if (pressed || hot) return {tbPushButton, tsHot};
        // The default look appears only at rest, since each of the other states has returned
        // before.
        return {tbPushButton, defaulted ? tsDefaulted : tsNormal};
    }
}

// Returns the starts of two items of lengths a and b between lo and hi. For 0 to 100 with a = 16,
// gap = 4 and b = 30, begin gives 0 and 20, end 50 and 70, opposite 0 and 70, and centring 25 and
// 45. Opposite ignores the gap. Items too long for the space are not cut: centred ones stick out
// on both sides.
std::pair<qint64, qint64> PlaceAlong(TAlignKind align, qint64 lo, qint64 hi, qint64 a, qint64 gap, qint64 b)
{
    switch (align) {
    case akBegin: return {lo, lo + a + gap};
    case akEnd: return {hi - (a + gap + b), hi - b};
    case akOpposite: return {lo, hi - b};
    default: {
        const qint64 first = lo + (hi - lo - (a + gap + b)) / 2;
        return {first, first + a + gap};
    }
    }
}

// ---- One operation ----

class TStyledPainter::TOperation {
public:
    // Operations must not be nested on one painter: the destructor sets the members to null
    // instead of their former values, so an inner one would leave the outer without client and
    // canvas.
    TOperation(TStyledPainter& painter, TPainterClient* client, TCanvas* canvas) : m_painter(painter)
    {
        painter.m_client = client;
        painter.m_canvas = canvas;
        painter.m_style = nullptr;
    }
    ~TOperation()
    {
        m_painter.m_client = nullptr;
        m_painter.m_canvas = nullptr;
        m_painter.m_style = nullptr;
    }
    TOperation(const TOperation&) = delete;
    TOperation& operator=(const TOperation&) = delete;

private:
    TStyledPainter& m_painter;
};

// ---- TStyledPainter: settings ----

TStyledPainter::TStyledPainter(QObject* owner) : TSinglePainter(owner) {}

TStyledPainter::~TStyledPainter()
{
    // Styler and image lists may outlive the painter, so its handlers must be taken off them. The
    // lists go through SetImageList, which does not notify the clients.
    SetStyler(nullptr);
    SetImageList(m_images, nullptr);
    SetImageList(m_disabledImages, nullptr);
}

void TStyledPainter::SetStyler(TStyler* value)
{
    if (value == m_styler) return;
    const auto handler = TNotifierHandler::Make<&TStyledPainter::StylerNotify>(this);
    // The old styler is left before the new one is joined, so the painter hears from one styler at
    // a time.
    if (m_styler) m_styler->Notifier().RemoveHandler(handler);
    m_styler = value;
    if (m_styler) m_styler->Notifier().AddHandler(handler);
    NotifyClients(kAllPainterChanges);
}

void TStyledPainter::StylerNotify(TNotifier*, TNotify* notify)
{
    if (!notify) {
        // The styler goes away, and its notifier with it: nothing to unsubscribe from.
        m_styler = nullptr;
        // Comes after m_styler is cleared, so clients that measure or repaint in response already
        // get the base class's look.
        NotifyClients(kAllPainterChanges);
        return;
    }
    // A notification can be a chain; each link that carries flags is passed on by itself, and
    // other kinds are ignored.
    for (TNotify* n = notify; n; n = n->Next())
        if (auto* flags = dynamic_cast<TFlagsNotify*>(n)) NotifyClients(TPainterChanges::fromInt(flags->Flags()));
}

void TStyledPainter::SetImageList(QPointer<TImageList>& field, TImageList* value)
{
    const auto handler = TImageList::TChangeHandler::Make<&TStyledPainter::ImagesChanged>(this);
    // The field is a QPointer and turns null when its list is destroyed, so a dead list is never
    // touched. Setting the same list again removes the handler before adding it, which avoids a
    // double subscription.
    if (field) field->RemoveChangeHandler(handler);
    field = value;
    if (field) field->AddChangeHandler(handler);
}

void TStyledPainter::SetImages(TImageList* value)
{
    SetImageList(m_images, value);
    // Size is affected too, because HasImage may change its answer with the list.
    NotifyClients(pcRepaint | pcResize);
}

void TStyledPainter::SetDisabledImages(TImageList* value)
{
    SetImageList(m_disabledImages, value);
    NotifyClients(pcRepaint | pcResize);
}

TCursor TStyledPainter::GetCursor()
{
    return m_styler ? m_styler->Cursor() : TSinglePainter::GetCursor();
}

bool TStyledPainter::IsTransparent()
{
    return m_styler ? m_styler->Transparent() : TSinglePainter::IsTransparent();
}

bool TStyledPainter::Themed() const
{
    // Uses m_styler unchecked, so callers must have made sure there is one.
    return m_styler->Mode() != smClassic && ThemesEnabled();
}

bool TStyledPainter::HasImage(int index) const
{
    if (m_options & poNoImages) return false;
    // An image list needs a list and an index of at least 0. The other kinds draw without a list,
    // and their index is not tested. Needs an open operation for m_client.
    return m_client->GetImageKind() != pikImageList || (index >= 0 && m_images);
}

unsigned TStyledPainter::TextFlags() const
{
    // Measuring and drawing both take their flags from here, so that text breaks into the same
    // lines in both.
    unsigned flags = DT_EXPANDTABS | DT_NOCLIP;
    if (m_options & poNoAccelChar) flags |= DT_NOPREFIX;
    if (m_options & poWordWrap) flags |= DT_WORDBREAK;
    if (m_options & poEditControl) flags |= DT_EDITCONTROL;
    if (m_options & poEndEllipsis) flags |= DT_END_ELLIPSIS;
    // With the image above or below, the lines of a wrapped caption are centred like the items
    // themselves.
    if (m_layout == ilTop || m_layout == ilBottom) flags |= DT_CENTER;
    return flags;
}

// The style of the client's state, with the canvas font set from the styler and the style.
const TPainterStyle& TStyledPainter::StyleFor(TCanvas& canvas)
{
    const TPainterStyle& style = m_styler->GetStyle(m_client->GetState());
    // The font must be set before its colour and style, which it would otherwise overwrite. A
    // style that is not a TPainterStyleEx leaves the styler's font as it is.
    canvas.SetFont(m_styler->Font());
    if (const auto* styleEx = dynamic_cast<const TPainterStyleEx*>(&style)) {
        canvas.Font().Color = styleEx->FontColor();
        canvas.Font().SetStyle(styleEx->FontStyle());
    }
    // Kept for the drawing helpers until the operation ends; the style itself stays with the
    // styler.
    m_style = &style;
    return style;
}

// ---- TStyledPainter: measuring ----

void TStyledPainter::MeasureContent(qint64 width, QPoint& image, QPoint& caption)
{
    // The size comes from the painter's settings, not from the list; PaintImage stretches a list
    // of another size to fit. A size of 0 stands for a missing item, which also drops the spacing
    // beside it.
    image = HasImage(m_client->GetImageIndex()) ? QPoint(m_imagesWidth, m_imagesHeight) : QPoint();
    caption = QPoint();
    const QString text = m_client->GetCaption();
    if ((m_options & poNoCaptions) || text.isEmpty()) return;
    // A width of 0 means unlimited, so the text breaks only at its own line ends.
    TRect r(0, 0, width == 0 ? kEndless : width, kEndless);
    // Beside an image the text gets less room to wrap: width 100, an image of 16 and a spacing of
    // 4 leave 80. Moving Left does not spoil the result, since just the width and height of r are
    // used afterwards.
    if (image.x() > 0 && (m_layout == ilLeft || m_layout == ilRight)) r.Left += image.x() + m_spacing;
    m_canvas->DrawText(text, r, DT_CALCRECT | TextFlags());
    caption = QPoint(int(r.Width()), int(r.Height()));
}

// Adds the sizes along the layout's axis and takes the larger across it. An image of 16 by 16 and
// text of 40 by 13 with a spacing of 4 need 60 by 16 side by side and 40 by 33 stacked.
QPoint TStyledPainter::ContentSize(qint64 width)
{
    QPoint i, t;
    MeasureContent(width, i, t);
    if (m_layout == ilLeft || m_layout == ilRight)
        return QPoint(i.x() + t.x() + (i.x() > 0 && t.x() > 0 ? m_spacing : 0), std::max(i.y(), t.y()));
    return QPoint(std::max(i.x(), t.x()), i.y() + t.y() + (i.y() > 0 && t.y() > 0 ? m_spacing : 0));
}

void TStyledPainter::CalcSize(TPainterClient* client, TCanvas& canvas, int width, QPoint& size)
{
    if (!m_styler) return TSinglePainter::CalcSize(client, canvas, width, size);
    TOperation operation(*this, client, &canvas);
    const TPainterStyle& style = StyleFor(canvas);
    TRect edges;
    style.GetEdgeWidths(edges);
    // Signs at the four edges take up room; one in the centre is drawn over the content and adds
    // nothing.
    auto sign = [&](TSignPlace place) { return client->GetSignAt(place) != saNone ? m_signsSpacing : 0; };
    int hx = sign(spLeft) + m_padding.Left + m_padding.Right + sign(spRight) + int(edges.Left + edges.Right);
    int vy = sign(spTop) + m_padding.Top + m_padding.Bottom + sign(spBottom) + int(edges.Top + edges.Bottom);
    // One pixel on each side for the frame of a default button, reserved whether or not the client
    // is the default now, so that becoming it does not change the size.
    if (m_styler->Options() & soAllowFrameDefault) {
        hx += 2;
        vy += 2;
    }
    QPoint content;
    // Below 1 the width is free and the content sets it. A given width is kept, and the content
    // wraps in what remains of it, so only the height is computed. Empty content counts as 10
    // pixels in a free direction, which keeps the client from collapsing to its edges.
    if (width < 1) {
        content = ContentSize(0);
        size.setX((content.x() == 0 ? 10 : content.x()) + hx);
    } else {
        size.setX(width);
        content = ContentSize(width - hx);
    }
    size.setY((content.y() == 0 ? 10 : content.y()) + vy);
}

void TStyledPainter::LayoutContent(TPainterClient* client, TCanvas& canvas, const TRect& r,
                                   QPoint& imagePos, TRect& captionRect)
{
    // Paint calls this with its operation open, and opening another would clear it; only a call
    // from outside starts its own. Such a caller must set the canvas font first, because the text
    // is measured with the font found there.
    std::optional<TOperation> operation;
    if (m_client != client) operation.emplace(*this, client, &canvas);
    QPoint i, t;
    MeasureContent(r.Width(), i, t);
    const qint64 gap = i.x() > 0 && t.x() > 0 ? m_spacing : 0;
    const bool horizontal = m_layout == ilLeft || m_layout == ilRight;
    const bool imageFirst = m_layout == ilLeft || m_layout == ilTop;
    const qint64 imageAlong = horizontal ? i.x() : i.y(), captionAlong = horizontal ? t.x() : t.y();
    // PlaceAlong knows only a first and a second item. With the image on the right or at the
    // bottom the caption goes in first, and the two starts are assigned back below.
    const auto [firstStart, secondStart] =
        PlaceAlong(m_alignKind, horizontal ? r.Left : r.Top, horizontal ? r.Right : r.Bottom,
                   imageFirst ? imageAlong : captionAlong, gap, imageFirst ? captionAlong : imageAlong);
    const qint64 imageStart = imageFirst ? firstStart : secondStart;
    const qint64 captionStart = imageFirst ? secondStart : firstStart;
    // Across the axis each item is centred on its own.
    const qint64 lo = horizontal ? r.Top : r.Left, hi = horizontal ? r.Bottom : r.Right;
    const qint64 imageAcross = lo + (hi - lo - (horizontal ? i.y() : i.x())) / 2;
    const qint64 captionAcross = lo + (hi - lo - (horizontal ? t.y() : t.x())) / 2;
    imagePos = horizontal ? QPoint(int(imageStart), int(imageAcross)) : QPoint(int(imageAcross), int(imageStart));
    const QPoint captionPos = horizontal ? QPoint(int(captionStart), int(captionAcross))
                                         : QPoint(int(captionAcross), int(captionStart));
    captionRect = Bounds(captionPos.x(), captionPos.y(), t.x(), t.y());
}

// ---- TStyledPainter: painting ----

void TStyledPainter::Paint(TPainterClient* client, TCanvas& canvas, const TRect& rect)
{
    if (!m_styler) return TSinglePainter::Paint(client, canvas, rect);
    TOperation operation(*this, client, &canvas);
    const TPainterStyle& style = StyleFor(canvas);
    // Must come first: a style or theme may leave parts of the rectangle uncovered, where the
    // parent has to show through.
    if (style.NeedsParentBackground() || Themed()) client->DrawParentBackground(canvas, rect);
    client->BeforeBackground(canvas, rect);
    const TRect content = PaintBackground(rect, style);
    client->AfterBackground(canvas, rect);
    // Starts after the background, which may use the whole rectangle. The clip lasts to the end of
    // the method, so the client's AfterContent is held inside the content as well.
    TCanvasClipSaver clip(canvas);
    canvas.IntersectClipRect(content);
    client->BeforeContent(canvas, content);
    const TRect signsLeave = PaintSigns(content);
    PaintContent(Shrunk(signsLeave, m_padding));
    client->AfterContent(canvas, content);
}

TRect TStyledPainter::PaintBackground(const TRect& rect, const TPainterStyle& style)
{
    const bool frameDefault = m_styler->Options() & soAllowFrameDefault;
    TRect content;
    if (Themed()) {
        // With themes the default state is part of the details, so the separate frame flag below
        // stays false; the classic way does the reverse.
        const TThemedDetails details =
            ThemedDetailsFor(m_styler->Mode(), m_client->GetState(), frameDefault && m_client->IsDefault());
        DrawBackground(style, *m_canvas, rect, content, &details, false, m_client->GetColor());
    } else {
        DrawBackground(style, *m_canvas, rect, content, nullptr, frameDefault && m_client->IsDefault(),
                       m_client->GetColor());
        // The content stays put when a button becomes the default one.
        if (frameDefault && !m_client->IsDefault()) content = content.Inflated(-1, -1);
    }
    // A content as large as rect has no border and the focus frame follows its edge; otherwise the
    // frame stays one pixel inside.
    if (style.Options() & psoFocusRect) m_canvas->DrawFocusRect(content == rect ? content : content.Inflated(-1, -1));
    return content;
}

TRect TStyledPainter::PaintSigns(const TRect& content)
{
    TRect leave = content;
    const qint64 s = m_signsSpacing;
    for (TSignPlace place : {spLeft, spRight, spTop, spBottom, spCenter}) {
        const TSignAt sign = m_client->GetSignAt(place);
        if (sign == saNone) continue;
        // Each cell is cut from the full content, while leave shrinks with each sign. With content
        // from 0 to 100 and a spacing of 12, signs left and right leave 12 to 88, and a centre
        // sign is still centred on the full width.
        TRect cell = content;
        switch (place) {
        case spLeft: cell.Right = content.Left + s; leave.Left += s; break;
        case spRight: cell.Left = content.Right - s; leave.Right -= s; break;
        case spTop: cell.Bottom = content.Top + s; leave.Top += s; break;
        case spBottom: cell.Top = content.Bottom - s; leave.Bottom -= s; break;
        case spCenter: break;
        }
        PaintSign(cell, sign);
    }
    return leave;
}

void TStyledPainter::PaintSign(const TRect& cell, TSignAt sign)
{
    const int o = OffsetKindToPixels(m_style->ContentOffset());
    const int s = (m_styler->Options() & soLargeSigns) ? 3 : 2;
    QPoint p(int((cell.Left + cell.Right) / 2) + o, int((cell.Top + cell.Bottom) / 2) + o);
    // Arrows are drawn from the corner of their box, so p moves back by half of it: with s = 2 a
    // right arrow is 3 wide and 5 high, and p moves by (1, 2). The other signs are drawn around p
    // itself.
    const int halfUp = (s + 1) / 2;
    if (sign == saArrowLeft || sign == saArrowRight)
        p -= QPoint(halfUp, s);
    else if (sign == saArrowUp || sign == saArrowDown)
        p -= QPoint(s, halfUp);
    // The shade goes first, so that the sign covers it where they overlap.
    if (const int d = OffsetKindToPixels(m_style->CaptionShade())) DrawSign(p + QPoint(d, d), s, m_style->ShadeColor(), sign);
    DrawSign(p, s, m_canvas->Font().Color, sign);
}

void TStyledPainter::DrawSign(QPoint p, int s, TColor color, TSignAt sign)
{
    TCanvas& canvas = *m_canvas;
    // Pen and brush get the same colour, so outline and filling of a sign do not differ.
    canvas.Pen() = TPen{color};
    canvas.Brush() = TBrush{color};
    switch (sign) {
    case saBox: canvas.FillRect(TRect(p.x() - s, p.y() - s, p.x() + s + 1, p.y() + s + 1)); break;
    case saCircle: canvas.RoundRect(TRect(p.x() - s, p.y() - s, p.x() + s + 1, p.y() + s + 1), 6, 6); break;
    case saCheck: DrawCheck(canvas, p, s - 1); break;
    // The four arrows; PaintSigns has already skipped places without a sign.
    default:
        if (m_styler->Options() & soChevronArrows)
            DrawChevron(canvas, p, s, sign, color);
        else
            DrawArrow(canvas, p, s, sign);
        break;
    }
}

void TStyledPainter::PaintContent(const TRect& r)
{
    QPoint imagePos;
    TRect captionRect;
    LayoutContent(m_client, *m_canvas, r, imagePos, captionRect);
    if (m_styler->Mode() == smThemeStdBtn && !ThemesEnabled()) captionRect = captionRect.Translated(0, -1);
    // The offset is added after the layout and moves image and caption together, so a style that
    // shifts its content does not change how the text wraps.
    const int o = OffsetKindToPixels(m_style->ContentOffset());
    imagePos += QPoint(o, o);
    captionRect = captionRect.Translated(o, o);
    if (!(m_options & poNoCaptions)) PaintCaption(captionRect, m_client->GetCaption());
    PaintImage(imagePos, m_client->GetImageIndex(), m_client->GetImageKind());
}

void TStyledPainter::PaintCaption(const TRect& rect, const QString& text)
{
    if (text.isEmpty()) return;
    TCanvas& canvas = *m_canvas;
    // The text is drawn without a filled background, or it would cover the background and, in the
    // second pass, the shade.
    canvas.Brush().Style = bsClear;
    if (const int d = OffsetKindToPixels(m_style->CaptionShade())) {
        const TColor color = canvas.Font().Color;
        canvas.Font().Color = m_style->ShadeColor();
        // DrawText may change the rectangle it is given, as measuring relies on, so each pass gets
        // a copy of its own.
        TRect shade = rect.Translated(d, d);
        canvas.DrawText(text, shade, TextFlags());
        canvas.Font().Color = color;
    }
    TRect r = rect;
    canvas.DrawText(text, r, TextFlags());
}

void TStyledPainter::PaintImage(QPoint pos, int index, TPainterImageKind kind)
{
    if (!HasImage(index)) return;
    const TRect cell = Bounds(pos.x(), pos.y(), m_imagesWidth, m_imagesHeight);
    const TPainterStyleImageEffects effects = m_style->ImageEffects();
    // The client draws its own image in the cell, and the style's image effects are left to it.
    if (kind == pikCustom) {
        m_client->DrawCustomImage(*m_canvas, cell);
        return;
    }
    // A list of the right size can draw directly on the canvas. Graying and lightening work on
    // pixels and need the detour through a bitmap; the disabled and focus effects do not, as
    // DrawListImage deals with them.
    if (kind == pikImageList && m_images && m_images->Width() == m_imagesWidth
        && m_images->Height() == m_imagesHeight && !(effects & (pieGray | pieLight))) {
        DrawListImage(pos.x(), pos.y(), index);
        return;
    }
    QImage work;
    if (kind == pikColor) {
        work = QImage(m_imagesWidth, m_imagesHeight, QImage::Format_ARGB32_Premultiplied);
        TCanvas swatch(&work);
        swatch.Pen() = TPen{0};
        // For this kind the index is the colour itself, not a position in a list.
        swatch.Brush() = TBrush{TColor(index)};
        swatch.Rectangle(TRect(0, 0, m_imagesWidth, m_imagesHeight));
    } else {
        const QSize size = m_images ? QSize(m_images->Width(), m_images->Height()) : QSize(m_imagesWidth, m_imagesHeight);
        // As large as the list's own images; the final StretchDraw fits them to the cell.
        work = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and those the list image leaves free must stay
        // transparent.
        work.fill(Qt::transparent);
        if (m_images) {
            TCanvas listCanvas(&work);
            TCanvas* target = m_canvas;
            // DrawListImage draws on m_canvas, so it is pointed at the bitmap for that call. It
            // must be put back before StretchDraw, which copies the result to the real canvas.
            m_canvas = &listCanvas;
            DrawListImage(0, 0, index);
            m_canvas = target;
        }
    }
    if (effects & pieGray) GrayBitmap(work);
    if (effects & pieLight) LightenBitmap(work, 100);
    m_canvas->StretchDraw(cell, work, work.rect());
}

void TStyledPainter::DrawListImage(int x, int y, int index)
{
    const TPainterStyleImageEffects effects = m_style->ImageEffects();
    // A separate list of disabled images already has the right look and is drawn as enabled.
    // Without one, the normal list is told to draw the image disabled.
    if ((effects & pieDisable) && m_disabledImages)
        m_disabledImages->Draw(*m_canvas, x, y, index, true, dsNormal);
    else if (m_images)
        m_images->Draw(*m_canvas, x, y, index, !(effects & pieDisable), (effects & pieFocus) ? dsFocus : dsNormal);
}

// ---- TStyledPainter: change effects ----

void TStyledPainter::GetChangeEffects(TPainterClient* client, bool captionChanged, int oldImageIndex,
                                      int newImageIndex, TPainterClientState oldState,
                                      TPainterClientState newState, bool& resize, bool& repaint)
{
    // resize and repaint are only ever set to true, so the caller must initialise them; without a
    // styler they keep their values.
    if (!m_styler) return;
    // There is no canvas here, so nothing that measures or draws may be called in this method.
    TOperation operation(*this, client, nullptr);
    if (captionChanged && !(m_options & poNoCaptions)) resize = repaint = true;
    // A new index matters only if an image can be drawn at all: through a list, or as a kind that
    // needs none.
    if (oldImageIndex != newImageIndex && !(m_options & poNoImages)
        && (m_images || client->GetImageKind() != pikImageList)) {
        repaint = true;
        // All images take the same room, so going from 2 to 3 only repaints, while going from -1
        // to 3 in a list makes an image appear and changes the size.
        if (HasImage(oldImageIndex) != HasImage(newImageIndex)) resize = true;
    }
    if (oldState != newState
        && (Themed() || &m_styler->GetStyle(oldState) != &m_styler->GetStyle(newState)))
        resize = repaint = true;
}
