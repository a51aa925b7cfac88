#pragma once
// How a record or an enumeration looks in the data files, described once for the reader
// (json_read.hpp) and the writer (json_write.hpp).
//
//   template <> struct json::Record<Programme> {
//       static constexpr auto fields = std::tuple{
//           json::field("title", &Programme::title),
//           ...
//           json::field("stop", &Programme::stop)};
//   };
//   template <> struct json::EnumNames<Repeat> {
//       static constexpr std::array<std::string_view, 4> names{"Once", "Daily", "Weekdays", "Weekly"};
//   };
//
// Fields are listed in declaration order: that is the order of the written keys and of the
// elements of the array form. A member held only in memory is simply not listed.
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace morvane::json {

template <class R, class M>
struct Field {
    using record_type = R;
    using member_type = M;
    std::string_view key;
    M R::*member;
};

// Field names are written without escapes, so they must be printable ASCII without '"' or '\\';
// one that is not stops the build, as the descriptions are constant.
template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') throw "a field name needs an escape";
    }
    return Field<R, M>{key, member};
}

// Specialise with `static constexpr auto fields = std::tuple{field(...), ...};`.
template <class T>
struct Record;

// Specialise with `static constexpr std::array<std::string_view, N> names{...};`, one name per
// variant in declaration order (variant values 0 to N-1).
template <class E>
struct EnumNames;

template <class T>
concept JsonRecord = requires { std::tuple_size<std::remove_cvref_t<decltype(Record<T>::fields)>>::value; };

template <class E>
concept JsonEnum = std::is_enum_v<E> && requires { EnumNames<E>::names.size(); };

template <class T>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

}  // namespace morvane::json
