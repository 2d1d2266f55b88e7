#include "unRecordPlaces.h"

#include "unRecord.h"
#include "unRecordArena.h"
#include "unThreadTeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// count records placed by a reader's arenas, as a file's records are.
std::vector<std::unique_ptr<TRecord>> PlacedRecords(TRecordArenas& arenas, int count)
{
    std::vector<std::unique_ptr<TRecord>> records;
    for (int i = 0; i < count; ++i) {
        TFieldValuesBuilder values;
        values.Append(QString::number(i));
        values.EndValue();
        records.push_back(TRecord::Create(values, arenas));
    }
    return records;
}

} // namespace

// Every record of a scattered list is visited once, by rising address, and takes back the
// result left at its place, also when the list holds it twice.
TEST(RecordPlacesTest, AScatteredListIsVisitedByAddress)
{
    TRecordArenas arenas;
    const auto owned = PlacedRecords(arenas, 30000);
    std::vector<TRecord*> list;
    for (const auto& record : owned) list.push_back(record.get());
    std::shuffle(list.begin(), list.end(), std::mt19937(3));
    list.push_back(list.front());
    TThreadTeam team(2);
    TRecordPlaces places;
    ASSERT_TRUE(places.Build(list, team));

    std::vector<const TRecord*> visited;
    for (size_t place = 0; place < places.Count(); ++place)
        if (const TRecord* record = places.RecordAt(place)) {
            visited.push_back(record);
            if (record->Values().Value(0).toInt() % 3 == 0) places.SetResult(place);
        }
    std::vector<const TRecord*> expected(list.begin(), list.end() - 1);
    std::sort(expected.begin(), expected.end(), std::less<const TRecord*>());
    EXPECT_EQ(visited, expected);
    for (const TRecord* record : list) EXPECT_EQ(places.Result(record), record->Values().Value(0).toInt() % 3 == 0);
}

// A list that goes through memory forward, or a short one over a region of its own, is left
// to its own order.
TEST(RecordPlacesTest, OrderedOrShortListsAreLeftInTheirOrder)
{
    TRecordArenas arenas;
    const auto owned = PlacedRecords(arenas, 3000);
    std::vector<TRecord*> ordered;
    for (const auto& record : owned) ordered.push_back(record.get());
    std::sort(ordered.begin(), ordered.end(), std::less<TRecord*>());
    std::swap(ordered[10], ordered[20]); // a step back or two in thousands
    std::vector<TRecord*> shortList(ordered.begin(), ordered.begin() + 40);
    std::reverse(shortList.begin(), shortList.end());
    TThreadTeam team(2);
    TRecordPlaces places;
    EXPECT_FALSE(places.Build(ordered, team));
    EXPECT_FALSE(places.Build(shortList, team));
    EXPECT_EQ(places.Count(), 0u);
}
