#pragma once
// The profile DXF file: one ENTITIES section of LINE and TEXT entities, as
// the sheet plotter's line and text primitives write them in plot mode 2.
// Group codes and numbers are written in the print form (" 10 ", " .5 ",
// "-3 "), each on a line of its own, lines ended by CR LF; every x is
// 10 x the sheet x plus the X offset, every y likewise.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "profile/output/atomic_text_file.h"

namespace talvo::profile::output {

inline constexpr std::string_view kDxfHeader = " 0 \r\nSECTION\r\n 2 \r\nENTITIES\r\n";
inline constexpr std::string_view kDxfFooter = " 0 \r\nENDSEC\r\n 0 \r\nEOF\r\n";
// Vertical distance between sheets of an all-sheets file, in DXF units.
inline constexpr double kDxfSheetStep = 800;

struct DxfOffsets {
    double x = 0;
    double y = 0;
};

// One LINE. `colour` 4 is written as 30 and comes back as 30; `linetype`
// comes back upper-cased without trailing blanks (the caller's values
// change as the primitive's arguments do).
std::string DxfLineEntity(double x1, double y1, double x2, double y2, double& colour, std::string& linetype,
                          const DxfOffsets& offsets);
// One TEXT of height `height` and rotation `rotation` (degrees), style
// "STANDARD", the text without its leading blanks.
std::string DxfTextEntity(double x, double y, double colour, double height, double rotation, std::string_view text,
                          const DxfOffsets& offsets);

// A value as it may stand on a line of the file: line breaks and other
// control characters can never split a group ("^J" for a line feed, as
// drawings write it), and characters beyond the single-byte code page are
// written as \U+XXXX.
std::string DxfSafeText(std::string_view text);

// An open profile DXF file. The header is written when it opens; Close
// writes the footer and puts the file in place. A write error is kept
// (the primitives go on without failing) and raised by Close, which then
// leaves no file behind.
class ProfileDxfFile {
public:
    explicit ProfileDxfFile(const std::filesystem::path& target);
    void Line(double x1, double y1, double x2, double y2, double& colour, std::string& linetype);
    void Text(double x, double y, double colour, double height, double rotation, std::string_view text);

    DxfOffsets offsets;
    std::size_t EntityCount() const { return entities_; }
    // Footer, then the rename; throws FileWriteError.
    void Close();
    const std::filesystem::path& Target() const { return file_.Target(); }
    // The open file, for a writer of entity lines of its own.
    std::ostream& Stream() { return file_.Stream(); }
    bool Failed() const { return file_.Failed(); }
    void Abandon() { file_.Abandon(); }

private:
    void Put(const std::string& entity);
    AtomicTextFile file_;
    std::size_t entities_ = 0;
};

}  // namespace talvo::profile::output
