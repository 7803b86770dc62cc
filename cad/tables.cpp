// Layer and text style tables.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/found_entries.h"
#include "cad/layers.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"
#include "cad/text_styles.h"

namespace talvo::cad {

namespace {

// Finds, lists, adds and edits the entries of the drawing's LAYER and STYLE tables. An entry
// object holds the document and a pointer to its record: getters read the fields with a default
// for a missing one, and setters write through the writable drawing and notify the document when
// something changed. Add and Item both start from Find, so adding a name that exists returns that
// entry as it is. A layer keeps its colour and its on/off state in one field, 62, where a negative
// number means off.
Record* FindEntry(Drawing& d, std::string_view table, std::string_view name) {
    Table* t = d.FindTable(table);
    return t ? FindTableEntry(*t, TrimBlanks(name)) : nullptr;
}

std::string EntryName(const Record* r) {
    return r ? std::string(TrimBlanks(FieldText(*r, 2).value_or(""))) : std::string();
}

}  // namespace

// ---- layers

std::string LayerEntry::Name() const { return EntryName(rec_); }

// A missing field counts as 7, and the sign is dropped: -3 is colour 3 on a layer that is off.
int LayerEntry::Color() const { return int(std::llabs(FieldInt(*rec_, 62, 7))); }

// A positive colour keeps the on/off state, a negative one turns the layer off. A layer stored as
// -3 given 5 becomes -5; one stored as 3 given -5 becomes -5 too.
void LayerEntry::SetColor(int aci) {
    if (aci == 0 || std::abs(aci) > 255) throw InvalidInput("layer colour " + std::to_string(aci) + " is not 1 to 255");
    const bool on = aci > 0 && LayerOn();
    SetStoredColour(on ? std::abs(aci) : -std::abs(aci));
}

void LayerEntry::SetStoredColour(long long stored) {
    // Compared before the write, which would make the two equal. It is true together with a
    // successful write when the field was missing and 7 is now stored.
    const bool same = FieldInt(*rec_, 62, 7) == stored;
    if (!SetFieldInt(doc_->writableDrawing(), *rec_, 62, stored)) return;
    // The default colour written out: the layer looks as it did.
    if (same) doc_->NoteChangeOffEntities();
    else doc_->NoteNameChanged(CadDoc::NameTable::Layer, Name());
}

bool LayerEntry::LayerOn() const { return FieldInt(*rec_, 62, 7) >= 0; }

// Starts from the unsigned colour, so repeated calls do not flip the sign: off turns 3 or -3 into
// -3, and on brings back 3.
void LayerEntry::SetLayerOn(bool on) {
    const int c = Color();
    SetStoredColour(on ? c : -c);
}

bool LayerEntry::Frozen() const { return (FieldInt(*rec_, 70, 0) & 1) != 0; }

void LayerEntry::SetFrozen(bool frozen) {
    const long long flags = FieldInt(*rec_, 70, 0);
    if (frozen == ((flags & 1) != 0)) return;
    // Only bit 1 changes: flags 4 become 5 when frozen and 4 again when thawed.
    SetFieldInt(doc_->writableDrawing(), *rec_, 70, frozen ? flags | 1 : flags & ~1LL);
    doc_->NoteNameChanged(CadDoc::NameTable::Layer, Name());
}

std::string LayerEntry::Linetype() const {
    return std::string(TrimBlanks(FieldText(*rec_, 6).value_or("Continuous")));
}

LayerEntry LayerTable::Add(std::string_view name) {
    // Comes before the name check, so an entry already in the drawing is returned even if its name
    // would not be accepted for a new one.
    if (auto found = Find(name)) return *found;
    CheckSymbolName(name, "layer");
    Drawing& d = doc_->writableDrawing();
    Table& t = EnsureTable(d, "LAYER");
    Record r = NewTableEntry(d, t, "LAYER", "AcDbLayerTableRecord", TrimBlanks(name));
    AppendInt(d, r, 62, 7);
    AppendText(d, r, 6, HasSubclassMarkers(d) ? "Continuous" : "CONTINUOUS");
    // Fields 370 and 390 are written only in drawings with subclass markers. Without a layer "0",
    // or a 390 on it, the new layer gets no 390.
    if (HasSubclassMarkers(d)) {
        AppendInt(d, r, 370, -3);
        // New layers share the plot style of layer "0".
        if (Record* zero = FindEntry(d, "LAYER", "0"))
            if (auto ps = FieldText(*zero, 390)) AppendText(d, r, 390, *ps);
    }
    // The table holds pointers to records, so the entry returned stays good when later additions
    // grow the list. The count is updated after this, to take in the new record.
    t.entries.push_back(std::make_unique<Record>(std::move(r)));
    UpdateTableCount(d, t);
    doc_->NoteNameAdded(CadDoc::NameTable::Layer, TrimBlanks(name));
    return LayerEntry(doc_, t.entries.back().get());
}

LayerEntry LayerTable::Item(std::string_view name) const {
    if (auto found = Find(name)) return *found;
    throw KeyNotFound(std::string(name));
}

// The cache is shared by all layer tables on the thread, so the drawing is passed with each
// lookup. Only hits are noted; a missing name is searched afresh each time, and so is found once
// it has been added.
std::optional<LayerEntry> LayerTable::Find(std::string_view name) const {
    // Commands move entities to a handful of layers thousands of times.
    thread_local FoundEntries<8> found("LAYER");
    Drawing& d = doc_->writableDrawing();
    const std::string_view wanted = TrimBlanks(name);
    if (Record* r = found.Find(d, wanted)) return LayerEntry(doc_, r);
    Table* t = d.FindTable("LAYER");
    Record* r = t ? FindTableEntry(*t, wanted) : nullptr;
    if (!r) return std::nullopt;
    found.Note(d, *t, r);
    return LayerEntry(doc_, r);
}

std::vector<LayerEntry> LayerTable::All() const {
    std::vector<LayerEntry> out;
    if (Table* t = doc_->writableDrawing().FindTable("LAYER"))
        for (auto& e : t->entries)
            if (!e->erased) out.emplace_back(doc_, e.get());
    return out;
}

// Builds the whole list to count it, so erased layers are left out, but a loop should not call it
// on every turn.
std::size_t LayerTable::Count() const { return All().size(); }

// ---- text styles

std::string TextStyleEntry::Name() const { return EntryName(rec_); }
std::string TextStyleEntry::FontFile() const { return std::string(FieldText(*rec_, 3).value_or("")); }
void TextStyleEntry::SetFontFile(std::string_view file) {
    // DXF text gives a value one line, so a break inside it would shift every tag after it.
    if (file.find_first_of("\r\n") != std::string_view::npos) throw InvalidInput("a font file name with a line break");
    if (SetFieldText(doc_->writableDrawing(), *rec_, 3, file)) doc_->NoteNameChanged(CadDoc::NameTable::TextStyle, Name());
}
double TextStyleEntry::Height() const { return FieldReal(*rec_, 40, 0.0); }
void TextStyleEntry::SetHeight(double h) {
    // 0 is allowed and means that the style fixes no height.
    if (h < 0) throw InvalidInput("a text style height below 0");
    if (SetFieldReal(doc_->writableDrawing(), *rec_, 40, h)) doc_->NoteNameChanged(CadDoc::NameTable::TextStyle, Name());
}
double TextStyleEntry::Width() const { return FieldReal(*rec_, 41, 1.0); }
void TextStyleEntry::SetWidth(double f) {
    // The negated test refuses NaN as well as 0 and below.
    if (!(f > 0)) throw InvalidInput("a width factor must be above 0");
    // Width has a note of its own, unlike the font file and the height, which report a general
    // change of the style.
    if (SetFieldReal(doc_->writableDrawing(), *rec_, 41, f)) doc_->NoteStyleWidthChanged(Name());
}

TextStyleEntry TextStyleTable::Add(std::string_view name) {
    if (auto found = Find(name)) return *found;
    CheckSymbolName(name, "text style");
    Drawing& d = doc_->writableDrawing();
    Table& t = EnsureTable(d, "STYLE");
    Record r = NewTableEntry(d, t, "STYLE", "AcDbTextStyleTableRecord", TrimBlanks(name));
    AppendReal(d, r, 40, 0);
    AppendReal(d, r, 41, 1);
    AppendReal(d, r, 50, 0);
    AppendInt(d, r, 71, 0);
    AppendReal(d, r, 42, 2.5);
    AppendText(d, r, 3, "txt");
    AppendText(d, r, 4, "");
    t.entries.push_back(std::make_unique<Record>(std::move(r)));
    UpdateTableCount(d, t);
    doc_->NoteNameAdded(CadDoc::NameTable::TextStyle, TrimBlanks(name));
    return TextStyleEntry(doc_, t.entries.back().get());
}

TextStyleEntry TextStyleTable::Item(std::string_view name) const {
    if (auto found = Find(name)) return *found;
    throw KeyNotFound(std::string(name));
}

// Searches the table on each call, without the cache that layers use.
std::optional<TextStyleEntry> TextStyleTable::Find(std::string_view name) const {
    if (Record* r = FindEntry(doc_->writableDrawing(), "STYLE", name)) return TextStyleEntry(doc_, r);
    return std::nullopt;
}

std::vector<TextStyleEntry> TextStyleTable::All() const {
    std::vector<TextStyleEntry> out;
    if (Table* t = doc_->writableDrawing().FindTable("STYLE"))
        for (auto& e : t->entries)
            if (!e->erased) out.emplace_back(doc_, e.get());
    return out;
}

}  // namespace talvo::cad
