/*
 * Checks how a painter with a push styler measures, lays out and draws button-like clients, and
 * which changes it reports. The client points to the painter and answers its questions about
 * colour, signs and default state, while the painter takes font, edges and fills from the styler.
 * A typical test changes one of the three, paints into a small image and compares pixels, or reads
 * back computed sizes and rectangles. Themes are a global switch: the fixture turns it off before
 * a test and on again afterwards, so pixels follow the classic drawing unless a test enables
 * themes itself.
 */
#include "baStyledPainter.h"

#include "baPainterStyles.h"
#include "cuSystemColors.h"
#include "pixeltest.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

#include <array>

namespace {

using namespace PixelTest;

// A TColor keeps red in the low byte and blue in the third, the reverse of Qt's QRgb.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

// Stands in for a control: plain fields supply the answers the painter asks for, and the drawing
// callbacks record that they were called instead of drawing.
class TClient : public TControlPainterClient {
public:
    TPainter* painter = nullptr;
    TPainterImageKind kind = pikImageList;
    bool isDefault = false;
    // Indexed directly by TSignPlace, so the places must have the values 0 to 4.
    std::array<TSignAt, 5> signs{saNone, saNone, saNone, saNone, saNone};
    // Holds the rectangle of the latest DrawCustomImage call only; a test that compares two paints
    // must copy it in between.
    TRect customImage;
    int parentBackgrounds = 0;

    TPainter* GetPainter() const override { return painter; }
    TPainterImageKind GetImageKind() const override { return kind; }
    bool IsDefault() const override { return isDefault; }
    TColor GetColor() const override { return clBtnFace; }
    TSignAt GetSignAt(TSignPlace place) const override { return signs[place]; }
    void DrawCustomImage(TCanvas&, const TRect& rect) override { customImage = rect; }
    void DrawParentBackground(TCanvas&, const TRect&) override { ++parentBackgrounds; }

protected:
    // Changes to the client trigger no repaint here, so a test has to call Paint again to see
    // their effect.
    void Changed(TPainterChanges) override {}
};

// The options dialog's colour-button painter and its push styler.
struct TColorButtonPainter {
    // Declared before the painter that links to it, so it is destroyed after it.
    TPushStyler styler;
    TStyledPainter painter;

    TColorButtonPainter()
    {
        styler.SetMode(smThemeStdBtn);
        styler.SetOptions(soAllowFrameDefault | soLargeSigns);
        SetUpColorButtonStyles(styler.Styles());
        painter.SetStyler(&styler);
        painter.SetImagesWidth(28);
        painter.SetImagesHeight(12);
        painter.SetPadding({8, 0, 8, 0});
    }
};

class StyledPainter : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the first paint: with themes on, the frames and fills would no longer
        // be the system colours that the tests look for.
        SetThemesEnabled(false);
        client.painter = &p.painter;
    }
    // Tests without this fixture share the same global switch, so it is put back even when a test
    // has failed.
    void TearDown() override { SetThemesEnabled(true); }

    QImage Paint(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        // A new QImage has undefined contents. Magenta gives it a known start, and a pixel the
        // painter never reached shows up as a colour that no test expects.
        image.fill(Qt::magenta);
        TCanvas canvas(&image);
        client.Paint(canvas, TRect(0, 0, size.width(), size.height()));
        return image;
    }

    TColorButtonPainter p;
    TClient client;
    // Gives measuring and layout calls a canvas to work with; one pixel is enough because nothing
    // is read back from it.
    QImage scratch{1, 1, QImage::Format_RGB32};
};

// The width adds a swatch of 28, a gap of 4, the caption, padding of 8 on each side, 4 for the
// edges and 2 for the default frame. The frame counts although this client is not the default, so
// becoming the default does not change its size.
TEST_F(StyledPainter, ColourButtonMeasuresSwatchCaptionPaddingEdgesAndDefaultFrame)
{
    client.kind = pikColor;
    client.SetImageIndex(kRed);
    client.SetCaption(QStringLiteral("Text"));
    TCanvas canvas(&scratch);
    const QFontMetrics metrics(p.styler.Font().Font);
    const int caption = metrics.horizontalAdvance(QStringLiteral("Text"));
    QPoint size;
    p.painter.CalcSize(&client, canvas, 0, size);
    EXPECT_EQ(size.x(), 28 + 4 + caption + 8 + 8 + 2 + 2 + 2);
    EXPECT_EQ(size.y(), std::max(12, metrics.height()) + 2 + 2 + 2);
    // A width other than 0 is taken as given, and the content no longer decides it.
    p.painter.CalcSize(&client, canvas, 200, size);
    EXPECT_EQ(size.x(), 200);
    // The painter knows its client only while a call runs; a pointer left behind could outlive the
    // client.
    EXPECT_EQ(p.painter.CurrentClient(), nullptr);
}

// With neither image nor caption the content counts as 10 x 10. The left sign adds a cell of 14 to
// the width and nothing to the height, which gives 46 x 16 in all.
TEST_F(StyledPainter, EmptyClientMeasuresTenByTenPlusExtras)
{
    client.signs[spLeft] = saBox;
    TCanvas canvas(&scratch);
    QPoint size;
    p.painter.CalcSize(&client, canvas, 0, size);
    EXPECT_EQ(size, QPoint(10 + 14 + 16 + 4 + 2, 10 + 4 + 2));
}

// The arguments are the range 10 to 110, a first part of 20, a gap of 10 and a second part of 40,
// together 70. At the end the first part starts at 110 - 70 = 40 and the second at 40 + 20 + 10 =
// 70. With akOpposite the gap plays no part: the second simply ends at 110.
TEST(PlaceAlong, AlignKinds)
{
    struct {
        TAlignKind align;
        qint64 first, second;
    } const cases[] = {
        {akCenter, 25, 55},  // (100 - 70) / 2 from 10
        {akBegin, 10, 40},
        {akEnd, 40, 70},
        {akOpposite, 10, 70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceAlong(c.align, 10, 110, 20, 10, 40), std::make_pair(c.first, c.second)) << c.align;
    // Parts of 4 + 4 do not fit into 5, so half the difference is -3 / 2. Integer division makes
    // that -1, where rounding down would give -2, and the second part follows at -1 + 4 = 3.
    EXPECT_EQ(PlaceAlong(akCenter, 0, 5, 4, 0, 4), std::make_pair(qint64(-1), qint64(3))); // toward zero
}

// The swatch is 12 high, so it is centred at (40 - 12) / 2 = 14. It starts at x 0 and the caption
// ends at 200 despite the padding of 8, so the rectangle passed to LayoutContent has to be the
// content area, with padding already taken off.
TEST_F(StyledPainter, OppositeAlignmentPutsImageLeftAndCaptionFlushRight)
{
    p.painter.SetAlignKind(akOpposite);
    client.kind = pikColor;
    client.SetImageIndex(kRed);
    client.SetCaption(QStringLiteral("Caption"));
    TCanvas canvas(&scratch);
    QPoint image;
    TRect caption;
    p.painter.LayoutContent(&client, canvas, TRect(0, 0, 200, 40), image, caption);
    EXPECT_EQ(image, QPoint(0, 14));
    EXPECT_EQ(caption.Right, 200);
    EXPECT_EQ(caption.Height(), QFontMetrics(p.styler.Font().Font).height());
}

// The rows fix which state wins when several are set. A header ignores disabled, and both header
// and tool button show a press without hot as merely hot. For a push button disabled beats
// checked, checked looks pressed, and the default look appears only when no other state applies. A
// status pane does not react to hot.
TEST(ThemedDetails, StateTables)
{
    using S = TPainterClientState;
    struct {
        TStylerMode mode;
        S state;
        bool defaulted;
        TThemedButton part;
        TThemedState themed;
    } const cases[] = {
        {smThemeHeader, S(pcsChecked), false, tbHeaderItem, tsPressed},
        {smThemeHeader, S(pcsPressed), false, tbHeaderItem, tsHot},
        {smThemeHeader, S(pcsPressed | pcsHot), false, tbHeaderItem, tsPressed},
        {smThemeHeader, S(pcsDisabled), false, tbHeaderItem, tsNormal},
        {smThemeStdBtn, S(pcsDisabled | pcsChecked), true, tbPushButton, tsDisabled},
        {smThemeStdBtn, S(pcsChecked), true, tbPushButton, tsPressed},
        {smThemeStdBtn, S(pcsHot), true, tbPushButton, tsHot},
        {smThemeStdBtn, S(), true, tbPushButton, tsDefaulted},
        {smThemeStdBtn, S(), false, tbPushButton, tsNormal},
        {smThemeToolBtn, S(pcsPressed), false, tbToolButton, tsHot},
        {smThemeToolBtn, S(pcsPressed | pcsHot | pcsChecked), false, tbToolButton, tsPressed},
        {smThemeToolBtn, S(pcsChecked), false, tbToolButton, tsChecked},
        {smThemeToolBtn, S(pcsChecked | pcsHot), false, tbToolButton, tsCheckedHot},
        {smThemeToolBtn, S(pcsDisabled | pcsHot), false, tbToolButton, tsDisabled},
        {smThemeStatusPane, S(pcsHot), false, tbStatusPane, tsNormal},
    };
    for (const auto& c : cases) {
        const TThemedDetails details = ThemedDetailsFor(c.mode, c.state, c.defaulted);
        EXPECT_EQ(details.part, c.part) << c.mode << " " << c.state.toInt();
        EXPECT_EQ(details.state, c.themed) << c.mode << " " << c.state.toInt();
    }
}

// The sampled corner pixels show which frame lies where. Once the client is the default, the
// window frame takes pixel 0 and the raised frame moves in to pixel 1.
TEST_F(StyledPainter, ClassicBackgroundByState)
{
    // Without a caption no text can cover the sampled pixels.
    client.SetCaption(QString());
    QImage image = Paint({40, 20});
    EXPECT_TRUE(Is(image, 0, 0, clBtnHighlight)); // the raised frame over the whole rectangle
    client.isDefault = true;
    image = Paint({40, 20});
    EXPECT_TRUE(Is(image, 0, 0, clWindowFrame));
    EXPECT_TRUE(Is(image, 1, 1, clBtnHighlight));
    // The client is still the default here, so the pushed frame is looked for at pixel 1 and not
    // at 0.
    client.SetChecked(true);
    image = Paint({40, 20});
    EXPECT_TRUE(Is(image, 1, 1, cl3DDkShadow)); // the pushed frame
    EXPECT_TRUE(Is(image, 5, 5, clBtnHighlight) || Is(image, 5, 5, clBtnFace)); // the dither
    // Neighbours in one row must differ, which tells a dither from a solid fill in either of the
    // two colours.
    EXPECT_NE(image.pixel(5, 5), image.pixel(6, 5));
}

// Compares whole images instead of single pixels, because the look of a themed element depends on
// the style in use.
TEST_F(StyledPainter, ThemedStatesDrawTheirOwnElements)
{
    client.SetCaption(QStringLiteral("Text"));
    const QImage classic = Paint({60, 24});
    SetThemesEnabled(true);
    const QImage normal = Paint({60, 24});
    EXPECT_NE(normal, classic);
    client.SetHot(true);
    const QImage hot = Paint({60, 24});
    // Hot stays on during the press, so the last check proves that the press itself changes the
    // picture.
    client.SetPressed();
    const QImage pressed = Paint({60, 24});
    // Each state is undone before the next is set, so the disabled and default images differ from
    // the normal one by one state alone.
    client.ClearPressed();
    client.SetHot(false);
    client.SetEnabled(false);
    const QImage disabled = Paint({60, 24});
    client.SetEnabled(true);
    client.isDefault = true;
    const QImage defaulted = Paint({60, 24});
    for (const QImage* image : {&hot, &pressed, &disabled, &defaulted}) EXPECT_NE(*image, normal);
    EXPECT_NE(pressed, hot);
}

// The default frame takes 1 pixel on a side, the edges take 2 and the extra shrinking 1, so the
// rectangle runs through pixel 4. Pixel 6 lies inside it and must stay unchanged.
TEST_F(StyledPainter, FocusedStyleDrawsTheFocusRectangle)
{
    client.SetFocused(true);
    const QImage focused = Paint({40, 20});
    client.SetFocused(false);
    const QImage plain = Paint({40, 20});
    // Inside the edges, shrunk by one more pixel.
    EXPECT_NE(focused.pixel(4, 4), plain.pixel(4, 4));
    EXPECT_EQ(focused.pixel(6, 6), plain.pixel(6, 6));
}

// Reads the rectangle handed to DrawCustomImage and no pixels, so painting 60 x 30 onto the
// one-pixel canvas is enough.
TEST_F(StyledPainter, PressedContentShiftsInClassicModeOnly)
{
    client.kind = pikCustom;
    client.SetImageIndex(0);
    TCanvas canvas(&scratch);
    client.Paint(canvas, TRect(0, 0, 60, 30));
    const TRect normal = client.customImage;
    client.SetPressed();
    client.SetHot(true);
    client.Paint(canvas, TRect(0, 0, 60, 30));
    EXPECT_EQ(client.customImage, normal.Translated(1, 1));
    SetThemesEnabled(true);
    client.Paint(canvas, TRect(0, 0, 60, 30));
    EXPECT_EQ(client.customImage.TopLeft(), normal.TopLeft());
    EXPECT_GE(client.parentBackgrounds, 1); // themed buttons show their parent around them
}

// Edges, padding and default frame are switched off first so that the cells start at pixel 0. The
// solid blue fill gives the signs a plain background to stand out from.
TEST_F(StyledPainter, SignsTakeTheirCellsAndTheContentIsLaidOutInWhatIsLeft)
{
    p.styler.Styles().Adapt().SetEdgeOuter(ekNone);
    p.styler.Styles().Adapt().SetEdgeInner(ekNone);
    p.styler.SetOptions(soLargeSigns);
    p.painter.SetPadding({0, 0, 0, 0});
    p.styler.Styles().Adapt().SetFillKind(fkSolid);
    p.styler.Styles().Adapt().SetFillColor(kBlue);
    client.signs[spLeft] = saBox;
    client.signs[spTop] = saBox;
    client.kind = pikCustom;
    client.SetImageIndex(0);
    p.painter.SetImagesWidth(4);
    p.painter.SetImagesHeight(4);
    const QImage image = Paint({60, 40});
    // The left box centred in (0, 0, 14, 40), the top one in (0, 0, 60, 14), each 7 x 7.
    const TColor text = p.styler.Font().Color;
    // A box of 7 in a cell of 14 covers pixels 4 to 10, so 4 and 10 are its outermost pixels and
    // 11 is already background.
    EXPECT_TRUE(Is(image, 7, 20, text));
    EXPECT_TRUE(Is(image, 4, 20, text));
    EXPECT_TRUE(Is(image, 10, 20, text));
    EXPECT_FALSE(Is(image, 11, 20, text));
    EXPECT_TRUE(Is(image, 30, 7, text));
    EXPECT_FALSE(Is(image, 30, 11, text));
    // The image is centred in (14, 14, 60, 40).
    EXPECT_EQ(client.customImage, TRect(35, 25, 39, 29));
}

// Clearing the options drops soLargeSigns, which gives the small arrow. Each substring covers rows
// 8 to 12, two on either side of the centre row 10.
TEST_F(StyledPainter, ArrowSignPointsItsWay)
{
    p.styler.SetOptions({});
    p.painter.SetPadding({0, 0, 0, 0});
    p.styler.Styles().Adapt().SetEdgeOuter(ekNone);
    p.styler.Styles().Adapt().SetEdgeInner(ekNone);
    client.signs[spCenter] = saArrowRight;
    const QImage image = Paint({20, 20});
    const TColor text = p.styler.Font().Color;
    // Half-size 2 around the centre (10, 10): from x 9 (tall) to the tip at x 11.
    EXPECT_EQ(Column(image, 9, text).substr(8, 5), "#####");
    EXPECT_EQ(Column(image, 11, text).substr(8, 5), "..#..");
    EXPECT_EQ(Column(image, 12, text).substr(8, 5), ".....");
}

TEST_F(StyledPainter, DisabledImagesFromTheListOrThroughGrey)
{
    TImageList list(4, 4);
    QImage blue(4, 4, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    list.Add(blue);
    // The list is destroyed before the fixture's painter. That works because the painter clears
    // its pointer when a list goes away.
    p.painter.SetImages(&list);
    p.painter.SetImagesWidth(4);
    p.painter.SetImagesHeight(4);
    p.painter.SetPadding({0, 0, 0, 0});
    p.styler.Styles().Adapt().SetEdgeOuter(ekNone);
    p.styler.Styles().Adapt().SetEdgeInner(ekNone);
    p.styler.SetOptions({});
    client.SetImageIndex(0);
    QImage image = Paint({8, 8});
    // The 4 x 4 image is centred in 8 x 8 and covers pixels 2 to 5, so (3, 3) lies within it.
    EXPECT_EQ(image.pixelColor(3, 3), QColor(0, 0, 255));
    client.SetEnabled(false); // pieDisable: the list's disabled look
    image = Paint({8, 8});
    EXPECT_NE(image.pixelColor(3, 3), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(3, 3).red(), image.pixelColor(3, 3).blue()); // grey
    p.styler.Styles().Disabled().SetImageEffects(pieGray);
    image = Paint({8, 8});
    EXPECT_EQ(image.pixelColor(3, 3), QColor(28, 28, 28));
}

// The greys agree with weights of 0.30, 0.59 and 0.11 for red, green and blue: 0.11 x 255 gives 28
// and 0.59 x 255 gives 150. The half-transparent red still becomes 77, since ARGB32 stores colours
// that are not multiplied by alpha.
TEST(ImageEffects, GreyAndLightValues)
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(0, 0, 255));
    image.setPixelColor(1, 0, QColor(0, 255, 0));
    image.setPixelColor(2, 0, QColor(255, 0, 0, 128));
    QImage grey = image;
    GrayBitmap(grey);
    EXPECT_EQ(grey.pixelColor(0, 0), QColor(28, 28, 28));
    EXPECT_EQ(grey.pixelColor(1, 0), QColor(150, 150, 150));
    EXPECT_EQ(grey.pixelColor(2, 0), QColor(77, 77, 77, 128)); // alpha kept
    QImage light(2, 1, QImage::Format_RGB32);
    light.setPixelColor(0, 0, QColor(0, 0, 0));
    light.setPixelColor(1, 0, QColor(255, 255, 255));
    // Black rises by 100 in each channel, while white stays at 255 instead of wrapping around.
    LightenBitmap(light, 100);
    EXPECT_EQ(light.pixelColor(0, 0), QColor(100, 100, 100));
    EXPECT_EQ(light.pixelColor(1, 0), QColor(255, 255, 255));
}

// Resize means the measured size may have changed, repaint only the look. An index of -1 stands
// for no image.
TEST_F(StyledPainter, ChangeEffects)
{
    bool resize = false, repaint = false;
    auto effects = [&](bool caption, int oldIndex, int newIndex, TPainterClientState oldState, TPainterClientState newState) {
        // Both flags are cleared before each call, so a value left from the previous one cannot
        // satisfy a check.
        resize = repaint = false;
        client.GetChangeEffects(caption, oldIndex, newIndex, oldState, newState, resize, repaint);
        return std::make_pair(resize, repaint);
    };
    const auto none = std::make_pair(false, false), both = std::make_pair(true, true);
    EXPECT_EQ(effects(true, -1, -1, {}, {}), both);
    p.painter.SetOptions(poNoCaptions);
    EXPECT_EQ(effects(true, -1, -1, {}, {}), none);
    p.painter.SetOptions({});
    EXPECT_EQ(effects(false, -1, 2, {}, {}), none); // no image list
    client.kind = pikColor;
    // Every swatch has the same size, so another colour needs no new measuring.
    EXPECT_EQ(effects(false, 1, 2, {}, {}), std::make_pair(false, true));
    client.kind = pikImageList;
    TImageList list(16, 16);
    p.painter.SetImages(&list);
    EXPECT_EQ(effects(false, -1, 2, {}, {}), both); // an image is gained
    EXPECT_EQ(effects(false, 1, 2, {}, {}), std::make_pair(false, true));
    // Hot overrides nothing: the same style object, nothing to do in classic mode.
    EXPECT_EQ(effects(false, 1, 1, {}, pcsHot), none);
    EXPECT_EQ(effects(false, 1, 1, {}, pcsChecked), both);
    SetThemesEnabled(true);
    // In themed mode hot selects a different element even though the style object is the same, so
    // the classic shortcut does not apply.
    EXPECT_EQ(effects(false, 1, 1, {}, pcsHot), both);
}

class TFlagsSeen {
public:
    QList<quint32> flags;
    void Handle(TNotifier*, TNotify* notify)
    {
        // One call may bring a chain of notifications, and the list keeps them in order. The cast
        // is unchecked, so this handler belongs only on notifiers that send TFlagsNotify.
        for (TNotify* n = notify; n; n = n->Next()) flags << static_cast<TFlagsNotify*>(n)->Flags();
    }
};

TEST(StyledPainterLinks, FollowsStylerAndImageLists)
{
    TStyledPainter painter;
    TFlagsSeen seen;
    // Attached before the styler is set, so that linking is recorded as the first entry, with all
    // changes flagged.
    painter.Notifier().AddHandler(TNotifierHandler::Make<&TFlagsSeen::Handle>(&seen));
    auto styler = std::make_unique<TPushStyler>();
    painter.SetStyler(styler.get());
    styler->SetCursor(crHandPoint);
    EXPECT_EQ(painter.GetCursor(), crHandPoint);
    painter.SetSpacing(4); // unchanged
    painter.SetSpacing(6);
    // Three entries for four calls: linking the styler, its cursor, and the spacing of 6. Setting
    // the spacing to the value it already had sends nothing.
    EXPECT_EQ(seen.flags, QList<quint32>({quint32(kAllPainterChanges.toInt()), pcCursor, pcRepaint | pcResize}));
    // Destroyed while the painter still lives, which must leave the painter with a null styler and
    // not a dangling pointer.
    styler.reset();
    EXPECT_EQ(painter.Styler(), nullptr);

    auto list = std::make_unique<TImageList>(16, 16);
    painter.SetImages(list.get());
    // Drops what losing the styler and setting the list have reported, so the next check sees the
    // added image alone.
    seen.flags.clear();
    list->Add(QImage(16, 16, QImage::Format_ARGB32));
    EXPECT_EQ(seen.flags, QList<quint32>({pcRepaint | pcResize}));
    list.reset();
    EXPECT_EQ(painter.Images(), nullptr);
}

} // namespace
