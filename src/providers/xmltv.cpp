#include "providers/xmltv.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "common/unicode.hpp"
#include "providers/guide_ops.hpp"
#include "providers/xml_tokenizer.hpp"

namespace morvane {
namespace {

// Text content decoded as UTF-8 and unescaped; a failure counts as the empty text.
void decode_text(std::string_view raw, std::string& out) {
    if (!is_valid_utf8(raw) || !xml_unescape(raw, out)) out.clear();
}

void fill_if_empty(std::string& field, std::string_view raw) {
    if (field.empty()) decode_text(raw, field);
}

// "+5", "-5" or two digits.
std::optional<int> read_offset_pair(std::string_view p) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(p[0]) && digit(p[1])) return (p[0] - '0') * 10 + (p[1] - '0');
    if ((p[0] == '+' || p[0] == '-') && digit(p[1])) return p[0] == '-' ? -(p[1] - '0') : p[1] - '0';
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> parse_xmltv_time(std::string_view text) {
    const std::string_view s = trim(text);
    std::size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
    if (digits != 10 && digits != 12 && digits != 14) return std::nullopt;
    auto num = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    const int year = num(0, 4), month = num(4, 2), day = num(6, 2), hour = num(8, 2);
    const int minute = digits >= 12 ? num(10, 2) : 0;
    int second = digits == 14 ? num(12, 2) : 0;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    if (second == 60) second = 59;
    std::int64_t t = static_cast<std::int64_t>(sys_days{date}.time_since_epoch().count()) * 86400 +
                     hour * 3600 + minute * 60 + second;

    const std::string_view rest = trim(s.substr(digits));
    if (rest.size() >= 5 && (rest[0] == '+' || rest[0] == '-')) {
        for (std::size_t i = 1; i < 5; ++i)
            if (static_cast<unsigned char>(rest[i]) >= 0x80) return std::nullopt;
        const auto h = read_offset_pair(rest.substr(1, 2));
        const auto m = read_offset_pair(rest.substr(3, 2));
        if (!h || !m) return std::nullopt;
        const std::int64_t offset = std::int64_t{*h} * 3600 + std::int64_t{*m} * 60;
        t = rest[0] == '+' ? t - offset : t + offset;
    }
    return t;
}

Result<Guide> parse_xmltv(std::string_view document) {
    Guide guide;
    std::string_view element;                // current element
    std::optional<std::string> channel;      // current channel
    // The open programme; its key buffer is reused from one programme to the next.
    bool open = false;
    std::string open_key;
    Programme programme;
    bool tv_seen = false;
    std::size_t stored = 0;
    std::string start_text, stop_text;       // reused attribute buffers
    // Programmes of one channel usually come together: remember the last list used.
    const std::string* last_key = nullptr;
    std::vector<Programme>* last_list = nullptr;

    XmlTokenizer reader(document);
    for (;;) {
        const XmlEvent e = reader.next();
        if (e == XmlEvent::Eof) break;
        if (e == XmlEvent::Error) {
            if (stored > 0) break;
            return make_error("Not a readable XMLTV guide: " + reader.error());
        }
        switch (e) {
            case XmlEvent::Start:
            case XmlEvent::Empty: {
                const XmlTag& tag = reader.tag();
                if (tag.name == "tv") {
                    tv_seen = true;
                } else if (tag.name == "channel") {
                    channel = xml_attr(tag, "id");
                } else if (tag.name == "programme") {
                    xml_attr_into(tag, "start", start_text);
                    xml_attr_into(tag, "stop", stop_text);
                    const auto start = parse_xmltv_time(start_text);
                    const auto stop = parse_xmltv_time(stop_text);
                    if (start && stop) {
                        open = true;
                        xml_attr_into(tag, "channel", open_key);
                        programme = Programme{};
                        programme.start = *start;
                        programme.stop = *stop;
                    }
                } else {
                    element = tag.name;
                }
                break;
            }
            case XmlEvent::End:
                if (reader.tag().name == "channel") {
                    channel.reset();
                } else if (reader.tag().name == "programme" && open) {
                    if (programme.title.empty()) programme.title = "Untitled";
                    if (!last_key || *last_key != open_key) {
                        auto [it, inserted] = guide.programmes.try_emplace(open_key);
                        last_key = &it->first;
                        last_list = &it->second;
                    }
                    last_list->push_back(std::move(programme));
                    ++stored;
                    open = false;
                }
                element = {};
                break;
            case XmlEvent::Text:
                if (open) {
                    Programme& p = programme;
                    if (element == "title") fill_if_empty(p.title, reader.text());
                    else if (element == "sub-title") fill_if_empty(p.subtitle, reader.text());
                    else if (element == "desc") fill_if_empty(p.description, reader.text());
                    else if (element == "category") fill_if_empty(p.category, reader.text());
                } else if (channel && element == "display-name") {
                    auto [it, inserted] = guide.names.try_emplace(*channel);
                    if (inserted) decode_text(reader.text(), it->second);
                }
                break;
            case XmlEvent::CData:
                if (open) {
                    Programme& p = programme;
                    std::string* field = element == "desc" ? &p.description : element == "title" ? &p.title : nullptr;
                    if (field && field->empty()) *field = to_valid_utf8(reader.text());
                }
                break;
            default: break;
        }
    }
    if (stored == 0 && !tv_seen) return make_error("That file is not an XMLTV guide.");
    for (auto& [key, list] : guide.programmes) order_programmes(list);
    return guide;
}

}  // namespace morvane
