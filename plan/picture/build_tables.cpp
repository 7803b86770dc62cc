/*
 * Reads the tables of a drawing once into maps that the build then looks things up in: layer
 * colours and visibility, blocks, text style widths and arrow sizes. Keys are names trimmed and in
 * upper case, so a lookup has to make its key the same way. Tables keeps a reference to the
 * drawing and plain pointers to its blocks, so the drawing must outlive it.
 */
#include "plan/picture/build_tables.h"

#include <algorithm>
#include <cstdlib>

#include "common/format.h"
#include "common/text.h"

namespace talvo::picture {

std::uint32_t TrueColour(const cad::Tag& t) {
    return static_cast<std::uint32_t>(cad::ParseInt(t.value()).value_or(0)) & 0xFFFFFF;
}

std::string LayerKey(std::string_view name) { return common::ToUpper(cad::TrimBlanks(name)); }

// Clamped before the cast, so a huge number cannot wrap into a valid colour index.
std::uint32_t RgbOfAci(long long aci) {
    // ConvertAciToRgb gives 0x00BBGGRR; the picture wants 0xRRGGBB.
    const std::uint32_t bgr = common::ConvertAciToRgb(static_cast<int>(std::clamp(aci, -1LL, 1000LL)));
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

Tables::Tables(const cad::SharedRecordsSplit& split) : drawing(split.drawing()) {
    if (const cad::Table* table = drawing.FindTable("LAYER")) {
        for (const auto& entry : table->entries) {
            if (!entry || entry->erased || entry->Type() != "LAYER") continue;
            const cad::Tag* name = entry->Find(2);
            if (!name) continue;
            Layer layer;
            const long long colour = Int(*entry, 62, 7);
            // A negative colour means the layer is off and bit 1 of code 70 that it is frozen; -3
            // hides the layer but still gives it colour 3.
            layer.visible = colour >= 0 && (Int(*entry, 70) & 1) == 0;
            const cad::Tag* tc = entry->Find(420);
            layer.rgb = tc ? TrueColour(*tc) : RgbOfAci(std::abs(colour));
            layers[LayerKey(name->value())] = layer;
        }
    }
    // The first block of a name wins here, while in the other maps a later entry replaces an
    // earlier one.
    for (const auto& b : drawing.blocks)
        if (b && !b->begin.erased) blocks.emplace(common::ToUpper(cad::TrimBlanks(b->Name())), b.get());
    if (const cad::Table* table = drawing.FindTable("STYLE"))
        for (const auto& entry : table->entries)
            if (entry && !entry->erased)
                if (const cad::Tag* name = entry->Find(2))
                    styleWidths[LayerKey(name->value())] = Num(*entry, 41, 1);
    if (const cad::Table* table = drawing.FindTable("DIMSTYLE"))
        for (const auto& entry : table->entries)
            if (entry && !entry->erased)
                if (const cad::Tag* name = entry->Find(2)) {
                    // Size 2.5 at overall scale 10 gives 25; a scale of zero or less counts as 1.
                    const double scale = Num(*entry, 40, 1);
                    arrowSizes[LayerKey(name->value())] = Num(*entry, 41, 2.5) * (scale > 0 ? scale : 1);
                }
}

}  // namespace talvo::picture
