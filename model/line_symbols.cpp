/*
 * Tells whether a drawn symbol is one of a line's, either by its maker's mark or by its block name
 * and place together; the constructor fills a separate place set for each kind of symbol.
 */
#include "model/line_symbols.h"

#include "cad/entities/block_reference.h"
#include "cad/procedures/made_mark.h"
#include "common/text.h"

namespace talvo::model {

bool MadeAsLineSymbol(const cad::Entity& symbol) {
    return symbol && (cad::HasMadeMark(symbol, kDirectMaker) || cad::HasMadeMark(symbol, kDepthVelocityMaker));
}

LineSymbolPlaces::LineSymbolPlaces(const std::vector<cad::Line>& lines) {
    for (const cad::Line& l : lines) {
        arrows_.Add(PlanMidpoint(l));
        markers_.Add(l.StartPoint());
    }
}

bool LineSymbolPlaces::Holds(const cad::Entity& symbol) const {
    if (!symbol || symbol.Type() != "INSERT") return false;
    const std::optional<cad::Point3> at = ItemPlace(symbol);
    if (!at) return false;
    const std::string name = cad::BlockReference(symbol).Name();
    // The name picks the set: with one line from (0, 0) to (10, 0), an "swd" is held at (5, 0) but
    // not at (0, 0).
    if (common::SameName(name, "swd")) return arrows_.Holds(*at);
    if (common::SameName(name, "MHB")) return markers_.Holds(*at);
    return false;
}

}  // namespace talvo::model
