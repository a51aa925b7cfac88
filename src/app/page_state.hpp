#pragma once
// The small records the App keeps for its pages and windows between frames.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/guide.hpp"
#include "model/library.hpp"
#include "providers/jobs.hpp"

namespace morvane {

// A page's category choice: nothing for "All", else a provider's category.
struct CategoryFilter {
    struct Choice {
        std::uint64_t provider_id = 0;
        std::string category_id;
        bool operator==(const Choice&) const = default;
    };
    std::optional<Choice> choice;
    bool operator==(const CategoryFilter&) const = default;
};

// The filter as a self-delimiting text (the category id carries its length), so that no filter and
// search text pair can give the key of another pair.
std::string category_filter_text(const CategoryFilter& filter);

// The add-provider form. `xtream` false: the kind "M3U playlist" is chosen.
struct ProviderForm {
    std::string name;
    std::string playlist;
    std::string server;
    std::string username;
    std::string password;
    std::string guide;
    std::string message;
    bool xtream = false;
};

struct Notification {
    std::string message;
    bool is_error = false;
    std::string title;
};

struct GuideSelection {
    std::uint64_t channel_id = 0;
    Programme programme;
};

enum class GuideAction { RecordProgramme = 1, TimerOptions = 2, PlayChannel = 3 };

struct GuideActionSlot {
    bool clicked = false;
    GuideAction action = GuideAction::PlayChannel;
};

// A page's filtered list (positions in one of the library's lists, in library order) and the key
// it was built for; rebuilt only when the key changes.
struct ListCache {
    std::string cache_key;
    std::vector<std::size_t> rows;
};
// The Live TV rows: positions in the library's channels.
using LiveListCache = ListCache;

// The TV Guide's row list (channel ids, in library order) and what it was built from.
struct GuideRowCache {
    std::uint64_t generation = 0;  // 0: not built yet
    std::size_t channel_count = 0;
    std::string find;  // guide_find as typed
    std::vector<std::uint64_t> rows;
};

// What the TV Guide works out once per programme list it draws, kept for the generation: for each
// guide key, the latest stop among the first i+1 programmes of its list (programmes can overlap,
// so stops alone do not rise with the starts, but these do, and a binary search on them finds the
// first programme that can still reach into the window), and each block's time line once drawn,
// for the local zone they were written in.
// A channel's blocks that show in one window, in painting order (positions in its list), for the
// row's pixel grid (the fraction of a pixel its left edge lies at).
struct GuideVisibleBlocks {
    bool built = false;
    std::int64_t window_start = 0, window_end = 0;
    float pixel_phase = 0.0f;
    std::vector<std::size_t> positions;
};

struct GuideListCache {
    struct List {
        const Programme* data = nullptr;  // the list they were built for
        std::size_t size = 0;
        std::vector<std::int64_t> latest_stop;
        std::vector<std::string> times;  // "" until drawn
        // The blocks that show in the window below (guide_visible_blocks), kept while it stays.
        GuideVisibleBlocks visible;
    };
    std::uint64_t generation = 0;
    std::string zone;
    std::unordered_map<std::string, List> lists;
};

// The Search page's hits, as positions in the library's lists, at most 200 per kind.
struct SearchHits {
    std::string searched;   // the lowered text they were found for
    bool too_short = true;  // fewer than two characters: nothing was searched
    std::vector<std::size_t> channels, movies, series;
    bool empty() const { return channels.empty() && movies.empty() && series.empty(); }
};

struct SearchCache {
    std::uint64_t generation = 0;  // 0: not built yet
    std::size_t channel_count = 0, movie_count = 0, series_count = 0;
    std::string text;  // search_text as typed
    SearchHits hits;
};

// A Now on TV row: a channel with the programme on now.
struct NowOnTvRow {
    const Channel* channel = nullptr;
    const Programme* programme = nullptr;
};

// The Dashboard's lists that depend only on the library and the guide index.
struct DashboardCache {
    std::uint64_t generation = 0;  // 0: not built yet
    std::uint64_t favorites_generation = 0;
    std::size_t channel_count = 0, favorite_count = 0;
    std::vector<Channel> favorite_channels;
    std::vector<Channel> first_mapped;  // the first 60 channels the guide index maps
    // The Now on TV rows of the list shown, kept for the second and the zone they were found in;
    // their texts are made when first drawn. Cleared with the lists.
    struct OnNow {
        const std::vector<Channel>* list = nullptr;
        std::int64_t second = 0;
        std::uint64_t zone = 0;
        std::vector<NowOnTvRow> rows;
        std::vector<std::string> texts;
    } on_now;
};

// Library channels per provider id, counted once per library change (the guide generation).
struct ProviderChannelCounts {
    std::uint64_t generation = 0;
    std::unordered_map<std::uint64_t, std::size_t> counts;
};

// The New timer form's channel picker: at most 300 positions in the library's channels, whether
// more channels matched, and the key they were built for.
struct ChannelPickerCache {
    std::string cache_key;
    std::vector<std::size_t> rows;
    bool more = false;
};

// A background job left by the Providers page: the busy text and the work.
struct PendingJob {
    std::string text;
    JobFn job;
};

}  // namespace morvane
