#include "unHeadCtrl.h"

#include "unColumns.h"
#include "unOptions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Characters 6 pixels wide, lines 10 pixels high, captions wrapped at any character.
class TFakeMetrics : public THeadMetrics {
public:
    bool grouped = true;
    int lineHeight = 10;

    bool Grouped() const override { return grouped; }
    int CaptionHeight(const QString& caption, int width) const override
    {
        const int perLine = std::max(1, width / 6);
        return lineHeight * int((caption.size() + perLine - 1) / perLine);
    }
    int LineHeight() const override { return lineHeight; }
};

class HeadButtonsTest : public testing::Test {
protected:
    ~HeadButtonsTest() override { Options().ResetToDefault(); }

    // Columns 100 pixels wide with the captions; no choice boxes unless asked for.
    void MakeColumns(const QStringList& captions, bool choice = false)
    {
        Options().Main().UseChoice().SetValue(choice);
        for (const QString& caption : captions) {
            TColumn* column = m_columns.AddNew(false);
            column->SetCaption(caption);
            column->SetWidth(100);
        }
    }
    // Each button as "caption<parent" (group buttons in brackets).
    QStringList Shape() const
    {
        QStringList shape;
        for (int i = 0; i < m_buttons.Count(); ++i) {
            const THeadButton& b = m_buttons.Items(i);
            const QString caption = b.IsGroup() ? "[" + b.ButtonCaption + "]" : b.ButtonCaption;
            shape << caption + "<" + QString::number(b.ParentButton);
        }
        return shape;
    }

    TColumns m_columns;
    TFakeMetrics m_metrics;
    THeadButtons m_buttons{m_metrics};
};

TEST_F(HeadButtonsTest, CaptionsGroupByTheirNamesBeforeTheColon)
{
    struct TCase {
        QStringList captions;
        bool grouped;
        QStringList shape;
    };
    const TCase cases[] = {
        {{"Address:Street", "Address:City"}, true, {"[Address]<-1", "Street<0", "City<0"}},
        {{"Address :Street", "Address: City"}, true, {"[Address]<-1", "Street<0", "City<0"}},
        {{"A:B:C", "A:B:D", "A:E"}, true, {"[A]<-1", "[B]<0", "C<1", "D<1", "E<0"}},
        {{"Address:Street", "Name", "Address:City"}, true,
         {"[Address]<-1", "Street<0", "Name<-1", "[Address]<-1", "City<3"}},
        {{":x", "x:", "Address:Street"}, true, {":x<-1", "x:<-1", "[Address]<-1", "Street<2"}},
        {{"Address:Street"}, false, {"Address:Street<-1"}},
        {{"  ", "Group:  "}, true, {" <-1", "[Group]<-1", " <1"}},
    };
    for (const TCase& c : cases) {
        m_columns.Clear();
        MakeColumns(c.captions);
        m_metrics.grouped = c.grouped;
        m_buttons.Build(m_columns);
        EXPECT_EQ(Shape(), c.shape) << c.captions.join('|').toStdString();
    }
}

TEST_F(HeadButtonsTest, HiddenColumnsGetNoButton)
{
    MakeColumns({"G:a", "G:b", "G:c"});
    m_columns[1]->SetVisible(false);
    m_buttons.Build(m_columns);
    EXPECT_EQ(Shape(), QStringList({"[G]<-1", "a<0", "c<0"}));
}

TEST_F(HeadButtonsTest, GroupsSpanTheirColumnsAndColumnButtonsReachTheBottom)
{
    MakeColumns({"G:a", "G:b", "c"}, true);
    m_buttons.Build(m_columns);
    const int height = m_buttons.UpdateLayout();
    // Group: one line + 6 + 1; its columns one line + 6 below it.
    EXPECT_EQ(height, 17 + 16);
    const THeadButton& group = m_buttons.Items(0);
    EXPECT_EQ(group.Rect(), QRect(0, 0, 221, 17));
    // The first column's button covers the choice boxes too.
    EXPECT_EQ(m_buttons.Items(1).Rect(), QRect(0, 17, 121, 16));
    EXPECT_EQ(m_buttons.Items(2).Rect(), QRect(121, 17, 100, 16));
    EXPECT_EQ(m_buttons.Items(3).Rect(), QRect(221, 0, 100, 33));
}

TEST_F(HeadButtonsTest, ALongCaptionTakesAtMostSeventyPixels)
{
    MakeColumns({QString(200, 'x'), "short"});
    m_buttons.Build(m_columns);
    EXPECT_EQ(m_buttons.UpdateLayout(), THeadButtons::kMaxTextHeight + 6);
}

TEST_F(HeadButtonsTest, DeepGroupsAreCutSoThatColumnButtonsStayClickable)
{
    // Eight levels of groups, each 70 pixels of text, need far more than 320 pixels.
    const QString longName(200, 'g');
    QStringList path;
    for (int i = 0; i < 8; ++i) path << longName + QString::number(i);
    MakeColumns({path.join(':') + ":a", "b"});
    m_buttons.Build(m_columns);
    const int height = m_buttons.UpdateLayout();
    ASSERT_EQ(height, THeadButtons::kMaxHeight);
    for (int i = 0; i < m_buttons.Count(); ++i) {
        const THeadButton& b = m_buttons.Items(i);
        EXPECT_LE(b.ButtonTop, b.ButtonBottom) << i;
        EXPECT_LE(b.ButtonTop, height - 16) << i;
    }
    const int a = m_buttons.Count() - 2;
    EXPECT_EQ(m_buttons.Items(a).ButtonCaption, "a");
    EXPECT_EQ(m_buttons.HitTest(50, height - 1), a);
    EXPECT_EQ(m_buttons.HitTest(50, height - 16), a);
}

TEST_F(HeadButtonsTest, HitTestsAndEdges)
{
    // [G] over a (0..100) and b (100..200), then c (200..300); rows: group 0..17, columns
    // 17..33 under it, c 0..33.
    MakeColumns({"G:a", "G:b", "c"});
    m_buttons.Build(m_columns);
    ASSERT_EQ(m_buttons.UpdateLayout(), 33);
    TColumn* a = m_columns[0];
    TColumn* b = m_columns[1];
    TColumn* c = m_columns[2];
    struct TCase {
        int x, y;
        int button;
        TColumn* edge;
    };
    const TCase cases[] = {
        {50, 5, 0, nullptr},   // the group caption
        {50, 20, 1, nullptr},  // a
        {99, 20, 1, a},        // a's edge, inside a
        {103, 20, 2, a},       // a's edge, inside b
        {104, 20, 2, nullptr}, // past the tolerance
        {96, 20, 1, a},
        {95, 20, 1, nullptr},
        {99, 5, 0, nullptr},  // a is not the group's last column: no edge in the caption row
        {199, 5, 0, b},       // b is: its edge runs up through the group caption
        {199, -1, -1, nullptr},
        {199, 33, -1, nullptr}, // below the header
        {299, 0, 3, c},
        {303, 10, -1, c},
        {305, 10, -1, nullptr},
    };
    for (const TCase& t : cases) {
        EXPECT_EQ(m_buttons.HitTest(t.x, t.y), t.button) << t.x << "," << t.y;
        EXPECT_EQ(m_buttons.EdgeAt(t.x, t.y, THeadButtons::kEdgeTolerance), t.edge) << t.x << "," << t.y;
    }
}

TEST_F(HeadButtonsTest, ChildrenOfAButton)
{
    MakeColumns({"G:a", "G:b", "c"});
    m_buttons.Build(m_columns);
    EXPECT_EQ(m_buttons.FirstChild(-1), 0);
    EXPECT_EQ(m_buttons.LastChild(-1), 3);
    EXPECT_EQ(m_buttons.FirstChild(0), 1);
    EXPECT_EQ(m_buttons.LastChild(0), 2);
    EXPECT_EQ(m_buttons.FirstChild(1), -1);
    EXPECT_EQ(m_buttons.LastChild(3), -1);
}

} // namespace
