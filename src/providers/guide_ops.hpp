#pragma once
// The stored guide on the UI thread: merging imports in, pruning what ended long ago, matching
// library channels to guide channels, and what is on now and next.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/guide.hpp"
#include "model/library.hpp"

namespace morvane {

// sort_programmes, skipped for a list already in order (the reader's lists nearly always are),
// so a large guide is not moved programme by programme for nothing.
void order_programmes(std::vector<Programme>& list);

// Puts the imported names and programme lists into the stored guide: an id's imported list
// replaces the stored one whole; ids only in the stored guide are kept.
void merge_guide(Guide& stored, Guide imported);

// Keeps only programmes whose stop is later than a day before now (UTC seconds); drops the ids
// left without programmes. Names stay. The first form reads the system clock.
void prune_guide(Guide& guide);
void prune_guide(Guide& guide, std::int64_t now);

// Letters and digits lower-cased, everything else dropped: "NEWS24 (HD)" -> "news24hd".
std::string normalize_channel_name(std::string_view name);

// Which programme list each library channel shows: by guide id (any letter case), failing that
// by normalised display name, failing that by normalised guide id.
GuideIndex build_guide_index(const std::vector<Channel>& channels, const Guide& guide);

struct NowNext {
    std::optional<Programme> now, next;
};

// The programme on now on a library channel and the one after it (or, in a gap, only the next
// one). The first form reads the system clock; now is UTC seconds.
NowNext now_next(const GuideIndex& index, const Guide& guide, std::uint64_t channel_id);
NowNext now_next(const GuideIndex& index, const Guide& guide, std::uint64_t channel_id, std::int64_t now);

// The same without copies, for lists that ask every row every frame: pointers into the guide,
// valid until it next changes.
struct NowNextRef {
    const Programme* now = nullptr;
    const Programme* next = nullptr;
};
NowNextRef now_next_ref(const GuideIndex& index, const Guide& guide, std::uint64_t channel_id, std::int64_t now);

// What now/next needs beyond its binary search, per programme list. A list whose starts and stops
// both ascend needs nothing: the search alone finds what is on. Any other list (overlapping
// programmes, or a provider's disorder) keeps the latest stop of each run of programmes in a
// max tree, so a programme still on behind many that have ended is found in logarithmic time
// instead of by walking back over them. Filled list by list when a look-up first needs a list
// (reading all of a guide's programmes at every index rebuild would cost a good part of the
// rebuild); emptied whenever the guide index is rebuilt.
struct GuideOverlaps {
    struct List {
        const Programme* first = nullptr;  // the list it was made for: a list changed since is made anew
        std::size_t size = 0;
        std::size_t leaves = 0;                 // a power of two; 0 for a list whose stops ascend
        std::vector<std::int64_t> latest_stop;  // node k's children are 2k and 2k + 1; leaves from `leaves`
    };
    std::unordered_map<const std::vector<Programme>*, List> lists;
};

// The same answers as the forms above, without their walk back on overlapping lists.
NowNext now_next(const GuideIndex& index, const Guide& guide, GuideOverlaps& overlaps, std::uint64_t channel_id);
NowNextRef now_next_ref(const GuideIndex& index, const Guide& guide, GuideOverlaps& overlaps,
                        std::uint64_t channel_id, std::int64_t now);

}  // namespace morvane
