#pragma once
// The profile DXF file: one ENTITIES section of LINE and TEXT entities,
// which the sheet plotter's DXF target writes in plot mode 2, after a
// TABLES section that declares the line types the lines name, when they
// name any. This is its framing: the sections' start and the file's end,
// lines ended by CR LF, the offsets of the sheets, and a file that appears
// only when complete.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "profile/output/atomic_text_file.h"
#include "profile/output/dxf_line_types.h"

namespace talvo::profile::output {

inline constexpr std::string_view kDxfHeader = " 0 \r\nSECTION\r\n 2 \r\nENTITIES\r\n";
inline constexpr std::string_view kDxfFooter = " 0 \r\nENDSEC\r\n 0 \r\nEOF\r\n";
// Vertical distance between sheets of an all-sheets file, in DXF units.
inline constexpr double kDxfSheetStep = 800;

struct DxfOffsets {
    double x = 0;
    double y = 0;
};

// An open profile DXF file. The header (the line types' section, then the
// start of the entities) is written when it opens; the plotter's DXF
// target writes the entities into Stream(); Close writes the footer and
// puts the file in place. A write error sets the stream's bad
// bit, and Close then fails and leaves no file behind.
class ProfileDxfFile {
public:
    explicit ProfileDxfFile(const std::filesystem::path& target, const std::vector<DxfLineType>& lineTypes = {});
    // Footer, then the rename; throws FileWriteError.
    void Close();
    const std::filesystem::path& Target() const { return file_.Target(); }
    // The open file, for a writer of entity lines of its own.
    std::ostream& Stream() { return file_.Stream(); }
    bool Failed() const { return file_.Failed(); }
    void Abandon() { file_.Abandon(); }

private:
    AtomicTextFile file_;
};

}  // namespace talvo::profile::output
