#include "unGrid.h"

#include "baThemes.h"
#include "cuUndoRedo.h"
#include "fakeuserinterface.h"
#include "scaledscreen.h"
#include "testinput.h"
#include "testsupport.h"
#include "unColumns.h"
#include "unFlipList.h"
#include "unHeadCtrl.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTableHost.h"
#include "unTabsCtrl.h"

#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace TestInput;

// The first values of the list's records.
std::string Names(const TRecords& list)
{
    QStringList names;
    for (const TRecord* record : list) names.append(record->Values().Value(0));
    return names.join(u' ').toStdString();
}

// A table opened from the file "letters" (b a d c f e, two columns) in its grid, the way the
// program builds it, in a window of 600 x 400.
class GridTest : public testing::Test {
protected:
    GridTest()
    {
        ResetTestEnvironment();
        Options().ResetToDefault();
        m_savedFolder = QDir::currentPath();
        const QString fileName = m_folder.filePath("letters.csv");
        QFile::copy(FixturePath("table/letters.csv"), fileName);
        QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
        m_table = std::make_unique<TTable>();
        m_table->Open(fileName, QString(), false);
        m_window.resize(600, 400);
        m_table->CreateGrid(&m_window, {&m_menus[0], &m_menus[1], &m_menus[2]});
        m_grid = dynamic_cast<TGrid*>(m_table->Grid());
        m_window.show();
    }
    ~GridTest() override
    {
        m_table.reset();
        QDir::setCurrent(m_savedFolder);
        Options().ResetToDefault();
    }

    TTableSources& sources() const { return m_table->Sources(); }
    TRecords& all() const { return sources().All(); }
    TColumn* Column(int i) const { return sources().Columns()[i]; }
    THeadCtrl* header() const { return m_grid->Header(); }
    TFlipList* list(int i) const { return m_grid->Lists(i); }
    int ColumnY() const { return header()->height() - 3; }
    // How many operations Undo would take back.
    int UndoSteps() const
    {
        int steps = 0;
        while (m_table->UndoRedo().CanUndo()) {
            m_table->UndoRedo().Undo();
            ++steps;
        }
        return steps;
    }
    void Type(const QString& text) { TypeText(list(sources().Current()), text); }
    // A key whose text is a control character, as the keyboard sends Backspace and Esc.
    static void TypeControl(QWidget* widget, int key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &release);
    }

    TFakeUserInterface m_ui;
    TProgramTableHost m_host{};
    struct THostInstaller {
        explicit THostInstaller(TTableHost* host) { SetTableHost(host); }
        ~THostInstaller() { SetTableHost(nullptr); }
    } m_installHost{&m_host};
    QTemporaryDir m_folder;
    QString m_savedFolder;
    QWidget m_window;
    QMenu m_menus[3];
    std::unique_ptr<TTable> m_table;
    TGrid* m_grid = nullptr;
};

TEST_F(GridTest, ATableOpenedFromCodeShowsInItsGrid)
{
    ASSERT_NE(m_grid, nullptr);
    EXPECT_EQ(m_grid->Table(), m_table.get());
    EXPECT_EQ(m_grid->geometry(), m_window.rect());
    ASSERT_EQ(m_grid->ListCount(), 3);
    EXPECT_TRUE(list(0)->isVisible());
    EXPECT_FALSE(list(1)->isVisible());
    EXPECT_EQ(header()->HeadRecords(), &all());
    EXPECT_EQ(m_grid->MainTabs()->Tabs(), QStringList({"All: 6", "Search Results", "Chosen"}));
    EXPECT_EQ(m_grid->MainTabs()->TabIndex(), 0);
    EXPECT_TRUE(m_grid->MainTabs()->SizeGrip());
    // The list sits between the header and the tabs, the window's width wide.
    EXPECT_EQ(list(0)->width(), 600);
    EXPECT_EQ(list(0)->mapTo(&m_window, QPoint()).y(), header()->height());
    EXPECT_EQ(m_grid->MainTabs()->mapTo(&m_window, QPoint()).y(), 400 - m_grid->MainTabs()->height());
    m_window.resize(700, 300);
    EXPECT_EQ(list(0)->width(), 700);
}

TEST_F(GridTest, ATableOpenedFromCodeScrollsAndSorts)
{
    for (int i = 0; i < 200; ++i) m_table->InsertRecord(all().Count(), {QString::number(i), "x"});
    list(0)->SetTopIndex(50);
    EXPECT_EQ(list(0)->TopIndex(), 50);
    EXPECT_EQ(sources().TopIndex().Value(), 50);

    const THeadButton& first = header()->Buttons().Items(0);
    MouseClick(header(), QPoint((first.ButtonLeft + first.ButtonRight) / 2, ColumnY()));
    EXPECT_EQ(all().SortColumn(), Column(0));
    EXPECT_EQ(all()[0]->Values().Value(0), "0");
}

TEST_F(GridTest, TheViewStateOfTheTableIsRestored)
{
    for (int i = 0; i < 100; ++i) m_table->InsertRecord(all().Count(), {QString::number(i), "x"});
    Column(0)->SetWidth(900);
    sources().TopIndex().SetValue(3);
    sources().SelIndex().SetValue(4);
    sources().HorzPoz().SetValue(40);
    m_table->CreateGrid(&m_window, {});
    m_grid = dynamic_cast<TGrid*>(m_table->Grid());
    EXPECT_EQ(list(0)->TopIndex(), 3);
    EXPECT_EQ(all().ItemIndex(), 4);
    EXPECT_EQ(m_grid->HorzPosition(), 40);
    EXPECT_EQ(header()->HeadOffset(), 40);

    // A current record below the rows shown from the top row scrolls the list to it.
    sources().SelIndex().SetValue(80);
    m_table->CreateGrid(&m_window, {});
    m_grid = dynamic_cast<TGrid*>(m_table->Grid());
    EXPECT_EQ(all().ItemIndex(), 80);
    EXPECT_GT(list(0)->TopIndex(), 3);
    EXPECT_LE(list(0)->TopIndex(), 80);
}

TEST_F(GridTest, HeaderGesturesAreOneUndoableOperationEach)
{
    m_table->UndoRedo().Clear();
    // A sort.
    const THeadButton& second = header()->Buttons().Items(1);
    MouseClick(header(), QPoint((second.ButtonLeft + second.ButtonRight) / 2, ColumnY()));
    EXPECT_EQ(Names(all()), "d b f c a e");
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(Names(all()), "b a d c f e");

    // A drag over three moves: the column follows live, Undo takes the whole drag back.
    const int start = Column(0)->Width();
    const int edge = Column(0)->Left() + Column(0)->ChoiceIndent() + start - 1;
    MousePress(header(), QPoint(edge, ColumnY()));
    for (int dx : {10, 20, 30}) {
        Mouse(header(), QEvent::MouseMove, Qt::NoButton, QPoint(edge + dx, ColumnY()), Qt::LeftButton);
        EXPECT_EQ(Column(0)->Width(), start + dx - 1);
    }
    MouseRelease(header(), QPoint(edge + 30, ColumnY()));
    EXPECT_EQ(Column(0)->Width(), start + 29);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(Column(0)->Width(), start);

    // A drag back to where it began records nothing and leaves the table unmodified.
    m_table->UndoRedo().ResetModified();
    MousePress(header(), QPoint(edge, ColumnY()));
    Mouse(header(), QEvent::MouseMove, Qt::NoButton, QPoint(edge + 25, ColumnY()), Qt::LeftButton);
    Mouse(header(), QEvent::MouseMove, Qt::NoButton, QPoint(edge + 1, ColumnY()), Qt::LeftButton);
    MouseRelease(header(), QPoint(edge + 1, ColumnY()));
    EXPECT_EQ(Column(0)->Width(), start);
    EXPECT_FALSE(m_table->UndoRedo().CanUndo());
    EXPECT_FALSE(m_table->UndoRedo().Modified());

    // A check click on the choice area of the third row.
    const int y = list(0)->RowTop(2) + 2;
    MouseClick(list(0)->viewport(), QPoint(5, y));
    EXPECT_EQ(Names(sources().Chosen()), "d");
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(sources().Chosen().Count(), 0);
}

TEST_F(GridTest, FittingColumnsIsOneOperationPerColumn)
{
    m_table->UndoRedo().Clear();
    Column(0)->SetWidth(300);
    Column(1)->SetWidth(300);
    m_grid->FitAllColumns();
    const int first = list(0)->AutoColumnWidth(*Column(0));
    EXPECT_EQ(Column(0)->Width(), first);
    EXPECT_LT(first, 300);
    EXPECT_EQ(UndoSteps(), 2);
    EXPECT_EQ(Column(0)->Width(), 300);

    // A double click on an edge fits that column alone.
    const int edge = Column(1)->Left() + 300 - 1;
    MouseDoubleClick(header(), QPoint(edge, ColumnY()));
    EXPECT_EQ(Column(1)->Width(), list(0)->AutoColumnWidth(*Column(1)));
    EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(GridTest, TabsFollowTheListsCountsAndVisibility)
{
    m_table->InsertRecord(0, {"z", "9"});
    EXPECT_EQ(m_grid->MainTabs()->Tabs()[0], "All: 7");
    sources().SetVisible(2, false);
    EXPECT_FALSE(m_grid->MainTabs()->TabVisible(2));
    EXPECT_TRUE(m_grid->MainTabs()->TabVisible(1));
}

TEST_F(GridTest, CtrlSpaceOpensTheListsPopupMenu)
{
    m_menus[0].addAction("Edit");
    KeyClick(list(0), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(m_menus[0].isVisible());
    EXPECT_EQ(m_menus[0].pos(), list(0)->mapToGlobal(QPoint(30, 30)));
    m_menus[0].close();
}

TEST_F(GridTest, AnEdgeDragEndedByCancelModeIsOneOperationToo)
{
    m_table->UndoRedo().Clear();
    const int start = Column(1)->Width();
    const int edge = Column(1)->Left() + start - 1;
    MousePress(header(), QPoint(edge, ColumnY()));
    Mouse(header(), QEvent::MouseMove, Qt::NoButton, QPoint(edge + 40, ColumnY()), Qt::LeftButton);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(header(), &deactivate);
    EXPECT_EQ(Column(1)->Width(), start + 39);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(Column(1)->Width(), start);
}

TEST_F(GridTest, KeysSwitchListsScrollAndFindRecords)
{
    TFlipList* first = list(0);
    KeyClick(first, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(sources().Current(), 2);
    KeyClick(list(2), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(sources().Current(), 0);
    // "Chosen" hidden: Ctrl+3 does nothing; a digit of the keypad is no list's key.
    sources().SetVisible(2, false);
    KeyClick(first, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(sources().Current(), 0);
    KeyClick(first, Qt::Key_2, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(sources().Current(), 0);
    KeyClick(first, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(sources().Current(), 1);
    KeyClick(list(1), Qt::Key_Tab);
    EXPECT_EQ(sources().Current(), 0);

    // Left and Right scroll by 14 pixels when the columns do not fit.
    Column(0)->SetWidth(900);
    KeyClick(first, Qt::Key_Right);
    KeyClick(first, Qt::Key_Right);
    KeyClick(first, Qt::Key_Left);
    EXPECT_EQ(m_grid->HorzPosition(), 14);
    EXPECT_EQ(header()->HeadOffset(), 14);
    EXPECT_EQ(first->HorzOffset(), 14);
    EXPECT_EQ(sources().HorzPoz().Value(), 14);

    // Ctrl+Down and Ctrl+Up go from found record to found record; past the last one, a beep.
    sources().SearchResults().Add(all()[1]);
    sources().SearchResults().Add(all()[4]);
    for (TRecord* record : sources().SearchResults()) record->SetFound(true);
    all().SetItemIndex(0);
    KeyClick(first, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(all().ItemIndex(), 1);
    KeyClick(first, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(all().ItemIndex(), 4);
    KeyClick(first, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(all().ItemIndex(), 4);
    EXPECT_EQ(m_ui.beeps, 1);
    KeyClick(first, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(all().ItemIndex(), 1);
}

TEST_F(GridTest, EnterActivatesTheRecord)
{
    struct TListener {
        int activations = 0;
        const void* table = nullptr;
        void Received(const void* sender, int code, int, NativeInt)
        {
            if (code == msgRecordActivated && sender == table) ++activations;
        }
    } listener{0, m_table.get()};
    const TMsgListener handler = TMsgListener::Make<&TListener::Received>(&listener);
    MsgSender().AddListener(handler);
    KeyClick(list(0), Qt::Key_Return);
    MsgSender().RemoveListener(handler);
    EXPECT_EQ(listener.activations, 1);
}

TEST_F(GridTest, TypeAheadFindsAndMarksUpToTwelveCharacters)
{
    all().SetItemIndex(0);
    Type("c");
    ASSERT_NE(m_grid->BlindLabel(), nullptr);
    EXPECT_EQ(m_grid->BlindText(), "c");
    EXPECT_EQ(all().ItemIndex(), 3);
    EXPECT_EQ(m_grid->BlindLabel()->geometry().right(), m_grid->HorzScroll()->x() - 6);

    // The type-ahead range of a cell is the text's place in it.
    TMatchRange range;
    m_grid->BlindRange(list(0), *Column(0), range, *all()[3]);
    EXPECT_EQ(range.First, 1);
    EXPECT_EQ(range.Last, 1);

    // Nothing matches "cx": a beep, the current record stays.
    Type("x");
    EXPECT_EQ(m_ui.beeps, 1);
    EXPECT_EQ(all().ItemIndex(), 3);
    Type("xxxxxxxxxx");
    EXPECT_EQ(m_grid->BlindText().size(), TGrid::kMaxBlindText);
    const int beeps = m_ui.beeps;
    Type("y");
    EXPECT_EQ(m_ui.beeps, beeps + 1);
    EXPECT_EQ(m_grid->BlindText().size(), TGrid::kMaxBlindText);

    TypeControl(list(0), Qt::Key_Backspace, "\b");
    EXPECT_EQ(m_grid->BlindLabel(), nullptr);
    Options().Search().UseBlind().SetValue(false);
    Type("a");
    EXPECT_EQ(m_grid->BlindLabel(), nullptr);
}

// A palette whose window text is light and whose button face is light too: the type-ahead
// text over the tab strip stays dark, in the text colour of the strip's face.
TEST_F(GridTest, TypeAheadTextTakesTheColourOfTheStripsFace)
{
    QPalette palette = m_window.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Button, QColor(0xD4, 0xD4, 0xD4));
    palette.setColor(QPalette::ButtonText, Qt::black);
    m_window.setPalette(palette);
    Type("w");
    QLabel* label = m_grid->BlindLabel();
    ASSERT_NE(label, nullptr);
    const QImage image = label->parentWidget()->grab(label->geometry()).toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 80) ++dark;
    EXPECT_GT(dark, 5);
}

TEST_F(GridTest, SectionLayouts)
{
    // Bottom: list 0 above, the selected lower tab's list below.
    m_grid->SetSections(slBottom);
    EXPECT_EQ(sources().Current(), 0);
    ASSERT_NE(m_grid->FirstPane(), nullptr);
    EXPECT_EQ(list(0)->parentWidget(), m_grid->FirstPane());
    EXPECT_EQ(m_grid->PaneTabs()->Tabs(), QStringList({"All: 6"}));
    EXPECT_EQ(m_grid->MainTabs()->Tabs(), QStringList({"Search Results", "Chosen"}));
    EXPECT_TRUE(list(0)->isVisible());
    EXPECT_TRUE(list(1)->isVisible());
    EXPECT_FALSE(list(2)->isVisible());
    EXPECT_NE(m_grid->SectionSplitter(), nullptr);
    EXPECT_EQ(m_grid->SectionRatio(), 0.5);
    EXPECT_EQ(m_grid->FirstPane()->height(), 200);
    EXPECT_EQ(m_grid->SectionSplitter()->y(), m_grid->FirstPane()->y() + 200);

    // Entering the lower list makes its source current; the lower tabs choose its list.
    list(1)->setFocus();
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(list(1), &focusIn);
    EXPECT_EQ(sources().Current(), 1);
    MouseClick(m_grid->MainTabs(), m_grid->MainTabs()->TabRect(1).center());
    EXPECT_EQ(sources().Current(), 2);
    EXPECT_TRUE(list(2)->isVisible());
    EXPECT_FALSE(list(1)->isVisible());
    EXPECT_TRUE(list(0)->isVisible());
    QApplication::sendEvent(list(0), &focusIn);
    EXPECT_EQ(sources().Current(), 0);

    // Dragging the splitter resizes the pane and stores its share.
    QWidget* splitter = m_grid->SectionSplitter();
    ASSERT_EQ(m_grid->FirstPane()->height(), 200);
    MousePress(splitter, QPoint(10, 3));
    Mouse(splitter, QEvent::MouseMove, Qt::NoButton, QPoint(10, -97), Qt::LeftButton);
    MouseRelease(splitter, QPoint(10, 3)); // the splitter moved under the mouse
    EXPECT_EQ(m_grid->FirstPane()->height(), 100);
    EXPECT_DOUBLE_EQ(m_grid->SectionRatio(), 100.0 / 400);

    // Right: the header stands above the left pane only.
    m_grid->SetSections(slRight);
    EXPECT_EQ(m_grid->SectionSplitter(), nullptr);
    EXPECT_NE(m_grid->SectionDivider(), nullptr);
    EXPECT_EQ(header()->parentWidget(), m_grid->FirstPane());
    EXPECT_EQ(m_grid->FirstPane()->width(), 297);
    EXPECT_EQ(header()->width(), 297);
    EXPECT_EQ(m_grid->ClientPanel()->x(), 303);

    // Back to one list with every tab at the bottom.
    m_grid->SetSections(slNone);
    EXPECT_EQ(m_grid->FirstPane(), nullptr);
    EXPECT_EQ(m_grid->PaneTabs(), nullptr);
    EXPECT_EQ(header()->parentWidget(), m_grid);
    EXPECT_EQ(list(0)->parentWidget(), m_grid->ClientPanel());
    EXPECT_EQ(m_grid->MainTabs()->Tabs(), QStringList({"All: 6", "Search Results", "Chosen"}));
    EXPECT_TRUE(list(0)->isVisible());
    EXPECT_FALSE(list(1)->isVisible());
}

TEST_F(GridTest, ASectionRatioOfZeroBecomesOneHalf)
{
    m_grid->SetSectionRatio(0);
    EXPECT_EQ(m_grid->SectionRatio(), 0);
    m_grid->SetSections(slBottom);
    EXPECT_EQ(m_grid->SectionRatio(), 0.5);
    m_grid->SetSectionRatio(0.25);
    EXPECT_EQ(m_grid->FirstPane()->height(), 100);
}

// Every pixel of the header, the rows, the tab strip and the grid around them is painted, on
// a plain screen and on screens scaled by 1.5 and 2, for every section layout and also after
// scrolling the rows.
TEST_F(GridTest, EveryPixelIsPaintedOnScaledScreens)
{
    ScaledScreen::ExpectPassesAtEveryScale();
    for (int i = 0; i < 100; ++i) m_table->InsertRecord(all().Count(), {QString::number(i), "Oak, extendable"});
    for (TSectionLayout layout : {slNone, slBottom, slRight}) {
        m_grid->SetSections(layout);
        for (int top : {0, 37}) {
            list(0)->SetTopIndex(top);
            QApplication::processEvents();
            const QImage image = ScaledScreen::RenderOnUnpainted(m_window);
            EXPECT_EQ(ScaledScreen::UnpaintedPixels(image, m_window.rect()), 0)
                << "layout " << layout << ", top row " << top << ", pixel ratio " << m_window.devicePixelRatioF();
        }
    }
}

// Scrolling moves what is on the screen and paints only the rows that come into view: the
// window then shows what a full repaint shows, on screens of every scale (a canvas that took
// a quarter of the list for all of it left the rest black).
TEST_F(GridTest, ScrolledRowsShowAsAFullRepaintDoes)
{
    ScaledScreen::ExpectPassesAtEveryScale();
    for (int i = 0; i < 100; ++i) m_table->InsertRecord(all().Count(), {QString::number(i), "Oak, extendable"});
    Column(0)->SetWidth(400);
    Column(1)->SetWidth(500);
    QApplication::processEvents();
    const struct {
        int top, horz;
    } steps[] = {{3, 0}, {40, 0}, {39, 0}, {1, 0}, {1, 37}, {1, 120}, {2, 5}};
    for (const auto& [top, horz] : steps) {
        list(0)->SetTopIndex(top);
        m_grid->SetHorzPosition(horz);
        ASSERT_EQ(m_grid->HorzPosition(), horz);
        QApplication::processEvents();
        // What the window shows: its backing store, in device pixels.
        QPaintDevice* store = m_window.backingStore()->paintDevice();
        ASSERT_EQ(store->devType(), QInternal::Image);
        const QImage shown = static_cast<QImage*>(store)->convertToFormat(QImage::Format_RGB32);
        const QImage repainted = m_window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, repainted) << "top row " << top << ", scrolled " << horz << ", pixel ratio "
                                    << m_window.devicePixelRatioF();
    }
}

// In a right-to-left window the lists show their vertical scroll bar on the left: the header
// starts where their rows start, in every section layout.
TEST_F(GridTest, TheHeaderStartsWhereTheRowsStartRightToLeft)
{
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        m_window.setLayoutDirection(direction);
        for (TSectionLayout layout : {slNone, slBottom, slRight}) {
            m_grid->SetSections(layout);
            QApplication::processEvents();
            const QWidget* rows = list(0)->viewport();
            EXPECT_EQ(header()->mapTo(&m_window, QPoint()).x(), rows->mapTo(&m_window, QPoint()).x())
                << "direction " << direction << ", layout " << layout;
            EXPECT_EQ(header()->mapTo(&m_window, QPoint(header()->width(), 0)).x(),
                      list(0)->mapTo(&m_window, QPoint(list(0)->width(), 0)).x());
        }
    }
}

TEST(GridGeometry, TheHeaderLiesOverTheRows)
{
    const QSize client(600, 400);
    for (int lead : {0, 17}) {
        EXPECT_EQ(GridPlaces(client, slNone, 30, 0, lead).Header, QRect(lead, 0, 600 - lead, 30));
        EXPECT_EQ(GridPlaces(client, slBottom, 30, 150, lead).Header, QRect(lead, 0, 600 - lead, 30));
        EXPECT_EQ(GridPlaces(client, slRight, 30, 300, lead).Header, QRect(lead, 0, 300 - lead, 30));
    }
    EXPECT_EQ(HeaderPlace(10, 30, 17), QRect(17, 0, 0, 30));
    EXPECT_EQ(RowsLead(false, 17), 0);
    EXPECT_EQ(RowsLead(true, 17), 17);
}

// ---- A grid without a table, as the previews of the automated tasks build it. ----

class PreviewGridTest : public testing::Test {
protected:
    PreviewGridTest()
    {
        Options().ResetToDefault();
        for (const char* caption : {"Name", "Value"}) {
            TColumn* column = m_sources.Columns().AddNew(false);
            column->SetCaption(caption);
            column->SetWidth(100);
        }
        m_records = m_sources.AddSource("Preview", nullptr);
        for (const char* name : {"b", "c", "a"})
            m_records->Add(std::make_unique<TRecord>(TFieldValues(QStringList{name, "1"})));
        m_window.resize(400, 300);
        m_grid = new TGrid(&m_window);
        m_grid->Init(nullptr, m_sources, &m_window, {}, false, TCellRangeEvent(), TGetTextEvent(), TCellRangeEvent(),
                     TCellRangeEvent());
        m_window.show();
    }
    ~PreviewGridTest() override { Options().ResetToDefault(); }

    TSources m_sources;
    TRecords* m_records;
    QWidget m_window;
    TGrid* m_grid;
};

TEST_F(PreviewGridTest, GesturesChangeTheListAndColumnsDirectly)
{
    THeadCtrl* header = m_grid->Header();
    const int y = header->height() - 3;
    MouseClick(header, QPoint(60, y));
    EXPECT_EQ(Names(*m_records), "a b c");
    TColumn* name = m_sources.Columns()[0];
    const int edge = name->Left() + name->ChoiceIndent() + name->Width() - 1;
    MousePress(header, QPoint(edge, y));
    Mouse(header, QEvent::MouseMove, Qt::NoButton, QPoint(edge + 20, y), Qt::LeftButton);
    EXPECT_EQ(name->Width(), 119);
    MouseRelease(header, QPoint(edge + 20, y));
    EXPECT_EQ(name->Width(), 119);
    // A check click does nothing.
    MouseClick(m_grid->Lists(0)->viewport(), QPoint(5, 3));
    EXPECT_FALSE(m_records->Items(0)->Chosen());
    EXPECT_FALSE(m_grid->MainTabs()->SizeGrip());
    EXPECT_EQ(m_grid->MainTabs()->Tabs(), QStringList({"Preview: 3"}));
}

} // namespace
