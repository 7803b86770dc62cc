#pragma once
// What every run of a picture's build reads of the drawing's tables, and
// how it reads numbers and colours.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cad/dxf/drawing.h"
#include "cad/record_fields.h"
#include "cad/shapes.h"

namespace talvo::picture {

// Numbers are read as the drawing host reads them, so the picture shows what the commands see.
inline double Num(const cad::Record& r, int code, double fallback = 0) { return cad::FieldReal(r, code, fallback); }
inline long long Int(const cad::Record& r, int code, long long fallback = 0) {
    return cad::FieldInt(r, code, fallback);
}
inline double Num(const cad::Fields& r, int code, double fallback = 0) { return r.Real(code, fallback); }
inline long long Int(const cad::Fields& r, int code, long long fallback = 0) { return r.Int(code, fallback); }

// A true colour (code 420) as 0xRRGGBB.
std::uint32_t TrueColour(const cad::Tag& t);
// Layer names compare without regard to case.
std::string LayerKey(std::string_view name);
std::uint32_t RgbOfAci(long long aci);

struct Layer {
    std::uint32_t rgb = 0xFFFFFF;
    bool visible = true;
};

// What every part of a build reads: layers and blocks by name. Made of a
// drawing whose shared records are split, so that no run is the first to
// read one while another reads it too.
struct Tables {
    explicit Tables(const cad::SharedRecordsSplit& split);
    // Arrow size of a dimension style; 2.5 when the style is not there.
    double ArrowSize(const cad::Fields& r) const {
        const cad::Tag* style = r.Find(3);
        auto it = arrowSizes.find(LayerKey(style ? style->value() : std::string_view("Standard")));
        return it == arrowSizes.end() ? 2.5 : it->second;
    }
    std::unordered_map<std::string, double> arrowSizes;
    // The width factor of a style, which a text without one of its own
    // takes; nullptr when the drawing lacks the style.
    const double* StyleWidth(std::string_view style) const {
        auto it = styleWidths.find(LayerKey(style));
        return it == styleWidths.end() ? nullptr : &it->second;
    }
    std::unordered_map<std::string, Layer> layers;
    std::unordered_map<std::string, double> styleWidths;
    std::unordered_map<std::string, const cad::Block*> blocks;
    const cad::Drawing& drawing;
};

}  // namespace talvo::picture
