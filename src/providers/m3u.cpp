#include "providers/m3u.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>
#include <unordered_map>

#include "common/ascii_text.hpp"
#include "common/unicode.hpp"
#include "model/orders.hpp"
#include "platform/sha256.hpp"
#include "providers/byte_scan.hpp"
#include "providers/fetch.hpp"
#include "providers/xml_tokenizer.hpp"
#include "providers/xmltv.hpp"

namespace morvane {
namespace {

// The position of the first character at or after p that is not white space. Only looks
// forward, so a line with many near-misses and a long blank tail stays linear.
std::size_t skip_white_space(std::string_view line, std::size_t p) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto length = static_cast<std::int32_t>(line.size());
    auto i = static_cast<std::int32_t>(p);
    while (i < length) {
        const std::uint8_t b = s[i];
        if (b < 0x80) {  // the ASCII members of White_Space: tab to carriage return, and space
            if (b != ' ' && (b < '\t' || b > '\r')) break;
            ++i;
            continue;
        }
        std::int32_t next = i;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        i = next;
    }
    return static_cast<std::size_t>(i);
}

// lowered is line with A-Z lowered (same byte positions); lowered_name likewise.
std::optional<std::string_view> find_attribute(std::string_view line, std::string_view lowered,
                                               std::string_view lowered_name) {
    std::size_t pos = 0;
    for (;;) {
        const std::size_t found = scan::find_text(lowered, lowered_name, pos);
        if (found == std::string_view::npos) return std::nullopt;
        std::size_t p = found + lowered_name.size();
        auto skip_space = [&] { p = skip_white_space(line, p); };
        skip_space();
        if (p < line.size() && line[p] == '=') {
            ++p;
            skip_space();
            if (p < line.size() && line[p] == '"') {
                ++p;
                const std::size_t close = line.find('"', p);
                if (close != std::string_view::npos) return line.substr(p, close - p);
            }
        }
        pos = p;
    }
}

bool is_entry_header(std::string_view line) { return starts_with_ascii_ci(line, "#EXTINF"); }

constexpr std::size_t kShortHashLength = 24;
// A playlist shorter than this is read on the calling thread; longer ones by up to 8 threads,
// each taking at least this much of the text.
constexpr std::size_t kBytesPerThread = std::size_t{1} << 20;

// short_hash_id into 24 bytes at out.
void short_hash_into(std::string_view text, char* out) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto digest = sha256(text);
    for (std::size_t i = 0; i < kShortHashLength / 2; ++i) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 0x0F];
    }
}

// Calls on_entry(header, address) for every entry of one stretch of the text: an entry header
// waits for the next line that is neither empty nor a comment, and a later header takes its place.
template <class OnEntry>
void for_each_entry(std::string_view text, OnEntry&& on_entry) {
    // The entry header waiting for its address: a view of the text, or of pending_copy when its
    // line had carriage returns taken out.
    std::string_view pending;
    std::string pending_copy;
    bool has_pending = false;
    std::string stripped;  // a line with carriage returns inside it, without them
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // The usual endings, LF and CRLF, in one look; any other carriage return the long way.
        const char* const begin = text.data() + pos;
        const char* const limit = text.data() + text.size();
        const char* stop = scan::find_either(begin, limit, '\n', '\r');
        std::string_view line;
        if (stop == limit || *stop == '\n' || (stop + 1 < limit && stop[1] == '\n')) {
            line = std::string_view(begin, static_cast<std::size_t>(stop - begin));
            pos += line.size() + (stop == limit ? 1 : *stop == '\n' ? 1 : 2);
        } else {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            line = text.substr(pos, end - pos);
            pos = end + 1;
            stripped.clear();
            for (std::size_t from = 0; from <= line.size();) {
                std::size_t to = line.find('\r', from);
                if (to == std::string_view::npos) to = line.size();
                stripped.append(line.substr(from, to - from));
                from = to + 1;
            }
            line = stripped;
        }
        const bool in_text = line.data() != stripped.data();
        line = trim(line);
        if (is_entry_header(line)) {
            if (in_text) {
                pending = line;
            } else {
                pending_copy.assign(line);
                pending = pending_copy;
            }
            has_pending = true;
        } else if (has_pending && !line.empty() && line[0] != '#') {
            on_entry(pending, line);
            has_pending = false;
        }
    }
}

// Fills the channels of one stretch of the playlist, entry by entry, in the places counted out
// for them, and gathers the stretch's categories. Each on a cache line of its own, as the builders
// of neighbouring stretches work side by side on other threads.
class alignas(64) PlaylistBuilder {
public:
    PlaylistBuilder(std::uint64_t provider_id, Channel* out, std::size_t count) : provider_id_(provider_id), out_(out) {
        category_of.reserve(count);
    }

    void add(std::string_view header, std::string_view address) {
        scan::lower_ascii_into(header, lowered_);
        const auto tvg_id = find_attribute(header, lowered_, "tvg-id");
        const auto logo = find_attribute(header, lowered_, "tvg-logo");
        const auto group_attr = find_attribute(header, lowered_, "group-title");

        Channel& ch = out_[count_++];
        ch.provider_id = provider_id_;
        const std::size_t comma = header.rfind(',');
        if (comma == std::string_view::npos) ch.name = "Channel";
        else ch.name = trim(header.substr(comma + 1));
        if (logo) ch.logo_url = *logo;
        ch.stream_url = address;
        if (tvg_id) ch.epg_id = *tvg_id;
        // The key: the tvg-id when the entry has one, else the name; a bar; the address.
        key_.assign(tvg_id ? *tvg_id : std::string_view(ch.name));
        key_ += '|';
        key_ += address;
        ch.external_id.resize(kShortHashLength);
        short_hash_into(key_, ch.external_id.data());
        const std::size_t category = category_for(group_attr ? *group_attr : std::string_view("Uncategorized"));
        ch.category_id = categories[category].external_id;
        category_of.push_back(static_cast<std::uint32_t>(category));
    }

    std::span<Channel> channels() const { return {out_, count_}; }

    std::vector<Category> categories;     // in the order their groups first came
    std::vector<std::string> group_keys;  // each category's group with A-Z lowered
    std::vector<std::uint32_t> category_of;  // each channel's category, by its place in `categories`

private:
    // Groups that differ only in ASCII letter case share the category that took the first in,
    // and every channel of them carries that category's id.
    std::size_t category_for(std::string_view group) {
        scan::lower_ascii_into(group, group_key_);
        // Entries of one group usually come together.
        if (last_category_ < categories.size() && group_key_ == group_keys[last_category_]) return last_category_;
        auto [it, inserted] = category_by_key_.try_emplace(group_key_, categories.size());
        if (inserted) {
            Category c;
            c.provider_id = provider_id_;
            c.external_id = short_hash_id(group);
            c.name = group;
            c.content = ContentKind::Live;
            categories.push_back(std::move(c));
            group_keys.push_back(group_key_);
        }
        last_category_ = it->second;
        return last_category_;
    }

    std::uint64_t provider_id_;
    Channel* out_;
    std::size_t count_ = 0;
    std::string lowered_, group_key_, key_;
    std::size_t last_category_ = static_cast<std::size_t>(-1);
    std::unordered_map<std::string, std::size_t> category_by_key_;
};

// The text cut into at most `parts` stretches that can be read apart: each after the first
// begins a line with "#EXTINF", so no header waits across a cut (a new header replaces a
// waiting one anyway).
std::vector<std::string_view> cut_at_entries(std::string_view text, std::size_t parts) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (std::size_t k = 1; k < parts && from < text.size(); ++k) {
        std::size_t at = std::max(from + 1, text.size() * k / parts);
        std::size_t cut = std::string_view::npos;
        while (at < text.size()) {
            const std::size_t nl = text.find('\n', at - 1);
            if (nl == std::string_view::npos) break;
            if (is_entry_header(text.substr(nl + 1))) {
                cut = nl + 1;
                break;
            }
            at = nl + 2;
        }
        if (cut == std::string_view::npos) break;
        out.push_back(text.substr(from, cut - from));
        from = cut;
    }
    out.push_back(text.substr(from));
    return out;
}

// work(k) for k in [0, n), each on a thread of its own but the first, which runs here.
template <class Work>
void on_threads(std::size_t n, Work&& work) {
    std::vector<std::jthread> helpers;
    for (std::size_t k = 1; k < n; ++k) helpers.emplace_back([&work, k] { work(k); });
    work(0);
}

// The stretches' categories as one list in text order: a group met again in a later stretch, in
// any ASCII case, keeps the category (and spelling) of its first appearance, and the channels of
// the later stretch are given its id, one thread a stretch.
std::vector<Category> join_categories(std::vector<PlaylistBuilder>& parts) {
    std::vector<Category> all;
    std::unordered_map<std::string, std::size_t> category_by_key;
    // Per stretch, for each of its categories: the category whose id its channels take instead, or
    // kSame.
    constexpr std::size_t kSame = static_cast<std::size_t>(-1);
    std::vector<std::vector<std::size_t>> renamed(parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        auto& part = parts[k];
        renamed[k].assign(part.categories.size(), kSame);
        for (std::size_t c = 0; c < part.categories.size(); ++c) {
            auto [it, inserted] = category_by_key.try_emplace(part.group_keys[c], all.size());
            if (inserted) all.push_back(std::move(part.categories[c]));
            else if (all[it->second].external_id != part.categories[c].external_id)
                renamed[k][c] = it->second;
        }
    }
    on_threads(parts.size(), [&](std::size_t k) {
        const auto& to = renamed[k];
        if (std::all_of(to.begin(), to.end(), [](std::size_t c) { return c == kSame; })) return;
        const auto channels = parts[k].channels();
        for (std::size_t i = 0; i < channels.size(); ++i) {
            if (const std::size_t c = to[parts[k].category_of[i]]; c != kSame) channels[i].category_id = all[c].external_id;
        }
    });
    return all;
}

}  // namespace

std::string short_hash_id(std::string_view text) {
    std::string out(kShortHashLength, '0');
    short_hash_into(text, out.data());
    return out;
}

std::optional<std::string> m3u_attribute(std::string_view line, std::string_view name) {
    std::string lowered, lowered_name;
    ascii_lower_into(line, lowered);
    ascii_lower_into(name, lowered_name);
    auto v = find_attribute(line, lowered, lowered_name);
    if (!v) return std::nullopt;
    return std::string(*v);
}

Result<M3uPlaylist> read_m3u_playlist(std::string_view bytes, std::uint64_t provider_id) {
    std::string repaired;
    std::string_view text = bytes;
    if (!simdjson::validate_utf8(bytes.data(), bytes.size())) {
        repaired = to_valid_utf8(bytes);
        text = repaired;
    }
    if (text.find("#EXTINF") == std::string_view::npos)
        return make_error("That doesn't look like an M3U playlist (no #EXTINF lines).");

    M3uPlaylist playlist;
    std::string_view header = text.substr(0, text.find('\n'));
    if (!header.empty() && header.back() == '\r') header.remove_suffix(1);
    if (auto url = m3u_attribute(header, "url-tvg")) playlist.guide_url = std::move(url);
    else if (auto x = m3u_attribute(header, "x-tvg-url")) playlist.guide_url = std::move(x);

    // A large playlist is read in a few stretches at once: making its records and hashing their
    // keys is most of an import's cost. The entries are counted first, so that each stretch
    // fills its own part of the one list.
    const std::size_t threads = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), text.size() / kBytesPerThread), 1, 8);
    const auto stretches = cut_at_entries(text, threads);
    std::vector<std::size_t> counts(stretches.size());
    on_threads(stretches.size(), [&](std::size_t k) {
        std::size_t n = 0;  // counted here, not in the shared list the other threads write beside
        for_each_entry(stretches[k], [&n](std::string_view, std::string_view) { ++n; });
        counts[k] = n;
    });
    std::size_t total = 0;
    for (const std::size_t n : counts) total += n;
    playlist.channels.resize(total);
    std::vector<PlaylistBuilder> parts;
    parts.reserve(stretches.size());
    for (std::size_t k = 0, at = 0; k < stretches.size(); at += counts[k++])
        parts.emplace_back(provider_id, playlist.channels.data() + at, counts[k]);
    on_threads(stretches.size(), [&](std::size_t k) {
        for_each_entry(stretches[k], [&](std::string_view header, std::string_view address) { parts[k].add(header, address); });
    });
    playlist.categories = join_categories(parts);
    if (playlist.categories.size() >= 2) sort_m3u_categories(playlist.categories);
    return playlist;
}

Result<ImportResult> refresh_m3u_provider(Provider provider) {
    auto bytes = fetch_source(provider.playlist_url, 45);
    if (!bytes) return make_error(bytes.error());
    auto playlist = read_m3u_playlist(*bytes, provider.id);
    if (!playlist) return make_error(playlist.error());
    bytes = std::string();  // the playlist text is no longer needed while the guide loads

    if (provider.epg_url.empty() && playlist->guide_url) provider.epg_url = *playlist->guide_url;

    ImportResult result;
    result.summary = std::to_string(playlist->channels.size()) + " channels in " +
                     std::to_string(playlist->categories.size()) + " groups";
    if (!provider.epg_url.empty()) {
        Result<Guide> guide = fetch_guide(provider.epg_url, 300);
        if (guide) {
            result.summary += ", guide for " + std::to_string(guide->programmes.size()) + " channels";
            result.guide = std::move(*guide);
        } else {
            result.summary += " (guide not loaded: " + guide.error() + ")";
        }
    }
    provider.last_sync = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    result.provider = std::move(provider);
    result.categories = std::move(playlist->categories);
    result.channels = std::move(playlist->channels);
    return result;
}

}  // namespace morvane
