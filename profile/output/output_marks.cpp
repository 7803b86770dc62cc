#include "profile/output/output_marks.h"

#include "cad/procedures/made_mark.h"
#include "cad/xdata.h"
#include "common/text.h"

namespace talvo::profile::output {

namespace {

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

void MarkMade(cad::Entity& e, std::string_view what) { cad::WriteMadeMark(e, what); }

void Marker::Mark(cad::CadDoc& doc, cad::Entity& e) {
    if (group_.Empty()) group_.Assign(doc.drawing(), cad::MadeMark(what_));
    group_.WriteTo(*e.record());
    doc.NoteEntityEdited(e.record(), false);
}

bool IsMade(const cad::Entity& e) { return cad::HasMadeMark(e); }

bool IsMadeAs(const cad::Entity& e, std::string_view what) { return cad::HasMadeMark(e, what); }

void MarkBlockMade(cad::CadDoc& doc, std::string_view blockName) {
    if (cad::Record* r = BlockMarkRecord(doc, blockName)) {
        cad::WriteXData(doc.drawing(), *r, cad::MadeMark(kMarkFormat));
        doc.NoteChangeOffEntities();   // a mark in XData changes no entity's look
    }
}

bool IsBlockMade(cad::CadDoc& doc, std::string_view blockName) {
    const cad::Record* r = BlockMarkRecord(doc, blockName);
    return r && cad::HasMadeMark(*r, kMarkFormat);
}

}  // namespace talvo::profile::output
