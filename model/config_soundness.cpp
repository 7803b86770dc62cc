/*
 * Checks profile rows and column-set rows field by field and swaps the ones that fail for
 * defaults. RowCheck carries one profile row through its checks and keeps the first fault as a
 * sentence; an empty sentence means sound, and the replace functions act on just that.
 * ProfileRowFault tests the row's texts first and then picks the numeric rules by row number.
 * Column-set rows are tested directly on the OutputConfig, without RowCheck. Both replace
 * functions change their argument in place and return the numbers of the rows they replaced.
 */
#include "model/config_soundness.h"

#include <cmath>
#include <string_view>

#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "model/config_file.h"
#include "model/sheeting.h"

namespace talvo::model {

namespace {

std::string ValueText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "infinity" : "-infinity";
    return common::PlainForm(v, common::Precision::Single);
}

// The finite test is needed because trunc of infinity is infinity, which would otherwise count as
// whole.
bool Whole(double v) { return std::isfinite(v) && v == std::trunc(v); }
bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }   // false for NaN

// The writers store texts typed into boxes or numbers written as text:
// characters of the code page, blanks, or the NULs of a field never set.
template <std::size_t N>
bool PlainText(const FixedText<N>& t) {
    // The cast matters where char is signed: code page characters from 0x80 up would be negative
    // there, fall below 0x20 and be refused. A NUL passes at any position, not just at the end.
    for (const char c : t.chars)
        if (c != '\0' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) return false;
    return true;
}

// The first fault found, in the order the checks are made.
class RowCheck {
public:
    const std::string& Fault() const { return fault_; }

    template <std::size_t N>
    void Text(std::string_view field, const FixedText<N>& t) {
        // Once a fault is held, this and the other checks do nothing, so the order of the calls
        // decides which fault is named.
        if (fault_.empty() && !PlainText(t)) fault_ = "the " + std::string(field) + " holds control characters";
    }
    void Number(std::string_view field, double v, double lo, double hi, bool whole = false) {
        // NaN fails Within and so is reported. A colour of 2.5 lies within 0 to 256 but is refused
        // by the whole test; 300 is refused by the range.
        if (!fault_.empty() || (Within(v, lo, hi) && (!whole || Whole(v)))) return;
        fault_ = "the " + std::string(field) + " " + ValueText(v) + " is not " + (whole ? "a whole number " : "a number ") +
                 "from " + ValueText(lo) + " to " + ValueText(hi);
    }
    // A number written as text: its leading number, as the readers take it.
    template <std::size_t N>
    void NumberText(std::string_view field, const FixedText<N>& t, double lo, double hi, bool whole = false) {
        // Characters after the leading number are not judged here; for a profile row they have
        // only had the control character test of Text.
        Number(field, common::ReadLeadingNumber(t.View()), lo, hi, whole);
    }
    void Either(std::string_view field, double v, double a, double b) {
        // NaN differs from both values, so it is a fault too.
        if (fault_.empty() && v != a && v != b)
            fault_ = "the " + std::string(field) + " " + ValueText(v) + " is neither " + ValueText(a) + " nor " +
                     ValueText(b);
    }
    void Letter(std::string_view field, const FixedText<1>& t, std::string_view letters) {
        // A NUL or a blank passes as a flag never set. The comparison is case-sensitive, which is
        // why callers list both cases, as in "YNyn".
        const char c = t.chars[0];
        if (fault_.empty() && c != '\0' && c != ' ' && letters.find(c) == std::string_view::npos)
            fault_ = "the " + std::string(field) + " flag is none of " + std::string(letters);
    }

private:
    std::string fault_;
};

// "M" (middle) and an offset, or a place.
double HSpacePlace(std::string_view text) {
    // " M12.5" gives 12.5: the blanks and one M are passed over and the rest is read as a number.
    // "12.5" is read as it stands.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == 'M' || text[i] == 'm')) ++i;
    return common::ReadLeadingNumber(text.substr(i));
}

// Runs before the numeric rules, so a text with control characters is reported as such and not as
// a number out of range.
void CheckTexts(RowCheck& c, const ProfileRow& row) {
    c.Text("name", row.Name);
    c.Text("visibility", row.Visible);
    c.Text("text height", row.TextHeight);
    c.Text("style", row.Style);
    c.Text("horizontal place", row.HSpace);
    c.Text("row place", row.RowY);
}

// Rows 0..25: the view box, the band rows and lines, the zoom presets.
void CheckProfileRow(RowCheck& c, const ProfileRow& row, int r) {
    c.Letter("visibility", row.Visible, "YNyn");
    c.Number("colour", row.Colour, 0, kLastPaletteColour, true);
    c.NumberText("text height", row.TextHeight, 0, kMaxRowTextHeight);
    c.NumberText("row place", row.RowY, -kMaxRowPlace, kMaxRowPlace);
    c.Number("horizontal place", HSpacePlace(row.HSpace.View()), -kMaxRowPlace, kMaxRowPlace);
    c.Number("rotation", row.Rotation, -kMaxRowRotation, kMaxRowRotation);
    // In the other rows the style gets no check beyond the one for control characters.
    if (r == 0) {
        // The selection box colour, kept as number text in the style.
        c.NumberText("selection box colour", row.Style, 0, kLastPaletteColour, true);
    }
    if (r >= 1 && r <= 24) {
        // What the "Middle" box can show: cleared, ticked or greyed.
        const double m = common::RoundHalfEven(row.Middle);
        // The rounded value decides, so 2.4 and 2.5 both round to 2 and pass, while 2.6 rounds to
        // 3 and is refused. Calling Number without this test would refuse 2.4 as well.
        if (!Within(m, 0, 2)) c.Number("middle setting", row.Middle, 0, 2);
    } else {
        c.Number("middle setting", row.Middle, -kMaxRowPlace, kMaxRowPlace);
    }
    // Row 25 keeps its zoom presets in the fields that other rows use for spacing and line length,
    // so the narrower range of the zoom steps applies.
    if (r == 25) {
        c.Number("first zoom preset", row.VSpace, 0, kMaxZoomStep);
        c.Number("second zoom preset", row.DivideLen, 0, kMaxZoomStep);
    } else {
        c.Number("vertical spacing", row.VSpace, -kMaxRowPlace, kMaxRowPlace);
        c.Number("divide-line length", row.DivideLen, -kMaxRowPlace, kMaxRowPlace);
    }
}

// The texts of this row are checked for control characters alone; none of them is read as a
// number.
void CheckSheetOptionRow(RowCheck& c, const ProfileRow& row) {
    c.Number("sheet size option", row.Colour, 0, 3, true);
    c.Either("mono sheet flag", row.DivideLen, 0, 1);
    // Zero passes without a range check. NaN compares unequal to 0, so it still reaches Number and
    // is refused.
    if (row.Rotation != 0) c.Number("custom sheet length", row.Rotation, kMinCustomLength, kMaxCustomLength);
    c.Number("middle setting", row.Middle, -kMaxRowPlace, kMaxRowPlace);
    c.Number("vertical spacing", row.VSpace, -kMaxRowPlace, kMaxRowPlace);
}

void CheckKeyPlanRow(RowCheck& c, const ProfileRow& row) {
    c.Letter("key plan", row.Visible, "01");
    // A new file holds 100, which the window reads as its fifth scale.
    if (row.Colour != kNewFileKeyPlanScale) c.Number("key plan scale", row.Colour, 0, kLastKeyPlanScale, true);
    // This field may be negative here, unlike in rows 0 to 25, where it is a text height from 0 to
    // 100.
    c.NumberText("plan strip height", row.TextHeight, -kMaxRowPlace, kMaxRowPlace);
    c.NumberText("key plan x", row.HSpace, -kMaxRowPlace, kMaxRowPlace);
    c.NumberText("key plan y", row.RowY, -kMaxRowPlace, kMaxRowPlace);
    c.Number("middle setting", row.Middle, -kMaxRowPlace, kMaxRowPlace);
    c.Number("divide-line length", row.DivideLen, -kMaxRowPlace, kMaxRowPlace);
    c.Number("vertical spacing", row.VSpace, -kMaxRowPlace, kMaxRowPlace);
    c.Number("rotation", row.Rotation, -kMaxRowRotation, kMaxRowRotation);
}

}  // namespace

// The row number selects the rules and is not range-checked: a number other than the two special
// rows gets the ordinary ones.
std::string ProfileRowFault(const ProfileRow& row, int r) {
    RowCheck c;
    CheckTexts(c, row);
    if (r == kSheetOptionRow)
        CheckSheetOptionRow(c, row);
    else if (r == kKeyPlanRow)
        CheckKeyPlanRow(c, row);
    else
        CheckProfileRow(c, row, r);
    return c.Fault();
}

std::vector<std::int32_t> ReplaceUnsoundProfileRows(ProfileRows& rows, int first, int last) {
    std::vector<std::int32_t> replaced;
    const ProfileRows defaults = DefaultProfileRows();
    // Both ends are clamped to the table: first = -1 and last = 2 checks rows 0, 1 and 2. A first
    // above last checks nothing and returns an empty list.
    for (int r = std::max(first, 0); r <= last && r < kProfileRowCount; ++r) {
        auto& row = rows[static_cast<std::size_t>(r)];
        if (ProfileRowIsSound(row, r)) continue;
        row = defaults[static_cast<std::size_t>(r)];
        replaced.push_back(r);
    }
    return replaced;
}

// Field 0 gives false here, so a caller that accepts "no column" must test for 0 itself, as
// ColumnSetRowFault does.
bool ColumnSetFieldKnown(int field) { return (field >= 1 && field <= 72) || (field >= 105 && field <= 120); }

std::string ColumnSetRowFault(const OutputConfig& config, int j) {
    if (j == 0) {
        const int divider = config.DividerFlag(), lines = config.LinesPerPage();
        if (divider != 0 && divider != 1) return "the divider flag " + std::to_string(divider) + " is neither 0 nor 1";
        // Negative counts are refused along with 1 to 10; 0 and 11 pass.
        if (lines != 0 && lines <= 10)
            return "the lines per page " + std::to_string(lines) + " are neither 0 nor above 10";
        return {};
    }
    for (int t = 0; t <= 5; ++t) {
        // t counts from 0 but the message counts from 1, so a fault at t = 2 is reported as table
        // 3.
        const int field = config.At(t, j);
        if (field != 0 && !ColumnSetFieldKnown(field))
            return "table " + std::to_string(t + 1) + " names field " + std::to_string(field) +
                   ", which no output table has";
    }
    return {};
}

std::vector<std::int32_t> ReplaceUnsoundColumnSetRows(OutputConfig& config) {
    // The defaults are built in a separate config, so sound rows of the caller's config stay
    // untouched.
    OutputConfig defaults;
    ApplyDefaultColumnSets(defaults);
    std::vector<std::int32_t> replaced;
    for (int j = 0; j <= kLastColumnSetRecord - kFirstColumnSetRecord; ++j) {
        if (ColumnSetRowFault(config, j).empty()) continue;
        // One bad entry replaces the row across all eleven tables, including tables 7 to 11, which
        // ColumnSetRowFault does not examine.
        for (int t = 0; t <= 10; ++t) config.At(t, j) = defaults.At(t, j);
        replaced.push_back(j);
    }
    return replaced;
}

}  // namespace talvo::model
