#pragma once
// The JSON reader family of the data files, on simdjson's On-Demand API: the text goes straight
// into the records, and every rule simdjson does not check for us is checked here (byte-order
// mark, trailing text, a record key given twice, the lexical form of integers, the array form's
// length, both enumeration forms, well-formedness of skipped values).
//
// A record reader is its description in json_fields.hpp; nothing else is needed:
//
//   template <> struct json::Record<Programme> {
//       static constexpr auto fields = std::tuple{json::field("title", &Programme::title), ...};
//   };
//   std::optional<Guide> g = json::parse_json<Guide>(padded);     // nullopt: the file is unreadable
//   std::optional<Settings> s = json::parse_json(padded, default_settings());  // missing keys keep these
//   (parse_json_text takes text without simdjson's padding; data_files.hpp loads files padded.)
//
// The record is read as an object (keys in any order, unknown keys skipped whatever they hold, a
// known key twice is a failure) or as an array of the field values in declaration order (shorter
// leaves the rest as they were, longer is a failure). A missing key keeps the value the record had
// before reading: a default-constructed element for list members, the initial value at the top.
//
// A value type with a form of its own gets a specialisation of `json::ValueReader<T>` with
// `static bool read(JsonValue& v, T& out)` (false = the whole file is unreadable); `read_value`
// dispatches to it, and `read_text` is the usual first step for a value written as a string.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "model/json_fields.hpp"

namespace morvane::json {

using JsonValue = simdjson::ondemand::value;

template <class T>
struct ValueReader;

template <class T>
bool read_value(JsonValue& v, T& out) {
    return ValueReader<T>::read(v, out);
}

// Consumes any well-formed value, checking it as a whole; nesting deeper than a fixed limit fails.
bool skip_value(JsonValue& v);

// A JSON string's unescaped text, valid until the next read from the same document. Inline, as
// the scalar readers below: they run for every field of every record.
inline bool read_text(JsonValue& v, std::string_view& out) { return v.get_string().get(out) == simdjson::SUCCESS; }

// The parser's integer forms are JSON's (digits only, no leading zero, no fraction or exponent,
// within range); the files' own rule adds that a minus sign stands only before a negative value.
inline bool read_u64(JsonValue& v, std::uint64_t& out) { return v.get_uint64().get(out) == simdjson::SUCCESS; }

inline bool read_i64(JsonValue& v, std::int64_t& out) {
    const char first = *v.raw_json_token().data();
    if (v.get_int64().get(out) != simdjson::SUCCESS) return false;
    return out != 0 || first != '-';
}

inline bool read_flag(JsonValue& v, bool& out) { return v.get_bool().get(out) == simdjson::SUCCESS; }
bool is_null_value(JsonValue& v);  // consumes the null when it is one

// An enumeration value by its names: a string, or an object with exactly that one key and null.
bool read_enum_index(JsonValue& v, const std::string_view* names, std::size_t count, std::size_t& out);

// The check before parsing: no byte-order mark (the parser itself checks UTF-8, and that one value
// and only whitespace after it make the document).
bool document_ok_to_parse(std::string_view text);

template <class T>
    requires std::is_integral_v<T> && std::is_unsigned_v<T> && (!std::is_same_v<T, bool>)
struct ValueReader<T> {
    static bool read(JsonValue& v, T& out) {
        std::uint64_t n = 0;
        if (!read_u64(v, n) || n > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(n);
        return true;
    }
};

template <class T>
    requires std::is_integral_v<T> && std::is_signed_v<T>
struct ValueReader<T> {
    static bool read(JsonValue& v, T& out) {
        std::int64_t n = 0;
        if (!read_i64(v, n) || n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(n);
        return true;
    }
};

template <>
struct ValueReader<bool> {
    static bool read(JsonValue& v, bool& out) { return read_flag(v, out); }
};

template <>
struct ValueReader<std::string> {
    static bool read(JsonValue& v, std::string& out) {
        std::string_view s;
        if (!read_text(v, s)) return false;
        out.assign(s);
        return true;
    }
};

template <class T>
struct ValueReader<std::optional<T>> {
    static bool read(JsonValue& v, std::optional<T>& out) {
        if (is_null_value(v)) {
            out.reset();
            return true;
        }
        T value{};
        if (!read_value(v, value)) return false;
        out = std::move(value);
        return true;
    }
};

template <class T>
struct ValueReader<std::vector<T>> {
    static bool read(JsonValue& v, std::vector<T>& out) {
        simdjson::ondemand::array arr;
        if (v.get_array().get(arr) != simdjson::SUCCESS) return false;
        out.clear();
        // Counted first (a light walk over the structure) so a long list is held at its size
        // without moving its records through ever larger copies.
        std::size_t count = 0;
        if (arr.count_elements().get(count) != simdjson::SUCCESS) return false;
        out.reserve(count);
        for (auto element : arr) {
            JsonValue ev;
            if (std::move(element).get(ev) != simdjson::SUCCESS) return false;
            // Read in place: a failure fails the whole document, so a half-read item never stays.
            if (!read_value(ev, out.emplace_back())) return false;
        }
        return true;
    }
};

// A map with text keys: any object; a key repeated is no error, the later member wins.
template <class V, class H, class E, class A>
struct ValueReader<std::unordered_map<std::string, V, H, E, A>> {
    static bool read(JsonValue& v, std::unordered_map<std::string, V, H, E, A>& out) {
        simdjson::ondemand::object obj;
        if (v.get_object().get(obj) != simdjson::SUCCESS) return false;
        out.clear();
        for (auto member : obj) {
            simdjson::ondemand::field f;
            if (std::move(member).get(f) != simdjson::SUCCESS) return false;
            std::string_view k;
            if (f.unescaped_key().get(k) != simdjson::SUCCESS) return false;
            std::string key(k);
            V value{};
            if (!read_value(f.value(), value)) return false;
            out.insert_or_assign(std::move(key), std::move(value));
        }
        return true;
    }
};

template <JsonEnum En>
struct ValueReader<En> {
    static bool read(JsonValue& v, En& out) {
        std::size_t i = 0;
        if (!read_enum_index(v, EnumNames<En>::names.data(), EnumNames<En>::names.size(), i)) return false;
        out = static_cast<En>(i);
        return true;
    }
};

namespace detail {

// Reads field number `index` of the record; false on a read failure.
template <class T, std::size_t... I>
bool read_field_at(std::size_t index, JsonValue& v, T& out, std::index_sequence<I...>) {
    bool ok = false;
    (void)((index == I ? (ok = read_value(v, out.*(std::get<I>(Record<T>::fields).member)), true) : false) || ...);
    return ok;
}

// The field number of key, or field_count<T> when the record has no such key.
template <class T, std::size_t... I>
std::size_t field_index(std::string_view key, std::index_sequence<I...>) {
    std::size_t found = sizeof...(I);
    (void)((key == std::get<I>(Record<T>::fields).key ? (found = I, true) : false) || ...);
    return found;
}

// The same for a key as written in the document, compared without unescaping it: a written key
// equal to a field name holds no escape, since no field name has a backslash or a quote. A key
// with escapes may still name a field once unescaped, so no match here is not the last word.
template <class T, std::size_t... I>
std::size_t raw_field_index(simdjson::ondemand::raw_json_string key, std::index_sequence<I...>) {
    std::size_t found = sizeof...(I);
    (void)((key.unsafe_is_equal(std::get<I>(Record<T>::fields).key) ? (found = I, true) : false) || ...);
    return found;
}

}  // namespace detail

template <JsonRecord T>
struct ValueReader<T> {
    static constexpr std::size_t count = field_count<T>;
    static_assert(count <= 64, "a record's keys are tracked in one 64-bit mask");
    using Indices = std::make_index_sequence<count>;

    static bool read(JsonValue& v, T& out) {
        simdjson::ondemand::json_type type;
        if (v.type().get(type) != simdjson::SUCCESS) return false;
        if (type == simdjson::ondemand::json_type::object) return read_object(v, out);
        if (type == simdjson::ondemand::json_type::array) return read_array(v, out);
        return false;
    }

private:
    static bool read_object(JsonValue& v, T& out) {
        simdjson::ondemand::object obj;
        if (v.get_object().get(obj) != simdjson::SUCCESS) return false;
        std::uint64_t seen = 0;
        for (auto member : obj) {
            simdjson::ondemand::field f;
            if (std::move(member).get(f) != simdjson::SUCCESS) return false;
            std::size_t i = detail::raw_field_index<T>(f.key(), Indices{});
            if (i == count) {
                std::string_view key;
                if (f.unescaped_key().get(key) != simdjson::SUCCESS) return false;
                i = detail::field_index<T>(key, Indices{});
            }
            if (i == count) {
                if (!skip_value(f.value())) return false;
                continue;
            }
            std::uint64_t bit = std::uint64_t{1} << i;
            if (seen & bit) return false;
            seen |= bit;
            if (!detail::read_field_at(i, f.value(), out, Indices{})) return false;
        }
        return true;
    }

    static bool read_array(JsonValue& v, T& out) {
        simdjson::ondemand::array arr;
        if (v.get_array().get(arr) != simdjson::SUCCESS) return false;
        std::size_t i = 0;
        for (auto element : arr) {
            JsonValue ev;
            if (std::move(element).get(ev) != simdjson::SUCCESS) return false;
            if (i == count) return false;
            if (!detail::read_field_at(i, ev, out, Indices{})) return false;
            ++i;
        }
        return true;
    }
};

// The parser of the readers. One parser may read several documents in turn, keeping its buffers
// (the size of the largest document so far) until it is dropped; a read's strings stay valid only
// until the parser's next document.
using Parser = simdjson::ondemand::parser;

// Parses a whole document into a record. The text must carry simdjson's padding (a
// simdjson::padded_string, or a file loaded by data_files.hpp). Nothing on any failure.
template <class T>
std::optional<T> parse_json(Parser& parser, simdjson::padded_string_view text, T initial = T{}) {
    if (!document_ok_to_parse(std::string_view(text.data(), text.size()))) return std::nullopt;
    simdjson::ondemand::document doc;
    if (parser.iterate(text).get(doc) != simdjson::SUCCESS) return std::nullopt;
    JsonValue root;
    if (doc.get_value().get(root) != simdjson::SUCCESS) return std::nullopt;
    if (!read_value(root, initial)) return std::nullopt;
    // Only whitespace may follow the value: the token stream must be used up.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;
    return initial;
}

// The same with a parser of its own, freed on return.
template <class T>
std::optional<T> parse_json(simdjson::padded_string_view text, T initial = T{}) {
    Parser parser;
    return parse_json<T>(parser, text, std::move(initial));
}

// The same for text without padding (copied once).
template <class T>
std::optional<T> parse_json_text(std::string_view text, T initial = T{}) {
    simdjson::padded_string padded(text);
    return parse_json<T>(simdjson::padded_string_view(padded), std::move(initial));
}

}  // namespace morvane::json
