/*
 * Holds the parts of the reader that do not depend on a record type: checking skipped values,
 * matching enumeration names and the test made before parsing. On-Demand parsing validates a value
 * only when it is read, so a skipped value is walked down to its scalars here and each one is read
 * or checked by form. A false result makes the readers give up the whole document.
 */
#include "model/json_read.hpp"

#include <utility>

#include "common/ascii_text.hpp"

namespace morvane::json {
namespace {

using simdjson::SUCCESS;
using simdjson::ondemand::json_type;

// Deeper than anything the data files hold, shallow enough for the stack in any build.
constexpr int kMaxSkipDepth = 256;

// The raw token runs on over the whitespace after the value; left in place, it would fail the
// full-length test in is_json_number.
std::string_view token(JsonValue& v) {
    std::string_view t = v.raw_json_token();
    while (!t.empty() && is_ascii_space(t.back())) t.remove_suffix(1);
    return t;
}

// RFC 8259 number: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool is_json_number(std::string_view s) {
    std::size_t i = 0;
    // Reports whether at least one digit was passed, which is what refuses "1." and "1e+".
    auto digits = [&] {
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i > start;
    };
    if (i < s.size() && s[i] == '-') ++i;
    // A leading zero must stand alone: for "012" the index stops at 1, and the final comparison
    // with the length 3 fails.
    if (i < s.size() && s[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

// The outermost value has depth 0, so a value at depth 256 is still accepted and one at 257 fails.
// The limit bounds the recursion, which the file's content would otherwise control.
bool skip_at(JsonValue& v, int depth) {
    if (depth > kMaxSkipDepth) return false;
    json_type t;
    if (v.type().get(t) != SUCCESS) return false;
    switch (t) {
        case json_type::array: {
            simdjson::ondemand::array arr;
            if (v.get_array().get(arr) != SUCCESS) return false;
            for (auto element : arr) {
                JsonValue ev;
                if (std::move(element).get(ev) != SUCCESS || !skip_at(ev, depth + 1)) return false;
            }
            return true;
        }
        case json_type::object: {
            simdjson::ondemand::object obj;
            if (v.get_object().get(obj) != SUCCESS) return false;
            for (auto member : obj) {
                simdjson::ondemand::field f;
                std::string_view key;
                // The key is unescaped although its text is not used, so that a bad escape in it
                // fails too.
                if (std::move(member).get(f) != SUCCESS || f.unescaped_key().get(key) != SUCCESS) return false;
                if (!skip_at(f.value(), depth + 1)) return false;
            }
            return true;
        }
        case json_type::string: {
            std::string_view s;
            return v.get_string().get(s) == SUCCESS;
        }
        case json_type::number:
            // Checked by its form only: any valid number may stand in a skipped value, even one no
            // machine type holds. The enclosing array or object steps over it.
            return is_json_number(token(v));
        // The type is told from the first character alone; reading the literal is what refuses a
        // misspelt one such as "trux".
        case json_type::boolean: {
            bool b;
            return v.get_bool().get(b) == SUCCESS;
        }
        case json_type::null:
            return is_null_value(v);
    }
    return false;
}

}  // namespace

bool skip_value(JsonValue& v) { return skip_at(v, 0); }

// The type is tested first so that a value other than null stays unread; the reader for optional
// values relies on this to read it afterwards.
bool is_null_value(JsonValue& v) {
    json_type t;
    if (v.type().get(t) != SUCCESS || t != json_type::null) return false;
    bool is_null = false;
    return v.is_null().get(is_null) == SUCCESS && is_null;
}

// With the names "Once" and "Daily", both "Daily" and {"Daily": null} give index 1. Use out only
// when the result is true: the lookup sets it before the null is checked, so {"Daily": 5} fails
// with out already changed.
bool read_enum_index(JsonValue& v, const std::string_view* names, std::size_t count, std::size_t& out) {
    auto lookup = [&](std::string_view name) {
        for (std::size_t i = 0; i < count; ++i) {
            if (names[i] == name) {
                out = i;
                return true;
            }
        }
        return false;
    };
    json_type t;
    if (v.type().get(t) != SUCCESS) return false;
    if (t == json_type::string) {
        std::string_view s;
        return read_text(v, s) && lookup(s);
    }
    if (t != json_type::object) return false;
    simdjson::ondemand::object obj;
    if (v.get_object().get(obj) != SUCCESS) return false;
    bool found = false;
    for (auto member : obj) {
        if (found) return false;  // a second key
        simdjson::ondemand::field f;
        std::string_view key;
        if (std::move(member).get(f) != SUCCESS || f.unescaped_key().get(key) != SUCCESS) return false;
        if (!lookup(key) || !is_null_value(f.value())) return false;
        found = true;
    }
    // An empty object names no variant, so found is still false and the read fails.
    return found;
}

// Text shorter than three bytes cannot hold the mark and passes, even when empty; the parser then
// decides.
bool document_ok_to_parse(std::string_view text) {
    // UTF-8 is checked by the parser's first pass over the whole text, skipped values included.
    return !(text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF");
}

}  // namespace morvane::json
