/*
 * Builds JSON text by appending to one string, while a stack of flags, one per open object or
 * array, decides where commas and line breaks go. Values and opening brackets pass through
 * before_value, whereas key() writes its own separator and sets after_key_ so that the value
 * following it adds none. Callers must balance begin and end calls and alternate keys and values
 * inside an object, since nothing here checks this.
 */
#include "model/json_write.hpp"

#include <charconv>

#include <simdjson.h>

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

void JsonWriter::key(std::string_view k) {
    if (has_members_.back()) out_ += ',';
    if (form_ == Form::Indented) newline_indent(has_members_.size());
    has_members_.back() = true;
    quoted(k);
    out_ += ':';
    if (form_ == Form::Indented) out_ += ' ';
    after_key_ = true;
}

void JsonWriter::quoted(std::string_view s, bool repaired) {
    static constexpr char hex[] = "0123456789abcdef";
    const std::size_t start = out_.size();
    out_ += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    unsigned char seen = 0;  // every byte or-ed together: bit 7 tells of non-ASCII text
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        seen |= c;
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Plain bytes are copied in runs: for a"b, the a goes out here, then the escape, and run
        // moves on to index 2.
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
        // Drops the whole attempt, opening quote included; passing true below stops a second
        // check, so the recursion is one level deep.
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
