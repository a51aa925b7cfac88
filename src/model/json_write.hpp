#pragma once
// The JSON writer of the data files: one growing buffer, the data files' escapes and no others,
// compact or indented by two spaces.
//
//   std::string text = json::to_json(settings, json::Form::Indented);
//
// Records and enumerations are written from their descriptions in json_fields.hpp. A value type of
// its own (a date-time text, say) gets a `json::ValueWriter<T>` specialisation with
// `static void write(JsonWriter&, const T&)`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "model/json_fields.hpp"

namespace morvane::json {

enum class Form { Compact, Indented };

class JsonWriter {
public:
    explicit JsonWriter(Form form = Form::Compact) : form_(form) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    // The key of the next member of the open object.
    void key(std::string_view k);
    // The same for a name that needs no escapes: a record's field names, which are plain ASCII
    // words of this program's own.
    void field_key(std::string_view k);

    void string(std::string_view s);
    void unsigned_number(std::uint64_t n);
    void signed_number(std::int64_t n);
    void boolean(bool b);
    void null();

    // Room for a text of about this many bytes, so a large one grows in place.
    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void next_key(std::string_view k, bool escaped);
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void newline_indent(std::size_t depth);
    void quoted(std::string_view s, bool repaired = false);

    Form form_;
    std::string out_;
    std::vector<bool> has_members_;  // one per open object or array
    bool after_key_ = false;
};

template <class T>
struct ValueWriter;

template <class T>
void write_value(JsonWriter& w, const T& v) {
    ValueWriter<T>::write(w, v);
}

template <class T>
std::string to_json(const T& v, Form form = Form::Compact) {
    JsonWriter w(form);
    write_value(w, v);
    return w.take();
}

template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
struct ValueWriter<T> {
    static void write(JsonWriter& w, T v) {
        if constexpr (std::is_signed_v<T>) {
            w.signed_number(v);
        } else {
            w.unsigned_number(v);
        }
    }
};

template <>
struct ValueWriter<bool> {
    static void write(JsonWriter& w, bool v) { w.boolean(v); }
};

template <>
struct ValueWriter<std::string> {
    static void write(JsonWriter& w, const std::string& v) { w.string(v); }
};

template <class T>
struct ValueWriter<std::optional<T>> {
    static void write(JsonWriter& w, const std::optional<T>& v) {
        if (v) {
            write_value(w, *v);
        } else {
            w.null();
        }
    }
};

template <class T>
struct ValueWriter<std::vector<T>> {
    static void write(JsonWriter& w, const std::vector<T>& v) {
        w.begin_array();
        for (const T& e : v) write_value(w, e);
        w.end_array();
    }
};

// A map with text keys is an object in the map's own order.
template <class V, class H, class E, class A>
struct ValueWriter<std::unordered_map<std::string, V, H, E, A>> {
    static void write(JsonWriter& w, const std::unordered_map<std::string, V, H, E, A>& m) {
        w.begin_object();
        for (const auto& [k, v] : m) {
            w.key(k);
            write_value(w, v);
        }
        w.end_object();
    }
};

template <JsonEnum E>
struct ValueWriter<E> {
    static void write(JsonWriter& w, E v) {
        auto i = static_cast<std::size_t>(v);
        w.string(i < EnumNames<E>::names.size() ? EnumNames<E>::names[i] : EnumNames<E>::names[0]);
    }
};

template <JsonRecord T>
struct ValueWriter<T> {
    static void write(JsonWriter& w, const T& r) {
        w.begin_object();
        std::apply(
            [&](const auto&... f) {
                ((w.field_key(f.key), write_value(w, r.*(f.member))), ...);
            },
            Record<T>::fields);
        w.end_object();
    }
};

}  // namespace morvane::json
