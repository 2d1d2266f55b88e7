/*
 * Checks a case-insensitive text search over a list of records at three levels: a match inside one
 * cell, the first matching record within bounds, and a move of the list's current record. Each
 * test gets a fresh fixture of six records and compares the returned index, flag or range with
 * fixed values. The option that shows pictures is shared by all tests and decides whether picture
 * cells take part, so the fixture resets it at the end.
 */
#include "unBlindSearch.h"

#include "unColumns.h"
#include "unOptions.h"
#include "unRecords.h"

#include <gtest/gtest.h>

namespace {

// Records r0..r5 whose Text column holds "apple" at r1 and r4; a hidden column holds "apple"
// at r2, a picture column at r3.
struct BlindSearchTest : testing::Test {
    TColumns columns;
    // Built from columns, so it must stay declared after it.
    TRecords all{columns};

    BlindSearchTest()
    {
        columns.EnsureRealColumns(4);
        columns[2]->SetVisible(false);
        columns[3]->SetColumnType(ctPicture);
        const QStringList texts = {"", "Green Apple", "", "", "apple pie", ""};
        for (int i = 0; i < int(texts.size()); ++i) {
            QStringList values = {QStringLiteral("r%1").arg(i), texts[i], "", ""};
            if (i == 2) values[2] = "apple";
            if (i == 3) values[3] = "apple.png";
            all.Add(std::make_unique<TRecord>(TFieldValues(values)));
        }
    }
    ~BlindSearchTest() override { Options().Flip().ShowPictures().ResetToDefault(); }
};

} // namespace

TEST_F(BlindSearchTest, FindMovesToTheNextRecordContainingTheText)
{
    // With pictures shown, "apple.png" at r3 is no match; otherwise the step from r1 with offset 1
    // would stop at 3, not 4.
    Options().Flip().ShowPictures().SetValue(true);
    const struct {
        int Current;
        const char* Text;
        bool Wrap;
        bool Forward;
        // Steps from the current record, in the search direction, to the first one examined: from
        // 5 forward with 1 the start lies past the end, so only wrapping reaches r1.
        int Offset;
        int Result; // the current record afterwards; -1 when Find is false
    } cases[] = {
        {0, "APPLE", false, true, 0, 1},
        {1, "apple", false, true, 0, 1},   // offset 0: the current record counts
        {1, "apple", false, true, 1, 4},
        {5, "apple", true, true, 1, 1},    // from the last record round to the top
        {5, "apple", false, true, 1, -1},
        {-1, "apple", false, true, 0, 1},  // no current record
        {4, "apple", false, false, 1, 1},
        {4, "apple", false, false, 0, 4},
        {0, "apple", true, false, 1, 4},   // from the first record round to the bottom
        {0, "apple", false, false, 1, -1},
        {-1, "apple", true, false, 0, 4},
        {2, "", true, true, 0, -1},
        {2, "pear", true, true, 0, -1},
    };
    for (const auto& c : cases) {
        all.SetItemIndex(c.Current);
        const bool found = TBlindSearch::Find(QString::fromUtf8(c.Text), all, c.Wrap, c.Forward, c.Offset);
        EXPECT_EQ(found, c.Result >= 0) << "case " << (&c - cases);
        // A failed search leaves the current record where it was.
        EXPECT_EQ(all.ItemIndex(), c.Result >= 0 ? c.Result : c.Current) << "case " << (&c - cases);
    }
}

TEST_F(BlindSearchTest, PicturesCountOnlyWhileTheyAreNotShown)
{
    for (const bool showPictures : {true, false}) {
        Options().Flip().ShowPictures().SetValue(showPictures);
        EXPECT_EQ(TBlindSearch::FindIn(QStringLiteral("png"), all, true, 0, 5), showPictures ? -1 : 3);
        // 9 is a marker that shows whether the call wrote to the range.
        TMatchRange range{9, 9};
        EXPECT_EQ(TBlindSearch::FindSubstring(QStringLiteral("PNG"), *columns[3], range, *all[3]), !showPictures);
        EXPECT_EQ(range.First, showPictures ? 9 : 7);
        EXPECT_EQ(range.Last, 9);
    }
    // The loop left pictures not shown, yet r2 alone gives nothing.
    EXPECT_EQ(TBlindSearch::FindIn(QStringLiteral("apple"), all, true, 2, 2), -1); // hidden column
}

TEST_F(BlindSearchTest, FindInSearchesItsRangeInEitherDirection)
{
    EXPECT_EQ(TBlindSearch::FindIn(QStringLiteral("apple"), all, true, 0, 5), 1);
    EXPECT_EQ(TBlindSearch::FindIn(QStringLiteral("apple"), all, false, 0, 5), 4);
    // Holds only while pictures are shown, which this test leaves to the option's default: r3
    // would match through "apple.png".
    EXPECT_EQ(TBlindSearch::FindIn(QStringLiteral("apple"), all, true, 2, 3), -1);
    EXPECT_EQ(TBlindSearch::FindIn(QString(), all, true, 0, 5), -1);
}

TEST_F(BlindSearchTest, FindSubstringGivesTheRangeInTheCell)
{
    TMatchRange range{9, 9};
    EXPECT_TRUE(TBlindSearch::FindSubstring(QStringLiteral("APP"), *columns[1], range, *all[1]));
    // Positions count from 1 and include both ends: "App" in "Green Apple" is 7 to 9.
    EXPECT_EQ(range.First, 7);
    EXPECT_EQ(range.Last, 9);
    range = {9, 9};
    EXPECT_FALSE(TBlindSearch::FindSubstring(QString(), *columns[1], range, *all[1]));
    // An empty text returns before the range is touched, while an absent one sets First to 0.
    EXPECT_EQ(range.First, 9);
    EXPECT_FALSE(TBlindSearch::FindSubstring(QStringLiteral("pear"), *columns[1], range, *all[1]));
    EXPECT_EQ(range.First, 0);
}
