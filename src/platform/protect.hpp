#pragma once
// Protection of small secrets for the current user, standing in for the Windows user data
// protection: AES-256-GCM under a random per-user key kept in the user's config folder
// ("Morvane/protect.key", mode 0600, never in the data folder, so a copied data folder does not
// carry the key). Anything that does not authenticate under this user's key is a failure.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace morvane {

// An opaque blob that only unprotect_bytes of the same user turns back into plain. Creates the
// key on first use.
Result<std::string> protect_bytes(std::string_view plain);

// The plain bytes of a blob made by protect_bytes for this user; a failure for anything else
// (another user's or machine's blob, a damaged or foreign one, no key yet).
Result<std::string> unprotect_bytes(std::string_view blob);

}  // namespace morvane
