#pragma once
// Reading and writing whole drawings as ASCII DXF.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cad/dxf/drawing.h"

namespace talvo::cad {

// A file that is not a readable DXF. The message names the file and the line.
class DxfError : public std::runtime_error {
public:
    DxfError(std::string file, long line, const std::string& what);
    const std::string& file() const { return file_; }
    long line() const { return line_; }
private:
    std::string file_;
    long line_;
};

// Reads an ASCII DXF (R12 to R2018; LF or CRLF, BOM, 999 comments, padded
// code lines). Every tag is kept as read, less its line end; record types
// (code 0) lose surrounding blanks. A file that ends after a complete section
// without EOF is accepted. Throws DxfError on anything else that is not DXF.
Drawing ReadDxfFile(const std::filesystem::path& path);
// sourceName is used in error messages only.
Drawing ReadDxfText(std::string text, std::string_view sourceName);

// Codes right-aligned in three columns, LF line ends, erased records left
// out, sections in the order read. A line break inside a value is written as
// "^J" (a lone CR as "^M") so that it never splits a group. $HANDSEED is
// written above every handle in use, whatever the drawing's header holds.
std::string WriteDxfText(const Drawing& drawing);
// Writes through a temporary file beside the target and renames it over the
// target; on any failure the target is left as it was. Throws DxfError.
void WriteDxfFile(const Drawing& drawing, const std::filesystem::path& path);

// A drawing with nothing in it but what every CAD program expects: the
// standard tables (layer "0", style "Standard", APPID "ACAD", ...), model and
// paper space blocks, the root dictionary with its group and layout objects.
Drawing MakeNewDrawing(DxfVersion version = DxfVersion::R2013);

}  // namespace talvo::cad
