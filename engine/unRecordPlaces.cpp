#include "unRecordPlaces.h"

#include "unRecord.h"
#include "unThreadTeam.h"

#include <algorithm>
#include <atomic>
#include <functional>

static_assert(alignof(TRecord) == 8 && sizeof(TRecord) >= 8, "one place for each record");

namespace {

constexpr size_t kPieceRecords = 16384;
// A list whose records step back in memory at no more than one sampled step in this many is
// taken as in the order of their places.
constexpr size_t kOrderedShare = 16;
constexpr size_t kSampledSteps = 4096;

} // namespace

bool TRecordPlaces::Build(std::span<TRecord* const> records, TThreadTeam& team)
{
    m_marks.clear();
    if (records.empty()) return false;
    const auto addressOf = [](const TRecord* record) { return reinterpret_cast<std::uintptr_t>(record); };
    const auto regionOf = [&](const TRecord* record) { return addressOf(record) >> kRegionShift; };
    const auto eachPiece = [&](const std::function<void(int member, std::span<TRecord* const> piece)>& work) {
        team.RunPieces(records.size(), records.size() / kPieceRecords + 1,
                       [&](int member, size_t begin, size_t end) { work(member, records.subspan(begin, end - begin)); });
    };
    // A list in the order of the file, or nearly, goes through memory forward already: a
    // sample of its steps tells, at no cost worth counting.
    const size_t stride = std::max<size_t>(1, records.size() / kSampledSteps);
    size_t steps = 0, back = 0;
    for (size_t i = stride; i < records.size(); i += stride, ++steps)
        back += addressOf(records[i]) < addressOf(records[i - 1]);
    if (back * kOrderedShare <= steps) return false;
    std::vector<std::uintptr_t> lows(size_t(team.Members()), regionOf(records[0]));
    std::vector<std::uintptr_t> highs(lows);
    eachPiece([&](int member, std::span<TRecord* const> piece) {
        std::uintptr_t low = lows[size_t(member)], high = highs[size_t(member)];
        for (const TRecord* record : piece) {
            low = std::min(low, regionOf(record));
            high = std::max(high, regionOf(record));
        }
        lows[size_t(member)] = low;
        highs[size_t(member)] = high;
    });
    const std::uintptr_t low = *std::min_element(lows.begin(), lows.end());
    const std::uintptr_t high = *std::max_element(highs.begin(), highs.end());
    // The index of the regions takes no more than an int for each record.
    if (high - low >= records.size()) return false;
    m_lowRegion = low;
    m_regionIndexes.assign(high - low + 1, -1);
    // Written once by whichever thread finds a region first: a few entries read by all.
    eachPiece([&](int, std::span<TRecord* const> piece) {
        for (const TRecord* record : piece) {
            std::atomic_ref<int> index(m_regionIndexes[regionOf(record) - low]);
            if (index.load(std::memory_order_relaxed) != 0) index.store(0, std::memory_order_relaxed);
        }
    });
    m_regionStarts.clear();
    for (size_t region = 0; region < m_regionIndexes.size(); ++region)
        if (m_regionIndexes[region] == 0) {
            m_regionIndexes[region] = int(m_regionStarts.size());
            m_regionStarts.push_back((low + region) << kRegionShift);
        }
    const size_t places = m_regionStarts.size() << kPlaceBits;
    if (places > kMaxPlacesPerRecord * records.size()) return false;
    m_marks.assign(places, kEmpty);
    // A record listed twice is marked by two threads alike.
    eachPiece([&](int, std::span<TRecord* const> piece) {
        for (const TRecord* record : piece) std::atomic_ref<unsigned char>(m_marks[PlaceOf(record)]).store(kRecord, std::memory_order_relaxed);
    });
    return true;
}
