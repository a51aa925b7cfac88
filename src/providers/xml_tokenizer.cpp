#include "providers/xml_tokenizer.hpp"

#include <cstring>

#include "common/ascii_text.hpp"
#include "common/unicode.hpp"

namespace morvane {
namespace {

bool starts_with(std::string_view s, std::size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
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

}  // namespace

bool xml_unescape(std::string_view raw, std::string& out) {
    out.clear();
    std::size_t amp = raw.find('&');
    if (amp == std::string_view::npos) {
        out.assign(raw);
        return true;
    }
    out.reserve(raw.size());
    std::size_t pos = 0;
    while (amp != std::string_view::npos) {
        out.append(raw.substr(pos, amp - pos));
        const std::size_t semi = raw.find(';', amp + 1);
        if (semi == std::string_view::npos) return false;
        const std::string_view entity = raw.substr(amp + 1, semi - amp - 1);
        if (entity == "lt") out.push_back('<');
        else if (entity == "gt") out.push_back('>');
        else if (entity == "amp") out.push_back('&');
        else if (entity == "apos") out.push_back('\'');
        else if (entity == "quot") out.push_back('"');
        else if (!entity.empty() && entity[0] == '#') {
            std::uint32_t cp;
            if (!read_char_ref(entity.substr(1), cp)) return false;
            append_utf8(out, cp);
        } else {
            return false;
        }
        pos = semi + 1;
        amp = raw.find('&', pos);
    }
    out.append(raw.substr(pos));
    return true;
}

void xml_attr_into(const XmlTag& tag, std::string_view name, std::string& out) {
    out.clear();
    const std::string_view a = tag.attributes;
    std::size_t i = 0;
    const std::size_t n = a.size();
    while (i < n) {
        while (i < n && is_ascii_space(a[i])) ++i;
        if (i >= n) break;
        const std::size_t name_begin = i;
        while (i < n && !is_ascii_space(a[i]) && a[i] != '=') ++i;
        const std::string_view attr_name = a.substr(name_begin, i - name_begin);
        while (i < n && is_ascii_space(a[i])) ++i;
        if (i >= n || a[i] != '=') continue;  // a name without a value: the next word starts anew
        ++i;
        while (i < n && is_ascii_space(a[i])) ++i;
        if (i >= n) break;
        const char quote = a[i];
        if (quote != '"' && quote != '\'') {  // unquoted value: skipped with it
            while (i < n && !is_ascii_space(a[i])) ++i;
            continue;
        }
        const std::size_t close = a.find(quote, i + 1);
        if (close == std::string_view::npos) break;
        const std::string_view value = a.substr(i + 1, close - i - 1);
        i = close + 1;
        if (attr_name.empty() || attr_name != name) continue;
        if (!is_valid_utf8(value) || !xml_unescape(value, out)) out.clear();
        return;
    }
}

std::string xml_attr(const XmlTag& tag, std::string_view name) {
    std::string out;
    xml_attr_into(tag, name, out);
    return out;
}

XmlTokenizer::XmlTokenizer(std::string_view document) : doc_(document) {
    if (starts_with(doc_, 0, "\xEF\xBB\xBF")) pos_ = 3;
}

XmlEvent XmlTokenizer::fail(std::string message) {
    error_ = std::move(message) + " at byte " + std::to_string(pos_);
    done_ = true;
    return last_ = XmlEvent::Error;
}

XmlEvent XmlTokenizer::next() {
    if (done_) return last_;
    while (pos_ < doc_.size()) {
        if (doc_[pos_] == '<') {
            const XmlEvent e = read_markup();
            if (e == XmlEvent::Eof) continue;  // something skipped
            return e;
        }
        const void* lt = std::memchr(doc_.data() + pos_, '<', doc_.size() - pos_);
        const std::size_t end = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - doc_.data()) : doc_.size();
        text_ = trim_ascii_space(doc_.substr(pos_, end - pos_));
        pos_ = end;
        if (!text_.empty()) return XmlEvent::Text;
    }
    done_ = true;
    return last_ = XmlEvent::Eof;
}

// At a '<'. Returns Eof for markup that is skipped, so the caller reads on.
XmlEvent XmlTokenizer::read_markup() {
    if (starts_with(doc_, pos_, "<!--")) {
        const std::size_t close = doc_.find("-->", pos_ + 4);
        if (close == std::string_view::npos) return fail("unclosed comment");
        pos_ = close + 3;
        return XmlEvent::Eof;
    }
    if (starts_with(doc_, pos_, "<![CDATA[")) {
        const std::size_t close = doc_.find("]]>", pos_ + 9);
        if (close == std::string_view::npos) return fail("unclosed CDATA section");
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
        return fail("unclosed DOCTYPE");
    }
    if (starts_with(doc_, pos_, "<!")) return fail("malformed markup declaration");
    if (starts_with(doc_, pos_, "<?")) {
        const std::size_t close = doc_.find("?>", pos_ + 2);
        if (close == std::string_view::npos) return fail("unclosed processing instruction");
        pos_ = close + 2;
        return XmlEvent::Eof;
    }
    if (starts_with(doc_, pos_, "</")) return read_end_tag();
    return read_start_tag();
}

XmlEvent XmlTokenizer::read_end_tag() {
    const std::size_t close = doc_.find('>', pos_ + 2);
    if (close == std::string_view::npos) return fail("input ends inside an end tag");
    std::string_view name = doc_.substr(pos_ + 2, close - pos_ - 2);
    while (!name.empty() && is_ascii_space(name.back())) name.remove_suffix(1);
    if (open_.empty()) return fail("end tag </" + std::string(name) + "> with no open element");
    if (open_.back() != name)
        return fail("end tag </" + std::string(name) + "> does not close <" + std::string(open_.back()) + ">");
    open_.pop_back();
    tag_ = XmlTag{name, {}};
    pos_ = close + 1;
    return XmlEvent::End;
}

XmlEvent XmlTokenizer::read_start_tag() {
    // '>' inside a quoted attribute value does not end the tag. Every byte is looked at once:
    // the '>' found stays valid until a quoted value runs past it, so a tag with very many
    // attributes costs no more than its length.
    const char* const base = doc_.data();
    const std::size_t size = doc_.size();
    std::size_t i = pos_ + 1;
    std::size_t end = 0;  // the first '>' at or after i, when end >= i
    for (;;) {
        if (end < i) {
            const void* gt = std::memchr(base + i, '>', size - i);
            if (!gt) return fail("input ends inside a tag");
            end = static_cast<std::size_t>(static_cast<const char*>(gt) - base);
        }
        std::size_t q = i;
        while (q < end && base[q] != '"' && base[q] != '\'') ++q;
        if (q == end) {
            i = end;
            break;
        }
        const void* close = std::memchr(base + q + 1, base[q], size - q - 1);
        if (!close) return fail("input ends inside a tag");
        i = static_cast<std::size_t>(static_cast<const char*>(close) - base) + 1;
    }
    std::string_view inner = doc_.substr(pos_ + 1, i - pos_ - 1);
    const bool empty = !inner.empty() && inner.back() == '/';
    if (empty) inner.remove_suffix(1);
    std::size_t name_end = 0;
    while (name_end < inner.size() && !is_ascii_space(inner[name_end])) ++name_end;
    if (name_end == 0) return fail("tag without a name");
    tag_ = XmlTag{inner.substr(0, name_end), inner.substr(name_end)};
    pos_ = i + 1;
    if (empty) return XmlEvent::Empty;
    open_.push_back(tag_.name);
    return XmlEvent::Start;
}

}  // namespace morvane
