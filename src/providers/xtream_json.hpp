#pragma once
// Reading a server's JSON answer: the whole body parsed once into a tree, and fields read as text
// whatever their JSON kind, so a value sent as a number or as a string reads the same.
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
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

// An answer's body as it arrives: one buffer with the parser's padding after it, so it is parsed
// where it lies. It grows in place (large blocks are remapped, not copied), so a large answer
// costs its size and not twice that while it is read.
class AnswerBody {
public:
    AnswerBody() = default;
    ~AnswerBody();
    AnswerBody(AnswerBody&& other) noexcept;
    AnswerBody& operator=(AnswerBody&& other) noexcept;
    AnswerBody(const AnswerBody&) = delete;
    AnswerBody& operator=(const AnswerBody&) = delete;

    void reserve(std::size_t bytes);
    // Empty, its memory kept for the next answer.
    void clear();
    void append(std::string_view piece);
    std::string_view view() const { return {data_, size_}; }
    char* data() { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // not counting the padding
};

// The body as one JSON value (white space may follow it). Errors: "stream did not contain valid
// UTF-8", or "The server sent something unexpected: {}" naming the line and column.
Result<JsonDocument> parse_json_answer(std::string_view body);
// The same without a copy of the body.
Result<JsonDocument> parse_json_answer(const AnswerBody& body);

// For an answer that is a JSON array, each(element) for its elements in order: true. An answer
// is read a run of elements at a time where it lies, so that no tree of the whole of it is built;
// its bytes are as they were when this returns. For any other JSON value, nothing and false. The
// errors are parse_json_answer's; when the answer turns out broken after some elements, restart()
// is called first, so the caller drops what it made of them (and it may be called before a
// second, whole reading that delivers the elements again).
Result<bool> for_each_answer_element(AnswerBody& body, const std::function<void()>& restart,
                                     const std::function<void(simdjson::dom::element)>& each);
// The same with a parser kept from answer to answer (the elements live in its memory until its
// next use); expect(count) is told about how many elements to expect, before the first.
Result<bool> for_each_answer_element(AnswerBody& body, const std::function<void()>& restart,
                                     const std::function<void(simdjson::dom::element)>& each,
                                     simdjson::dom::parser& parser, const std::function<void(std::size_t)>& expect);

// An array answer read while it arrives, on worker threads: as the bytes come in, runs of about
// 256 KB of elements are cut off where an element likely ends (as for_each_answer_element cuts
// them), copied out and parsed several at once, each worker with a parser of its own, so the
// reading is mostly done when the last byte is in. A run parses alone exactly when it holds whole
// elements, so the runs give the elements of the whole reading; an answer they cannot read (not
// an array, a run that does not parse alone, for a cut in the wrong place or a broken answer) is
// left to for_each_answer_element, which has the errors.
// Use: begin(), arrived() after each piece, then finish() or abandon(); one answer at a time, fed
// from one thread. The runs' callback runs on the workers, for several runs at once.
class StreamedArrayReader {
public:
    // index counts the runs from 0 in the answer's order; bytes is the run's length in the
    // answer; the elements live in the worker's parser until the callback returns.
    using RunCallback = std::function<void(std::size_t index, simdjson::dom::array elements, std::size_t bytes)>;

    // workers 0: one fewer than the machine's cores, at least one and at most four. run_bytes:
    // the length of a run before its cut, 0 for the usual 256 KB (small ones for tests).
    explicit StreamedArrayReader(std::size_t workers = 0, std::size_t run_bytes = 0);
    ~StreamedArrayReader();
    StreamedArrayReader(const StreamedArrayReader&) = delete;
    StreamedArrayReader& operator=(const StreamedArrayReader&) = delete;

    // A new answer; the last one must be finished or abandoned.
    void begin(RunCallback run);
    // The answer so far (the bytes seen before are unchanged).
    void arrived(std::string_view text);
    // The whole answer: waits for every run. True when the runs read it whole; false when the
    // caller must drop what the callback was given and read the body otherwise. An exception of
    // the callback comes out here.
    bool finish(std::string_view text);
    // Waits for the runs under way and skips the rest; the answer is done with. No-op when idle.
    void abandon();

private:
    struct Shared;
    void cut(std::string_view text, bool whole);
    void post(std::string_view text, std::size_t from, std::size_t to);

    std::unique_ptr<Shared> shared_;
    std::size_t run_bytes_;
    // The feeding side's place in the answer.
    enum class State { Waiting, Array, Off } state_ = State::Off;
    std::size_t start_ = 0;      // the '[' of the answer, then the ',' before the next run
    std::size_t scan_from_ = 0;  // where the next search for a cut starts
    std::size_t next_index_ = 0;
};

// A value as text, as json_field_text gives it.
std::string json_value_text(simdjson::dom::element value);

// Keys of one object often share their length and their start ("stream_icon", "stream_type"),
// so the last byte is looked at before the rest; keys are short, so no library call compares them.
inline bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    if (a.back() != b.back()) return false;
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The keys a record reads, with which of them have each length (modulo 32), so a member is
// compared only with the keys of its own length.
template <std::size_t N>
struct JsonKeys {
    static_assert(N <= 16);
    std::array<std::string_view, N> names;
    std::array<std::uint16_t, 32> by_length{};  // bit k: names[k] has this length

    constexpr JsonKeys(const std::array<std::string_view, N>& keys) : names(keys) {
        for (std::size_t k = 0; k < N; ++k) by_length[keys[k].size() % 32] |= static_cast<std::uint16_t>(1u << k);
    }
};

// The fields `keys` of an object, found in one pass over its members (the first of a repeated
// key, as json_field_text finds it); a field that is missing, or a value that is not an object,
// leaves its place empty.
template <std::size_t N>
struct JsonFields {
    std::array<std::optional<simdjson::dom::element>, N> values;
    JsonFields(simdjson::dom::element value, const JsonKeys<N>& keys) {
        simdjson::dom::object object;
        if (value.get_object().get(object)) return;
        std::uint32_t left = (std::uint32_t{1} << N) - 1;  // bit k: keys.names[k] not found yet
        for (const simdjson::dom::key_value_pair member : object) {
            std::uint32_t candidates = keys.by_length[member.key.size() % 32] & left;
            while (candidates != 0) {
                const int k = std::countr_zero(candidates);
                candidates &= candidates - 1;
                if (same_key(member.key, keys.names[k])) {
                    values[k] = member.value;
                    left &= ~(std::uint32_t{1} << k);
                    break;
                }
            }
            if (left == 0) break;
        }
    }
    // As json_field_text gives the field.
    std::string text(std::size_t k) const { return values[k] ? json_value_text(*values[k]) : std::string(); }
};

// The field `key` of an object as text: booleans "true"/"false", integers in decimal, floats in
// their shortest round-trip form, strings as they are; null, arrays, objects, a missing key or a
// value that is not an object give the empty text.
std::string json_field_text(simdjson::dom::element value, std::string_view key);

// An optional single sign then digits only, within range; nothing otherwise.
std::optional<std::int32_t> parse_decimal_i32(std::string_view text);
std::optional<std::int64_t> parse_decimal_i64(std::string_view text);

}  // namespace morvane
