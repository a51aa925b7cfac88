#include "providers/xtream_json.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <new>
#include <system_error>
#include <pthread.h>
#include <vector>

#include "providers/byte_scan.hpp"

namespace morvane {

namespace od = simdjson::ondemand;

namespace {

// The tree parser reports what went wrong but not where, so on failure the same text is walked
// again with the on-demand parser, which stops at the token it could not read.
constexpr int kMaxDepth = 1024;  // the tree parser's own limit
// Answers up to this size are parsed into one tree; larger ones a run of elements at a time, so
// that a huge answer costs about its own size and not that of its tree too.
constexpr std::size_t kWholeTreeBytes = std::size_t{64} << 20;
// The length of a run of elements read on its own, before the cut at the next element's start.
constexpr std::size_t kRun = std::size_t{256} << 10;

// `token` is left at the start of the string, number or atom that could not be read: the
// parser's own place after a bad string is the token that follows it.
simdjson::error_code walk_value(od::value value, int depth, const char*& token) {
    if (depth > kMaxDepth) return simdjson::DEPTH_ERROR;
    od::json_type type;
    if (auto e = value.type().get(type)) return e;
    if (type != od::json_type::array && type != od::json_type::object) token = value.raw_json_token().data();
    switch (type) {
    case od::json_type::array: {
        od::array array;
        if (auto e = value.get_array().get(array)) return e;
        for (auto element : array) {
            od::value child;
            if (auto e = element.get(child)) return e;
            if (auto e = walk_value(child, depth + 1, token)) return e;
        }
        return simdjson::SUCCESS;
    }
    case od::json_type::object: {
        od::object object;
        if (auto e = value.get_object().get(object)) return e;
        for (auto member : object) {
            od::field field;
            if (auto e = std::move(member).get(field)) return e;
            token = field.key().raw() - 1;  // the opening quote
            std::string_view key;
            if (auto e = field.unescaped_key().get(key)) return e;
            if (auto e = walk_value(field.value(), depth + 1, token)) return e;
        }
        return simdjson::SUCCESS;
    }
    case od::json_type::number: {
        od::number number;
        return value.get_number().get(number);
    }
    case od::json_type::string: {
        std::string_view text;
        return value.get_string().get(text);
    }
    case od::json_type::boolean: {
        bool flag;
        return value.get_bool().get(flag);
    }
    case od::json_type::null: {
        bool is_null = false;
        if (auto e = value.is_null().get(is_null)) return e;
        return is_null ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
    }
    }
    return simdjson::INCORRECT_TYPE;
}

struct Stop {
    std::size_t offset;
    simdjson::error_code code;
};

// The place of the errors the on-demand walk cannot reach, found by a plain scan that only tells
// strings from the rest: a control character inside a string, or nesting past the depth limit.
std::size_t scan_for(std::string_view body, simdjson::error_code code) {
    bool in_string = false;
    int depth = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(body[i]);
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            } else if (c < 0x20 && code == simdjson::UNESCAPED_CHARS) {
                return i;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth && code == simdjson::DEPTH_ERROR) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return body.size();
}

Stop locate_error(std::string_view body, simdjson::error_code tree_error) {
    if (tree_error == simdjson::EMPTY || tree_error == simdjson::UNCLOSED_STRING) {
        return {body.size(), tree_error};
    }
    if (tree_error == simdjson::UNESCAPED_CHARS || tree_error == simdjson::DEPTH_ERROR) {
        return {scan_for(body, tree_error), tree_error};
    }

    // Wrapped in an array so that a scalar at the top and trailing text walk like any element.
    simdjson::padded_string padded(body.size() + 2);
    padded.data()[0] = '[';
    std::copy(body.begin(), body.end(), padded.data() + 1);
    padded.data()[body.size() + 1] = ']';
    od::parser parser;
    od::document doc;
    // One level more than the tree parser allows, for the wrapping array.
    simdjson::error_code error = parser.allocate(padded.size(), kMaxDepth + 1);
    if (!error) error = parser.iterate(padded).get(doc);
    if (error) return {body.size(), tree_error};
    bool trailing = false;
    const char* token = nullptr;
    {
        od::array top;
        error = doc.get_array().get(top);
        if (!error) {
            int index = 0;
            for (auto element : top) {
                if (index++ == 1) {
                    trailing = true;
                    break;
                }
                od::value value;
                if ((error = element.get(value))) break;
                if ((error = walk_value(value, 1, token))) break;
            }
        }
    }
    const char* where = nullptr;
    if (error && !trailing && token != nullptr && (error == simdjson::STRING_ERROR || error == simdjson::NUMBER_ERROR ||
                                                   error == simdjson::T_ATOM_ERROR || error == simdjson::F_ATOM_ERROR ||
                                                   error == simdjson::N_ATOM_ERROR)) {
        where = token;
    } else if (doc.current_location().get(where) || where == nullptr) {
        return {body.size(), tree_error};
    }
    std::size_t offset = static_cast<std::size_t>(where - padded.data());
    offset = offset == 0 ? 0 : offset - 1;
    if (offset >= body.size()) return {body.size(), simdjson::INCOMPLETE_ARRAY_OR_OBJECT};
    if (trailing) return {offset, simdjson::TRAILING_CONTENT};
    if (!error) return {body.size(), tree_error};
    return {offset, tree_error};
}

std::string describe(std::string_view body, Stop stop) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < stop.offset && i < body.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(body[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    std::string_view message = simdjson::error_message(stop.code);
    while (!message.empty() && message.back() == ' ') message.remove_suffix(1);
    if (message.ends_with('.') && !message.ends_with("etc.")) message.remove_suffix(1);
    return std::string(message) + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

template <typename Int>
std::optional<Int> parse_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}


// The tree parser's place of an error is found again by the slower reader above; in_place says the
// text carries the parser's padding, so it is not copied first.
Result<JsonDocument> parse_answer_text(std::string_view body, bool in_place) {
    if (!simdjson::validate_utf8(body.data(), body.size())) {
        return make_error("stream did not contain valid UTF-8");
    }
    auto parser = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::element root;
    if (auto error = parser->parse(body.data(), body.size(), !in_place).get(root)) {
        return make_error("The server sent something unexpected: " + describe(body, locate_error(body, error)));
    }
    return JsonDocument(std::move(parser), root);
}

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_json_space(std::string_view t, std::size_t i) {
    while (i < t.size() && is_json_space(t[i])) ++i;
    return i;
}

// The place of the ',' or ']' that ends the array element starting at i, or npos when the text
// ends first or brackets do not pair up. Strings are stepped over whole, escapes included.
std::size_t element_end(std::string_view t, std::size_t i) {
    const char* const base = t.data();
    const char* const end = base + t.size();
    std::size_t depth = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            ++i;
            for (;;) {
                if (i >= t.size()) return std::string_view::npos;
                const char* q = scan::find_either(base + i, end, '"', '\\');
                if (q == end) return std::string_view::npos;
                i = static_cast<std::size_t>(q - base) + (*q == '\\' ? 2 : 1);
                if (*q == '"') break;
            }
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0) return c == ']' ? i : std::string_view::npos;
            --depth;
        } else if (c == ',' && depth == 0) {
            return i;
        }
        ++i;
    }
    return std::string_view::npos;
}

// The place of a ',' at or after `from` that most likely ends an element of an array of objects:
// a '}', then ',' and '{' with only white space between them; npos when there is none. It may sit
// inside a string or deeper down; the run it ends then fails to parse on its own.
std::size_t likely_cut(std::string_view t, std::size_t from) {
    while (from < t.size()) {
        const void* hit = std::memchr(t.data() + from, '}', t.size() - from);
        if (hit == nullptr) return std::string_view::npos;
        const std::size_t close = static_cast<std::size_t>(static_cast<const char*>(hit) - t.data());
        const std::size_t comma = skip_json_space(t, close + 1);
        if (comma < t.size() && t[comma] == ',') {
            const std::size_t open = skip_json_space(t, comma + 1);
            if (open < t.size() && t[open] == '{') return comma;
        }
        from = close + 1;
    }
    return std::string_view::npos;
}

enum class Runs { Read, Failed };

// An array answer read a run of elements at a time where it lies: the ',' after a run's last
// element stands in for its closing bracket while it is parsed, and for the next run's opening
// one, and is put back at once. The parser's memory stays about one run, so it is neither faulted
// in afresh nor let go for every answer. A run parses on its own exactly when its elements are
// whole elements of the answer at its top level (a cut inside a string leaves the string open, a
// cut deeper down leaves a bracket open), so the runs give the whole reading's elements; any run
// that fails, for that or because the answer is broken, leaves the reading to the whole reading.
Runs read_runs(char* data, std::size_t size, std::size_t first, simdjson::dom::parser& parser,
               const std::function<void(simdjson::dom::element)>& each,
               const std::function<void(std::size_t)>& expect) {
    const std::string_view t(data, size);
    std::size_t start = first;  // the '[' of the answer, then the ',' before each run
    bool first_run = true;
    for (;;) {
        std::size_t end = size - start > 2 * kRun ? likely_cut(t, start + kRun) : std::string_view::npos;
        const bool last = end == std::string_view::npos;
        const std::size_t length = last ? size - start : end + 1 - start;
        // Without a place to cut, a large rest is left to the reading that finds every element.
        if (length > kWholeTreeBytes) return Runs::Failed;
        if (parser.capacity() < length || parser.max_depth() != kMaxDepth) {
            if (parser.allocate(std::max(length, 2 * kRun), kMaxDepth) != simdjson::SUCCESS) return Runs::Failed;
        }
        const char opening = data[start];
        data[start] = '[';
        if (!last) data[end] = ']';
        simdjson::dom::array array;
        const bool failed = parser.parse(data + start, length, false).get_array().get(array) != simdjson::SUCCESS;
        data[start] = opening;
        if (!last) data[end] = ',';
        if (failed) return Runs::Failed;
        if (first_run) {
            // About as many elements as the first run holds per byte, and a little more.
            const double per_byte = static_cast<double>(array.size()) / static_cast<double>(length);
            expect(last ? array.size()
                        : static_cast<std::size_t>(per_byte * static_cast<double>(size - first) * 1.05) + 16);
            first_run = false;
        }
        for (simdjson::dom::element element : array) each(element);
        if (last) return Runs::Read;
        start = end;
    }
}

}  // namespace

AnswerBody::~AnswerBody() { std::free(data_); }

AnswerBody::AnswerBody(AnswerBody&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

AnswerBody& AnswerBody::operator=(AnswerBody&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void AnswerBody::reserve(std::size_t bytes) {
    if (bytes <= capacity_ && data_ != nullptr) return;
    // realloc: a large block moves by remapping its pages, never by a copy beside the old one.
    auto* grown = static_cast<char*>(std::realloc(data_, bytes + simdjson::SIMDJSON_PADDING));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
    capacity_ = bytes;
    std::memset(data_ + size_, 0, simdjson::SIMDJSON_PADDING);
}

void AnswerBody::clear() {
    size_ = 0;
    if (data_ != nullptr) std::memset(data_, 0, simdjson::SIMDJSON_PADDING);
}

void AnswerBody::append(std::string_view piece) {
    if (size_ + piece.size() > capacity_ || data_ == nullptr)
        reserve(std::max({size_ + piece.size(), capacity_ * 2, std::size_t{1} << 16}));
    std::memcpy(data_ + size_, piece.data(), piece.size());
    size_ += piece.size();
    std::memset(data_ + size_, 0, simdjson::SIMDJSON_PADDING);
}

Result<JsonDocument> parse_json_answer(std::string_view body) { return parse_answer_text(body, false); }

Result<JsonDocument> parse_json_answer(const AnswerBody& body) {
    return parse_answer_text(body.view(), body.size() > 0);
}

Result<bool> for_each_answer_element(AnswerBody& body, const std::function<void()>& restart,
                                     const std::function<void(simdjson::dom::element)>& each) {
    simdjson::dom::parser parser;
    return for_each_answer_element(body, restart, each, parser, [](std::size_t) {});
}

Result<bool> for_each_answer_element(AnswerBody& body, const std::function<void()>& restart,
                                     const std::function<void(simdjson::dom::element)>& each,
                                     simdjson::dom::parser& parser, const std::function<void(std::size_t)>& expect) {
    const std::string_view t = body.view();
    // Whatever the element-wise reading cannot take is read whole, with the tree parser's rules
    // and its error texts.
    auto whole = [&]() -> Result<bool> {
        restart();
        auto doc = parse_json_answer(body);
        if (!doc) return make_error(doc.error());
        simdjson::dom::array array;
        if (doc->root().get_array().get(array)) return false;
        for (simdjson::dom::element element : array) each(element);
        return true;
    };
    // No check of the whole text first: the parsing below checks its UTF-8, and any bytes it does
    // not see (a broken element, text after the array) send the reading to whole().
    if (const std::size_t first = skip_json_space(t, 0); first < t.size() && t[first] == '[') {
        // Each element is handed on as soon as its run is read; when a later run fails, what was
        // made of the earlier ones is dropped again.
        std::size_t delivered = 0;
        auto counted = [&](simdjson::dom::element e) {
            ++delivered;
            each(e);
        };
        if (read_runs(body.data(), t.size(), first, parser, counted, expect) == Runs::Read) return true;
        if (delivered > 0) restart();
    }
    if (t.size() <= kWholeTreeBytes && body.size() > 0) {
        // An answer of ordinary size is parsed where it lies in one pass, into the parser's
        // memory kept from answer to answer.
        if (parser.capacity() < t.size() || parser.max_depth() != kMaxDepth) {
            if (parser.allocate(t.size(), kMaxDepth) != simdjson::SUCCESS) return whole();
        }
        simdjson::dom::element root;
        if (parser.parse(t.data(), t.size(), false).get(root)) return whole();
        simdjson::dom::array array;
        if (root.get_array().get(array)) return false;
        expect(array.size());
        for (simdjson::dom::element element : array) each(element);
        return true;
    }
    std::size_t i = skip_json_space(t, 0);
    if (i >= t.size() || t[i] != '[') return whole();
    i = skip_json_space(t, i + 1);
    if (i < t.size() && t[i] == ']') return skip_json_space(t, i + 1) == t.size() ? Result<bool>(true) : whole();
    // A run of elements at a time, each run parsed as an array of its own: no deeper than the whole
    // reading allows, and never a tree of more than about one run.
    constexpr std::size_t kRunBytes = std::size_t{1} << 20;
    std::vector<char> run;
    for (;;) {
        const std::size_t first = i;
        std::size_t end = 0;
        for (;;) {
            end = element_end(t, i);
            if (end == std::string_view::npos) return whole();
            std::size_t last = end;
            while (last > i && is_json_space(t[last - 1])) --last;
            if (last == i) return whole();  // an empty element
            if (t[end] == ']' || end - first >= kRunBytes) break;
            i = skip_json_space(t, end + 1);
        }
        const std::string_view elements = t.substr(first, end - first);
        run.resize(elements.size() + 2 + simdjson::SIMDJSON_PADDING);
        run[0] = '[';
        std::memcpy(run.data() + 1, elements.data(), elements.size());
        run[elements.size() + 1] = ']';
        std::memset(run.data() + elements.size() + 2, 0, simdjson::SIMDJSON_PADDING);
        const std::size_t length = elements.size() + 2;
        if (parser.capacity() < length || parser.max_depth() != kMaxDepth) {
            if (parser.allocate(std::max(length, kRunBytes * 2), kMaxDepth) != simdjson::SUCCESS) return whole();
        }
        simdjson::dom::array array;
        if (parser.parse(run.data(), length, false).get_array().get(array)) return whole();
        for (simdjson::dom::element element : array) each(element);
        if (t[end] == ']') return skip_json_space(t, end + 1) == t.size() ? Result<bool>(true) : whole();
        i = skip_json_space(t, end + 1);
    }
}

struct StreamedArrayReader::Shared {
    struct Job {
        std::size_t index = 0;
        std::vector<char> text;  // the run as an array of its own, with the parser's padding
        std::size_t length = 0;
    };

    std::mutex mutex;
    std::condition_variable work;  // a job came, or the workers are to stop
    std::condition_variable done;  // a job ended
    std::deque<Job> queue;
    std::vector<std::vector<char>> spare;  // run buffers given back, reused so they fault in once
    std::size_t unfinished = 0;            // queued or being parsed
    std::size_t limit = 0;                 // the most runs copied out and not yet parsed
    bool failed = false;                   // a run did not parse, or the answer was given up
    bool stopping = false;
    std::exception_ptr error;
    RunCallback run;
    std::vector<std::thread> workers;
    // The last run is read on the feeding thread, which has nothing else to do then; small
    // answers so never wait for a worker to wake.
    simdjson::dom::parser here;
    std::vector<char> here_text;

    // Parses a run (its first `length` bytes of `text`) and hands its elements to `run`; false
    // when it does not parse as an array.
    static bool read_run(simdjson::dom::parser& parser, const std::vector<char>& text, std::size_t length,
                         std::size_t index, const RunCallback& run) {
        if (parser.capacity() < length || parser.max_depth() != kMaxDepth) {
            if (parser.allocate(std::max(length, 2 * kRun), kMaxDepth) != simdjson::SUCCESS) throw std::bad_alloc();
        }
        simdjson::dom::array array;
        if (parser.parse(text.data(), length, false).get_array().get(array) != simdjson::SUCCESS) return false;
        run(index, array, length);
        return true;
    }

    void serve() {
        pthread_setname_np(pthread_self(), "answer-runs");
        simdjson::dom::parser parser;
        for (;;) {
            Job job;
            bool skip = false;
            {
                std::unique_lock lock(mutex);
                work.wait(lock, [&] { return stopping || !queue.empty(); });
                if (queue.empty()) return;
                job = std::move(queue.front());
                queue.pop_front();
                skip = failed;
            }
            bool read = false;
            if (!skip) {
                try {
                    read = read_run(parser, job.text, job.length, job.index, run);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    if (!error) error = std::current_exception();
                }
            }
            {
                std::lock_guard lock(mutex);
                if (!read) failed = true;
                spare.push_back(std::move(job.text));
                --unfinished;
            }
            done.notify_all();
        }
    }

    void wait_idle() {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return unfinished == 0; });
    }
};

StreamedArrayReader::StreamedArrayReader(std::size_t workers, std::size_t run_bytes)
    : shared_(std::make_unique<Shared>()), run_bytes_(run_bytes == 0 ? kRun : run_bytes) {
    if (workers == 0) {
        const std::size_t cores = std::thread::hardware_concurrency();
        workers = std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
    }
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            shared_->workers.emplace_back([s = shared_.get()] { s->serve(); });
        } catch (const std::system_error&) {
            if (shared_->workers.empty()) throw;  // nothing started, nothing to stop
            break;                                // fewer workers than asked for
        }
    }
    // Two runs waiting per worker keep them busy while the next ones arrive, and bound the copies.
    shared_->limit = 3 * shared_->workers.size();
}

StreamedArrayReader::~StreamedArrayReader() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->failed = true;
        shared_->stopping = true;
    }
    shared_->work.notify_all();
    for (auto& worker : shared_->workers) worker.join();
}

void StreamedArrayReader::begin(RunCallback run) {
    abandon();
    std::lock_guard lock(shared_->mutex);
    shared_->failed = false;
    shared_->error = nullptr;
    shared_->run = std::move(run);
    state_ = State::Waiting;
    start_ = 0;
    scan_from_ = 0;
    next_index_ = 0;
}

void StreamedArrayReader::abandon() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->failed = true;
    }
    shared_->wait_idle();
    state_ = State::Off;
}

void StreamedArrayReader::arrived(std::string_view text) {
    if (state_ == State::Waiting) {
        const std::size_t first = skip_json_space(text, 0);
        if (first == text.size()) return;
        if (text[first] != '[') {
            state_ = State::Off;
            return;
        }
        state_ = State::Array;
        start_ = first;
        scan_from_ = first + run_bytes_;
    }
    if (state_ == State::Array) cut(text, false);
}

// Cuts off the runs that lie whole in `text`: while an answer arrives, each as soon as a likely
// end of an element follows its first run_bytes_; once it is whole, as for_each_answer_element
// cuts it, so the last run holds between one and two runs' worth.
void StreamedArrayReader::cut(std::string_view text, bool whole) {
    for (;;) {
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->failed) {
                state_ = State::Off;
                return;
            }
        }
        const std::size_t left = text.size() - start_;
        if (whole ? left <= 2 * run_bytes_ : left <= run_bytes_) return;
        const std::size_t from = std::max(scan_from_, start_ + run_bytes_);
        const std::size_t end = likely_cut(text, from);
        if (end == std::string_view::npos) {
            // A likely end may yet be finished by the next piece; only one whose white space runs
            // past this is missed, which makes a run longer, not wrong.
            scan_from_ = std::max(from, text.size() > 1024 ? text.size() - 1024 : std::size_t{0});
            if (!whole && left > kWholeTreeBytes) abandon();  // as the whole reading would refuse
            return;
        }
        if (end + 1 - start_ > kWholeTreeBytes) {
            abandon();
            return;
        }
        post(text, start_, end);
        start_ = end;
        scan_from_ = end + run_bytes_;
    }
}

namespace {

// The elements between the '[' or ',' at `from` and the ',' at `to` (or the end of the answer,
// with its closing bracket) as an array of their own, with the parser's padding; its length.
std::size_t copy_run(std::vector<char>& buffer, std::string_view text, std::size_t from, std::size_t to, bool last) {
    const std::size_t inner = to - from - 1;
    const std::size_t length = inner + (last ? 1 : 2);
    buffer.resize(length + simdjson::SIMDJSON_PADDING);
    buffer[0] = '[';
    std::memcpy(buffer.data() + 1, text.data() + from + 1, inner);
    if (!last) buffer[length - 1] = ']';
    std::memset(buffer.data() + length, 0, simdjson::SIMDJSON_PADDING);
    return length;
}

}  // namespace

void StreamedArrayReader::post(std::string_view text, std::size_t from, std::size_t to) {
    std::vector<char> buffer;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->done.wait(lock, [&] { return shared_->unfinished < shared_->limit; });
        if (shared_->failed) return;
        if (!shared_->spare.empty()) {
            buffer = std::move(shared_->spare.back());
            shared_->spare.pop_back();
        }
    }
    const std::size_t length = copy_run(buffer, text, from, to, false);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back({next_index_++, std::move(buffer), length});
        ++shared_->unfinished;
    }
    shared_->work.notify_one();
}

bool StreamedArrayReader::finish(std::string_view text) {
    arrived(text);
    if (state_ == State::Waiting) state_ = State::Off;  // nothing but white space
    if (state_ == State::Array) {
        cut(text, true);
        if (state_ == State::Array) {
            if (text.size() - start_ > kWholeTreeBytes) {
                abandon();
            } else {
                auto& s = *shared_;
                const std::size_t length = copy_run(s.here_text, text, start_, text.size(), true);
                bool read = false;
                try {
                    read = Shared::read_run(s.here, s.here_text, length, next_index_++, s.run);
                } catch (...) {
                    std::lock_guard lock(s.mutex);
                    if (!s.error) s.error = std::current_exception();
                }
                if (!read) {
                    std::lock_guard lock(s.mutex);
                    s.failed = true;
                }
            }
        }
    }
    shared_->wait_idle();
    bool read = state_ == State::Array;
    state_ = State::Off;
    std::exception_ptr error;
    {
        std::lock_guard lock(shared_->mutex);
        read = read && !shared_->failed;
        error = std::exchange(shared_->error, nullptr);
        shared_->failed = true;  // nothing more belongs to this answer
    }
    if (error) std::rethrow_exception(error);
    return read;
}

std::string json_value_text(simdjson::dom::element field) {
    switch (field.type()) {
    case simdjson::dom::element_type::BOOL:
        return bool(field.get_bool()) ? "true" : "false";
    case simdjson::dom::element_type::INT64:
        return std::to_string(std::int64_t(field.get_int64()));
    case simdjson::dom::element_type::UINT64:
        return std::to_string(std::uint64_t(field.get_uint64()));
    case simdjson::dom::element_type::DOUBLE: {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, double(field.get_double()));
        return ec == std::errc() ? std::string(buffer, end) : std::string();
    }
    case simdjson::dom::element_type::STRING:
        return std::string(std::string_view(field.get_string()));
    default:
        return {};
    }
}

std::string json_field_text(simdjson::dom::element value, std::string_view key) {
    simdjson::dom::object object;
    if (value.get_object().get(object)) return {};
    simdjson::dom::element field;
    if (object.at_key(key).get(field)) return {};
    return json_value_text(field);
}

std::optional<std::int32_t> parse_decimal_i32(std::string_view text) { return parse_decimal<std::int32_t>(text); }
std::optional<std::int64_t> parse_decimal_i64(std::string_view text) { return parse_decimal<std::int64_t>(text); }

}  // namespace morvane
