#pragma once

#include "baPainters.h"
#include "baThemes.h"
#include "cuSystemColors.h"

#include <QImage>

#include <memory>
#include <utility>
#include <vector>

// How a painted control looks in each of its states: a background (edges and a fill), a style
// (caption, content and image settings on top) and a state style that overrides only the
// values it was given. A styler owns one base style and five state styles, merges them into
// one style per client state (cached), and tells the painters that use it about changes.

// The values of a style, by ordinal; a set of them is a 16-bit mask of 1 << ordinal.
enum TPainterStyleValue {
    svBitmap,
    svBitmapZones,
    svEdgeColor,
    svEdgeOuter,
    svEdgeInner,
    svEdges,
    svFillColor,
    svFillKind,
    svFillSecondColor,
    svCaptionShade,
    svContentOffset,
    svFontColor,
    svFontStyle,
    svImageEffects,
    svOptions,
    svShadeColor,
};
using TPainterStyleValues = quint16;
constexpr TPainterStyleValues ValueBit(TPainterStyleValue value) { return TPainterStyleValues(1u << value); }
// Changed's argument for "every value at once".
constexpr int kAllStyleValues = -1;
constexpr TPainterStyleValues kEdgeValues = 0x003C; // edge colour, outer, inner, sides
constexpr TPainterStyleValues kFillValues = 0x01C0; // fill colour, kind, second colour

enum TEdgeKind { ekNone, ekLowered, ekRaised, ekSpace, ekDot, ekRound, ekSolid };

enum TEdge : unsigned { eLeft = 1, eTop = 2, eRight = 4, eBottom = 8 };
Q_DECLARE_FLAGS(TEdges, TEdge)
Q_DECLARE_OPERATORS_FOR_FLAGS(TEdges)
constexpr TEdges kAllEdges = TEdges(eLeft | eTop | eRight | eBottom);

enum TFillKind {
    fkParentColor,
    fkSolid,
    fkClear,
    fkDither,
    fkGradientHorz,
    fkGradientVert,
    fkBDiagonal,
    fkFDiagonal,
    fkGrid,
    fkBitmap,
};

enum TOffsetKind { okNone, okYes, okInClassicMode, okBack };

enum TPainterStyleImageEffect : unsigned { pieDisable = 1, pieGray = 2, pieLight = 4, pieFocus = 8 };
Q_DECLARE_FLAGS(TPainterStyleImageEffects, TPainterStyleImageEffect)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPainterStyleImageEffects)

enum TPainterStyleOption : unsigned { psoFillUnderEdges = 1, psoBkColorTransparent = 2, psoFocusRect = 4 };
Q_DECLARE_FLAGS(TPainterStyleOptions, TPainterStyleOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPainterStyleOptions)

enum TStylerMode { smClassic, smThemeHeader, smThemeStdBtn, smThemeToolBtn, smThemeStatusPane };

enum TStylerOption : unsigned { soAllowFrameDefault = 1, soChevronArrows = 2, soLargeSigns = 4 };
Q_DECLARE_FLAGS(TStylerOptions, TStylerOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TStylerOptions)

enum TPushStylerOption : unsigned { psoCheckedEdgesOverHot = 1, psoCheckedFillOverHot = 2 };
Q_DECLARE_FLAGS(TPushStylerOptions, TPushStylerOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPushStylerOptions)

struct TMargins {
    int Left = 3;
    int Top = 3;
    int Right = 3;
    int Bottom = 3;
    bool operator==(const TMargins&) const = default;
};

class TBackground;
using TBackgroundChangeEvent = TDelegate<TBackground*>;

// Edges and a fill, and how to draw them.
class TBackground {
public:
    TBackground() = default;
    virtual ~TBackground() = default;
    TBackground(const TBackground&) = delete;
    TBackground& operator=(const TBackground&) = delete;

    const QImage& Bitmap() const { return m_bitmap; }
    void SetBitmap(const QImage& value);
    // How much of each side of the bitmap stays unscaled when it is stretched.
    const TMargins& BitmapZones() const { return m_bitmapZones; }
    void SetBitmapZones(const TMargins& value);
    TColor EdgeColor() const { return m_edgeColor; }
    void SetEdgeColor(TColor value) { Set(m_edgeColor, value, svEdgeColor); }
    TEdgeKind EdgeInner() const { return m_edgeInner; }
    void SetEdgeInner(TEdgeKind value) { Set(m_edgeInner, value, svEdgeInner); }
    TEdgeKind EdgeOuter() const { return m_edgeOuter; }
    void SetEdgeOuter(TEdgeKind value) { Set(m_edgeOuter, value, svEdgeOuter); }
    TEdges Edges() const { return m_edges; }
    void SetEdges(TEdges value) { Set(m_edges, value, svEdges); }
    TColor FillColor() const { return m_fillColor; }
    void SetFillColor(TColor value) { Set(m_fillColor, value, svFillColor); }
    TFillKind FillKind() const { return m_fillKind; }
    void SetFillKind(TFillKind value) { Set(m_fillKind, value, svFillKind); }
    TColor FillSecondColor() const { return m_fillSecondColor; }
    void SetFillSecondColor(TColor value) { Set(m_fillSecondColor, value, svFillSecondColor); }

    const TBackgroundChangeEvent& OnChange() const { return m_onChange; }
    void SetOnChange(const TBackgroundChangeEvent& handler) { m_onChange = handler; }

    virtual bool IsBkColorTransparent() const { return false; }
    virtual bool IsFillUnderEdges() const { return false; }
    // A value (an ordinal, or kAllStyleValues) changed: fires OnChange.
    virtual void Changed(int value);
    // Puts one value back to its default without reporting a change.
    virtual void ResetValue(TPainterStyleValue value);
    // Copies every value that both classes have, and reports one change.
    virtual void Assign(const TBackground& source);
    // Copies exactly the values in values that both classes have, and reports one change.
    void AssignValues(const TBackground* source, TPainterStyleValues values);

    // Whether drawing leaves pixels for the parent's background to show through.
    bool NeedsParentBackground() const;
    // The widths of the edges on each side; the result is the width of a drawn side.
    int GetEdgeWidths(TRect& widths) const;
    void Draw(TCanvas& canvas, const TRect& rect, TColor parentColor) const;

protected:
    // Copies one value of source when this class knows it; false when it does not.
    virtual bool CopyValue(const TBackground& source, TPainterStyleValue value);

    template <typename T>
    void Set(T& field, const T& value, TPainterStyleValue ordinal)
    {
        if (field == value) return;
        field = value;
        Changed(ordinal);
    }

    int m_updateCount = 0;

private:
    void Fill(TCanvas& canvas, const TRect& rect, TColor parentColor) const;
    void DrawLineEdge(TCanvas& canvas, TRect& rect, TEdgeKind kind) const;

    QImage m_bitmap;
    TMargins m_bitmapZones;
    TColor m_edgeColor = 0;
    TEdgeKind m_edgeInner = ekNone;
    TEdgeKind m_edgeOuter = ekNone;
    TEdges m_edges = kAllEdges;
    TColor m_fillColor = clBtnFace;
    TFillKind m_fillKind = fkParentColor;
    TColor m_fillSecondColor = clBtnHighlight;
    TBackgroundChangeEvent m_onChange;
};

// A background with caption, content and image settings.
class TPainterStyle : public TBackground {
public:
    TOffsetKind CaptionShade() const { return m_captionShade; }
    void SetCaptionShade(TOffsetKind value) { Set(m_captionShade, value, svCaptionShade); }
    TOffsetKind ContentOffset() const { return m_contentOffset; }
    void SetContentOffset(TOffsetKind value) { Set(m_contentOffset, value, svContentOffset); }
    TPainterStyleImageEffects ImageEffects() const { return m_imageEffects; }
    void SetImageEffects(TPainterStyleImageEffects value) { Set(m_imageEffects, value, svImageEffects); }
    TPainterStyleOptions Options() const { return m_options; }
    void SetOptions(TPainterStyleOptions value) { Set(m_options, value, svOptions); }
    TColor ShadeColor() const { return m_shadeColor; }
    void SetShadeColor(TColor value) { Set(m_shadeColor, value, svShadeColor); }

    bool IsBkColorTransparent() const override { return m_options & psoBkColorTransparent; }
    bool IsFillUnderEdges() const override { return m_options & psoFillUnderEdges; }
    void ResetValue(TPainterStyleValue value) override;

protected:
    bool CopyValue(const TBackground& source, TPainterStyleValue value) override;

private:
    TOffsetKind m_captionShade = okNone;
    TOffsetKind m_contentOffset = okNone;
    TPainterStyleImageEffects m_imageEffects;
    TPainterStyleOptions m_options;
    TColor m_shadeColor = clBtnHighlight;
};

// A style with font settings that overrides only the values in AssignedValues; setting a value
// adds it there.
class TPainterStyleEx : public TPainterStyle {
public:
    TPainterStyleValues AssignedValues() const { return m_assignedValues; }
    // Values that leave the set go back to their defaults.
    void SetAssignedValues(TPainterStyleValues value);
    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor value) { Set(m_fontColor, value, svFontColor); }
    TFontStyles FontStyle() const { return m_fontStyle; }
    void SetFontStyle(TFontStyles value) { Set(m_fontStyle, value, svFontStyle); }

    void Changed(int value) override;
    void ResetValue(TPainterStyleValue value) override;
    void Assign(const TBackground& source) override;

protected:
    bool CopyValue(const TBackground& source, TPainterStyleValue value) override;

private:
    TPainterStyleValues m_assignedValues = 0;
    TColor m_fontColor = clBtnText;
    TFontStyles m_fontStyle;
};

class TPainterStyles;
using TPainterStylesChangeEvent = TDelegate<TPainterStyles*>;

// The base style and the five state styles, merged per client state.
class TPainterStyles {
public:
    TPainterStyles();
    ~TPainterStyles();
    TPainterStyles(const TPainterStyles&) = delete;
    TPainterStyles& operator=(const TPainterStyles&) = delete;

    TPainterStyle& Adapt() { return *m_adapt; }
    TPainterStyleEx& Checked() { return *m_checked; }
    TPainterStyleEx& Disabled() { return *m_disabled; }
    TPainterStyleEx& Focused() { return *m_focused; }
    TPainterStyleEx& Hot() { return *m_hot; }
    TPainterStyleEx& Pressed() { return *m_pressed; }

    const TPainterStylesChangeEvent& OnChange() const { return m_onChange; }
    void SetOnChange(const TPainterStylesChangeEvent& handler) { m_onChange = handler; }

    // The effective style of the state: Adapt with the overrides of the state's styles. Only
    // valid until the next change of the styles.
    const TPainterStyle& GetStyle(TPainterClientState state, const TFont& font, bool edgesOverHot,
                                  bool fillOverHot);
    bool NeedsParentBackground() const;
    // Copies the six styles and reports one change.
    void Assign(TPainterStyles& source);
    // Forgets every merged style.
    void ClearCache() { m_cache.clear(); }
    int CachedCount() const { return int(m_cache.size()); }

private:
    void StyleChanged(TBackground* style);
    std::unique_ptr<TPainterStyleEx> Merge(TPainterClientState state, const TFont& font,
                                           bool edgesOverHot, bool fillOverHot) const;

    std::unique_ptr<TPainterStyle> m_adapt;
    std::unique_ptr<TPainterStyleEx> m_checked;
    std::unique_ptr<TPainterStyleEx> m_disabled;
    std::unique_ptr<TPainterStyleEx> m_focused;
    std::unique_ptr<TPainterStyleEx> m_hot;
    std::unique_ptr<TPainterStyleEx> m_pressed;
    std::vector<std::pair<TPainterClientState, std::unique_ptr<TPainterStyleEx>>> m_cache;
    bool m_holdChange = false;
    TPainterStylesChangeEvent m_onChange;
};

// Where styles, font, cursor and drawing mode of styled painters come from.
class TStyler : public QObject {
public:
    explicit TStyler(QObject* owner = nullptr);
    // Painters hear a null notification and let go of the styler.
    ~TStyler() override;

    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor value);
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& value);
    TStylerMode Mode() const { return m_mode; }
    void SetMode(TStylerMode value);
    TStylerOptions Options() const { return m_options; }
    void SetOptions(TStylerOptions value);

    TNotifier& Notifier() { return *m_notifier; }
    // The transparency the last change computed.
    bool Transparent() const { return m_transparent; }

    // Themed modes leave pixels for the parent while themes are on.
    virtual bool IsTransparent() const;
    virtual const TPainterStyle& GetStyle(TPainterClientState state) = 0;
    // Tells the painters; a change of transparency adds pcTransparency.
    void Changed(TPainterChanges flags);

protected:
    virtual void FontChanged() { Changed(pcRepaint | pcResize); }

private:
    std::unique_ptr<TNotifier> m_notifier;
    TCursor m_cursor = crDefault;
    TFont m_font;
    TStylerMode m_mode = smClassic;
    TStylerOptions m_options;
    bool m_transparent = false;
};

// A styler for push buttons and the like: its styles, merged per state.
class TPushStyler : public TStyler {
public:
    explicit TPushStyler(QObject* owner = nullptr);

    TPushStylerOptions OptionsEx() const { return m_optionsEx; }
    void SetOptionsEx(TPushStylerOptions value);
    TPainterStyles& Styles() { return m_styles; }
    void SetStyles(TPainterStyles& value) { m_styles.Assign(value); }

    bool IsTransparent() const override;
    const TPainterStyle& GetStyle(TPainterClientState state) override;

protected:
    void FontChanged() override;

private:
    void StylesChanged(TPainterStyles*) { Changed(pcRepaint | pcResize); }

    TPushStylerOptions m_optionsEx;
    TPainterStyles m_styles;
};

// 1 for okYes, and for okInClassicMode while themes are off; -1 for okBack; else 0.
int OffsetKindToPixels(TOffsetKind kind);

// Draws background into rect: the themed element when details is given, else (after a
// one-pixel window-frame frame when frame) the background's edges and fill. contentRect is
// what lies inside the edges.
void DrawBackground(const TBackground& background, TCanvas& canvas, const TRect& rect,
                    TRect& contentRect, const TThemedDetails* details, bool frame, TColor parentColor);

// Splits length between two margins: they keep their sizes when they fit; otherwise length is
// shared in their proportion (rounded half to even, the first never above its margin).
std::pair<int, int> SplitZone(qint64 length, int first, int second);

// Stretches bitmap onto dest in nine zones: the corners (zones' margins) unscaled where there
// is room, the edges along one axis and the middle along both.
void DrawNineZones(TCanvas& canvas, const QImage& bitmap, const TRect& dest, const TMargins& zones);

// The push styler of colour buttons: adapt raised; checked lowered and dithered; disabled
// shaded and dimmed without a focus rectangle; focused with one; pressed with a solid shadow
// edge on the parent's colour.
void SetUpColorButtonStyles(TPainterStyles& styles);
