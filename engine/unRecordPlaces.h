#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TRecord;
class TThreadTeam;

// Marks for the records of a list at their places in memory, so that a pass over the list
// can visit them in the order of their addresses and leave a result for each.
//
// A reader places the records of a file, and their values, in memory in the order of the
// file. A list sorted by a column visits them scattered: every record fetches a cache line
// for its 16 bytes and the lines its values straddle, and a pass over a sorted million moves
// about twice the bytes of the same pass in the order of the file. Visited by address,
// the records and their values stream through the memory instead. The marks take one byte
// for each 8 bytes of the memory regions (2 MB each) that hold records of the list.
class TRecordPlaces {
public:
    // Marks the places of records, on every member of team. False, with nothing marked, when
    // the list already goes forward through memory nearly all along, or when its records are
    // spread over regions that would need more than kMaxPlacesPerRecord places for each
    // record (a short list, or records far apart): there the order of the list is as good.
    static constexpr size_t kMaxPlacesPerRecord = 64;
    bool Build(std::span<TRecord* const> records, TThreadTeam& team);

    // The places, in the order of their addresses.
    size_t Count() const { return m_marks.size(); }
    // The record of the list that begins at place, or null.
    const TRecord* RecordAt(size_t place) const
    {
        if (m_marks[place] == kEmpty) return nullptr;
        return reinterpret_cast<const TRecord*>(m_regionStarts[place >> kPlaceBits] +
                                                ((place & kPlaceMask) << kPlaceShift));
    }
    // Leaves the result for the record that begins at place; each place is written by one
    // thread at a time.
    void SetResult(size_t place) { m_marks[place] = kResult; }
    // The result left for a record of the list.
    bool Result(const TRecord* record) const { return m_marks[PlaceOf(record)] == kResult; }

private:
    static constexpr int kRegionShift = 21;
    static constexpr int kPlaceShift = 3; // records are aligned to 8 bytes
    static constexpr int kPlaceBits = kRegionShift - kPlaceShift;
    static constexpr size_t kPlaceMask = (size_t(1) << kPlaceBits) - 1;
    enum : unsigned char { kEmpty, kRecord, kResult };

    size_t PlaceOf(const TRecord* record) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(record);
        return (size_t(m_regionIndexes[(address >> kRegionShift) - m_lowRegion]) << kPlaceBits) |
               ((address >> kPlaceShift) & kPlaceMask);
    }

    std::uintptr_t m_lowRegion = 0;
    std::vector<int> m_regionIndexes;          // by region from m_lowRegion on; -1 holds none
    std::vector<std::uintptr_t> m_regionStarts; // by index, rising
    std::vector<unsigned char> m_marks;
};
