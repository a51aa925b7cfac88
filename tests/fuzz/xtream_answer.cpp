// Any bytes as a server's answer: reading it, placing an error and building every kind of record
// from it must never crash or read out of bounds, and an error always names its line and column.
// Reading a list one element at a time gives what the whole reading gives: the same error, or the
// same elements in the same order; read while it arrives, in runs on worker threads, it gives the
// same elements or is left to the whole reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "providers/series_episodes.hpp"
#include "providers/xtream.hpp"
#include "providers/xtream_catalogue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto answer = morvane::parse_json_answer(text);
    morvane::AnswerBody body;
    body.append(text);
    std::string elements;
    auto listed = morvane::for_each_answer_element(
        body, [&] { elements.clear(); }, [&](simdjson::dom::element e) { elements += simdjson::minify(e) + '\n'; });
    if (listed.ok() != answer.ok() || (!answer && listed.error() != answer.error())) std::abort();
    // Read while it arrives, in small pieces cut into small runs on two workers.
    static morvane::StreamedArrayReader streamed(2, 48);
    std::map<std::size_t, std::string> runs;
    std::mutex runs_mutex;
    streamed.begin([&](std::size_t index, simdjson::dom::array a, std::size_t) {
        std::string text;
        for (auto e : a) text += simdjson::minify(e) + '\n';
        std::lock_guard lock(runs_mutex);
        if (!runs.emplace(index, std::move(text)).second) std::abort();
    });
    morvane::AnswerBody arriving;
    for (std::size_t at = 0; at < text.size(); at += 13) {
        arriving.append(text.substr(at, 13));
        streamed.arrived(arriving.view());
    }
    const bool read_in_runs = streamed.finish(arriving.view());
    if (read_in_runs && !answer) std::abort();
    if (answer) {
        simdjson::dom::array array;
        std::string whole;
        const bool is_array = !answer->root().get_array().get(array);
        if (is_array)
            for (auto e : array) whole += simdjson::minify(e) + '\n';
        if (*listed != is_array || elements != whole) std::abort();
        if (read_in_runs) {
            std::string joined;
            std::size_t next = 0;
            for (const auto& [index, run] : runs) {
                if (index != next++) std::abort();
                joined += run;
            }
            if (!is_array || joined != whole) std::abort();
        }
    }
    if (!answer) {
        const std::string& e = answer.error();
        if (e != "stream did not contain valid UTF-8" &&
            (!e.starts_with("The server sent something unexpected: ") || e.find(" at line ") == std::string::npos))
            std::abort();
        return 0;
    }
    const morvane::XtreamAccount account{1, "http://h", "u", "p"};
    const auto root = answer->root();
    (void)morvane::xtream_account_text(root);
    (void)morvane::categories_from_answer(root, 1, morvane::ContentKind::Live);
    for (const auto& c : morvane::channels_from_answer(root, account))
        if (c.stream_url.empty() || c.name.empty()) std::abort();
    for (const auto& m : morvane::movies_from_answer(root, account))
        if (m.stream_url.empty() || m.title.empty()) std::abort();
    (void)morvane::series_from_answer(root, 1);
    const auto episodes = morvane::episodes_from_answer(root, account);
    for (std::size_t i = 1; i < episodes.size(); ++i) {
        const auto& a = episodes[i - 1];
        const auto& b = episodes[i];
        if (a.season > b.season || (a.season == b.season && a.episode > b.episode)) std::abort();
    }
    return 0;
}
