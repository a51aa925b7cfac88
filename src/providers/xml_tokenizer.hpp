#pragma once
// A small pull reader over an XML document held in memory, for guides that real-world
// producers write loosely. It expands no entity (no DTD is read), so hostile input cannot make
// it grow; unclosed elements at the end of input are not an error; text is handed out raw,
// trimmed, for the caller to decode and unescape.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

enum class XmlEvent {
    Start,  // <name ...>
    Empty,  // <name .../>: no End follows
    End,    // </name>
    Text,   // a text run, trimmed of XML white space; runs of only white space are skipped
    CData,  // <![CDATA[...]]>: the raw content
    Eof,
    Error,
};

struct XmlTag {
    std::string_view name;
    std::string_view attributes;  // everything after the name, raw
};

class XmlTokenizer {
public:
    // A UTF-8 byte order mark at the very start is skipped.
    explicit XmlTokenizer(std::string_view document);

    // Comments, processing instructions (the XML declaration too) and DOCTYPE are skipped.
    // After Eof or Error every call returns the same again.
    XmlEvent next();

    const XmlTag& tag() const { return tag_; }       // Start, Empty, End (name only)
    std::string_view text() const { return text_; }  // Text, CData
    const std::string& error() const { return error_; }
    std::size_t offset() const { return pos_; }

private:
    XmlEvent fail(std::string message);
    XmlEvent read_markup();
    XmlEvent read_end_tag();
    XmlEvent read_start_tag();

    std::string_view doc_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> open_;
    XmlTag tag_;
    std::string_view text_;
    std::string error_;
    bool done_ = false;
    XmlEvent last_ = XmlEvent::Eof;
};

// Replaces the five predefined entities and decimal or hexadecimal (&#x, lower-case x) character
// references. Any other entity, an ampersand without its semicolon, or a reference to 0, a
// surrogate or beyond U+10FFFF fails (false; out is then unspecified).
bool xml_unescape(std::string_view raw, std::string& out);

// The value of the first well-formed attribute with exactly that name (prefix included),
// decoded as UTF-8 and unescaped; the empty text when there is none or it does not decode.
std::string xml_attr(const XmlTag& tag, std::string_view name);
// The same into a buffer the caller reuses.
void xml_attr_into(const XmlTag& tag, std::string_view name, std::string& out);

}  // namespace morvane
