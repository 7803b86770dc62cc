#pragma once
// Reading XML as a stream of events (expat): the one place that knows the
// parser. Nothing of a part is kept but what the handler keeps, so memory
// follows what the reader stores, not the size of the XML.
//
// Expat was chosen over Qt's QXmlStreamReader because the reader library
// stays free of Qt, expat takes its input in pieces straight from the
// archive's inflater (no copy of the part), and it reports document type
// declarations so they can be refused before any entity is expanded.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvo::excel {

// Element and attribute names reach the handler without their namespace
// prefix: writers differ in the prefix they give the spreadsheet namespace.
class XmlAttributes {
public:
    explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
    // The value of the attribute of that local name, empty when absent.
    std::string_view Get(std::string_view local) const;
    bool Has(std::string_view local) const;
    // f(local name, value) for each attribute: one pass where several are read.
    template <class F>
    void ForEach(F&& f) const {
        for (const char** p = pairs_; p && p[0]; p += 2) f(Local(p[0]), std::string_view(p[1]));
    }
    static std::string_view Local(const char* name);

private:
    const char** pairs_;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // `depth` is 1 for the document element.
    virtual void Start(std::string_view local, int depth, const XmlAttributes& attributes) = 0;
    virtual void End(std::string_view local, int depth) = 0;
    // A piece of character data inside the element at `depth`; one text may
    // come in several pieces.
    virtual void Text(std::string_view piece, int depth) = 0;
    // True once the handler has all it wants: the rest of the part is not
    // read (nor checked).
    virtual bool Finished() const { return false; }
};

class XmlError : public std::runtime_error {
public:
    XmlError(const std::string& what, bool doctype) : std::runtime_error(what), doctype_(doctype) {}
    // The part declares a document type, which the reader refuses.
    bool Doctype() const { return doctype_; }

private:
    bool doctype_;
};

// Fills at most `capacity` bytes; returns how many, 0 at the end.
using XmlSource = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// Parses the whole stream into the handler. Throws XmlError for XML that is
// not well-formed or that declares a document type; an exception thrown by
// the handler stops the parse and comes out as it was thrown.
void ParseXmlStream(const XmlSource& source, XmlHandler& handler);

}  // namespace talvo::excel
