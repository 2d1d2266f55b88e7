/*
 * Tests painter styles in three parts: merging the styles of a button's states into one cached
 * style, painting backgrounds and edges, and the change flags a styler sends. A merge starts from
 * Adapt and lays the styles of the active states over it, taking the values marked as assigned.
 * The drawing tests paint into a magenta image and pass green as the parent colour, so that
 * untouched and parent-coloured pixels can be told from the red, blue and white of fills and
 * edges. An image row is then compared as text, with # where the asked colour stands.
 */
#include "baPainterStyles.h"

#include "pixeltest.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace PixelTest;

// The red byte is the lowest one, the reverse of Qt's QRgb, so 0x0000FF is red and 0xFF0000 blue.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kWhite = 0xFFFFFF;

void SetUpPushStyler(TPushStyler& styler)
{
    SetUpColorButtonStyles(styler.Styles());
}

TEST(PainterStyles, MergesTheStateStylesOverAdapt)
{
    TPushStyler styler;
    SetUpPushStyler(styler);
    const TPainterStyle& adapt = styler.Styles().Adapt();

    // With no state set the result is Adapt itself, compared by address: nothing is merged or
    // copied.
    EXPECT_EQ(&styler.GetStyle({}), &adapt);
    EXPECT_EQ(&styler.GetStyle(pcsHot), &adapt); // Hot overrides nothing

    const TPainterStyle& hotChecked = styler.GetStyle(pcsHot | pcsChecked);
    EXPECT_EQ(hotChecked.EdgeOuter(), ekLowered);
    EXPECT_EQ(hotChecked.FillKind(), fkDither);
    EXPECT_EQ(hotChecked.ContentOffset(), okInClassicMode);

    const TPainterStyle& pressed = styler.GetStyle(pcsPressed | pcsHot | pcsFocused);
    EXPECT_EQ(pressed.EdgeOuter(), ekSolid);
    EXPECT_EQ(pressed.EdgeInner(), ekSpace);
    EXPECT_EQ(pressed.EdgeColor(), clBtnShadow);
    EXPECT_EQ(pressed.FillKind(), fkParentColor);
    EXPECT_EQ(pressed.Options(), TPainterStyleOptions(psoFocusRect));

    const TPainterStyle& disabled = styler.GetStyle(pcsDisabled | pcsFocused);
    EXPECT_EQ(disabled.Options(), TPainterStyleOptions());
    EXPECT_EQ(disabled.CaptionShade(), okYes);
    EXPECT_EQ(disabled.ImageEffects(), TPainterStyleImageEffects(pieDisable));
    EXPECT_EQ(disabled.EdgeOuter(), ekRaised); // from Adapt
    ASSERT_TRUE(dynamic_cast<const TPainterStyleEx*>(&disabled));
    EXPECT_EQ(static_cast<const TPainterStyleEx&>(disabled).FontColor(), clBtnShadow);
}

TEST(PainterStyles, CheckedEdgesAndFillCanWinOverHot)
{
    TPushStyler styler;
    SetUpPushStyler(styler);
    styler.Styles().Hot().SetEdgeOuter(ekSolid);
    styler.Styles().Hot().SetFillKind(fkSolid);
    styler.Styles().Hot().SetShadeColor(kRed);
    // Without options Hot wins over Checked. The first option returns the edges to Checked while
    // the fill and its shade stay Hot's; the second returns the fill too.
    EXPECT_EQ(styler.GetStyle(pcsHot | pcsChecked).EdgeOuter(), ekSolid);
    styler.SetOptionsEx(psoCheckedEdgesOverHot);
    const TPainterStyle& edgesOver = styler.GetStyle(pcsHot | pcsChecked);
    EXPECT_EQ(edgesOver.EdgeOuter(), ekLowered);
    EXPECT_EQ(edgesOver.FillKind(), fkSolid);
    EXPECT_EQ(edgesOver.ShadeColor(), kRed);
    styler.SetOptionsEx(psoCheckedEdgesOverHot | psoCheckedFillOverHot);
    EXPECT_EQ(styler.GetStyle(pcsHot | pcsChecked).FillKind(), fkDither);
    EXPECT_EQ(styler.GetStyle(pcsHot).FillKind(), fkSolid); // unchecked: Hot as it is
}

TEST(PainterStyles, OneMergePerStateUntilTheStylesChange)
{
    TPushStyler styler;
    SetUpPushStyler(styler);
    TPainterStyles& styles = styler.Styles();
    const TPainterStyle* first = &styler.GetStyle(pcsChecked);
    EXPECT_EQ(&styler.GetStyle(pcsChecked), first);
    styler.GetStyle(pcsChecked | pcsFocused);
    styler.GetStyle({}); // Adapt costs no merge
    styler.GetStyle(pcsHot);
    // Checked and Checked with Focused are the two merges. Adapt is returned as it is, and plain
    // Hot costs none either, because it overrides nothing.
    EXPECT_EQ(styles.CachedCount(), 2);
    styles.Hot().SetFillColor(kRed);
    EXPECT_EQ(styles.CachedCount(), 0);
    styler.GetStyle(pcsChecked);
    TFont font;
    font.Color = kBlue;
    styler.SetFont(font); // merged styles carry the font's colour
    EXPECT_EQ(styles.CachedCount(), 0);
    EXPECT_EQ(static_cast<const TPainterStyleEx&>(styler.GetStyle(pcsChecked)).FontColor(), kBlue);
}

TEST(PainterStyleEx, AssignedValuesDecideWhatOverrides)
{
    TPainterStyleEx style;
    style.SetFillColor(clBtnFace); // the default: no change, nothing assigned
    // The mask records which values were set, not which differ from the default. Setting the value
    // it already has marks nothing, but going to red and back leaves the mark, so that a style can
    // override with a default value.
    EXPECT_EQ(style.AssignedValues(), 0);
    style.SetFillColor(kRed);
    style.SetFillColor(clBtnFace); // back to the default, still assigned
    style.SetBitmap(QImage(2, 2, QImage::Format_RGB32));
    EXPECT_EQ(style.AssignedValues(), ValueBit(svFillColor) | ValueBit(svBitmap));
    style.SetFillKind(fkSolid);
    // Leaving a bit out of the mask resets that value: FillKind returns to fkParentColor and the
    // bitmap becomes null.
    style.SetAssignedValues(ValueBit(svFillColor));
    EXPECT_EQ(style.AssignedValues(), ValueBit(svFillColor)); // resetting marks nothing again
    EXPECT_EQ(style.FillKind(), fkParentColor);
    EXPECT_TRUE(style.Bitmap().isNull());
}

TEST(PainterStyleEx, AssignValuesCopiesOnlyCommonValuesAndReportsOnce)
{
    TPainterStyleEx source;
    source.SetFontColor(kRed);
    source.SetShadeColor(kBlue);
    source.SetEdgeOuter(ekDot);
    TBackground plain;
    int changes = 0;
    struct TCounter {
        int* count;
        void Count(TBackground*) { ++*count; }
    } counter{&changes};
    plain.SetOnChange(TBackgroundChangeEvent::Make<&TCounter::Count>(&counter));
    plain.AssignValues(&source, 0xFFFF);
    EXPECT_EQ(plain.EdgeOuter(), ekDot);
    EXPECT_EQ(changes, 1);

    TPainterStyleEx target;
    target.AssignValues(&source, ValueBit(svFontColor) | ValueBit(svShadeColor));
    EXPECT_EQ(target.FontColor(), kRed);
    EXPECT_EQ(target.ShadeColor(), kBlue);
    EXPECT_EQ(target.EdgeOuter(), ekNone);
    // AssignValues() copies values and marks none of them, while Assign() below carries the marks
    // over as well.
    EXPECT_EQ(target.AssignedValues(), 0);

    TPainterStyleEx copy;
    copy.Assign(source);
    EXPECT_EQ(copy.AssignedValues(), source.AssignedValues());
    EXPECT_EQ(copy.FontColor(), kRed);
}

TEST(PainterStyles, AssignCopiesTheSixStylesAndReportsOnce)
{
    TPushStyler source;
    SetUpPushStyler(source);
    TPushStyler target;
    TNotifier& notifier = target.Notifier();
    struct TCounter {
        int count = 0;
        void Handle(TNotifier*, TNotify*) { ++count; }
    } counter;
    notifier.AddHandler(TNotifierHandler::Make<&TCounter::Handle>(&counter));
    target.SetStyles(source.Styles());
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(target.GetStyle(pcsChecked).FillKind(), fkDither);
}

TEST(Background, EdgeWidthsAndParentBackground)
{
    TBackground b;
    b.SetEdgeOuter(ekSolid);
    b.SetEdges(TEdges(eLeft | eTop));
    // The rectangle carries four widths, not a position: left and top are 1, the sides left out of
    // SetEdges() are 0. The result is the thickness of the edge, which grows to 2 with an inner
    // line.
    TRect widths;
    EXPECT_EQ(b.GetEdgeWidths(widths), 1);
    EXPECT_EQ(widths, TRect(1, 1, 0, 0));
    b.SetEdgeInner(ekLowered);
    EXPECT_EQ(b.GetEdgeWidths(widths), 2);

    // The parent's background is needed wherever the style leaves pixels open: a clear fill, the
    // gaps of a transparent grid, the corners of a round edge, the ring of a space edge. Filling
    // under the edges closes the corners.
    struct {
        TFillKind fill;
        TEdgeKind outer;
        TPainterStyleOptions options;
        bool needs;
    } const cases[] = {
        {fkSolid, ekNone, {}, false},
        {fkClear, ekNone, {}, true},
        {fkGrid, ekNone, {}, false},
        {fkGrid, ekNone, psoBkColorTransparent, true},
        {fkSolid, ekRound, {}, true},
        {fkSolid, ekRound, psoFillUnderEdges, false},
        {fkSolid, ekSolid, {}, false},
        {fkSolid, ekSpace, {}, true},
    };
    for (const auto& c : cases) {
        TPainterStyle style;
        style.SetFillKind(c.fill);
        style.SetEdgeOuter(c.outer);
        style.SetOptions(c.options);
        EXPECT_EQ(style.NeedsParentBackground(), c.needs) << c.fill << " " << c.outer;
    }
}

TEST(Background, ZoneSplits)
{
    // When both zones fit they keep their size; otherwise the length is shared in proportion. 15
    // over 10 and 10 gives 7.5, rounded to 8, and the second gets the remaining 7; 5 over 3 and 7
    // gives 1.5, so 2 and 3. A length of 0 or less gives nothing, and two empty zones must not
    // lead to a division by zero.
    struct {
        qint64 length;
        int first, second, a, b;
    } const cases[] = {
        {15, 10, 10, 8, 7}, {4, 10, 10, 2, 2}, {25, 10, 10, 10, 10}, {20, 10, 10, 10, 10},
        {5, 3, 7, 2, 3},    {0, 10, 10, 0, 0}, {-4, 3, 3, 0, 0},     {5, 0, 0, 0, 0},
        {3, 10, 0, 3, 0},   {1, 1, 1, 0, 1}, // a half goes to the even neighbour
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitZone(c.length, c.first, c.second), std::make_pair(c.a, c.b)) << c.length;
}

QImage Draw(QSize size, const std::function<void(TCanvas&)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        // The canvas lives in its own block so that painting has ended before the image is handed
        // back.
        TCanvas canvas(&image);
        draw(canvas);
    }
    return image;
}

TEST(Background, LineEdgesCoverTheirPixels)
{
    // A round edge leaves out the corner pixels and a dotted one runs three on, three off. The row
    // below shows both side lines, with the fill starting one pixel in.
    struct {
        TEdgeKind kind;
        const char* top;
        const char* second;
    } const cases[] = {
        {ekSolid, "########", "#......#"},
        {ekRound, ".######.", "#......#"},
        {ekDot, "###...##", "#......#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TBackground b;
        b.SetEdgeOuter(c.kind);
        b.SetEdgeColor(kRed);
        b.SetFillKind(fkSolid);
        b.SetFillColor(kBlue);
        const QImage image = Draw({8, 8}, [&](TCanvas& canvas) { b.Draw(canvas, TRect(0, 0, 8, 8), kGreen); });
        EXPECT_EQ(Row(image, 0, kRed), c.top);
        EXPECT_EQ(Row(image, 1, kRed), c.second);
        EXPECT_EQ(Row(image, 1, kBlue), ".######.");
    }
}

TEST(Background, SpaceAndPartialSidesMoveTheFillIn)
{
    TBackground b;
    b.SetEdgeOuter(ekSpace);
    b.SetEdgeInner(ekLowered);
    b.SetEdges(TEdges(eLeft | eTop));
    b.SetFillKind(fkSolid);
    b.SetFillColor(kBlue);
    const QImage image = Draw({6, 6}, [&](TCanvas& canvas) {
        b.Draw(canvas, TRect(0, 0, 6, 6), kGreen);
        TRect content;
        DrawBackground(b, canvas, TRect(0, 0, 6, 6), content, nullptr, false, kGreen);
        // The space takes one pixel and the inner line another, on the left and top; right and
        // bottom have no edge, so the content reaches 6 there.
        EXPECT_EQ(content, TRect(2, 2, 6, 6));
    });
    EXPECT_EQ(Row(image, 0, 0xFF00FF), "######"); // the space is left alone
    EXPECT_TRUE(Is(image, 1, 1, cl3DDkShadow)); // the sunken inner line's top and left
    EXPECT_EQ(Row(image, 2, kBlue), "..####");
}

TEST(Background, RaisedOrLoweredOnAllSidesIsTheButtonFrame)
{
    TBackground b;
    b.SetEdgeOuter(ekRaised);
    b.SetEdgeInner(ekRaised);
    b.SetFillKind(fkSolid);
    b.SetFillColor(kBlue);
    QImage image = Draw({8, 8}, [&](TCanvas& canvas) { b.Draw(canvas, TRect(0, 0, 8, 8), kGreen); });
    // The light comes from the top left: a raised frame has the highlight there and the dark
    // shadow at the bottom right, and a lowered frame swaps them. The frame is two pixels thick,
    // so the fill starts at 2, 2.
    EXPECT_TRUE(Is(image, 0, 0, clBtnHighlight));
    EXPECT_TRUE(Is(image, 7, 7, cl3DDkShadow));
    EXPECT_TRUE(Is(image, 2, 2, kBlue));
    b.SetEdgeOuter(ekLowered);
    b.SetEdgeInner(ekLowered);
    image = Draw({8, 8}, [&](TCanvas& canvas) { b.Draw(canvas, TRect(0, 0, 8, 8), kGreen); });
    EXPECT_TRUE(Is(image, 0, 0, cl3DDkShadow));
    EXPECT_TRUE(Is(image, 7, 7, clBtnHighlight));
}

TEST(Background, FillKinds)
{
    // For the opaque patterns the two rows complement each other, as a pixel gets one colour or
    // the other. Parent colour and clear show neither, and neither does the transparent grid in
    // this row.
    struct {
        TFillKind kind;
        bool transparentBack;
        const char* row0; // '#' FillColor (red)
        const char* row0Second; // '#' FillSecondColor (white)
    } const cases[] = {
        {fkParentColor, false, "........", "........"},
        {fkSolid, false, "########", "........"},
        {fkDither, false, ".#.#.#.#", "#.#.#.#."},
        {fkBDiagonal, false, ".....###", "#####..."},
        {fkFDiagonal, false, "#.....##", ".#####.."},
        {fkGrid, false, "........", "########"},
        {fkGrid, true, "........", "........"},
        {fkClear, false, "........", "........"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TPainterStyle style;
        style.SetFillKind(c.kind);
        style.SetFillColor(kRed);
        style.SetFillSecondColor(kWhite);
        if (c.transparentBack) style.SetOptions(psoBkColorTransparent);
        const QImage image = Draw({8, 8}, [&](TCanvas& canvas) { style.Draw(canvas, TRect(0, 0, 8, 8), kGreen); });
        EXPECT_EQ(Row(image, 0, kRed), c.row0);
        EXPECT_EQ(Row(image, 0, kWhite), c.row0Second);
        if (c.kind == fkParentColor) {
            EXPECT_EQ(Row(image, 0, kGreen), "########");
        }
        if (c.kind == fkGrid) {
            EXPECT_TRUE(Is(image, 2, 2, kRed));
        }
    }
}

TEST(Background, GradientsRunFromFillToSecondColour)
{
    TBackground b;
    b.SetFillColor(kRed);
    b.SetFillSecondColor(kBlue);
    for (TFillKind kind : {fkGradientHorz, fkGradientVert}) {
        b.SetFillKind(kind);
        const QImage image = Draw({8, 8}, [&](TCanvas& canvas) { b.Draw(canvas, TRect(0, 0, 8, 8), kGreen); });
        EXPECT_TRUE(Is(image, 0, 0, kRed));
        EXPECT_TRUE(Is(image, 7, 7, kBlue));
        // The top right corner tells the directions apart: it has the end colour in a horizontal
        // gradient and not in a vertical one.
        EXPECT_EQ(Is(image, 7, 0, kBlue), kind == fkGradientHorz);
    }
}

// A 6x6 bitmap: red corners of 2x2, blue edges, white middle.
QImage ZonedBitmap()
{
    QImage bitmap(6, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool edgeX = x < 2 || x >= 4, edgeY = y < 2 || y >= 4;
            bitmap.setPixelColor(x, y, edgeX && edgeY ? Qt::red : edgeX || edgeY ? Qt::blue : Qt::white);
        }
    return bitmap;
}

TEST(Background, BitmapStretchesInNineZones)
{
    TBackground b;
    b.SetFillKind(fkBitmap);
    b.SetBitmap(ZonedBitmap());
    // The two-pixel corners keep their size and the two middle columns stretch: of 20 columns, 2
    // on each side stay red and the 16 in between are blue at the top and white in the middle.
    b.SetBitmapZones({2, 2, 2, 2});
    const QImage image = Draw({20, 10}, [&](TCanvas& canvas) { b.Draw(canvas, TRect(0, 0, 20, 10), kGreen); });
    EXPECT_EQ(Row(image, 0, kRed), "##................##");
    EXPECT_EQ(Row(image, 0, kBlue), "..################..");
    EXPECT_EQ(Row(image, 5, kWhite), "..################..");
    EXPECT_EQ(Row(image, 9, kRed), "##................##");
}

TEST(Background, BitmapZonesFitTheBitmapAndTheDestination)
{
    TBackground b;
    b.SetFillKind(fkBitmap);
    b.SetBitmap(ZonedBitmap());
    b.SetBitmapZones({10, 10, 10, 10}); // wider than the bitmap: split to 3 and 3
    // Three unscaled source pixels per corner reach past the red 2x2 square, which is why 2, 2 is
    // white; on the right, column 10 shows source column 4 and is red.
    const QImage image = Draw({12, 12}, [&](TCanvas& canvas) { b.Draw(canvas, TRect(0, 0, 12, 12), kGreen); });
    EXPECT_TRUE(Is(image, 0, 0, kRed));
    EXPECT_TRUE(Is(image, 11, 11, kRed));
    EXPECT_TRUE(Is(image, 1, 1, kRed));
    EXPECT_TRUE(Is(image, 2, 2, kWhite)); // the corners stay unscaled
    EXPECT_TRUE(Is(image, 10, 0, kRed));
    // An empty destination draws nothing, and a destination smaller than the zones still fits.
    const QImage empty = Draw({4, 4}, [&](TCanvas& canvas) { b.Draw(canvas, TRect(2, 2, 2, 4), kGreen); });
    EXPECT_EQ(Row(empty, 2, 0xFF00FF), "####");
    const QImage small = Draw({3, 3}, [&](TCanvas& canvas) { b.Draw(canvas, TRect(0, 0, 3, 3), kGreen); });
    EXPECT_TRUE(Is(small, 0, 0, kRed));
    EXPECT_TRUE(Is(small, 2, 2, kRed));
}

TEST(Background, EmptyBitmapFillsWithTheParentColour)
{
    TBackground b;
    b.SetFillKind(fkBitmap);
    b.SetBitmap(QImage());
    const QImage image = Draw({4, 4}, [&](TCanvas& canvas) { b.Draw(canvas, TRect(0, 0, 4, 4), kGreen); });
    EXPECT_EQ(Row(image, 1, kGreen), "####");
}

TEST(Background, DrawBackgroundWithTheDefaultFrame)
{
    TBackground b;
    b.SetEdgeOuter(ekSolid);
    b.SetEdgeColor(kRed);
    b.SetFillKind(fkSolid);
    b.SetFillColor(kBlue);
    TRect content;
    const QImage image = Draw({10, 10}, [&](TCanvas& canvas) {
        DrawBackground(b, canvas, TRect(0, 0, 10, 10), content, nullptr, true, kGreen);
    });
    // The default frame takes the outermost pixel and moves the style's own edge in by one, so the
    // content starts at 1 + 1 = 2.
    EXPECT_EQ(content, TRect(2, 2, 8, 8));
    EXPECT_TRUE(Is(image, 0, 0, clWindowFrame));
    EXPECT_TRUE(Is(image, 1, 1, kRed));
    EXPECT_TRUE(Is(image, 2, 2, kBlue));
}

class TStylerRecorder {
public:
    QList<quint32> flags;
    void Handle(TNotifier*, TNotify* notify)
    {
        // One call can deliver several notices, linked through Next(), so the loop records the
        // flags of each. The cast needs the styler's notifier to send TFlagsNotify objects.
        for (TNotify* n = notify; n; n = n->Next()) flags << static_cast<TFlagsNotify*>(n)->Flags();
    }
};

TEST(Styler, ChangesTellThePainters)
{
    SetThemesEnabled(true);
    TPushStyler styler;
    TStylerRecorder recorder;
    styler.Notifier().AddHandler(TNotifierHandler::Make<&TStylerRecorder::Handle>(&recorder));
    styler.SetCursor(crHourGlass);
    styler.SetMode(smThemeStdBtn); // transparent while themes are on
    styler.SetOptions(soLargeSigns);
    styler.Styles().Adapt().SetFillKind(fkClear);
    styler.SetMode(smClassic); // still transparent through the clear fill
    styler.SetMode(smClassic);
    // Six changes, five notices: setting smClassic again reports nothing. Transparency is flagged
    // just when it changes: the theme button turns it on, and the clear fill set before leaving
    // that mode keeps it on, so later notices do not carry the flag.
    EXPECT_EQ(recorder.flags, QList<quint32>({pcCursor, pcRepaint | pcResize | pcTransparency,
                                              pcRepaint | pcResize, pcRepaint | pcResize,
                                              pcRepaint | pcResize}));
    EXPECT_TRUE(styler.Transparent());
}

TEST(Styler, OffsetKinds)
{
    for (bool themes : {true, false}) {
        SetThemesEnabled(themes);
        EXPECT_EQ(OffsetKindToPixels(okNone), 0);
        EXPECT_EQ(OffsetKindToPixels(okYes), 1);
        EXPECT_EQ(OffsetKindToPixels(okInClassicMode), themes ? 0 : 1);
        EXPECT_EQ(OffsetKindToPixels(okBack), -1);
    }
    SetThemesEnabled(true);
}

} // namespace
