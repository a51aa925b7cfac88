#include "providers/xml_tokenizer.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cstring>

#include "common/unicode.hpp"
#include "providers/byte_scan.hpp"

namespace morvane {
namespace {

// What one read from a source asks for; a token longer than that asks for as much again.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// "<![CDATA[" is the longest prefix that tells markup apart.
constexpr std::size_t kMarkupPrefix = 9;

bool starts_with(std::string_view s, std::size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

using scan::find_byte;
using scan::find_space_edge;

// The first '>', '"' or '\'' in [p, end), or end: what a start tag's scan stops at.
[[gnu::always_inline]] inline const char* find_tag_stop(const char* p, const char* end) {
    return scan::find_any(p, end, '>', '"', '\'');
}

// One character reference body (between "&#" and ";"): decimal, or hexadecimal after "x".
bool read_char_ref(std::string_view body, std::uint32_t& cp) {
    int base = 10;
    if (!body.empty() && body[0] == 'x') {
        base = 16;
        body.remove_prefix(1);
    }
    if (body.empty()) return false;
    std::uint32_t v = 0;
    for (char c : body) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        if (v > 0x10FFFF) return false;  // also keeps the sum from overflowing
    }
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return false;
    cp = v;
    return true;
}

char* put_utf8(char* w, std::uint32_t cp) {
    if (cp < 0x80) {
        *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
}

}  // namespace

bool xml_unescape(std::string_view raw, std::string& out) {
    const char* p = raw.data();
    const char* const end = p + raw.size();
    const char* amp = find_byte(p, end, '&');
    if (amp == end) {
        out.assign(raw);
        return true;
    }
    // Every entity and reference is at least as long as what replaces it, so the text never grows.
    out.resize(raw.size());
    char* const first = out.data();
    char* w = first;
    while (amp != end) {
        std::memcpy(w, p, static_cast<std::size_t>(amp - p));
        w += amp - p;
        const char* semi = find_byte(amp + 1, end, ';');
        if (semi == end) return false;
        const std::string_view entity(amp + 1, static_cast<std::size_t>(semi - amp - 1));
        if (entity == "lt") *w++ = '<';
        else if (entity == "gt") *w++ = '>';
        else if (entity == "amp") *w++ = '&';
        else if (entity == "apos") *w++ = '\'';
        else if (entity == "quot") *w++ = '"';
        else if (!entity.empty() && entity[0] == '#') {
            std::uint32_t cp;
            if (!read_char_ref(entity.substr(1), cp)) return false;
            w = put_utf8(w, cp);
        } else {
            return false;
        }
        p = semi + 1;
        amp = find_byte(p, end, '&');
    }
    std::memcpy(w, p, static_cast<std::size_t>(end - p));
    w += end - p;
    out.resize(static_cast<std::size_t>(w - first));
    return true;
}

bool xml_decode(std::string_view raw, bool known_utf8, std::string& out) {
    if (!known_utf8 && !is_valid_utf8(raw)) return false;
    return xml_unescape(raw, out);
}

void xml_attr_into(const XmlTag& tag, std::string_view name, std::string& out) {
    out.clear();
    for_each_xml_attribute(tag.attributes, [&](std::string_view attr_name, std::string_view value) {
        if (attr_name != name) return true;
        if (!xml_decode(value, false, out)) out.clear();
        return false;
    });
}

std::string xml_attr(const XmlTag& tag, std::string_view name) {
    std::string out;
    xml_attr_into(tag, name, out);
    return out;
}

// A whole document is taken in reach a piece at a time too, without a copy: each piece is checked
// for UTF-8 as it comes, while it is in the cache the reading then finds it in.
XmlTokenizer::XmlTokenizer(std::string_view document) : whole_(document), at_end_(false) {
    more();
    if (starts_with(doc_, 0, "\xEF\xBB\xBF")) pos_ = 3;
}

XmlTokenizer::XmlTokenizer(XmlSource source) : source_(std::move(source)), at_end_(false) {
    while (doc_.size() < 3 && more()) {
    }
    if (starts_with(doc_, 0, "\xEF\xBB\xBF")) pos_ = 3;
}

bool XmlTokenizer::more() {
    if (at_end_) return false;
    if (!source_) {
        const std::size_t keep = doc_.size() - pos_;
        const std::size_t got = std::min(whole_.size() - doc_.size(), std::max(kPieceBytes, keep));
        doc_ = whole_.substr(0, doc_.size() + got);
        at_end_ = doc_.size() == whole_.size();
        check_utf8(at_end_);
        return got > 0;
    }
    const std::size_t keep = doc_.size() - pos_;
    keep_open_names();  // the buffer's bytes move, or the buffer itself
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, keep);
        base_ += pos_;
        checked_ -= std::min(checked_, pos_);
        pos_ = 0;
    }
    // A token longer than a piece asks for as much again, so reading it whole stays linear.
    const std::size_t room = std::max(kPieceBytes, keep);
    if (buffer_.size() < keep + room) buffer_.resize(keep + room);
    const std::size_t got = source_(buffer_.data() + keep, room);
    doc_ = std::string_view(buffer_.data(), keep + got);
    if (got == 0) at_end_ = true;
    check_utf8(at_end_);
    return got > 0;
}

void XmlTokenizer::check_utf8(bool at_end) {
    if (!utf8_ok_) return;
    const auto* s = reinterpret_cast<const unsigned char*>(doc_.data());
    std::size_t end = doc_.size();
    if (!at_end) {
        // A sequence cut by the end of what was read waits for the rest of it.
        std::size_t lead = end;
        while (lead > checked_ && end - lead < 3 && (s[lead - 1] & 0xC0) == 0x80) --lead;
        if (lead > checked_ && s[lead - 1] >= 0xC0) {
            const unsigned char b = s[lead - 1];
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (lead - 1 + length > end) end = lead - 1;
        }
    }
    if (end > checked_ && !simdjson::validate_utf8(doc_.data() + checked_, end - checked_)) utf8_ok_ = false;
    checked_ = std::max(checked_, end);
}

XmlEvent XmlTokenizer::fail(std::string message) {
    error_ = std::move(message) + " at byte " + std::to_string(offset());
    done_ = true;
    return last_ = XmlEvent::Error;
}

// The names of open elements point into the buffer; before it moves they get storage of their own.
void XmlTokenizer::keep_open_names() {
    std::string kept;
    for (std::string_view name : open_) kept.append(name);
    kept_names_.swap(kept);
    std::size_t at = 0;
    for (std::string_view& name : open_) {
        name = std::string_view(kept_names_).substr(at, name.size());
        at += name.size();
    }
}

XmlEvent XmlTokenizer::next() {
    if (done_) return last_;
    for (;;) {
        if (pos_ >= doc_.size()) {
            if (more()) continue;
            break;
        }
        if (doc_[pos_] == '<') {
            const XmlEvent e = read_markup();
            if (e == XmlEvent::Eof) continue;  // something skipped
            return e;
        }
        // Leading white space is trimmed, and a run of nothing else gives no event.
        pos_ = static_cast<std::size_t>(find_space_edge(doc_.data() + pos_, doc_.data() + doc_.size(), false) -
                                        doc_.data());
        if (pos_ >= doc_.size() || doc_[pos_] == '<') continue;
        const char* const limit = doc_.data() + doc_.size();
        const char* lt = find_byte(doc_.data() + pos_, limit, '<');
        if (lt == limit && more()) continue;
        const auto end = static_cast<std::size_t>(lt - doc_.data());
        text_ = trim_ascii_space(doc_.substr(pos_, end - pos_));
        pos_ = end;
        return XmlEvent::Text;
    }
    done_ = true;
    return last_ = XmlEvent::Eof;
}

// At a '<'. Returns Eof for markup that is skipped, so the caller reads on.
XmlEvent XmlTokenizer::read_markup() {
    while (doc_.size() - pos_ < kMarkupPrefix && more()) {
    }
    const char kind = doc_.size() - pos_ >= 2 ? doc_[pos_ + 1] : '\0';
    if (kind == '!') return read_declaration();
    if (kind == '?') {
        for (;;) {
            const std::size_t close = doc_.find("?>", pos_ + 2);
            if (close == std::string_view::npos) {
                if (more()) continue;
                return fail("unclosed processing instruction");
            }
            pos_ = close + 2;
            return XmlEvent::Eof;
        }
    }
    if (kind == '/') return read_end_tag();
    return read_start_tag();
}

// At "<!": a comment, a CDATA section or DOCTYPE.
XmlEvent XmlTokenizer::read_declaration() {
    for (;;) {
        if (starts_with(doc_, pos_, "<!--")) {
            const std::size_t close = doc_.find("-->", pos_ + 4);
            if (close == std::string_view::npos) {
                if (more()) continue;
                return fail("unclosed comment");
            }
            pos_ = close + 3;
            return XmlEvent::Eof;
        }
        if (starts_with(doc_, pos_, "<![CDATA[")) {
            const std::size_t close = doc_.find("]]>", pos_ + 9);
            if (close == std::string_view::npos) {
                if (more()) continue;
                return fail("unclosed CDATA section");
            }
            text_ = doc_.substr(pos_ + 9, close - pos_ - 9);
            pos_ = close + 3;
            return XmlEvent::CData;
        }
        if (starts_with_ascii_ci(doc_.substr(pos_), "<!DOCTYPE")) {
            // Skipped whole, internal subset included; nothing in it is ever expanded.
            int depth = 0;
            char quote = 0;
            for (std::size_t i = pos_ + 9; i < doc_.size(); ++i) {
                const char c = doc_[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++depth;
                } else if (c == ']') {
                    if (depth > 0) --depth;
                } else if (c == '>' && depth == 0) {
                    pos_ = i + 1;
                    return XmlEvent::Eof;
                }
            }
            if (more()) continue;
            return fail("unclosed DOCTYPE");
        }
        return fail("malformed markup declaration");
    }
}

XmlEvent XmlTokenizer::read_end_tag() {
    std::size_t close;
    for (;;) {
        const char* const limit = doc_.data() + doc_.size();
        const char* gt = find_byte(doc_.data() + std::min(pos_ + 2, doc_.size()), limit, '>');
        if (gt != limit) {
            close = static_cast<std::size_t>(gt - doc_.data());
            break;
        }
        if (!more()) return fail("input ends inside an end tag");
    }
    std::string_view name = doc_.substr(pos_ + 2, close - pos_ - 2);
    while (!name.empty() && is_ascii_space(name.back())) name.remove_suffix(1);
    if (open_.empty()) return fail("end tag </" + std::string(name) + "> with no open element");
    const std::string_view open = open_.back();
    if (open.size() != name.size() || !std::equal(name.begin(), name.end(), open.begin()))
        return fail("end tag </" + std::string(name) + "> does not close <" + std::string(open) + ">");
    open_.pop_back();
    tag_ = XmlTag{name, {}};
    pos_ = close + 1;
    return XmlEvent::End;
}

XmlEvent XmlTokenizer::read_start_tag() {
    // '>' inside a quoted attribute value does not end the tag. Every byte is looked at once, so a
    // tag with very many attributes costs no more than its length.
    std::size_t i;
    for (;;) {
        const char* const base = doc_.data();
        const char* const end = base + doc_.size();
        const char* p = base + pos_ + 1;
        for (;;) {
            p = find_tag_stop(p, end);
            if (p == end || *p == '>') break;
            const char* close = find_byte(p + 1, end, *p);
            p = close == end ? end : close + 1;
        }
        if (p != end) {
            i = static_cast<std::size_t>(p - base);
            break;
        }
        if (!more()) return fail("input ends inside a tag");
    }
    std::string_view inner = doc_.substr(pos_ + 1, i - pos_ - 1);
    const bool empty = !inner.empty() && inner.back() == '/';
    if (empty) inner.remove_suffix(1);
    const auto name_end =
        static_cast<std::size_t>(find_space_edge(inner.data(), inner.data() + inner.size(), true) - inner.data());
    if (name_end == 0) return fail("tag without a name");
    tag_ = XmlTag{inner.substr(0, name_end), inner.substr(name_end)};
    pos_ = i + 1;
    if (empty) return XmlEvent::Empty;
    open_.push_back(tag_.name);
    return XmlEvent::Start;
}

}  // namespace morvane
