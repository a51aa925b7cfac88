#pragma once
// The XMLTV guide reader: channel display names and programmes by guide channel id.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "model/guide.hpp"
#include "providers/xml_tokenizer.hpp"

namespace morvane {

// Errors: "That file is not an XMLTV guide." (no tv tag and no programme) and
// "Not a readable XMLTV guide: {}" (broken markup before the first programme). Broken markup
// after a programme ends reading with what was read.
Result<Guide> parse_xmltv(std::string_view document);
// The same over a document read in pieces, never held whole.
Result<Guide> parse_xmltv(XmlSource source);

// An XMLTV time (YYYYMMDDhh[mm[ss]] with an optional "+hhmm"/"-hhmm" offset) as UTC seconds,
// or nothing when it does not read.
std::optional<std::int64_t> parse_xmltv_time(std::string_view text);

}  // namespace morvane
