/*
 * Pulls bytes from a source in chunks, runs them through expat and hands each element start,
 * element end and run of text to an XmlHandler, so the document is never held whole. One Session
 * on the stack links the C callbacks to the parse loop: a callback that wants to stop records why
 * there and aborts expat, and the loop turns that record into a rethrow, a normal return or an
 * XmlError. Names reach the handler without their namespace prefix.
 */
#include "excel/xml_stream.h"

#include <expat.h>

#include <exception>
#include <memory>

namespace talvo::excel {

namespace {

// One pass over a name that is a few characters long: called for every
// element and attribute, where strlen and strrchr would each walk it.
std::string_view LocalName(const char* name) {
    const char* start = name;
    const char* p = name;
    for (; *p; ++p)
        if (*p == ':') start = p + 1;
    // For "x:row" start ends up after the colon and the view is "row". It points into the caller's
    // string, so it lives no longer than that.
    return std::string_view(start, static_cast<std::size_t>(p - start));
}

struct ParserDeleter {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// What the callbacks share. Exceptions never cross expat's C frames: the
// first one is kept and the parse stopped.
struct Session {
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    // 1 inside the root element; Start and End of one element see the same depth.
    int depth = 0;
    bool doctype = false;
    bool finished = false;
    std::exception_ptr error;

    template <class F>
    void Guard(F&& f) {
        // Expat may still make a callback after being stopped; this keeps the handler from being
        // called again and the first exception from being replaced.
        if (error) return;
        try {
            f();
        } catch (...) {
            error = std::current_exception();
            XML_StopParser(parser, XML_FALSE);
        }
    }
};

void OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* s = static_cast<Session*>(data);
    ++s->depth;
    s->Guard([&] { s->handler->Start(LocalName(name), s->depth, XmlAttributes(atts)); });
}

void OnEnd(void* data, const XML_Char* name) {
    auto* s = static_cast<Session*>(data);
    s->Guard([&] { s->handler->End(LocalName(name), s->depth); });
    --s->depth;
    if (!s->error && s->handler->Finished()) {
        s->finished = true;
        XML_StopParser(s->parser, XML_FALSE);
    }
}

// Expat may split one run of text over several calls, so a handler has to join the pieces.
void OnText(void* data, const XML_Char* text, int len) {
    auto* s = static_cast<Session*>(data);
    s->Guard([&] { s->handler->Text(std::string_view(text, static_cast<std::size_t>(len)), s->depth); });
}

// A workbook never declares entities: such a part is refused before its
// declarations are read.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* s = static_cast<Session*>(data);
    s->doctype = true;
    XML_StopParser(s->parser, XML_FALSE);
}

}  // namespace

std::string_view XmlAttributes::Local(const char* name) { return LocalName(name); }

// An absent attribute and an empty one both give an empty view; Has tells them apart.
std::string_view XmlAttributes::Get(std::string_view local) const {
    for (const char** p = pairs_; p && p[0]; p += 2)
        if (LocalName(p[0]) == local) return p[1];
    return {};
}

bool XmlAttributes::Has(std::string_view local) const {
    for (const char** p = pairs_; p && p[0]; p += 2)
        if (LocalName(p[0]) == local) return true;
    return false;
}

void ParseXmlStream(const XmlSource& source, XmlHandler& handler) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) throw std::bad_alloc();
    Session s;
    s.parser = parser.get();
    s.handler = &handler;
    XML_SetUserData(parser.get(), &s);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);

    constexpr std::size_t kChunk = 1 << 18;
    for (;;) {
        void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(kChunk));
        if (!buffer) throw std::bad_alloc();
        const std::size_t n = source(static_cast<char*>(buffer), kChunk);
        // An empty read marks the end of input; passing it on as final lets expat report a
        // document that is cut short.
        const bool last = n == 0;
        // A deliberate stop also makes this call fail, so the Session's reasons are checked before
        // expat's own error is reported. After a finished stop the rest of the source is neither
        // read nor checked.
        if (XML_ParseBuffer(parser.get(), static_cast<int>(n), last) != XML_STATUS_OK) {
            if (s.error) std::rethrow_exception(s.error);
            if (s.finished) return;
            if (s.doctype) throw XmlError("holds a document type declaration, which no workbook needs", true);
            throw XmlError(std::string("is not well-formed XML (") + XML_ErrorString(XML_GetErrorCode(parser.get())) +
                               " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ")",
                           false);
        }
        if (s.error) std::rethrow_exception(s.error);
        if (last || s.finished) break;
    }
}

}  // namespace talvo::excel
