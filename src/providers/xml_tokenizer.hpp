#pragma once
// A small pull reader over an XML document, for guides that real-world producers write loosely.
// It reads a document held in memory, or one handed over in pieces (an unpacking guide), without
// ever holding more of it than the token it is on. It expands no entity (no DTD is read), so
// hostile input cannot make it grow; unclosed elements at the end of input are not an error; text
// is handed out raw, trimmed, for the caller to decode and unescape.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii_text.hpp"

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

// Fills at most `room` bytes at `into` with the next bytes of a document; 0 means its end.
using XmlSource = std::function<std::size_t(char* into, std::size_t room)>;

class XmlTokenizer {
public:
    // A UTF-8 byte order mark at the very start is skipped.
    explicit XmlTokenizer(std::string_view document);
    // The document read from source, a piece at a time.
    explicit XmlTokenizer(XmlSource source);

    // Comments, processing instructions (the XML declaration too) and DOCTYPE are skipped.
    // After Eof or Error every call returns the same again. What tag() and text() show stays
    // valid until the next call.
    XmlEvent next();

    const XmlTag& tag() const { return tag_; }       // Start, Empty, End (name only)
    std::string_view text() const { return text_; }  // Text, CData
    // True while every byte read so far is well-formed UTF-8, so every text and attribute value
    // handed out is too and needs no check of its own.
    bool input_is_utf8() const { return utf8_ok_; }
    const std::string& error() const { return error_; }
    std::uint64_t offset() const { return base_ + pos_; }

private:
    XmlEvent fail(std::string message);
    XmlEvent read_markup();
    XmlEvent read_declaration();
    XmlEvent read_end_tag();
    XmlEvent read_start_tag();
    // Reads further into the document, keeping what lies from pos_ on; false at its end.
    bool more();
    void check_utf8(bool at_end);
    void keep_open_names();

    std::string_view whole_;  // a document held whole by the caller
    std::string_view doc_;    // what is in reach: a first part of whole_, or the buffer's content
    std::size_t pos_ = 0;
    std::uint64_t base_ = 0;  // bytes of the document before doc_
    XmlSource source_;
    std::string buffer_;
    std::size_t checked_ = 0;  // doc_ is known UTF-8 (or not, utf8_ok_) up to here
    bool utf8_ok_ = true;
    bool at_end_ = true;  // nothing more to read
    std::vector<std::string_view> open_;  // names of the open elements, in doc_ or kept_names_
    std::string kept_names_;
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

// Calls visit(name, raw value) for each well-formed attribute in order (a name without a value
// and an unquoted value are skipped) until it returns false.
template <class Visit>
void for_each_xml_attribute(std::string_view a, Visit visit) {
    std::size_t i = 0;
    const std::size_t n = a.size();
    while (i < n) {
        while (i < n && is_ascii_space(a[i])) ++i;
        if (i >= n) break;
        const std::size_t name_begin = i;
        while (i < n && !is_ascii_space(a[i]) && a[i] != '=') ++i;
        const std::string_view attr_name = a.substr(name_begin, i - name_begin);
        while (i < n && is_ascii_space(a[i])) ++i;
        if (i >= n || a[i] != '=') continue;  // a name without a value: the next word starts anew
        ++i;
        while (i < n && is_ascii_space(a[i])) ++i;
        if (i >= n) break;
        const char quote = a[i];
        if (quote != '"' && quote != '\'') {  // unquoted value: skipped with it
            while (i < n && !is_ascii_space(a[i])) ++i;
            continue;
        }
        const std::size_t close = a.find(quote, i + 1);
        if (close == std::string_view::npos) break;
        const std::string_view value = a.substr(i + 1, close - i - 1);
        i = close + 1;
        if (!attr_name.empty() && !visit(attr_name, value)) return;
    }
}

// A raw text or attribute value decoded as UTF-8 (unless known_utf8 says it is) and unescaped;
// false when either fails (out is then unspecified).
bool xml_decode(std::string_view raw, bool known_utf8, std::string& out);

// The value of the first well-formed attribute with exactly that name (prefix included),
// decoded as UTF-8 and unescaped; the empty text when there is none or it does not decode.
std::string xml_attr(const XmlTag& tag, std::string_view name);
// The same into a buffer the caller reuses.
void xml_attr_into(const XmlTag& tag, std::string_view name, std::string& out);

}  // namespace morvane
