#pragma once
// Reading a server's JSON answer: the whole body parsed once into a tree, and fields read as text
// whatever their JSON kind, so a value sent as a number or as a string reads the same.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "common/result.hpp"

namespace morvane {

// A parsed answer. The tree lives in the parser's memory, so both travel together.
class JsonDocument {
public:
    JsonDocument(std::unique_ptr<simdjson::dom::parser> parser, simdjson::dom::element root)
        : parser_(std::move(parser)), root_(root) {}
    simdjson::dom::element root() const { return root_; }

private:
    std::unique_ptr<simdjson::dom::parser> parser_;
    simdjson::dom::element root_;
};

// The body as one JSON value (white space may follow it). Errors: "stream did not contain valid
// UTF-8", or "The server sent something unexpected: {}" naming the line and column.
Result<JsonDocument> parse_json_answer(std::string_view body);

// The field `key` of an object as text: booleans "true"/"false", integers in decimal, floats in
// their shortest round-trip form, strings as they are; null, arrays, objects, a missing key or a
// value that is not an object give the empty text.
std::string json_field_text(simdjson::dom::element value, std::string_view key);

// An optional single sign then digits only, within range; nothing otherwise.
std::optional<std::int32_t> parse_decimal_i32(std::string_view text);
std::optional<std::int64_t> parse_decimal_i64(std::string_view text);

}  // namespace morvane
