/*
 * Builds the table of line types a DXF file carries, in two steps. ProfileDxfLineTypes gathers the
 * usable names with their patterns, and LineTypeSection prints that list as code and value pairs.
 * LineTypeNames takes the names from the same list, so it includes those that get no table entry.
 */
#include "profile/output/dxf_line_types.h"

#include <cmath>

#include "cad/cad_errors.h"
#include "cad/line_types.h"
#include "cad/record_factory.h"
#include "common/print_form.h"
#include "common/text.h"
#include "profile/plotter/dxf_target.h"
#include "profile/plotter/sheet_plot.h"

namespace talvo::profile::output {

namespace {

// Control characters are refused first: a CR or LF inside a name would end its value line early
// and shift every pair after it. Only InvalidInput counts as a refusal; another exception goes on
// to the caller.
bool CanNameLineType(std::string_view name) {
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    try {
        cad::CheckSymbolName(name, "line type");
        return true;
    } catch (const cad::InvalidInput&) {
        return false;
    }
}

bool KnownEverywhere(std::string_view name) {
    return common::SameName(name, "BYLAYER") || common::SameName(name, "BYBLOCK") ||
           common::SameName(name, "CONTINUOUS");
}

void Pair(std::string& out, int code, std::string_view value) {
    out += common::PrintNumberText(code);
    out += "\r\n";
    out += value;
    out += "\r\n";
}

void NumberPair(std::string& out, int code, double value) {
    Pair(out, code, common::PrintNumberText(value, common::Precision::Double));
}

}  // namespace

std::vector<DxfLineType> ProfileDxfLineTypes(const model::ProjectData& data, const cad::Drawing* drawing) {
    std::vector<DxfLineType> types;
    for (std::string& name : plotter::SheetLineTypes(data)) {
        if (!CanNameLineType(name)) continue;
        DxfLineType t;
        if (drawing)
            if (std::optional<cad::LineTypePattern> p = cad::FindLineTypePattern(*drawing, name)) {
                t.description = plotter::DxfSafeValue(p->description);
                for (const double e : p->elements)
                    if (std::isfinite(e)) t.pattern.push_back(e);
            }
        // A type found with a description but no dashes keeps its own words.
        if (t.pattern.empty() && t.description.empty()) t.description = "Solid line";
        t.name = std::move(name);
        types.push_back(std::move(t));
    }
    return types;
}

std::string LineTypeSection(const std::vector<DxfLineType>& types) {
    std::string entries;
    int count = 0;
    for (const DxfLineType& t : types) {
        if (KnownEverywhere(t.name)) continue;
        ++count;
        // The total length counts gaps as positive: a dash 0.5, a gap -0.25, a dot 0 and a gap
        // -0.25 give 1.0.
        double length = 0;
        for (const double e : t.pattern) length += std::fabs(e);
        Pair(entries, 0, "LTYPE");
        Pair(entries, 2, t.name);
        NumberPair(entries, 70, 0);
        Pair(entries, 3, t.description);
        NumberPair(entries, 72, 65);   // alignment 'A', the only one there is
        NumberPair(entries, 73, static_cast<double>(t.pattern.size()));
        NumberPair(entries, 40, length);
        for (const double e : t.pattern) NumberPair(entries, 49, e);
    }
    if (count == 0) return {};
    std::string s;
    Pair(s, 0, "SECTION");
    Pair(s, 2, "TABLES");
    Pair(s, 0, "TABLE");
    Pair(s, 2, "LTYPE");
    NumberPair(s, 70, count);
    // The entries are made first because the table head before them states their count.
    s += entries;
    Pair(s, 0, "ENDTAB");
    Pair(s, 0, "ENDSEC");
    return s;
}

std::vector<std::string> LineTypeNames(const std::vector<DxfLineType>& types) {
    std::vector<std::string> names;
    names.reserve(types.size());
    for (const DxfLineType& t : types) names.push_back(t.name);
    return names;
}

}  // namespace talvo::profile::output
