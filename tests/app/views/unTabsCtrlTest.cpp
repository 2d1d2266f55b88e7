/*
 * Checks TTabsCtrl as a live widget: selecting tabs by mouse and by code, adding, removing and
 * hiding them, painting, and the size grip in its corner. The fixture holds a strip of three tabs,
 * and its click handler notes the selected index at the moment of the report, so the vector shows
 * both how often and with which result the strip reported. Grip and painting tests work on the
 * widget's real size, so their points are computed from it.
 */
#include "unTabsCtrl.h"

#include "baException.h"
#include "baThemes.h"
#include "testinput.h"
#include "unOptions.h"

#include <QImage>
#include <QStyle>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace TestInput;

class TabsCtrlTest : public testing::Test {
protected:
    TabsCtrlTest()
    {
        m_tabs.resize(400, m_tabs.height());
        m_tabs.SetTabs({"All", "Search Results", "Chosen"});
        m_tabs.SetOnClick(TNotifyEvent::Make<&TabsCtrlTest::Clicked>(this));
        m_tabs.show();
    }
    // Options are global, and the painting test changes the background colour.
    ~TabsCtrlTest() override { Options().ResetToDefault(); }

    QPoint MiddleOf(int tab) const { return m_tabs.TabRect(tab).center(); }
    void Clicked(QObject*) { clicks.push_back(m_tabs.TabIndex()); }

    TTabsCtrl m_tabs;
    std::vector<int> clicks;
};

TEST_F(TabsCtrlTest, ClickingATabSelectsIt)
{
    // No tab is selected at first, which is index -1. Of the four clicks below just the first
    // counts: the second hits the tab already selected.
    EXPECT_EQ(m_tabs.TabIndex(), -1);
    MouseClick(&m_tabs, MiddleOf(1));
    MouseClick(&m_tabs, MiddleOf(1));
    MouseClick(&m_tabs, MiddleOf(0), Qt::RightButton);
    MouseClick(&m_tabs, QPoint(m_tabs.width() - 2, 5)); // the grip square
    EXPECT_EQ(m_tabs.TabIndex(), 1);
    EXPECT_EQ(clicks, std::vector<int>({1}));
}

TEST_F(TabsCtrlTest, AnIndexOutOfBoundsIsRefused)
{
    m_tabs.SetTabIndex(2);
    // The first values outside the range on either side: -1 stands for no tab, and 3 is the number
    // of tabs.
    for (int bad : {-2, 3}) {
        try {
            m_tabs.SetTabIndex(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "Tab index out of bounds");
        }
    }
    EXPECT_EQ(m_tabs.TabIndex(), 2);
}

TEST_F(TabsCtrlTest, RemovingTheSelectedTabSelectsTheLast)
{
    m_tabs.SetTabIndex(2);
    // Drops what selecting the tab may have reported, so the list holds the effects of the
    // removals alone.
    clicks.clear();
    EXPECT_EQ(m_tabs.TakeTab(2), "Chosen");
    EXPECT_EQ(m_tabs.TabIndex(), 1);
    // With no tabs left the selection becomes -1, and this too is reported.
    m_tabs.SetTabs({});
    EXPECT_EQ(m_tabs.TabIndex(), -1);
    EXPECT_EQ(clicks, std::vector<int>({1, -1}));
}

TEST_F(TabsCtrlTest, HiddenTabsTakeNoRoom)
{
    // Taken before the tab is hidden, as the click below must go to its old place.
    const QPoint firstPlace = MiddleOf(0);
    m_tabs.SetTabVisible(0, false);
    EXPECT_FALSE(m_tabs.TabVisible(0));
    EXPECT_EQ(m_tabs.TabRect(1).left(), m_tabs.TabRect(0).left());
    // The second tab lies where the first was; a new tab is visible.
    MouseClick(&m_tabs, firstPlace);
    EXPECT_EQ(m_tabs.TabIndex(), 1);
    // The inserted tab pushes the hidden one to index 1, and the hidden state must move along with
    // it.
    m_tabs.InsertTab(0, "New");
    EXPECT_TRUE(m_tabs.TabVisible(0));
    EXPECT_FALSE(m_tabs.TabVisible(1));
}

TEST_F(TabsCtrlTest, TabsAreMeasuredBold)
{
    QFont bold = m_tabs.font();
    bold.setBold(true);
    const int chosen = QFontMetrics(bold).horizontalAdvance("Chosen");
    EXPECT_EQ(m_tabs.TabWidth(2), TabWidthFor(chosen));
    // A short caption gets the smallest tab; from 50 pixels of text on, the width is the text plus
    // 16.
    EXPECT_EQ(m_tabs.TabWidth(0), 66);
}

TEST_F(TabsCtrlTest, TheSelectedTabTakesTheListsBackground)
{
    Options().Flip().Exact().BkColor().SetValue(0x0000FF); // red
    m_tabs.SetTabIndex(1);
    QImage image(m_tabs.size(), QImage::Format_RGB32);
    m_tabs.render(&image);
    const QPoint selected(m_tabs.TabRect(1).left() + 3, 3);
    const QPoint other(m_tabs.TabRect(2).center().x(), 3);
    EXPECT_EQ(image.pixelColor(selected), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(other), QColor(Qt::red));
    // The selected tab covers the left slant of the tab after it.
    const QPoint slant(m_tabs.TabRect(2).left() - 2, 1);
    EXPECT_EQ(image.pixelColor(slant), QColor(Qt::red));
}

TEST_F(TabsCtrlTest, TheGripResizesTheWindowUnlessItIsMaximized)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Without margins the strip fills the window, so its corner is the window's corner and both
    // have the same size. The layout hands the strip to the window, which deletes it.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new TTabsCtrl;
    layout->addWidget(tabs);
    tabs->SetSizeGrip(true);
    window.resize(300, tabs->height());
    window.show();
    // The layout may settle only once events run, and the grip's place depends on the final width.
    ASSERT_TRUE(WaitFor([&] { return tabs->width() == 300; }));
    const QSize start = window.size();
    const QPoint grip(tabs->width() - 3, tabs->height() - 3);
    MouseMove(tabs, grip);
    EXPECT_EQ(tabs->cursor().shape(), Qt::SizeFDiagCursor);
    MousePress(tabs, grip);
    Mouse(tabs, QEvent::MouseMove, Qt::NoButton, grip + QPoint(40, 30), Qt::LeftButton);
    MouseRelease(tabs, grip + QPoint(40, 30));
    EXPECT_EQ(window.size(), start + QSize(40, 30));

    window.showMaximized();
    ASSERT_TRUE(WaitFor([&] { return window.isMaximized(); }));
    // The point is computed again because the maximized strip has another width; the old one would
    // prove nothing.
    EXPECT_FALSE(tabs->InGrip(QPoint(tabs->width() - 3, tabs->height() - 3)));
}

TEST_F(TabsCtrlTest, ThemedAndClassicGripsDraw)
{
    m_tabs.SetSizeGrip(true);
    for (bool themed : {true, false}) {
        SetThemesEnabled(themed);
        QImage image(m_tabs.size(), QImage::Format_RGB32);
        image.fill(Qt::green);
        m_tabs.render(&image);
        const int grip = m_tabs.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // A pixel at the top of the strip, where the grip's square begins, serves as the plain
        // background. One different pixel in the square is enough to show that a grip was drawn.
        const QColor face = image.pixelColor(m_tabs.width() - grip, 1);
        bool drawn = false;
        for (int x = m_tabs.width() - grip; x < m_tabs.width(); ++x)
            for (int y = m_tabs.height() - grip; y < m_tabs.height(); ++y)
                drawn = drawn || image.pixelColor(x, y) != face;
        EXPECT_TRUE(drawn) << themed;
    }
    // The theme switch is global, so it is left on for the tests that follow.
    SetThemesEnabled(true);
}

} // namespace
