/*
 * Works out the one style a control shows in a client state, and draws backgrounds from such
 * styles. A setter on a style reports through Changed to TPainterStyles, which drops its merged
 * styles and passes the news on to the styler; the styler recomputes its transparency and notifies
 * its listeners. GetStyle then merges the base style with the state styles on demand and caches
 * the result under the state alone, so a change of font or merge options has to clear the cache
 * before anyone is told. DrawBackground and DrawNineZones turn a style into pixels, and
 * DrawBackground hands back the rectangle left for the content.
 */
#include "baPainterStyles.h"

#include <algorithm>

namespace {

constexpr TPattern8 kBDiagonalPattern = 0x070E1C3870E0C183ull; // a rising diagonal
constexpr TPattern8 kFDiagonalPattern = 0x83C1E070381C0E07ull; // a falling diagonal
constexpr TPattern8 kGridPattern = 0x0000220000002200ull;      // dots every four pixels

bool IsLineEdge(TEdgeKind kind)
{
    return kind == ekDot || kind == ekRound || kind == ekSolid;
}

// Moves rect in by one pixel on each of the sides.
void Shrink(TRect& rect, TEdges sides)
{
    // One pixel per ring and side, the same measure GetEdgeWidths reports; if the two differ, the
    // content rectangle no longer matches what was drawn.
    if (sides & eLeft) ++rect.Left;
    if (sides & eTop) ++rect.Top;
    if (sides & eRight) --rect.Right;
    if (sides & eBottom) --rect.Bottom;
}

// Keeps the canvas's pen and brush for the scope.
class TPenBrushSaver {
public:
    // Copies the pen and brush, so the drawing code may change the canvas's own ones freely. The
    // canvas itself is held by reference and must outlive the saver.
    explicit TPenBrushSaver(TCanvas& canvas) : m_canvas(canvas), m_pen(canvas.Pen()), m_brush(canvas.Brush()) {}
    ~TPenBrushSaver()
    {
        m_canvas.Pen() = m_pen;
        m_canvas.Brush() = m_brush;
    }

private:
    TCanvas& m_canvas;
    TPen m_pen;
    TBrush m_brush;
};

// Null when background is not a Style or a class derived from it. The CopyValue overrides use this
// to skip values the source does not have.
template <typename Style>
const Style* As(const TBackground& background)
{
    return dynamic_cast<const Style*>(&background);
}

} // namespace

// ---- TBackground ----

void TBackground::SetBitmap(const QImage& value)
{
    // Unlike the other setters this one does not compare with the old value, so setting the same
    // image again still reports a change.
    m_bitmap = value;
    if (m_updateCount == 0) Changed(svBitmap);
}

void TBackground::SetBitmapZones(const TMargins& value)
{
    if (value == m_bitmapZones) return;
    m_bitmapZones = value;
    if (m_updateCount == 0) Changed(svBitmapZones);
}

void TBackground::Changed(int value)
{
    // The base class ignores which value changed; TPainterStyleEx overrides this to record it
    // before passing it on.
    if (m_onChange) m_onChange(this);
}

// Writes the fields directly, without Changed. SetAssignedValues depends on that: a report from
// here would put the bit just removed back into the set. The defaults must equal the field
// initialisers of the class.
void TBackground::ResetValue(TPainterStyleValue value)
{
    switch (value) {
    case svBitmap: m_bitmap = QImage(); break;
    case svBitmapZones: m_bitmapZones = TMargins(); break;
    case svEdgeColor: m_edgeColor = 0; break;
    case svEdgeOuter: m_edgeOuter = ekNone; break;
    case svEdgeInner: m_edgeInner = ekNone; break;
    case svEdges: m_edges = kAllEdges; break;
    case svFillColor: m_fillColor = clBtnFace; break;
    case svFillKind: m_fillKind = fkParentColor; break;
    case svFillSecondColor: m_fillSecondColor = clBtnHighlight; break;
    default: break;
    }
}

bool TBackground::CopyValue(const TBackground& source, TPainterStyleValue value)
{
    switch (value) {
    case svBitmap: m_bitmap = source.m_bitmap; return true;
    case svBitmapZones: m_bitmapZones = source.m_bitmapZones; return true;
    case svEdgeColor: m_edgeColor = source.m_edgeColor; return true;
    case svEdgeOuter: m_edgeOuter = source.m_edgeOuter; return true;
    case svEdgeInner: m_edgeInner = source.m_edgeInner; return true;
    case svEdges: m_edges = source.m_edges; return true;
    case svFillColor: m_fillColor = source.m_fillColor; return true;
    case svFillKind: m_fillKind = source.m_fillKind; return true;
    case svFillSecondColor: m_fillSecondColor = source.m_fillSecondColor; return true;
    default: return false;
    }
}

void TBackground::Assign(const TBackground& source)
{
    // The mask has all sixteen bits set, one for each ordinal from svBitmap to svShadeColor.
    AssignValues(&source, 0xFFFF);
}

// A null source changes nothing and reports nothing. Values that one of the two classes lacks are
// skipped, because CopyValue returns false for them.
void TBackground::AssignValues(const TBackground* source, TPainterStyleValues values)
{
    if (!source) return;
    ++m_updateCount;
    for (int value = svBitmap; value <= svShadeColor; ++value)
        if (values & ValueBit(TPainterStyleValue(value))) CopyValue(*source, TPainterStyleValue(value));
    --m_updateCount;
    // kAllStyleValues is no ordinal, so in a TPainterStyleEx this report leaves AssignedValues as
    // it was: copied values do not become overrides by being copied.
    Changed(kAllStyleValues);
}

bool TBackground::NeedsParentBackground() const
{
    // fkParentColor is not listed because Fill paints it as a solid colour. fkDither is not
    // either: Fill paints its unset pixels even when the background colour is transparent. This
    // list has to follow what Fill does.
    if (m_fillKind == fkClear) return true;
    if ((m_fillKind == fkBDiagonal || m_fillKind == fkFDiagonal || m_fillKind == fkGrid) && IsBkColorTransparent())
        return true;
    // These edge kinds leave pixels of their ring unpainted. That matters only when some side is
    // drawn and the fill does not already lie beneath the edges.
    auto gappy = [](TEdgeKind kind) { return kind == ekSpace || kind == ekDot || kind == ekRound; };
    return m_edges && (gappy(m_edgeInner) || gappy(m_edgeOuter)) && !IsFillUnderEdges();
}

int TBackground::GetEdgeWidths(TRect& widths) const
{
    // Each edge other than ekNone is one pixel wide. With a raised outer edge, no inner edge and
    // only left and top drawn, widths becomes 1, 1, 0, 0 and the result is 1. The result counts
    // the rings even when no side is drawn.
    const int n = (m_edgeInner != ekNone ? 1 : 0) + (m_edgeOuter != ekNone ? 1 : 0);
    widths = TRect((m_edges & eLeft) ? n : 0, (m_edges & eTop) ? n : 0, (m_edges & eRight) ? n : 0,
                   (m_edges & eBottom) ? n : 0);
    return n;
}

void TBackground::Draw(TCanvas& canvas, const TRect& rect, TColor parentColor) const
{
    TPenBrushSaver saver(canvas);
    TRect r = rect;
    // Exactly one of the two fills runs: this one covers the whole rectangle before the edges go
    // on top, the one at the end covers only what the edges left of r.
    if (IsFillUnderEdges()) Fill(canvas, r, parentColor);
    if (m_edges) {
        const bool allSides = m_edges == kAllEdges;
        // Two raised or two lowered rings on all four sides are drawn as one button frame; every
        // other mix is drawn ring by ring.
        if (allSides && m_edgeOuter == ekRaised && m_edgeInner == ekRaised) {
            canvas.DrawButtonFrame(r, false);
        } else if (allSides && m_edgeOuter == ekLowered && m_edgeInner == ekLowered) {
            canvas.DrawButtonFrame(r, true);
        } else {
            // Outer before inner: each ring moves r inwards, and the next ring or the final fill
            // starts from there.
            for (const bool outer : {true, false}) {
                const TEdgeKind kind = outer ? m_edgeOuter : m_edgeInner;
                // The TEdge values equal the BF_LEFT, BF_TOP, BF_RIGHT and BF_BOTTOM flags, so the
                // set can be passed on as it is; renumbering TEdge would break this. BF_ADJUST
                // asks DrawEdge to move r inside the edge it drew.
                const unsigned sides = m_edges.toInt() | BF_ADJUST;
                if (kind == ekLowered)
                    canvas.DrawEdge(r, outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER, sides);
                else if (kind == ekRaised)
                    canvas.DrawEdge(r, outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER, sides);
                else if (kind == ekSpace)
                    Shrink(r, m_edges);
                else if (IsLineEdge(kind))
                    DrawLineEdge(canvas, r, kind);
            }
        }
    }
    if (!IsFillUnderEdges()) Fill(canvas, r, parentColor);
}

void TBackground::DrawLineEdge(TCanvas& canvas, TRect& rect, TEdgeKind kind) const
{
    // Neither the pen nor the brush is put back here; the saver in Draw does that.
    canvas.Pen() = TPen{m_edgeColor, kind == ekDot ? psDot : psSolid, 1, pmCopy};
    // With a clear brush the gaps between the dots stay unpainted, which is why
    // NeedsParentBackground counts ekDot as leaving gaps.
    if (kind == ekDot) canvas.Brush().Style = bsClear;
    // Round edges leave out the corner pixels where two drawn sides meet.
    auto c = [&](TEdge side) { return kind == ekRound && (m_edges & side) ? 1 : 0; };
    const int l = int(rect.Left), t = int(rect.Top), r = int(rect.Right), b = int(rect.Bottom);
    auto line = [&](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // Right and Bottom lie one past the last pixel, hence r - 1 and b - 1 for the far sides. For a
    // round edge on all sides of 0, 0, 10, 10 the left line goes from y 1 to y 9; without a top
    // side it would start at y 0.
    if (m_edges & eLeft) line(l, t + c(eTop), l, b - c(eBottom));
    if (m_edges & eTop) line(l + c(eLeft), t, r - c(eRight), t);
    if (m_edges & eRight) line(r - 1, t + c(eTop), r - 1, b - c(eBottom));
    if (m_edges & eBottom) line(l + c(eLeft), b - 1, r - c(eRight), b - 1);
    Shrink(rect, m_edges);
}

void TBackground::Fill(TCanvas& canvas, const TRect& rect, TColor parentColor) const
{
    auto solid = [&](TColor color) {
        canvas.Brush() = TBrush{color};
        canvas.FillRect(rect);
    };
    auto pattern = [&](TPattern8 bits, TColor set, TColor unset, bool unsetClear) {
        canvas.Brush().SetPattern(bits, set, unset, unsetClear);
        canvas.FillRect(rect);
    };
    switch (m_fillKind) {
    case fkParentColor: solid(parentColor); break;
    case fkSolid: solid(m_fillColor); break;
    case fkClear: break;
    // The checker takes the second colour for its set bits, whereas the diagonals and the grid
    // take the first.
    case fkDither: pattern(kCheckerPattern, m_fillSecondColor, m_fillColor, false); break;
    case fkGradientHorz: canvas.GradientFill(rect, m_fillColor, m_fillSecondColor, true); break;
    case fkGradientVert: canvas.GradientFill(rect, m_fillColor, m_fillSecondColor, false); break;
    case fkBDiagonal: pattern(kBDiagonalPattern, m_fillColor, m_fillSecondColor, IsBkColorTransparent()); break;
    case fkFDiagonal: pattern(kFDiagonalPattern, m_fillColor, m_fillSecondColor, IsBkColorTransparent()); break;
    case fkGrid: pattern(kGridPattern, m_fillColor, m_fillSecondColor, IsBkColorTransparent()); break;
    case fkBitmap:
        // Without a usable bitmap the parent's colour is painted, so the area is not left undrawn.
        if (m_bitmap.width() > 0 && m_bitmap.height() > 0)
            DrawNineZones(canvas, m_bitmap, rect, m_bitmapZones);
        else
            solid(parentColor);
        break;
    }
}

// ---- TPainterStyle ----

void TPainterStyle::ResetValue(TPainterStyleValue value)
{
    switch (value) {
    case svCaptionShade: m_captionShade = okNone; break;
    case svContentOffset: m_contentOffset = okNone; break;
    case svImageEffects: m_imageEffects = {}; break;
    case svOptions: m_options = {}; break;
    case svShadeColor: m_shadeColor = clBtnHighlight; break;
    default: TBackground::ResetValue(value); break;
    }
}

bool TPainterStyle::CopyValue(const TBackground& source, TPainterStyleValue value)
{
    // The base class goes first and settles the values it knows; only the remaining ones need the
    // source to be a TPainterStyle.
    if (TBackground::CopyValue(source, value)) return true;
    const TPainterStyle* style = As<TPainterStyle>(source);
    if (!style) return false;
    switch (value) {
    case svCaptionShade: m_captionShade = style->m_captionShade; return true;
    case svContentOffset: m_contentOffset = style->m_contentOffset; return true;
    case svImageEffects: m_imageEffects = style->m_imageEffects; return true;
    case svOptions: m_options = style->m_options; return true;
    case svShadeColor: m_shadeColor = style->m_shadeColor; return true;
    default: return false;
    }
}

// ---- TPainterStyleEx ----

void TPainterStyleEx::SetAssignedValues(TPainterStyleValues value)
{
    if (value == m_assignedValues) return;
    m_assignedValues = value;
    // Values that join the set keep what their field holds now. Going from 0x0018 to 0x0008 drops
    // bit 4, so the inner edge returns to ekNone while the outer edge stays.
    for (int v = svBitmap; v <= svShadeColor; ++v)
        if (!(value & ValueBit(TPainterStyleValue(v)))) ResetValue(TPainterStyleValue(v));
    Changed(kAllStyleValues);
}

void TPainterStyleEx::Changed(int value)
{
    // The range test keeps kAllStyleValues, which is -1, out of the shift and out of the set.
    if (value >= svBitmap && value <= svShadeColor) m_assignedValues |= ValueBit(TPainterStyleValue(value));
    TPainterStyle::Changed(value);
}

void TPainterStyleEx::ResetValue(TPainterStyleValue value)
{
    switch (value) {
    case svFontColor: m_fontColor = clBtnText; break;
    case svFontStyle: m_fontStyle = {}; break;
    default: TPainterStyle::ResetValue(value); break;
    }
}

void TPainterStyleEx::Assign(const TBackground& source)
{
    // The set is copied before the values because the base Assign ends by reporting the change,
    // and listeners should find both in place. From a plain TPainterStyle the values arrive but
    // the set stays as it is; Merge uses that to start from the base style.
    if (const TPainterStyleEx* style = As<TPainterStyleEx>(source)) m_assignedValues = style->m_assignedValues;
    TPainterStyle::Assign(source);
}

bool TPainterStyleEx::CopyValue(const TBackground& source, TPainterStyleValue value)
{
    if (TPainterStyle::CopyValue(source, value)) return true;
    const TPainterStyleEx* style = As<TPainterStyleEx>(source);
    if (!style) return false;
    switch (value) {
    case svFontColor: m_fontColor = style->m_fontColor; return true;
    case svFontStyle: m_fontStyle = style->m_fontStyle; return true;
    default: return false;
    }
}

// ---- TPainterStyles ----

TPainterStyles::TPainterStyles()
    : m_adapt(std::make_unique<TPainterStyle>()), m_checked(std::make_unique<TPainterStyleEx>()),
      m_disabled(std::make_unique<TPainterStyleEx>()), m_focused(std::make_unique<TPainterStyleEx>()),
      m_hot(std::make_unique<TPainterStyleEx>()), m_pressed(std::make_unique<TPainterStyleEx>())
{
    // All six styles share one handler bound to this object, which is one reason the class cannot
    // be copied.
    const auto handler = TBackgroundChangeEvent::Make<&TPainterStyles::StyleChanged>(this);
    for (TBackground* style : {static_cast<TBackground*>(m_adapt.get()), static_cast<TBackground*>(m_checked.get()),
                               static_cast<TBackground*>(m_disabled.get()), static_cast<TBackground*>(m_focused.get()),
                               static_cast<TBackground*>(m_hot.get()), static_cast<TBackground*>(m_pressed.get())})
        style->SetOnChange(handler);
}

TPainterStyles::~TPainterStyles() = default;

void TPainterStyles::StyleChanged(TBackground*)
{
    // Happens even while the report is held back. It destroys the merged styles, so references
    // obtained from GetStyle end here.
    ClearCache();
    if (!m_holdChange && m_onChange) m_onChange(this);
}

void TPainterStyles::Assign(TPainterStyles& source)
{
    // Each of the six copies reports a change of its own; holding them back leaves the single
    // report at the end.
    m_holdChange = true;
    m_adapt->Assign(source.Adapt());
    m_checked->Assign(source.Checked());
    m_disabled->Assign(source.Disabled());
    m_focused->Assign(source.Focused());
    m_hot->Assign(source.Hot());
    m_pressed->Assign(source.Pressed());
    m_holdChange = false;
    ClearCache();
    if (m_onChange) m_onChange(this);
}

bool TPainterStyles::NeedsParentBackground() const
{
    // Asks all six styles, whatever state is shown. The pressed style of SetUpColorButtonStyles,
    // with its ekSpace inner edge, is enough to make the answer true.
    return m_adapt->NeedsParentBackground() || m_checked->NeedsParentBackground()
        || m_disabled->NeedsParentBackground() || m_focused->NeedsParentBackground()
        || m_hot->NeedsParentBackground() || m_pressed->NeedsParentBackground();
}

const TPainterStyle& TPainterStyles::GetStyle(TPainterClientState state, const TFont& font,
                                              bool edgesOverHot, bool fillOverHot)
{
    // Only the state is compared. The font and the two flags are not part of the key, so a caller
    // that changes them must call ClearCache first, as TPushStyler does.
    for (const auto& [cachedState, style] : m_cache)
        if (cachedState == state) return *style;
    std::unique_ptr<TPainterStyleEx> merged = Merge(state, font, edgesOverHot, fillOverHot);
    // No state style contributes anything, so the base style itself is returned. Nothing is cached
    // for such a state and Merge runs again next time.
    if (!merged) return *m_adapt;
    m_cache.emplace_back(state, std::move(merged));
    // The vector holds pointers, so styles returned earlier stay in place when it grows.
    return *m_cache.back().second;
}

std::unique_ptr<TPainterStyleEx> TPainterStyles::Merge(TPainterClientState state, const TFont& font,
                                                       bool edgesOverHot, bool fillOverHot) const
{
    // Later styles win: Pressed or Hot over Focused over Checked; Disabled over Checked.
    std::vector<const TPainterStyleEx*> styles;
    if (state & pcsChecked) styles.push_back(m_checked.get());
    if (state & pcsDisabled) {
        styles.push_back(m_disabled.get());
    } else {
        if (state & pcsFocused) styles.push_back(m_focused.get());
        if (state & pcsPressed)
            styles.push_back(m_pressed.get());
        else if (state & pcsHot)
            styles.push_back(m_hot.get());
    }
    std::unique_ptr<TPainterStyleEx> merged;
    TPainterStyleValues taken = 0;
    // Runs from the strongest style to the weakest, each giving only what no stronger one took.
    // With pressed assigning 0x0018 and checked 0x0098, pressed gives both edges and checked only
    // 0x0080, the fill kind.
    for (auto it = styles.rbegin(); it != styles.rend(); ++it) {
        TPainterStyleValues contribution = (*it)->AssignedValues() & ~taken;
        // On a checked control the flags strip the hot style of its edge or fill values. They are
        // not added to taken, so focused or checked can still supply them, and otherwise the base
        // style's values stay.
        if (*it == m_hot.get() && (state & pcsChecked)) {
            if (edgesOverHot) contribution &= ~kEdgeValues;
            if (fillOverHot) contribution &= ~kFillValues;
        }
        if (!contribution) continue;
        if (!merged) {
            merged = std::make_unique<TPainterStyleEx>();
            merged->Assign(*m_adapt);
            // The base style has no font values, so they come from the font. This must precede
            // AssignValues, or the font would overwrite a state style's own colour or font style.
            merged->SetFontColor(font.Color);
            merged->SetFontStyle(font.Style());
        }
        merged->AssignValues(*it, contribution);
        taken |= contribution;
    }
    return merged;
}

// ---- Stylers ----

TStyler::TStyler(QObject* owner) : QObject(owner), m_notifier(std::make_unique<TNotifier>()) {}

TStyler::~TStyler()
{
    // Done in the body, while the members of TStyler still exist. The derived part is already
    // gone, so a listener must not ask for GetStyle at this point.
    m_notifier.reset(); // painters let go of the styler
}

void TStyler::SetCursor(TCursor value)
{
    if (value == m_cursor) return;
    m_cursor = value;
    Changed(pcCursor);
}

void TStyler::SetFont(const TFont& value)
{
    if (value == m_font) return;
    m_font = value;
    FontChanged();
}

void TStyler::SetMode(TStylerMode value)
{
    if (value == m_mode) return;
    m_mode = value;
    Changed(pcRepaint | pcResize);
}

void TStyler::SetOptions(TStylerOptions value)
{
    if (value == m_options) return;
    m_options = value;
    Changed(pcRepaint | pcResize);
}

bool TStyler::IsTransparent() const
{
    return m_mode != smClassic && ThemesEnabled();
}

void TStyler::Changed(TPainterChanges flags)
{
    const bool old = m_transparent;
    // Stored before notifying, so listeners that read Transparent see the new value. A call
    // without flags notifies only when the transparency has changed.
    m_transparent = IsTransparent();
    if (m_transparent != old) flags |= pcTransparency;
    if (flags) m_notifier->NotifyFlags(flags.toInt());
}

TPushStyler::TPushStyler(QObject* owner) : TStyler(owner)
{
    m_styles.SetOnChange(TPainterStylesChangeEvent::Make<&TPushStyler::StylesChanged>(this));
}

void TPushStyler::SetOptionsEx(TPushStylerOptions value)
{
    if (value == m_optionsEx) return;
    m_optionsEx = value;
    m_styles.ClearCache(); // the merges depend on them
    Changed(pcRepaint | pcResize);
}

void TPushStyler::FontChanged()
{
    m_styles.ClearCache(); // merged styles carry the font's colour and style
    // Comes after clearing the cache, since a listener may ask for a style at once and would get
    // one with the old font.
    TStyler::FontChanged();
}

bool TPushStyler::IsTransparent() const
{
    // Depends on the whole set of styles and not on the current state, so moving between hot and
    // pressed does not change it.
    return TStyler::IsTransparent() || m_styles.NeedsParentBackground();
}

const TPainterStyle& TPushStyler::GetStyle(TPainterClientState state)
{
    return m_styles.GetStyle(state, Font(), m_optionsEx & psoCheckedEdgesOverHot,
                             m_optionsEx & psoCheckedFillOverHot);
}

// ---- Drawing ----

int OffsetKindToPixels(TOffsetKind kind)
{
    switch (kind) {
    case okYes: return 1;
    case okInClassicMode: return ThemesEnabled() ? 0 : 1;
    case okBack: return -1;
    default: return 0;
    }
}

void DrawBackground(const TBackground& background, TCanvas& canvas, const TRect& rect,
                    TRect& contentRect, const TThemedDetails* details, bool frame, TColor parentColor)
{
    contentRect = rect;
    if (details) {
        DrawThemedButton(canvas.Painter(), nullptr, details->part, details->state, contentRect.ToQRect());
    } else {
        if (frame) {
            // The brush is put back by hand because the saver in Draw covers only the drawing of
            // the background itself.
            const TBrush brush = canvas.Brush();
            canvas.Brush() = TBrush{clWindowFrame};
            canvas.FrameRect(contentRect);
            canvas.Brush() = brush;
            contentRect = contentRect.Inflated(-1, -1);
        }
        background.Draw(canvas, contentRect, parentColor);
    }
    TRect widths;
    // The edge widths are taken off in the themed case too, though no edges were drawn. For 0, 0,
    // 80, 24 with both edges on all sides the content is 2, 2, 78, 22 when themed, and 3, 3, 77,
    // 21 with a window frame.
    background.GetEdgeWidths(widths);
    contentRect = TRect(contentRect.Left + widths.Left, contentRect.Top + widths.Top,
                        contentRect.Right - widths.Right, contentRect.Bottom - widths.Bottom);
}

std::pair<int, int> SplitZone(qint64 length, int first, int second)
{
    // Negative margins and lengths count as 0, so neither result is negative.
    first = std::max(first, 0);
    second = std::max(second, 0);
    length = std::max<qint64>(length, 0);
    if (length >= qint64(first) + second) return {first, second};
    const qint64 total = qint64(first) + second; // above length, so above 0
    // Fits in 64 bits: length is below the sum of two ints here, and first is an int.
    const qint64 product = length * first;
    qint64 share = product / total;
    const qint64 rest = product % total;
    // Length 3 with margins 3 and 3 gives 9 / 6, share 1 and rest 3, a tie on an odd share, so the
    // result is 2 and 1. Length 5 gives 15 / 6, a tie on the even share 2, so 2 and 3.
    if (2 * rest > total || (2 * rest == total && (share & 1))) ++share; // halves to even
    share = std::min<qint64>(share, first);
    return {int(share), int(length - share)};
}

void DrawNineZones(TCanvas& canvas, const QImage& bitmap, const TRect& dest, const TMargins& zones)
{
    if (dest.IsEmpty() || bitmap.isNull()) return;
    // The margins must fit the destination and the bitmap alike.
    auto [l, r] = SplitZone(dest.Width(), zones.Left, zones.Right);
    // Splitting the already reduced margins again can only make them smaller, so they still fit
    // the destination. The same size then serves both sides, which keeps the corners unscaled.
    std::tie(l, r) = SplitZone(bitmap.width(), l, r);
    auto [t, b] = SplitZone(dest.Height(), zones.Top, zones.Bottom);
    std::tie(t, b) = SplitZone(bitmap.height(), t, b);
    const int sx[4] = {0, l, bitmap.width() - r, bitmap.width()};
    const int sy[4] = {0, t, bitmap.height() - b, bitmap.height()};
    // For a destination 4 wide at 0, a bitmap 10 wide and margins 3 and 3, l and r become 2: the
    // columns are 0, 2, 2, 4 here and 0, 2, 8, 10 in the bitmap. The middle column is empty and
    // gets skipped.
    const qint64 dx[4] = {dest.Left, dest.Left + l, dest.Right - r, dest.Right};
    const qint64 dy[4] = {dest.Top, dest.Top + t, dest.Bottom - b, dest.Bottom};
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            // A QRect built from two points includes the second one, hence the - 1; a zone of no
            // width or height then comes out empty.
            const QRect source(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
            const TRect target(dx[col], dy[row], dx[col + 1], dy[row + 1]);
            if (source.isEmpty() || target.IsEmpty()) continue;
            canvas.StretchDraw(target, bitmap, source);
        }
    }
}

void SetUpColorButtonStyles(TPainterStyles& styles)
{
    styles.Adapt().SetEdgeOuter(ekRaised);
    styles.Adapt().SetEdgeInner(ekRaised);
    styles.Checked().SetEdgeOuter(ekLowered);
    styles.Checked().SetEdgeInner(ekLowered);
    styles.Checked().SetFillKind(fkDither);
    // Pressed sets the same value. A merge takes it from one style and does not add them up, so a
    // checked button that is pressed keeps a single offset.
    styles.Checked().SetContentOffset(okInClassicMode);
    styles.Disabled().SetCaptionShade(okYes);
    styles.Disabled().SetFontColor(clBtnShadow);
    styles.Disabled().SetImageEffects(pieDisable);
    // Overridden with the empty set: a disabled button shows no focus rectangle.
    styles.Disabled().SetOptions(psoFocusRect);
    // The options start out empty and Set ignores a value equal to the current one, so this call
    // alone would not mark svOptions as assigned. Setting another value first marks it, and
    // clearing it afterwards leaves the mark.
    styles.Disabled().SetOptions({});
    styles.Focused().SetOptions(psoFocusRect);
    styles.Pressed().SetEdgeColor(clBtnShadow);
    styles.Pressed().SetEdgeInner(ekSpace);
    styles.Pressed().SetEdgeOuter(ekSolid);
    styles.Pressed().SetFillKind(fkParentColor);
    styles.Pressed().SetContentOffset(okInClassicMode);
}
