#pragma once
// The tag layer of reading: splits ASCII DXF text into group code / value
// pairs without copying. Each tag is two lines, so the line of a tag's code
// is known from its position alone.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/tag.h"

namespace talvo::cad {

class TagReader {
public:
    // The text must outlive the reader and every tag it hands out. Without
    // `notePlain`, Plain() says nothing.
    TagReader(std::string_view text, std::string_view source, bool notePlain = true);

    // The next tag; false at the end of the text (trailing blank lines are
    // allowed there). Throws DxfError on a code line that is not a number and
    // on a code whose value line is missing.
    bool Next(Tag& tag);
    // Line of the code of the last tag read, counted from 1.
    long Line() const { return line_; }
    // Where the last tag's code line starts, and where the text after its
    // value line starts.
    const char* TagStart() const { return tagStart_; }
    const char* Pos() const { return pos_; }
    // Whether the last tag stands in the text exactly as the writer writes it.
    bool Plain() const { return plain_; }
    std::string_view Source() const { return source_; }

    [[noreturn]] void Fail(long line, const std::string& what) const;

private:
    const char* pos_;
    const char* end_;
    const char* firstCr_;             // first CR of the text, or its end
    const char* tagStart_ = nullptr;
    std::string_view source_;
    long line_ = 0;        // code line of the last tag
    long nextLine_ = 1;    // line the next code is on
    bool plain_ = false;
    bool notePlain_;
};

// Shows a value in an error message: at most 40 characters, controls escaped.
std::string Quoted(std::string_view text);

}  // namespace talvo::cad
