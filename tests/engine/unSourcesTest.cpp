/*
 * Exercises the set of three record lists that belongs to a table: all records, search results and
 * chosen ones. The tests follow which list is current, how captions carry counts and language, how
 * hiding a list moves the current one, and how positions are saved to and loaded from a session
 * element. A recorder listens to the sources throughout, so the tests can also check which
 * notifications a call sends and that a call without effect sends none.
 */
#include "unSources.h"

#include "cuKnot.h"
#include "cuLocalization.h"
#include "unBusRecorder.h"
#include "unColumns.h"
#include "unRecords.h"

#include <gtest/gtest.h>

namespace {

// The recorder is declared after the sources it watches, so it is destroyed first, while they
// still exist. Take returns what was recorded and empties the record, so each check covers the
// calls since the last one.
struct SourcesTest : testing::Test {
    TTableSources sources;
    TBusRecorder bus;

    SourcesTest() { bus.Watch(&sources, QStringLiteral("S")); }

    void AddRecords(int count)
    {
        // The adds are bracketed as one update; the two calls must stay paired.
        TRecords& all = sources.All();
        all.BeginUpdate();
        for (int i = 0; i < count; ++i) all.Add(std::make_unique<TRecord>(1));
        all.EndUpdate();
    }
};

} // namespace

TEST_F(SourcesTest, TheThreeListsOfATable)
{
    ASSERT_EQ(sources.Count(), 3);
    EXPECT_TRUE(sources.All().IsMaster());
    EXPECT_EQ(sources.SearchResults().Master(), &sources.All());
    EXPECT_EQ(sources.Chosen().Master(), &sources.All());
    EXPECT_EQ(&sources.All().Columns(), &sources.Columns());
    EXPECT_EQ(sources.Current(), 0);
    EXPECT_EQ(sources.CurrentRecords(), &sources.All());

    // An empty list shows its name without a count; once filled, the count follows, grouped with a
    // no-break space.
    EXPECT_EQ(sources.Captions(1), "Search Results");
    AddRecords(1500);
    sources.SearchResults().AddList(sources.All());
    EXPECT_EQ(sources.Captions(0), "All: 1\u00A0500");
    EXPECT_EQ(sources.Captions(1), "Search Results: 1\u00A0500");

    EXPECT_EQ(sources.CurrentRecord(), sources.All()[0]);
    sources.SetCurrent(2);
    EXPECT_EQ(bus.Take(), "S:81");
    sources.SetCurrent(2);
    EXPECT_EQ(bus.Take(), "");
    // The list of chosen records is current but empty, so there is no record; with index -1 there
    // is not even a list.
    EXPECT_EQ(sources.CurrentRecord(), nullptr);
    sources.SetCurrent(-1);
    EXPECT_EQ(sources.CurrentRecords(), nullptr);
    EXPECT_EQ(sources.CurrentRecord(), nullptr);
}

// A table outlives a change of language: its lists are captioned in the language of the
// moment, not in the one the table was opened in.
TEST_F(SourcesTest, CaptionsFollowTheLanguageOfTheMoment)
{
    AddRecords(2);
    const struct {
        LANGID Language;
        const char* Captions;
    } cases[] = {
        {1031, "Alle: 2|Suchergebnisse|Merkliste"},
        {1033, "All: 2|Search Results|Chosen"},
        {1025, "الكل: 2|نتائج البحث|المختارة"},
    };
    for (const auto& c : cases) {
        Localization().SetLanguage(c.Language);
        const QString captions = sources.Captions(0) + u'|' + sources.Captions(1) + u'|' + sources.Captions(2);
        EXPECT_EQ(captions.toStdString(), c.Captions) << c.Language;
    }
    // The language is shared, so without this reset the Arabic set last would stay for later
    // tests.
    Localization().SetLanguage(0);
}

TEST_F(SourcesTest, NextVisibleWrapsAroundToTheCurrentSource)
{
    struct Case {
        bool visible[3];
        int current;
        int expected;
    };
    // The search starts after the current source and ends with it: from 2 with all visible it
    // reaches 0, with just 2 visible it comes back to 2, and with none visible it gives -1. A
    // current index of -1 starts at the first source.
    const Case cases[] = {
        {{true, true, true}, 2, 0},   {{false, false, true}, 2, 2}, {{true, true, true}, 0, 1},
        {{false, false, false}, 1, -1}, {{false, true, false}, -1, 1}, {{false, false, false}, -1, -1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) sources.SetVisible(i, c.visible[i]);
        // The current source is set after the visibility, since hiding the current source moves it
        // away.
        sources.SetCurrent(c.current);
        EXPECT_EQ(sources.NextVisible(), c.expected) << c.current;
        for (int i = 0; i < 3; ++i) sources.SetVisible(i, true);
        sources.SetCurrent(0);
    }
}

TEST_F(SourcesTest, HidingTheCurrentSourceMovesOn)
{
    sources.SetCurrent(2);
    bus.Take();
    // Hiding current source 2 wraps to 0 and reports the move before the visibility. Hiding 1,
    // which is not current, reports visibility alone, and hiding the last visible source leaves
    // -1.
    sources.SetVisible(2, false);
    EXPECT_EQ(sources.Current(), 0);
    EXPECT_EQ(bus.Take(), "S:81 S:83");
    sources.SetVisible(2, false);
    EXPECT_EQ(bus.Take(), "");
    sources.SetVisible(1, false);
    EXPECT_EQ(bus.Take(), "S:83");
    sources.SetVisible(0, false);
    EXPECT_EQ(sources.Current(), -1);
    EXPECT_EQ(bus.Take(), "S:81 S:83");
}

TEST_F(SourcesTest, TheSessionValuesGoToTheirOwnElement)
{
    TKnot root(QStringLiteral("Table"));
    sources.LoadSession(root); // no "Session": all stay 0, and the element is made
    EXPECT_EQ(sources.HorzPoz().Value(), 0);
    EXPECT_NE(root.FindKnot(u"Session"), nullptr);

    AddRecords(5);
    sources.All().SetItemIndex(3);
    sources.HorzPoz().SetValue(-40);
    TKnot saved(QStringLiteral("Table"));
    sources.SaveSession(saved);
    const TKnot* session = saved.FindKnot(u"Session");
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->FindKnot(u"SelIndex")->ReadString(u"value", QString()), "3");
    EXPECT_EQ(session->FindKnot(u"HorzPoz")->ReadString(u"value", QString()), "-40");
    // A value that is still 0 is not written; loading then takes the missing element as 0.
    EXPECT_EQ(session->FindKnot(u"TopIndex"), nullptr);

    TTableSources other;
    other.LoadSession(saved);
    // The index is restored although this table holds no records yet.
    EXPECT_EQ(other.SelIndex().Value(), 3);
    EXPECT_EQ(other.HorzPoz().Value(), -40);
    EXPECT_EQ(other.TopIndex().Value(), 0);
}
