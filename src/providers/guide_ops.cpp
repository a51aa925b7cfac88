#include "providers/guide_ops.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_map>

#include "common/ascii_text.hpp"
#include "common/unicode.hpp"
#include "model/orders.hpp"

namespace morvane {
namespace {

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool is_kept_class(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Full lower-case mapping of one character on its own, so no context (final sigma) applies.
void append_lower(std::string& out, UChar32 c) {
    // Two units hold any code point, as a surrogate pair when needed. The empty locale is ICU's
    // root locale, so the result does not change with the user's language.
    UChar in[2];
    int32_t in_len = 0;
    U16_APPEND_UNSAFE(in, in_len, c);
    UChar lowered[8];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = u_strToLower(lowered, 8, in, in_len, "", &err);
    if (U_FAILURE(err)) {
        append_utf8(out, static_cast<char32_t>(c));
        return;
    }
    // One character can lower to several: U+0130 becomes "i" followed by a combining dot, and both
    // are appended.
    for (int32_t i = 0; i < n;) {
        UChar32 d;
        U16_NEXT_UNSAFE(lowered, i, d);
        append_utf8(out, static_cast<char32_t>(d));
    }
}

}  // namespace

void order_programmes(std::vector<Programme>& list) {
    const bool ordered = std::is_sorted(list.begin(), list.end(),
                                        [](const Programme& a, const Programme& b) { return a.start < b.start; });
    if (!ordered) sort_programmes(list);
}

// An imported list replaces the stored one for the same key whole, without joining the two. Keys
// absent from the import keep their names and programmes.
void merge_guide(Guide& stored, Guide imported) {
    for (auto& [id, name] : imported.names) stored.names.insert_or_assign(id, std::move(name));
    for (auto& [id, list] : imported.programmes) {
        order_programmes(list);
        stored.programmes.insert_or_assign(id, std::move(list));
    }
}

void prune_guide(Guide& guide) { prune_guide(guide, unix_now()); }

void prune_guide(Guide& guide, std::int64_t now) {
    // One day of past programmes stays. With now = 100000 the cutoff is 13600: a stop of 13600
    // goes, 13601 stays.
    const std::int64_t cutoff = now - 86400;
    for (auto it = guide.programmes.begin(); it != guide.programmes.end();) {
        auto& list = it->second;
        std::erase_if(list, [cutoff](const Programme& p) { return p.stop <= cutoff; });
        it = list.empty() ? guide.programmes.erase(it) : std::next(it);
    }
}

// Makes spellings comparable: "BBC One-HD" and "bbc one hd" both give "bbconehd". A name without
// letters or digits gives an empty string.
std::string normalize_channel_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(name.size());
    for (int32_t i = 0; i < length;) {
        const std::uint8_t b = s[i];
        if (b < 0x80) {  // ASCII: letters and digits are the only kept classes
            ++i;
            const char l = ascii_lower(static_cast<char>(b));
            if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) out.push_back(l);
            continue;
        }
        UChar32 c;
        // U8_NEXT moves i past the sequence and sets c negative when it is malformed, so broken
        // bytes are skipped.
        U8_NEXT(s, i, length, c);
        if (c >= 0 && is_kept_class(c)) append_lower(out, c);
    }
    return out;
}

GuideIndex build_guide_index(const std::vector<Channel>& channels, const Guide& guide) {
    std::vector<const std::string*> keys;
    keys.reserve(guide.programmes.size());
    for (const auto& entry : guide.programmes) keys.push_back(&entry.first);
    sort_guide_keys(keys);

    std::unordered_map<std::string, const std::string*> by_id, by_name;
    by_id.reserve(keys.size());
    by_name.reserve(keys.size() * 2);
    for (const std::string* key : keys) {
        // try_emplace keeps the first entry, so when ids differ only in case the order from
        // sort_guide_keys decides.
        by_id.try_emplace(to_lower(*key), key);
        auto name = guide.names.find(*key);
        if (name != guide.names.end()) by_name.try_emplace(normalize_channel_name(name->second), key);
    }
    // Keys serve as names too, but only after all display names are in, so a display name wins a
    // clash.
    for (const auto& entry : guide.programmes) by_name.try_emplace(normalize_channel_name(entry.first), &entry.first);

    GuideIndex index;
    index.reserve(channels.size());
    for (const Channel& ch : channels) {
        // A matching id beats the name; an unknown id falls through to the name lookup.
        if (!is_blank(ch.epg_id)) {
            auto hit = by_id.find(to_lower(ch.epg_id));
            if (hit != by_id.end()) {
                index.insert_or_assign(ch.id, *hit->second);
                continue;
            }
        }
        const std::string n = normalize_channel_name(ch.name);
        if (n.empty()) continue;
        auto hit = by_name.find(n);
        if (hit != by_name.end()) index.insert_or_assign(ch.id, *hit->second);
    }
    return index;
}

namespace {

// Programmes per leaf of an overlaps tree: a leaf's run is scanned, which keeps the tree at half a
// stop or less per programme.
constexpr std::size_t kRun = 8;

const std::vector<Programme>* programme_list(const GuideIndex& index, const Guide& guide, std::uint64_t channel_id) {
    auto key = index.find(channel_id);
    if (key == index.end()) return nullptr;
    auto found = guide.programmes.find(key->second);
    return found == guide.programmes.end() ? nullptr : &found->second;
}

GuideOverlaps::List list_overlaps(const std::vector<Programme>& list) {
    GuideOverlaps::List out;
    out.first = list.data();
    out.size = list.size();
    std::size_t j = 1;
    while (j < list.size() && list[j - 1].start <= list[j].start && list[j - 1].stop <= list[j].stop) ++j;
    if (j >= list.size()) return out;
    const std::size_t runs = (list.size() + kRun - 1) / kRun;
    std::size_t leaves = 1;
    while (leaves < runs) leaves *= 2;
    out.leaves = leaves;
    auto& tree = out.latest_stop;
    tree.assign(2 * leaves, std::numeric_limits<std::int64_t>::min());
    for (std::size_t p = 0; p < list.size(); ++p) {
        std::int64_t& leaf = tree[leaves + p / kRun];
        leaf = std::max(leaf, list[p].stop);
    }
    for (std::size_t k = leaves - 1; k >= 1; --k) tree[k] = std::max(tree[2 * k], tree[2 * k + 1]);
    return out;
}

// The last programme before `end` whose stop is later than now.
const Programme* last_still_on(const std::vector<Programme>& list, const GuideOverlaps::List& overlaps,
                               std::size_t end, std::int64_t now) {
    const std::size_t whole_runs = end / kRun;
    for (std::size_t p = end; p > whole_runs * kRun;) {
        --p;
        if (list[p].stop > now) return &list[p];
    }
    const auto& tree = overlaps.latest_stop;
    // The nodes that cover runs [0, whole_runs), right to left. lo starts at the first leaf, so its
    // side adds a node only at the root, when every run is asked for.
    std::size_t lo = overlaps.leaves, hi = overlaps.leaves + whole_runs, node = 0;
    while (lo < hi && node == 0) {
        if ((hi & 1) != 0 && tree[hi - 1] > now) node = hi - 1;
        else if ((lo & 1) != 0 && tree[lo] > now) node = lo;
        lo >>= 1;
        hi >>= 1;
    }
    if (node == 0) return nullptr;
    while (node < overlaps.leaves) node = tree[2 * node + 1] > now ? 2 * node + 1 : 2 * node;
    const std::size_t run = node - overlaps.leaves;
    for (std::size_t p = std::min(list.size(), (run + 1) * kRun); p > run * kRun;) {
        --p;
        if (list[p].stop > now) return &list[p];
    }
    return nullptr;
}

// `overlaps` null: walk back; otherwise the list's entry, made when first needed.
NowNextRef now_next_in(const std::vector<Programme>& list, GuideOverlaps* overlaps, std::int64_t now) {
    // First programme whose stop is later than now; stops ascend with the starts.
    std::size_t i = 0;
    if (!list.empty()) {
        std::size_t base = 0, size = list.size();
        while (size > 1) {
            const std::size_t half = size / 2;
            if (list[base + half].stop <= now) base += half;
            size -= half;
        }
        i = list[base].stop <= now ? base + 1 : base;
    }
    if (i < list.size() && list[i].start <= now) return {&list[i], i + 1 < list.size() ? &list[i + 1] : nullptr};
    // The search takes the stops as rising, which holds only while programmes do not overlap. Real
    // guides overlap (a long programme listed before shorter ones inside it), and then the search
    // can land past one that is still on: look among those started by now, latest first.
    const auto started = std::upper_bound(list.begin(), list.end(), now,
                                          [](std::int64_t t, const Programme& p) { return t < p.start; });
    const Programme* next = started == list.end() ? nullptr : &*started;
    if (overlaps) {
        GuideOverlaps::List& known = overlaps->lists[&list];
        if (known.first != list.data() || known.size != list.size()) known = list_overlaps(list);
        // With starts and stops both rising the search was exact: everything before it has ended.
        if (known.leaves == 0) return {nullptr, next};
        return {last_still_on(list, known, static_cast<std::size_t>(started - list.begin()), now), next};
    }
    for (auto it = started; it != list.begin();) {
        --it;
        if (it->stop > now) return {&*it, next};
    }
    return {nullptr, next};
}

NowNext copies(const NowNextRef& r) {
    NowNext result;
    if (r.now) result.now = *r.now;
    if (r.next) result.next = *r.next;
    return result;
}

}  // namespace

NowNext now_next(const GuideIndex& index, const Guide& guide, std::uint64_t channel_id) {
    return now_next(index, guide, channel_id, unix_now());
}

NowNext now_next(const GuideIndex& index, const Guide& guide, std::uint64_t channel_id, std::int64_t now) {
    return copies(now_next_ref(index, guide, channel_id, now));
}

NowNextRef now_next_ref(const GuideIndex& index, const Guide& guide, std::uint64_t channel_id, std::int64_t now) {
    const std::vector<Programme>* list = programme_list(index, guide, channel_id);
    return list ? now_next_in(*list, nullptr, now) : NowNextRef{};
}

NowNext now_next(const GuideIndex& index, const Guide& guide, GuideOverlaps& overlaps, std::uint64_t channel_id) {
    return copies(now_next_ref(index, guide, overlaps, channel_id, unix_now()));
}

NowNextRef now_next_ref(const GuideIndex& index, const Guide& guide, GuideOverlaps& overlaps,
                        std::uint64_t channel_id, std::int64_t now) {
    const std::vector<Programme>* list = programme_list(index, guide, channel_id);
    return list ? now_next_in(*list, &overlaps, now) : NowNextRef{};
}

}  // namespace morvane
