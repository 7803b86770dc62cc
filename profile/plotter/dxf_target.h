#pragma once
// The profile DXF file as a plot target (plot mode 2): LINE and TEXT
// entities written as entity lines into a stream that the profile output
// opened and headed; that command also writes the end of the file.
//
// The lines are those the profile DXF has always had: group codes and
// numbers in the print form (" 10 ", a blank before a non-negative number
// and after every number), names and texts as they stand. Coordinates are
// 10 x the sheet coordinate plus the view's DxfOffsetX / DxfOffsetY, read
// at each call.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "profile/plotter/profile_view.h"
#include "profile/plotter/plot_target.h"

namespace talvo::profile::plotter {

class DxfTarget : public PlotTarget {
public:
    // `lineEnd` ends every line ("\r\n" as the file has always had).
    DxfTarget(std::ostream& out, const ProfileView& view, std::string lineEnd = "\r\n");

    void Line(double x1, double y1, double x2, double y2, int colour, std::string_view lineType) override;
    void Text(double x, double y, int colour, double height, double rotationDegrees, std::string_view style,
              std::string_view text) override;

    // The line types the file declares: a line of any other type is written
    // without one and takes its layer's. Until this is called every type is
    // written.
    void DeclaredLineTypes(std::vector<std::string> names);

    bool Failed() const override { return failed_; }
    std::string FailureText() const override;
    // Flushes the stream and notes a failure to write.
    bool Flush();

private:
    class Writer;
    // The print form of a number, kept for the next use of the same value.
    struct NumberForm {
        std::uint64_t bits = 0;
        std::uint8_t length = 0;   // 0: nothing kept yet
        char text[55] = {};        // room for the longest form
    };
    static constexpr int kNumberSlotBits = 10;
    static constexpr std::size_t kNumberSlots = std::size_t{1} << kNumberSlotBits;
    const NumberForm& FormOf(double value);
    bool Declared(std::string_view lineType) const;
    // The forms kept on this thread: a form depends on the value alone, so
    // every sheet of a file, and the next file, reuses them.
    static std::vector<NumberForm>& Forms();

    std::ostream& out_;
    const ProfileView& view_;
    std::string eol_;
    char eolText_[8] = {};   // a short line end, for fixed-size copies
    std::vector<NumberForm>& numbers_;   // Forms()
    std::vector<char> block_;   // the entity being written
    bool failed_ = false;
    std::optional<std::vector<std::string>> declared_;
};

// A value made safe for one DXF value line: line breaks and other control
// characters become blanks, so a text can never split into group lines.
std::string DxfSafeValue(std::string_view text);

}  // namespace talvo::profile::plotter
