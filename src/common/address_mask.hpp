#pragma once
// Masking the account in addresses before they reach a text the user sees or a file keeps:
// stream addresses carry the user name and password.
#include <string>
#include <string_view>

namespace morvane {

// The address with its user name and password (user info, credential query values, the
// account segments of an Xtream stream path) replaced by "***". An address written without a
// scheme counts as one when a host (a dotted name, an IPv4 or bracketed IPv6 address,
// "localhost", each with an optional port) stands before its path or query; in any other text
// only a query's credential values are masked ("xmltv.php?password=***").
std::string mask_stream_address(std::string_view address);
// Scheme and host (with its port) of an address, without user information, path, query and
// fragment: enough to tell which server it is, and no account in any form. Without a scheme, the
// host alone, when there is one as above. An address without a host ("file:///...") gets
// mask_stream_address; text that is no address comes back unchanged.
std::string address_origin(std::string_view address);
// `text` with every occurrence of `address` (and of its trimmed form), and every other address in
// it, cut to address_origin: for the lines a recording or a download keeps and shows, whose
// addresses may carry an account in a form nobody can recognise.
std::string address_origins_in(std::string_view text, std::string_view address);

}  // namespace morvane
