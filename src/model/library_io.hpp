#pragma once
// library.json: the document form of the Library, and its save and load with the protected
// passwords.
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "common/result.hpp"
#include "model/library.hpp"

namespace morvane {

// The compact document, keys in declaration order; provider passwords only as password_enc.
std::string write_library_json(const Library& library);

// The library read from a whole document, each provider's plain password empty; nothing when the
// document is unreadable in any part.
std::optional<Library> read_library_json(simdjson::padded_string_view text);
std::optional<Library> read_library_json_text(std::string_view text);

// password_enc for a plain password: empty for an empty password (the protection is not called)
// or when the protection fails, else the Base64 text of the protected bytes.
std::string protect_password(std::string_view password);

// The plain password from password_enc: trimmed, strict Base64, unprotected, invalid UTF-8
// replaced by U+FFFD; empty on any failure and for an empty text.
std::string restore_password(std::string_view password_enc);

// Sorts the lists, rewrites every password_enc from the plain password and writes library.json by
// the save rule. Returns the save rule's error text; the caller shows "Could not save: {}" and, in
// either outcome, rebuilds the guide index and raises the guide generation.
Status save_library(Library& library);

// library.json with every password restored and the lists sorted; the empty library when there is
// no usable file. next_id is raised to the largest id in use so no id is handed out twice.
// The parser is reused (start-up reads all the data files with one, then drops it).
Library load_library();
Library load_library(simdjson::ondemand::parser& parser);

}  // namespace morvane
