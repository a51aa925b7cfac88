/*
 * Converts a Library to and from the text of library.json and moves provider passwords between
 * their plain and protected forms. Saving sorts the lists, derives each password_enc from the
 * plain password, then writes the document; loading parses it, restores the passwords, raises
 * next_id and sorts again. The plain password is what counts in memory, and password_enc is its
 * stored form.
 */
#include "model/library_io.hpp"

#include <atomic>

#include "common/unicode.hpp"
#include "model/base64.hpp"
#include "model/data_files.hpp"
#include "model/ids.hpp"
#include "model/library_json.hpp"
#include "model/orders.hpp"
#include "platform/protect.hpp"

namespace morvane {
namespace {

constexpr std::string_view kFileName = "library.json";

// The four lists share one counter, so an id left out here could be handed out a second time.
void raise_to_ids_in_use(Library& library) {
    for (const auto& p : library.providers) raise_next_id(library.next_id, p.id);
    for (const auto& c : library.channels) raise_next_id(library.next_id, c.id);
    for (const auto& m : library.movies) raise_next_id(library.next_id, m.id);
    for (const auto& s : library.series) raise_next_id(library.next_id, s.id);
}

}  // namespace

std::string write_library_json(const Library& library) {
    // The library written last is a good guess of this one's size: the text then grows in place
    // instead of being copied at every doubling.
    static std::atomic<std::size_t> last_size{0};
    json::JsonWriter writer(json::Form::Compact);
    // Only a size hint shared between calls, so relaxed order is enough: a stale value costs at
    // most spare memory or a regrowth.
    const std::size_t guess = last_size.load(std::memory_order_relaxed);
    // One sixteenth of headroom: after a text of 1,600,000 bytes, room for 1,700,000 is reserved.
    writer.reserve(guess + guess / 16);
    json::write_value(writer, library);
    // Must come before take(), which moves the buffer out of the writer.
    last_size.store(writer.text().size(), std::memory_order_relaxed);
    return writer.take();
}

std::optional<Library> read_library_json(simdjson::padded_string_view text) { return json::parse_json<Library>(text); }

std::optional<Library> read_library_json_text(std::string_view text) { return json::parse_json_text<Library>(text); }

std::string protect_password(std::string_view password) {
    if (password.empty()) return {};
    auto blob = protect_bytes(password);
    if (!blob || blob->empty()) return {};
    return base64_encode(*blob);
}

std::string restore_password(std::string_view password_enc) {
    auto bytes = base64_decode(trim(password_enc));
    if (!bytes || bytes->empty()) return {};
    auto plain = unprotect_bytes(*bytes);
    if (!plain) return {};
    return to_valid_utf8(*plain);
}

Status save_library(Library& library) {
    sort_library(library);
    for (auto& p : library.providers) p.password_enc = protect_password(p.password);
    return save_data_file(kFileName, write_library_json(library));
}

Library load_library() {
    json::Parser parser;
    return load_library(parser);
}

Library load_library(simdjson::ondemand::parser& parser) {
    Library library = load_data_file<Library>(parser, kFileName).value_or(Library{});
    // Needed before any save: save_library derives password_enc from the plain password, so one
    // left empty here would erase the stored one.
    for (auto& p : library.providers) p.password = restore_password(p.password_enc);
    raise_to_ids_in_use(library);
    sort_library(library);
    return library;
}

}  // namespace morvane
