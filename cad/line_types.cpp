/*
 * Looks up one LTYPE entry and gathers its description and element lengths; a missing table and a
 * missing entry both give nullopt.
 */
#include "cad/line_types.h"

#include "cad/record_factory.h"
#include "cad/record_fields.h"

namespace talvo::cad {

std::optional<LineTypePattern> FindLineTypePattern(const Drawing& d, std::string_view name) {
    const Table* table = d.FindTable("LTYPE");
    const Record* entry = table ? FindTableEntry(*table, TrimBlanks(name)) : nullptr;
    if (!entry) return std::nullopt;
    LineTypePattern p;
    p.description = std::string(FieldText(*entry, 3).value_or(""));
    for (const Tag& t : entry->tags) {
        // XData comes last in a record, so no pattern element can follow its first tag.
        if (t.code >= 1000) break;   // XData
        if (t.code != 49) continue;
        if (const std::optional<double> v = ParseReal(t.value())) p.elements.push_back(*v);
    }
    return p;
}

}  // namespace talvo::cad
