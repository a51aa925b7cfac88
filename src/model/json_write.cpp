#include "model/json_write.hpp"

#include <bit>
#include <charconv>

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/unicode.hpp"

namespace morvane::json {

void JsonWriter::newline_indent(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

// In a compact array of 1 and 2, the first call finds the flag false and adds nothing, the second
// finds it true and adds the comma, giving [1,2].
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_members_.empty()) return;  // the top-level value
    if (has_members_.back()) out_ += ',';
    if (form_ == Form::Indented) newline_indent(has_members_.size());
    has_members_.back() = true;
}

void JsonWriter::open(char bracket) {
    // Must run before the push: the separator belongs to the enclosing level, not to the new one.
    before_value();
    out_ += bracket;
    has_members_.push_back(false);
}

void JsonWriter::close(char bracket) {
    bool any = has_members_.back();
    // Popping first gives the closing bracket its parent's depth; an empty container stays {} or
    // [] even when indented.
    has_members_.pop_back();
    if (any && form_ == Form::Indented) newline_indent(has_members_.size());
    out_ += bracket;
}

void JsonWriter::key(std::string_view k) { next_key(k, true); }

void JsonWriter::field_key(std::string_view k) { next_key(k, false); }

void JsonWriter::next_key(std::string_view k, bool escaped) {
    if (has_members_.back()) out_ += ',';
    if (form_ == Form::Indented) newline_indent(has_members_.size());
    has_members_.back() = true;
    if (escaped) {
        quoted(k);
        out_ += ':';
    } else {
        out_ += '"';
        out_ += k;
        out_ += "\":";
    }
    if (form_ == Form::Indented) out_ += ' ';
    after_key_ = true;
}

namespace {

// The first byte at or after `i` that must be escaped (a control character, '"' or '\\'), or
// s.size(); every byte passed over is or-ed into `seen`. Sixteen bytes at a time where the
// processor has SSE2: the data files are mostly long runs of plain text.
std::size_t next_to_escape(std::string_view s, std::size_t i, unsigned& seen) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i below_space = _mm_set1_epi8(0x1F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // v <= 0x1F as unsigned bytes: the larger of v and 0x1F is 0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, below_space), below_space);
        const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
        const __m128i special = _mm_or_si128(control, marks);
        const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (hit != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hit));
            for (std::size_t k = i; k <= at; ++k) seen |= p[k];
            return at;
        }
        if (_mm_movemask_epi8(v) != 0) seen |= 0x80;
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = p[i];
        seen |= c;
        if (c < 0x20 || c == '"' || c == '\\') return i;
    }
    return n;
}

}  // namespace

void JsonWriter::quoted(std::string_view s, bool repaired) {
    static constexpr char hex[] = "0123456789abcdef";
    const std::size_t start = out_.size();
    out_ += '"';
    unsigned seen = 0;    // bytes or-ed together: bit 7 tells of non-ASCII text
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = next_to_escape(s, 0, seen); i < s.size(); i = next_to_escape(s, i + 1, seen)) {
        const auto c = static_cast<unsigned char>(s[i]);
        out_.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\t': out_ += "\\t"; break;
            case '\n': out_ += "\\n"; break;
            case '\f': out_ += "\\f"; break;
            case '\r': out_ += "\\r"; break;
            default:
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xF];
        }
    }
    out_.append(s.data() + run, s.size() - run);
    out_ += '"';
    // A text that is not valid UTF-8 (a file name in a legacy encoding, say) would make the whole
    // file unreadable at the next start: its bad sequences are written as U+FFFD instead.
    if ((seen & 0x80) != 0 && !repaired && !simdjson::validate_utf8(s.data(), s.size())) {
        out_.resize(start);
        quoted(to_valid_utf8(s), true);
    }
}

void JsonWriter::string(std::string_view s) {
    before_value();
    quoted(s);
}

void JsonWriter::unsigned_number(std::uint64_t n) {
    before_value();
    // The longest 64-bit values take 20 characters, so to_chars has room for any of them.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
}

void JsonWriter::signed_number(std::int64_t n) {
    before_value();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
}

void JsonWriter::boolean(bool b) {
    before_value();
    out_ += b ? "true" : "false";
}

void JsonWriter::null() {
    before_value();
    out_ += "null";
}

}  // namespace morvane::json
