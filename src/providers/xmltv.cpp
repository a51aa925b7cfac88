/*
 * Turns an XMLTV document into a Guide in a single pass over the tokenizer's events. Start events
 * set which programme, channel and text element are current, text and CDATA fill the current
 * record, and the End of a programme stores it. Finished programmes wait in blocks, tagged with a
 * list number, until finish() deals them out to one list per channel key and has each list
 * ordered. Timestamps become UTC seconds on the way, and a programme whose start or stop does not
 * read is dropped. Views from the tokenizer last only until its next event, so kept values are
 * decoded into strings at once.
 */
#include "providers/xmltv.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/unicode.hpp"
#include "providers/guide_ops.hpp"
#include "providers/xml_tokenizer.hpp"

namespace morvane {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (Howard Hinnant's algorithm).
std::int64_t days_from_civil(int y, int m, int d) {
    // Years are counted from 1 March here, so January and February belong to the year before and a
    // leap day falls at the year's end.
    y -= m <= 2;
    // Division in C++ rounds toward zero; the 399 makes it round down for negative years. January
    // of year 0 arrives as y = -1 and gives era -1 with yoe 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of the March-based year, from 0: 1 March gives 0 and 29 February gives (153 * 11 + 2) /
    // 5 + 28 = 365.
    const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era is 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return std::int64_t{era} * 146097 + doe - 719468;
}

// "+5", "-5" or two digits.
std::optional<int> read_offset_pair(std::string_view p) {
    // Both p[0] and p[1] are read without a length check, so p must hold at least two characters.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(p[0]) && digit(p[1])) return (p[0] - '0') * 10 + (p[1] - '0');
    if ((p[0] == '+' || p[0] == '-') && digit(p[1])) return p[0] == '-' ? -(p[1] - '0') : p[1] - '0';
    return std::nullopt;
}

}  // namespace

// The digit run fixes the precision and whatever follows it may hold an offset. "20240229120000
// +0100" is noon one hour ahead of UTC, so the result is 11:00 UTC that day.
std::optional<std::int64_t> parse_xmltv_time(std::string_view text) {
    const std::string_view s = trim(text);
    std::size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
    if (digits != 10 && digits != 12 && digits != 14) return std::nullopt;
    // Reads only inside the counted digit run, so no character needs checking again; parts the run
    // does not reach stay 0.
    auto num = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    const int year = num(0, 4), month = num(4, 2), day = num(6, 2), hour = num(8, 2);
    const int minute = digits >= 12 ? num(10, 2) : 0;
    int second = digits == 14 ? num(12, 2) : 0;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // The month is tested before it indexes the table, and the leap flag adds one day to February
    // only.
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] + (month == 2 && leap)) return std::nullopt;
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // A leap second is accepted but folded into second 59, so it cannot spill into the next
    // minute.
    if (second == 60) second = 59;
    std::int64_t t = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;

    const std::string_view rest = trim(s.substr(digits));
    // A rest that is shorter than five characters or has no leading sign is ignored and the time
    // counts as UTC. Anything after the fifth character is ignored too.
    if (rest.size() >= 5 && (rest[0] == '+' || rest[0] == '-')) {
        for (std::size_t i = 1; i < 5; ++i)
            if (static_cast<unsigned char>(rest[i]) >= 0x80) return std::nullopt;
        const auto h = read_offset_pair(rest.substr(1, 2));
        const auto m = read_offset_pair(rest.substr(3, 2));
        if (!h || !m) return std::nullopt;
        const std::int64_t offset = std::int64_t{*h} * 3600 + std::int64_t{*m} * 60;
        // The written time is local, so an offset ahead of UTC is taken away: with "+0530" the
        // offset is 19800 seconds and t drops by that much.
        t = rest[0] == '+' ? t - offset : t + offset;
    }
    return t;
}

namespace {

// The elements whose text the reader keeps; every other name is Other.
enum class Element : std::uint8_t { Other, Title, SubTitle, Desc, Category, DisplayName };

// The length picks the one name that could match, so each tag costs at most one string comparison.
// Case matters.
Element element_of(std::string_view name) {
    switch (name.size()) {
        case 4: return name == "desc" ? Element::Desc : Element::Other;
        case 5: return name == "title" ? Element::Title : Element::Other;
        case 8: return name == "category" ? Element::Category : Element::Other;
        case 9: return name == "sub-title" ? Element::SubTitle : Element::Other;
        case 12: return name == "display-name" ? Element::DisplayName : Element::Other;
        default: return Element::Other;
    }
}

// The reading state of one document. Programmes are kept in blocks in document order with the
// number of their list and moved into lists of exactly their size at the end, so a large guide
// holds no half-empty lists at its peak.
class GuideReader {
public:
    Result<Guide> read(XmlTokenizer& reader) {
        for (;;) {
            const XmlEvent e = reader.next();
            if (e == XmlEvent::Eof) break;
            if (e == XmlEvent::Error) {
                // With at least one programme stored, broken markup ends the reading but keeps the
                // result; a programme still open at that point was not stored and is lost.
                if (stored_ > 0) break;
                return make_error("Not a readable XMLTV guide: " + reader.error());
            }
            switch (e) {
                case XmlEvent::Start:
                case XmlEvent::Empty: start(reader.tag(), reader.input_is_utf8()); break;
                case XmlEvent::End: end(reader.tag().name); break;
                case XmlEvent::Text: text(reader.text(), reader.input_is_utf8()); break;
                case XmlEvent::CData: cdata(reader.text(), reader.input_is_utf8()); break;
                default: break;
            }
        }
        // A tv tag without programmes is still a guide, and may carry channel names.
        if (stored_ == 0 && !tv_seen_) return make_error("That file is not an XMLTV guide.");
        return finish();
    }

private:
    struct Stored {
        Programme programme;
        std::uint32_t list;
    };
    static constexpr std::size_t kBlock = 2048;

    void start(const XmlTag& tag, bool utf8) {
        if (tag.name == "programme") {
            open_programme(tag, utf8);
        } else if (tag.name == "channel") {
            xml_attr_into(tag, "id", channel_);
            has_channel_ = true;
        } else if (tag.name == "tv") {
            tv_seen_ = true;
        } else {
            // A nested or unknown tag switches to Other, so text inside it is not taken for the
            // enclosing title or description.
            element_ = element_of(tag.name);
        }
    }

    // The first well-formed start, stop and channel attributes, in one walk.
    void open_programme(const XmlTag& tag, bool utf8) {
        // Slots 0, 1 and 2 are start, stop and channel. A repeated attribute does not overwrite
        // the first, and the walk stops once left reaches 0.
        std::string_view raw[3];
        bool found[3] = {false, false, false};
        int left = 3;
        for_each_xml_attribute(tag.attributes, [&](std::string_view name, std::string_view value) {
            const int k = name == "start" ? 0 : name == "stop" ? 1 : name == "channel" ? 2 : -1;
            if (k >= 0 && !found[k]) {
                found[k] = true;
                raw[k] = value;
                --left;
            }
            return left > 0;
        });
        const auto start = found[0] ? read_time(raw[0], utf8) : std::nullopt;
        // Returning before open_ is set means that, after a closed programme, the texts and End of
        // this one are passed over.
        if (!start) return;
        const auto stop = found[1] ? read_time(raw[1], utf8) : std::nullopt;
        if (!stop) return;
        open_ = true;
        // A missing or undecodable channel does not drop the programme; it is filed under the
        // empty key.
        if (!found[2] || !xml_decode(raw[2], utf8, open_key_)) open_key_.clear();
        programme_ = Programme{};
        programme_.start = *start;
        programme_.stop = *stop;
    }

    std::optional<std::int64_t> read_time(std::string_view raw, bool utf8) {
        // Plain text already known to be UTF-8 is parsed in place, which spares a copy for nearly
        // every timestamp. A failed decode becomes empty text, which has no digits and so gives no
        // time.
        if (raw.find('&') == std::string_view::npos && utf8) return parse_xmltv_time(raw);
        if (!xml_decode(raw, utf8, scratch_)) scratch_.clear();
        return parse_xmltv_time(scratch_);
    }

    void end(std::string_view name) {
        if (name == "channel") {
            has_channel_ = false;
        } else if (open_ && name == "programme") {
            // The fallback waits for the End tag because a title may come anywhere inside the
            // programme.
            if (programme_.title.empty()) programme_.title = "Untitled";
            store();
            open_ = false;
        }
        // Any End tag clears the element, so text that follows a closed child is not added to a
        // field.
        element_ = Element::Other;
    }

    void store() {
        // The flag matters for an empty key: it equals the initial last_key_, and without the flag
        // the first such programme would use list 0 before that list exists.
        if (!has_last_list_ || last_key_ != open_key_) {
            // The size is taken before the insertion, so new keys are numbered 0, 1, 2 and so on,
            // matching the entry pushed to list_sizes_.
            auto [it, inserted] = list_numbers_.try_emplace(open_key_, static_cast<std::uint32_t>(list_numbers_.size()));
            if (inserted) list_sizes_.push_back(0);
            last_list_ = it->second;
            last_key_ = open_key_;
            has_last_list_ = true;
        }
        // A full block is never grown, so stored programmes are not moved by reallocation. 5000
        // programmes make blocks of 2048, 2048 and 904.
        if (blocks_.empty() || blocks_.back().size() == kBlock) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlock);
        }
        blocks_.back().push_back(Stored{std::move(programme_), last_list_});
        ++list_sizes_[last_list_];
        ++stored_;
    }

    static void fill_if_empty(std::string& field, std::string_view raw, bool utf8) {
        // The first text that decodes to something wins; a failed decode leaves the field empty
        // for a later element to fill.
        if (field.empty() && !xml_decode(raw, utf8, field)) field.clear();
    }

    void text(std::string_view raw, bool utf8) {
        if (open_) {
            Programme& p = programme_;
            switch (element_) {
                case Element::Title: fill_if_empty(p.title, raw, utf8); break;
                case Element::SubTitle: fill_if_empty(p.subtitle, raw, utf8); break;
                case Element::Desc: fill_if_empty(p.description, raw, utf8); break;
                case Element::Category: fill_if_empty(p.category, raw, utf8); break;
                default: break;
            }
        } else if (has_channel_ && element_ == Element::DisplayName) {
            // Here the first display name settles the entry even if it fails to decode, unlike the
            // programme fields.
            auto [it, inserted] = guide_.names.try_emplace(channel_);
            if (inserted && !xml_decode(raw, utf8, it->second)) it->second.clear();
        }
    }

    // CDATA holds no entities, so it is copied without unescaping. Only titles and descriptions
    // are taken from it, and only while still empty.
    void cdata(std::string_view raw, bool utf8) {
        if (!open_) return;
        std::string* field = element_ == Element::Desc    ? &programme_.description
                             : element_ == Element::Title ? &programme_.title
                                                          : nullptr;
        if (field && field->empty()) {
            if (utf8) field->assign(raw);
            else *field = to_valid_utf8(raw);
        }
    }

    Guide finish() {
        // Indexed by list number, so each stored programme finds its list without hashing its key
        // again.
        std::vector<std::vector<Programme>*> lists(list_sizes_.size());
        guide_.programmes.reserve(list_numbers_.size());
        for (const auto& [key, number] : list_numbers_) {
            auto& list = guide_.programmes[key];
            list.reserve(list_sizes_[number]);
            lists[number] = &list;
        }
        list_numbers_.clear();
        for (auto& block : blocks_) {
            for (Stored& s : block) lists[s.list]->push_back(std::move(s.programme));
            // Swapping with an empty vector gives the block's memory back at once, where clear()
            // would keep its capacity.
            std::vector<Stored>().swap(block);
        }
        for (auto* list : lists) order_programmes(*list);
        // A member is not moved implicitly on return; without std::move the whole guide would be
        // copied. The reader is spent afterwards.
        return std::move(guide_);
    }

    Guide guide_;
    Element element_ = Element::Other;  // the current element, as far as texts go
    bool has_channel_ = false;
    std::string channel_;  // the current channel, while has_channel_
    bool open_ = false;
    std::string open_key_;
    Programme programme_;
    bool tv_seen_ = false;
    std::size_t stored_ = 0;
    std::string scratch_;
    // Programmes of one channel usually come together: the last list used is remembered.
    bool has_last_list_ = false;
    std::string last_key_;
    std::uint32_t last_list_ = 0;
    std::unordered_map<std::string, std::uint32_t> list_numbers_;
    std::vector<std::size_t> list_sizes_;
    std::vector<std::vector<Stored>> blocks_;
};

}  // namespace

Result<Guide> parse_xmltv(std::string_view document) {
    XmlTokenizer reader(document);
    return GuideReader().read(reader);
}

Result<Guide> parse_xmltv(XmlSource source) {
    XmlTokenizer reader(std::move(source));
    return GuideReader().read(reader);
}

}  // namespace morvane
