// The painting foundations: every edge and fill kind of the backgrounds, the styled painter's
// buttons in each state (classic and themed) and its signs, and the range box with its bars
// and page rectangle.

#include "ssRegistry.h"

#include "baPainterStyles.h"
#include "baSaper.h"
#include "baStyledPainter.h"
#include "cuSystemColors.h"

#include <QHBoxLayout>
#include <QPaintEvent>

namespace {

// Each cell takes a kCell square with a kLabel strip under it and a kGap after it. The
// constructor's size and paintEvent's positions are both worked out from these three, so a change
// in how they are combined has to be made in both places.
constexpr int kCell = 64;
constexpr int kGap = 8;
constexpr int kLabel = 16;

// A widget that paints one grid of labelled cells through a canvas.
class TGallery : public QWidget {
public:
    using TCellPainter = std::function<void(TCanvas&, const TRect&, int)>;

    // The number of labels decides how many cells there are, and paintCell is called with each
    // index from 0 up. A painter that looks its sample up in a table therefore needs an entry
    // there for each label.
    TGallery(int columns, QStringList labels, TCellPainter paintCell)
        : m_columns(columns), m_labels(std::move(labels)), m_paintCell(std::move(paintCell))
    {
        // Rounds up, so a part-filled last row still gets its height: 10 labels in 5 columns give
        // 14 / 5 = 2 rows, and 11 would give 3. The column count must not be zero.
        const int rows = (int(m_labels.size()) + columns - 1) / columns;
        // Five columns and two rows come to 8 + 5 * 72 = 368 by 8 + 2 * 88 = 184. The size is
        // fixed because the galleries are registered with an empty size, which leaves it to the
        // widget.
        setFixedSize(kGap + columns * (kCell + kGap), kGap + rows * (kCell + kLabel + kGap));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        TCanvas canvas(this, event->region());
        // The ground goes down before any cell, since neither the labels nor the gaps between
        // cells paint one of their own.
        canvas.Brush() = TBrush{clBtnFace};
        canvas.FillRect(TRect(rect()));
        for (int i = 0; i < m_labels.size(); ++i) {
            // Index 7 in five columns is column 2 of row 1, so its cell starts at x = 8 + 2 * 72 =
            // 152 and y = 8 + 88 = 96.
            const int x = kGap + (i % m_columns) * (kCell + kGap);
            const int y = kGap + (i / m_columns) * (kCell + kLabel + kGap);
            m_paintCell(canvas, TRect(x, y, x + kCell, y + kCell), i);
            // The cell painter has just used the same canvas and may have left another brush or
            // font colour, so both are set again for every label.
            canvas.Brush().Style = bsClear;
            canvas.Font().Color = clBtnText;
            // The label reaches half a gap past the cell on both sides, 72 pixels in all.
            // Neighbouring labels then meet without overlapping, and a longer text ends in an
            // ellipsis.
            TRect label(x - kGap / 2, y + kCell, x + kCell + kGap / 2, y + kCell + kLabel);
            canvas.DrawText(m_labels[i], label, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        }
    }

private:
    int m_columns;
    QStringList m_labels;
    TCellPainter m_paintCell;
};

struct TEdgeSample {
    const char* label;
    TEdgeKind outer, inner;
    TEdges edges;
};

// MakeEdges takes both the labels and the styles from this table by index, so a new row becomes a
// new cell without any other change.
const TEdgeSample kEdgeSamples[] = {
    {"none", ekNone, ekNone, kAllEdges},
    {"raised", ekRaised, ekRaised, kAllEdges},
    {"lowered", ekLowered, ekLowered, kAllEdges},
    {"raised out", ekRaised, ekNone, kAllEdges},
    {"lowered in", ekNone, ekLowered, kAllEdges},
    {"solid", ekSolid, ekNone, kAllEdges},
    {"round", ekRound, ekNone, kAllEdges},
    {"dot", ekDot, ekNone, kAllEdges},
    {"space+solid", ekSpace, ekSolid, kAllEdges},
    {"solid L+T", ekSolid, ekRaised, TEdges(eLeft | eTop)},
};

// The two arrays run in parallel: kFillNames sets the number of cells and kFills is read at the
// same index. Nothing checks that they match, so a kind and its name must be added at the same
// position.
const TFillKind kFills[] = {fkParentColor, fkSolid, fkClear, fkDither, fkGradientHorz,
                            fkGradientVert, fkBDiagonal, fkFDiagonal, fkGrid, fkBitmap};
const char* const kFillNames[] = {"parent", "solid", "clear", "dither", "gradient H",
                                  "gradient V", "b-diagonal", "f-diagonal", "grid", "bitmap"};

// A light square of 12 pixels with a darker frame 3 pixels wide, which leaves 6 by 6 in the
// middle. The different frame and centre show which part of the picture lands where when it is
// drawn by zones.
QImage SampleBitmap()
{
    QImage bitmap(12, 12, QImage::Format_RGB32);
    bitmap.fill(QColor(0x9c, 0xc3, 0xe6));
    // i runs along a side and j through the frame's thickness, so each pass sets one pixel of the
    // top, bottom, left and right. The corners are set more than once, to the same colour.
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 3; ++j) {
            bitmap.setPixelColor(i, j, QColor(0x2e, 0x5c, 0x8a));
            bitmap.setPixelColor(i, 11 - j, QColor(0x2e, 0x5c, 0x8a));
            bitmap.setPixelColor(j, i, QColor(0x2e, 0x5c, 0x8a));
            bitmap.setPixelColor(11 - j, i, QColor(0x2e, 0x5c, 0x8a));
        }
    }
    return bitmap;
}

std::unique_ptr<QWidget> MakeEdges()
{
    QStringList labels;
    for (const TEdgeSample& sample : kEdgeSamples) labels << QString::fromLatin1(sample.label);
    return std::make_unique<TGallery>(5, labels, [](TCanvas& canvas, const TRect& cell, int i) {
        // A new style for each cell keeps one sample's edges from carrying over into the next.
        TPainterStyle style;
        style.SetEdgeOuter(kEdgeSamples[i].outer);
        style.SetEdgeInner(kEdgeSamples[i].inner);
        style.SetEdges(kEdgeSamples[i].edges);
        style.SetEdgeColor(0x8A5C2E);
        style.SetFillKind(fkSolid);
        style.SetFillColor(clWindow);
        style.Draw(canvas, cell, clBtnFace);
    });
}

std::unique_ptr<QWidget> MakeFills()
{
    QStringList labels;
    for (const char* name : kFillNames) labels << QString::fromLatin1(name);
    return std::make_unique<TGallery>(5, labels, [](TCanvas& canvas, const TRect& cell, int i) {
        TPainterStyle style;
        // Only the fill kind differs between cells. Both colours, the bitmap and its zones are set
        // for all of them, whether or not the kind makes use of them.
        style.SetFillKind(kFills[i]);
        style.SetFillColor(0x8A5C2E);
        style.SetFillSecondColor(0xE6C39C);
        style.SetBitmap(SampleBitmap());
        // The zones are as wide as the frame that SampleBitmap draws, 3 pixels a side; the two
        // must be changed together.
        style.SetBitmapZones({3, 3, 3, 3});
        style.SetEdgeOuter(ekSolid);
        style.SetEdgeColor(clBtnShadow);
        // The last argument is a colour that the style itself is not given, so where it shows in a
        // cell it came from here and not from the fill or edge settings.
        style.Draw(canvas, cell, 0xD0F0D0);
    });
}

// A card-like drawing in area coordinates.
class TRangeDrawing : public QObject {
public:
    // The box is taken from the sender, which lets one object draw for several boxes. The cast is
    // unchecked, so this handler may only be attached to a TRangeBox.
    void Paint(QObject* sender, TCanvas& canvas, const TRect& rect)
    {
        const TRect page = static_cast<TRangeBox*>(sender)->PageRect();
        canvas.Brush() = TBrush{clAppWorkSpace};
        // The whole rectangle is filled first and the page painted over it, so what lies outside
        // the page keeps the workspace colour.
        canvas.FillRect(rect);
        TCanvasClipSaver clip(canvas);
        // Keeps the lines and the text inside the page, even where a small page has too little
        // room for the text.
        canvas.IntersectClipRect(page);
        canvas.Brush() = TBrush{clWindow};
        canvas.FillRect(page);
        canvas.Pen().Color = clBtnShadow;
        // A page whose right edge is 400 gets lines at 0, 20 and so on to 380. The regular spacing
        // makes the scrolled distance readable in the picture.
        for (int x = 0; x < page.Right; x += 20) {
            canvas.MoveTo(x, 0);
            canvas.LineTo(x, int(page.Bottom));
        }
        canvas.Brush().Style = bsClear;
        canvas.Font().Color = clWindowText;
        TRect text(10, 10, page.Right - 10, page.Bottom - 10);
        canvas.DrawText(QStringLiteral("The range box shows a 400 x 300 area, scrolled to (40, 30); "
                                       "&Panning, the wheel and the bars move it."),
                        text, DT_WORDBREAK);
    }
};

std::unique_ptr<QWidget> MakeRangeBox()
{
    auto page = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(page.get());
    // Static because the boxes keep calling it after this function has returned. It has no state
    // of its own, so all three can share it.
    static TRangeDrawing drawing;
    for (TBorderStyle border : {bsSingle, bsTheme}) {
        auto* box = new TRangeBox(page.get());
        box->SetBorderStyle(border);
        box->SetScrollBars(ssBoth);
        box->SetSpacing(10);
        box->SetOptions(rboShowPageRect);
        box->SetRangeSize(QSize(400, 300));
        box->SetOnPaint(TPBPaintEvent::Make<&TRangeDrawing::Paint>(&drawing));
        layout->addWidget(box);
    }
    // The third box has an area of only 60 x 40, little enough to need no scrolling, and shows
    // what the two DisableNoScroll options do with the bars then.
    auto* small = new TRangeBox(page.get());
    small->SetBorderStyle(bsSingle);
    small->SetOptions(rboShowPageRect | rboDisableNoScrollHorz | rboDisableNoScrollVert);
    small->SetScrollBars(ssBoth);
    small->SetRangeSize(QSize(60, 40));
    small->SetOnPaint(TPBPaintEvent::Make<&TRangeDrawing::Paint>(&drawing));
    layout->addWidget(small);
    return page;
}

// Runs as the step after showing, when the boxes have got their sizes from the layout. The
// position is also written out in the text that TRangeDrawing paints, so the two belong together.
void ScrollRangeBoxes(QWidget& page)
{
    for (TRangeBox* box : page.findChildren<TRangeBox*>()) box->ScrollTo(QPoint(40, 30));
}

// A client of the styled painter with fixed answers.
class TSampleClient : public TControlPainterClient {
public:
    // Not owned: it has to be set before Paint is called and must outlive the client.
    TPainter* painter = nullptr;
    TPainterImageKind kind = pikColor;
    bool isDefault = false;
    TSignPlace signPlace = spCenter;
    TSignAt sign = saNone;

    TPainter* GetPainter() const override { return painter; }
    TPainterImageKind GetImageKind() const override { return kind; }
    bool IsDefault() const override { return isDefault; }
    TColor GetColor() const override { return clBtnFace; }
    // Answers for a single place and gives saNone for the others, so a client shows at most one
    // sign.
    TSignAt GetSignAt(TSignPlace place) const override { return place == signPlace ? sign : saNone; }
    void DrawParentBackground(TCanvas& canvas, const TRect& rect) override
    {
        canvas.Brush() = TBrush{clBtnFace};
        canvas.FillRect(rect);
    }

protected:
    // Nothing to repaint here: a client is made, set up and painted within the drawing of one
    // cell.
    void Changed(TPainterChanges) override {}
};

// The options dialog's colour-button painter.
struct TSamplePainter {
    // The painter holds a pointer to the styler beside it. Declared first, the styler is destroyed
    // last; a copied or moved struct would still point to the old styler, which is why the
    // galleries share one through a shared_ptr.
    TPushStyler styler;
    TStyledPainter painter;

    explicit TSamplePainter(TStylerMode mode)
    {
        styler.SetMode(mode);
        styler.SetOptions(soAllowFrameDefault | soLargeSigns);
        SetUpColorButtonStyles(styler.Styles());
        // These two changes follow the common colour-button setup so that they have the last word
        // over it.
        styler.Styles().Adapt().SetFillKind(fkSolid);
        styler.Styles().Disabled().SetImageEffects(pieDisable | pieGray);
        painter.SetStyler(&styler);
        painter.SetImagesWidth(28);
        painter.SetImagesHeight(12);
        painter.SetPadding({8, 0, 8, 0});
    }
};

struct TStateSample {
    const char* label;
    TPainterClientState state;
    bool isDefault;
};

// The pressed sample is hot as well, as a button is with the mouse held down on it. Being the
// default button is no state flag but a separate answer of the client, hence the extra field.
const TStateSample kStateSamples[] = {
    {"normal", {}, false},
    {"default", {}, true},
    {"hot", pcsHot, false},
    {"pressed", pcsPressed | pcsHot, false},
    {"checked", pcsChecked, false},
    {"checked hot", pcsChecked | pcsHot, false},
    {"focused", pcsFocused, false},
    {"disabled", pcsDisabled, false},
};

std::unique_ptr<QWidget> MakeStyledButtons(TStylerMode mode, bool themed)
{
    QStringList labels;
    for (const TStateSample& sample : kStateSamples) labels << QString::fromLatin1(sample.label);
    // The gallery paints long after this function returns, so its cell painter shares ownership of
    // the styler and painter. A unique_ptr would not do, because std::function needs a callable
    // that can be copied.
    auto painter = std::make_shared<TSamplePainter>(mode);
    return std::make_unique<TGallery>(4, labels, [painter, themed](TCanvas& canvas, const TRect& cell, int i) {
        // The theme switch is global, so it is set while painting, not while building, and put
        // back after each cell. Otherwise the setting of one gallery would reach whatever is
        // painted next.
        const bool wasThemed = ThemesEnabled();
        SetThemesEnabled(themed);
        TSampleClient client;
        client.painter = &painter->painter;
        // With pikColor the image index carries a colour and not a picture number; even and odd
        // cells get different ones.
        client.SetImageIndex(i % 2 ? 0x3050C0 : 0x40A040);
        client.SetCaption(QStringLiteral("&Text"));
        client.SetState(kStateSamples[i].state);
        client.isDefault = kStateSamples[i].isDefault;
        // The button is 72 by 26: 4 pixels wider than the cell on each side, so that neighbours in
        // a row touch, and roughly centred in its height.
        client.Paint(canvas, TRect(cell.Left - 4, cell.Top + 18, cell.Right + 4, cell.Top + 44));
        SetThemesEnabled(wasThemed);
    });
}

struct TSignSample {
    const char* label;
    TSignAt sign;
    TSignPlace place;
    bool chevrons;
};

const TSignSample kSignSamples[] = {
    {"box", saBox, spLeft, false},         {"circle", saCircle, spRight, false},
    {"check", saCheck, spCenter, false},   {"arrow left", saArrowLeft, spLeft, false},
    {"arrow right", saArrowRight, spRight, false}, {"arrow up", saArrowUp, spTop, false},
    {"arrow down", saArrowDown, spBottom, false},  {"chevron R", saArrowRight, spRight, true},
    {"chevron D", saArrowDown, spRight, true},     {"chevron L", saArrowLeft, spLeft, true},
};

std::unique_ptr<QWidget> MakeSigns()
{
    QStringList labels;
    for (const TSignSample& sample : kSignSamples) labels << QString::fromLatin1(sample.label);
    auto painter = std::make_shared<TSamplePainter>(smClassic);
    painter->painter.SetOptions(poNoImages);
    return std::make_unique<TGallery>(5, labels, [painter](TCanvas& canvas, const TRect& cell, int i) {
        const bool wasThemed = ThemesEnabled();
        SetThemesEnabled(false);
        // All cells share one styler, so the options are built anew each time. Without that the
        // chevrons of the last cells would still be on when the gallery paints its first cells
        // again.
        TStylerOptions options = soLargeSigns;
        if (kSignSamples[i].chevrons) options |= soChevronArrows;
        painter->styler.SetOptions(options);
        TSampleClient client;
        client.painter = &painter->painter;
        client.sign = kSignSamples[i].sign;
        client.signPlace = kSignSamples[i].place;
        client.SetCaption(QStringLiteral("Go"));
        // Taking 12 off the top and bottom leaves 64 by 40, higher than the state samples, to give
        // room for a sign above or below the caption.
        client.Paint(canvas, TRect(cell.Left, cell.Top + 12, cell.Right, cell.Bottom - 12));
        SetThemesEnabled(wasThemed);
    });
}

// Only the factories are stored at this point; the widgets are built when the run calls them, not
// during static initialization.
TScreenshot s_edges(QStringLiteral("painters-edges"), {}, MakeEdges);
TScreenshot s_fills(QStringLiteral("painters-fills"), {}, MakeFills);
TScreenshot s_styledClassic(QStringLiteral("painters-styled-classic"), {},
                            [] { return MakeStyledButtons(smClassic, false); });
TScreenshot s_styledThemed(QStringLiteral("painters-styled-themed"), {},
                           [] { return MakeStyledButtons(smThemeStdBtn, true); });
TScreenshot s_styledTool(QStringLiteral("painters-styled-toolbutton"), {},
                         [] { return MakeStyledButtons(smThemeToolBtn, true); });
TScreenshot s_signs(QStringLiteral("painters-signs"), {}, MakeSigns);
// Unlike the galleries this page has no fixed size, so the registration gives one.
TScreenshot s_rangeBox(QStringLiteral("painters-rangebox"), {640, 220}, MakeRangeBox, ScrollRangeBoxes);

} // namespace
