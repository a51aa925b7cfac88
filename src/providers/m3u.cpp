#include "providers/m3u.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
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

// short_hash_id into 24 bytes at out.
void short_hash_into(std::string_view text, char* out) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto digest = sha256(text);
    for (std::size_t i = 0; i < kShortHashLength / 2; ++i) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 0x0F];
    }
}

// Builds channels and categories entry by entry.
class PlaylistBuilder {
public:
    explicit PlaylistBuilder(std::uint64_t provider_id) : provider_id_(provider_id) {}

    void add(std::string_view header, std::string_view address) {
        scan::lower_ascii_into(header, lowered_);
        const auto tvg_id = find_attribute(header, lowered_, "tvg-id");
        const auto logo = find_attribute(header, lowered_, "tvg-logo");
        const auto group_attr = find_attribute(header, lowered_, "group-title");

        // Filled where it stays in the list; its fields are the key hashed into the external id
        // at the end, with the others.
        Channel& ch = playlist.channels.emplace_back();
        ch.provider_id = provider_id_;
        const std::size_t comma = header.rfind(',');
        if (comma == std::string_view::npos) ch.name = "Channel";
        else ch.name = trim(header.substr(comma + 1));
        if (logo) ch.logo_url = *logo;
        ch.stream_url = address;
        if (tvg_id) ch.epg_id = *tvg_id;
        keyed_by_tvg_id_.push_back(tvg_id.has_value());
        ch.external_id.resize(kShortHashLength);  // the digits are written in by the hash
        ch.category_id = category_for(group_attr ? *group_attr : std::string_view("Uncategorized"));
    }

    M3uPlaylist finish() {
        hash_channel_keys();
        playlist.categories = std::move(categories_);
        if (playlist.categories.size() >= 2) sort_m3u_categories(playlist.categories);
        return std::move(playlist);
    }

    M3uPlaylist playlist;

private:
    // A hash each, the bulk of a large playlist's cost, so a large playlist shares it out among a
    // few threads; the id texts are then made here, on the calling thread.
    void hash_channel_keys() {
        auto& channels = playlist.channels;
        const std::size_t n = channels.size();
        // The key: the tvg-id when the entry has one, else the name; a bar; the address.
        auto hash_range = [&](std::size_t from, std::size_t to) {
            std::string key;
            for (std::size_t i = from; i < to; ++i) {
                Channel& ch = channels[i];
                key.assign(keyed_by_tvg_id_[i] ? ch.epg_id : ch.name);
                key += '|';
                key += ch.stream_url;
                short_hash_into(key, ch.external_id.data());
            }
        };
        const std::size_t workers = n < 16384 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
        std::vector<std::thread> helpers;
        for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(hash_range, n * w / workers, n * (w + 1) / workers);
        hash_range(0, n / workers);
        for (auto& t : helpers) t.join();
    }

    // Groups that differ only in ASCII letter case share the category that took the first in,
    // and every channel of them carries that category's id.
    const std::string& category_for(std::string_view group) {
        scan::lower_ascii_into(group, group_key_);
        // Entries of one group usually come together.
        if (last_category_ < categories_.size() && group_key_ == last_group_key_)
            return categories_[last_category_].external_id;
        auto [it, inserted] = category_by_key_.try_emplace(group_key_, categories_.size());
        if (inserted) {
            Category c;
            c.provider_id = provider_id_;
            c.external_id = short_hash_id(group);
            c.name = group;
            c.content = ContentKind::Live;
            categories_.push_back(std::move(c));
        }
        last_group_key_ = group_key_;
        last_category_ = it->second;
        return categories_[it->second].external_id;
    }

    std::uint64_t provider_id_;
    std::string lowered_, group_key_, last_group_key_;
    std::vector<bool> keyed_by_tvg_id_;  // per channel: its key starts with epg_id, not the name
    std::size_t last_category_ = static_cast<std::size_t>(-1);
    std::unordered_map<std::string, std::size_t> category_by_key_;
    std::vector<Category> categories_;
};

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

    PlaylistBuilder builder(provider_id);
    // Two lines of about a hundred bytes an entry, as a rule; a guess too high costs address space only.
    builder.playlist.channels.reserve(text.size() / 160 + 16);
    std::string_view header = text.substr(0, text.find('\n'));
    if (!header.empty() && header.back() == '\r') header.remove_suffix(1);
    if (auto url = m3u_attribute(header, "url-tvg")) builder.playlist.guide_url = std::move(url);
    else if (auto x = m3u_attribute(header, "x-tvg-url")) builder.playlist.guide_url = std::move(x);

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
            builder.add(pending, line);
            has_pending = false;
        }
    }
    return builder.finish();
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
