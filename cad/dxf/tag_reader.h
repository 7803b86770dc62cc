#pragma once
// The tag layer of reading: splits ASCII DXF text into group code / value
// pairs without copying. Each tag is two lines, so the line of a tag's code
// is known from its position alone.
//
// Given text it may change, the reader packs the values to the front of the
// text as it goes and hands the freed pages back to the system: a drawing
// then holds its values, not the code lines and line ends of the file.

#include <string>
#include <string_view>

#include "cad/dxf/tag.h"

namespace talvo::cad {

class TagReader {
public:
    // The text must outlive the reader and every tag it hands out.
    TagReader(std::string_view text, std::string_view source);
    // The same over text that the reader packs in place (see above); the
    // text past the last tag's value is garbage afterwards.
    TagReader(char* text, std::size_t size, std::string_view source);

    // The next tag; false at the end of the text (trailing blank lines are
    // allowed there). Throws DxfError on a code line that is not a number and
    // on a code whose value line is missing.
    bool Next(Tag& tag);
    // Line of the code of the last tag read, counted from 1.
    long Line() const { return line_; }
    std::string_view Source() const { return source_; }

    [[noreturn]] void Fail(long line, const std::string& what) const;

private:
    void Release();

    const char* pos_;
    const char* end_;
    char* write_ = nullptr;      // packing: where the next value goes
    char* released_ = nullptr;   // packing: pages below this were handed back
    std::string_view source_;
    long line_ = 0;        // code line of the last tag
    long nextLine_ = 1;    // line the next code is on
};

// Shows a value in an error message: at most 40 characters, controls escaped.
std::string Quoted(std::string_view text);

}  // namespace talvo::cad
