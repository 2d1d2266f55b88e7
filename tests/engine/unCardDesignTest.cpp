/*
 * Checks how a card layout is arranged from a list of columns, moved into view, searched, saved,
 * loaded and copied. The helpers build items by hand, and Describe turns a whole design into text,
 * so one comparison covers the order, place, size and single-line state of its items. The number
 * of editor lines is a shared option, so the fixture puts it back after each test.
 */
#include "unCardDesign.h"

#include "baStream.h"
#include "cuKnot.h"
#include "testsupport.h"
#include "unColumns.h"
#include "unOptions.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

class CardDesignTest : public testing::Test {
protected:
    void SetUp() override { ResetTestEnvironment(); }
    void TearDown() override { Options().Card().Lines().ResetToDefault(); }

    TColumn* AddColumn(const QString& caption, TColumnEditor editor = ceDropDownList, bool isVirtual = false)
    {
        TColumn* column = m_columns.AddNew(isVirtual);
        column->SetCaption(caption);
        column->SetEditor(editor);
        return column;
    }

    TColumns m_columns;
};

// An item as "Column Left,Top Width x Height", with "single" for a single-line item.
std::string Describe(const TCardDesignItem& item)
{
    return QStringLiteral("%1 %2,%3 %4x%5%6")
        .arg(item.Column)
        .arg(item.Left)
        .arg(item.Top)
        .arg(item.Width)
        .arg(item.Height)
        .arg(item.SingleLine ? QStringLiteral(" single") : QString())
        .toStdString();
}

std::vector<std::string> Describe(const TCardDesign& design)
{
    std::vector<std::string> items;
    for (const TCardDesignItem* item = design.FirstItem(); item; item = item->NextItem()) items.push_back(Describe(*item));
    return items;
}

// Left and Width keep the values of a new item, 0 and 14, which the expected texts rely on. The
// fields are set directly, so a test can also give negative places.
TCardDesignItem* AddItem(TCardDesign& design, const QString& column, int top, int height = 1)
{
    TCardDesignItem* item = design.AddItem();
    item->Column = column;
    item->Top = top;
    item->Height = height;
    return item;
}

TNodePtr<TKnot> Parsed(const QString& text)
{
    auto knot = MakeNode<TKnot>();
    knot->LoadFromString(text);
    return knot;
}

// New items start below the lowest edge in use: Gone ends at 4 + 2 = 6, so C goes to 6 with 2 * 5
// = 10 lines, D to 16 and V to 17. B already has an item and keeps its height of 1 despite the
// multiline editor.
TEST_F(CardDesignTest, ArrangeAppendsMissingColumnsBelowTheItemsAsTallAsTheirEditors)
{
    Options().Card().Lines().SetValue(5);
    AddColumn("A");
    AddColumn("B", ceMultilineText);
    AddColumn("C", ceLargeMultilineText);
    AddColumn("D", ceSimpleEdit);
    AddColumn("V", ceMultilineText, true); // a virtual column has no editor of its own
    auto design = MakeNode<TCardDesign>();
    AddItem(*design, "A", 0);
    AddItem(*design, "B", 1);
    AddItem(*design, "Gone", 4, 2); // a column that no longer exists keeps its item
    design->Arrange(m_columns);
    EXPECT_EQ(Describe(*design), (std::vector<std::string>{"A 0,0 14x1 single", "B 0,1 14x1", "Gone 0,4 14x2",
                                                           "C 0,6 14x10", "D 0,16 14x1 single", "V 0,17 14x1 single"}));
}

TEST_F(CardDesignTest, ArrangeOnAnEmptyDesignStartsAtTheTop)
{
    AddColumn("A");
    auto design = MakeNode<TCardDesign>();
    design->Arrange(m_columns);
    EXPECT_EQ(Describe(*design), std::vector<std::string>{"A 0,0 14x1 single"});
}

// A ".gg" may place items left of or above the first cell: they all move by one offset.
TEST_F(CardDesignTest, MoveIntoViewShiftsItemsAtNegativePlacesAndKeepsTheirArrangement)
{
    struct TCase {
        const char* name;
        std::vector<std::pair<int, int>> places; // left, top
        std::vector<std::string> expected;
    };
    // In the second case the least left is -5 and the least top -2, so both items move by 5 and 2:
    // A from -5,1 to 0,3 and B from 3,-2 to 8,0. The last two cases show the cap of 65535; the
    // distance between the int limits does not fit in an int.
    const TCase cases[] = {
        {"none negative", {{2, 0}, {0, 3}}, {"A 2,0 14x1", "B 0,3 14x1"}},
        {"left and above", {{-5, 1}, {3, -2}}, {"A 0,3 14x1", "B 8,0 14x1"}},
        {"far apart", {{std::numeric_limits<int>::min(), 0}, {std::numeric_limits<int>::max(), 0}},
         {"A 0,0 14x1", "B 65535,0 14x1"}},
        {"far down", {{0, std::numeric_limits<int>::max()}, {1, 2}}, {"A 0,65535 14x1", "B 1,2 14x1"}},
    };
    for (const TCase& c : cases) {
        auto design = MakeNode<TCardDesign>();
        for (size_t i = 0; i < c.places.size(); ++i) {
            TCardDesignItem* item = AddItem(*design, i == 0 ? "A" : "B", c.places[i].second);
            item->Left = c.places[i].first;
        }
        design->MoveIntoView();
        EXPECT_EQ(Describe(*design), c.expected) << c.name;
    }
}

TEST_F(CardDesignTest, UpdateItemsTakesSingleLineFromTheColumns)
{
    TColumn* column = AddColumn("A", ceMultilineText);
    auto design = MakeNode<TCardDesign>();
    TCardDesignItem* item = AddItem(*design, "A", 0);
    // Starts with the wrong state, so the first check fails if UpdateItems only ever sets the
    // flag.
    item->SingleLine = true;
    design->UpdateItems(m_columns);
    EXPECT_FALSE(item->SingleLine);
    column->SetEditor(ceSimpleEdit);
    design->UpdateItems(m_columns);
    EXPECT_TRUE(item->SingleLine);
}

TEST_F(CardDesignTest, FindItemMatchesTheCaptionExactly)
{
    auto design = MakeNode<TCardDesign>();
    TCardDesignItem* first = AddItem(*design, "Name", 0);
    AddItem(*design, "Name", 1);
    EXPECT_EQ(design->FindItem("Name"), first);
    EXPECT_EQ(design->FindItem("name"), nullptr);
}

// The old item goes, and a child becomes an item whatever its element name, hence C from Foo. A
// bad value falls back to its default without dropping the item: width 200 and height 0 of B, left
// x, width 2 and height 65 of C. Widths 3 and 160 and height 64 are still taken, as is a negative
// top.
TEST_F(CardDesignTest, LoadReadsEveryChildAndKeepsDefaultsForBadValues)
{
    auto design = MakeNode<TCardDesign>();
    AddItem(*design, "Old", 0);
    design->LoadFromKnot(*Parsed(QStringLiteral(R"(<CardDesign UseCustomArrangement="Y">
        <Item Column="A" Left="2" Top="3" Width="20" Height="4"/>
        <Item Column="B" Width="200" Height="0"/>
        <Foo Column="C" Left="x" Top="-5" Width="2" Height="65"/>
        <Item Width="160" Height="64"/>
        <Item Column="E" Width="3" Height="24"/>
    </CardDesign>)")));
    EXPECT_TRUE(design->UseCustomArrangement());
    EXPECT_EQ(Describe(*design), (std::vector<std::string>{"A 2,3 20x4", "B 0,0 14x1", "C 0,-5 14x1", " 0,0 160x64",
                                                           "E 0,0 3x24"}));
}

// The starting flag is chosen so that a wrong reading shows: "yes" and a missing attribute begin
// with true, which would drop if they were read as no, and "y" begins with false, which would rise
// if case were ignored.
TEST_F(CardDesignTest, LoadTakesTheFlagOnlyFromKnownTexts)
{
    const struct {
        const char* Text;
        bool Before;
        bool After;
    } cases[] = {
        {"<D UseCustomArrangement=\"1\"/>", false, true},  {"<D UseCustomArrangement=\"Y\"/>", false, true},
        {"<D UseCustomArrangement=\"0\"/>", true, false},  {"<D UseCustomArrangement=\"N\"/>", true, false},
        {"<D UseCustomArrangement=\"yes\"/>", true, true}, {"<D/>", true, true},
        {"<D UseCustomArrangement=\"y\"/>", false, false},
    };
    for (const auto& c : cases) {
        auto design = MakeNode<TCardDesign>();
        design->SetUseCustomArrangement(c.Before);
        design->LoadFromKnot(*Parsed(QString::fromLatin1(c.Text)));
        EXPECT_EQ(design->UseCustomArrangement(), c.After) << c.Text;
    }
}

TEST_F(CardDesignTest, SaveWritesItemsAndLeavesOutHeightOne)
{
    auto design = MakeNode<TCardDesign>();
    AddItem(*design, "A", 0);
    AddItem(*design, "B", 1, 3)->Left = 2;
    auto knot = MakeNode<TKnot>(QStringLiteral("CardDesign"));
    // Saving must replace the children already there; a leftover would appear in the text below.
    knot->AddKnot("Stale");
    design->SaveToKnot(*knot);
    TMemoryStream stream;
    knot->SaveToStream(stream);
    EXPECT_EQ(QString::fromUtf8(stream.Data()),
              QStringLiteral("<CardDesign UseCustomArrangement=\"N\">\r\n"
                             "\t<Item Column=\"A\" Left=\"0\" Top=\"0\" Width=\"14\"/>\r\n"
                             "\t<Item Column=\"B\" Left=\"2\" Top=\"1\" Width=\"14\" Height=\"3\"/>\r\n"
                             "</CardDesign>\r\n"));
    EXPECT_TRUE(knot->GetOptions() & koKeepChildren);
}

// The tallest item the default arrangement makes must read back as it was written.
TEST_F(CardDesignTest, ArrangedLayoutSurvivesSavingAndLoading)
{
    // Loading turns a height out of its range into 1, so raising the option's maximum without the
    // loader's limit could lose the height of such an item.
    Options().Card().Lines().SetValue(Options().Card().Lines().Max());
    AddColumn("Notes", ceLargeMultilineText);
    auto design = MakeNode<TCardDesign>();
    design->SetUseCustomArrangement(true);
    design->Arrange(m_columns);
    ASSERT_EQ(design->FirstItem()->Height, 2 * Options().Card().Lines().Max());
    auto knot = MakeNode<TKnot>(QStringLiteral("CardDesign"));
    design->SaveToKnot(*knot);
    auto loaded = MakeNode<TCardDesign>();
    loaded->LoadFromKnot(*knot);
    // SingleLine is not among the saved attributes, so it has to be taken from the columns again.
    loaded->UpdateItems(m_columns);
    EXPECT_EQ(Describe(*loaded), Describe(*design));
    EXPECT_TRUE(loaded->UseCustomArrangement());
}

TEST_F(CardDesignTest, AssignCopiesItemsAndFlag)
{
    auto source = MakeNode<TCardDesign>();
    source->SetUseCustomArrangement(true);
    AddItem(*source, "A", 2, 3)->SingleLine = true;
    auto copy = MakeNode<TCardDesign>();
    AddItem(*copy, "Old", 0);
    // AssignItems replaces the items and leaves the flag as it was; Assign copies both.
    copy->AssignItems(*source);
    EXPECT_FALSE(copy->UseCustomArrangement());
    EXPECT_EQ(Describe(*copy), std::vector<std::string>{"A 0,2 14x3"}); // SingleLine is not copied
    copy->Assign(*source);
    EXPECT_TRUE(copy->UseCustomArrangement());
    EXPECT_NE(copy->FirstItem(), source->FirstItem());
    // Assigning a design to itself must not clear the items before they are read.
    copy->AssignItems(*copy);
    EXPECT_EQ(Describe(*copy).size(), 1u);
}

} // namespace
