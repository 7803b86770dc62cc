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

Drawing ReadDxfFile(const std::filesystem::path& path);
// sourceName is used in error messages only.
Drawing ReadDxfText(std::string text, std::string_view sourceName);

// Writes through a temporary file beside the target and renames it over the
// target; on any failure the target is left as it was. Throws DxfError.
void WriteDxfFile(const Drawing& drawing, const std::filesystem::path& path);
std::string WriteDxfText(const Drawing& drawing);

// A drawing with nothing in it but what every CAD program expects: the
// standard tables (layer "0", style "Standard", APPID "ACAD", ...), model and
// paper space blocks, the root dictionary with its group and layout objects.
Drawing MakeNewDrawing(DxfVersion version = DxfVersion::R2013);

}  // namespace talvo::cad
