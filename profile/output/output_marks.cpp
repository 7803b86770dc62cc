#include "profile/output/output_marks.h"

#include "attributes/drawing_ops.h"
#include "cad/xdata.h"
#include "common/text.h"

namespace talvo::profile::output {

namespace {

cad::XDataList MarkGroup(std::string_view what) {
    cad::XDataList g;
    g.codes = {1001, 1000};
    g.values = {cad::XValue(attributes::kMadeApp), cad::XValue(what)};
    return g;
}

// The record that stands for the block definition in the drawing.
cad::Record* BlockMarkRecord(cad::CadDoc& doc, std::string_view blockName) {
    cad::Drawing& d = doc.drawing();
    cad::Block* block = d.FindBlock(blockName);
    if (!block) return nullptr;
    if (cad::Table* t = d.FindTable("BLOCK_RECORD")) {
        for (auto& entry : t->entries) {
            if (!entry || entry->erased) continue;
            const cad::Tag* name = entry->Find(2);
            if (name && common::SameName(name->value(), block->Name())) return entry.get();
        }
    }
    return &block->begin;
}

}  // namespace

void MarkMade(cad::Entity& e, std::string_view what) { e.SetXData(MarkGroup(what)); }

void Marker::Mark(cad::CadDoc& doc, cad::Entity& e) {
    if (group_.Empty()) group_.Assign(doc.drawing(), MarkGroup(what_));
    group_.WriteTo(*e.record());
    doc.MarkModified();
}

bool IsMade(const cad::Entity& e) { return !e.GetXData(attributes::kMadeApp).Empty(); }

bool IsMadeAs(const cad::Entity& e, std::string_view what) {
    const cad::XDataList g = e.GetXData(attributes::kMadeApp);
    return g.Size() > 1 && g.values[1].IsText() && g.values[1].AsText() == what;
}

void MarkBlockMade(cad::CadDoc& doc, std::string_view blockName) {
    if (cad::Record* r = BlockMarkRecord(doc, blockName)) {
        cad::WriteXData(doc.drawing(), *r, MarkGroup(kMarkFormat));
        doc.MarkModified();
    }
}

bool IsBlockMade(cad::CadDoc& doc, std::string_view blockName) {
    const cad::Record* r = BlockMarkRecord(doc, blockName);
    if (!r) return false;
    const cad::XDataList g = cad::ReadXData(*r, attributes::kMadeApp);
    return g.Size() > 1 && g.values[1].IsText() && g.values[1].AsText() == kMarkFormat;
}

}  // namespace talvo::profile::output
