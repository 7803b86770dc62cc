/*
 * Reads and edits dictionaries and XRecords straight in the tag lists of their DXF records.
 * Nothing is cached: a lookup parses the record's tags into Entry values, matches the key, then
 * resolves the entry's handle to a record through CadDoc. Dictionary and XRecord own nothing; they
 * pair a document with a record that lives in the drawing's object list. Edits go through
 * writableDrawing() or the held record and are followed by NoteChangeOffEntities(). Named
 * dictionaries hang off the root, which RootRecord starts when the drawing has no live object.
 */
#include "cad/dictionaries.h"

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {

// The key is a copy, but keyTag is a position: it holds only until tags are next inserted into or
// erased from the dictionary.
struct Entry {
    std::string key;
    std::uint64_t handle;
    std::size_t keyTag;      // index of the (3, key) tag
};

// The (3 key, 350/360 handle) pairs of a dictionary record.
std::vector<Entry> Entries(const Record& dict) {
    std::vector<Entry> out;
    const std::size_t end = dict.XDataStart();
    // Both tags of a pair must lie before the XData. With XData starting at 6, a key at 4 and its
    // handle at 5 count; a key at 5 does not.
    for (std::size_t i = 0; i + 1 < end; ++i)
        if (dict.tags[i].code == 3 && (dict.tags[i + 1].code == 350 || dict.tags[i + 1].code == 360))
            out.push_back({std::string(dict.tags[i].value()), ParseHandle(dict.tags[i + 1].value()), i});
    return out;
}

// The result points into `entries`, so the vector must outlive it. Of duplicate keys the first
// wins.
const Entry* FindEntry(const std::vector<Entry>& entries, std::string_view key) {
    for (const Entry& e : entries)
        if (SameName(TrimBlanks(e.key), TrimBlanks(key))) return &e;
    return nullptr;
}

void CheckKey(std::string_view key) {
    if (TrimBlanks(key).empty()) throw InvalidInput("an empty dictionary key");
    // A text DXF file gives each value one line, so a line break in a key would shift the tags
    // after it.
    if (key.find_first_of("\r\n") != std::string_view::npos) throw InvalidInput("a dictionary key with a line break");
}

void RequireObjects(CadDoc& doc) {
    if (doc.drawing().version == DxfVersion::R12) throw NotSupportedByRelease("dictionaries (R12 has no OBJECTS section)");
}

// Adds (3 key, 350 handle) at the end of the dictionary's entries.
void AddEntry(Drawing& d, Record& dict, std::string_view key, std::uint64_t handle) {
    // Inserted ahead of the XData because Entries stops there and would not see a pair placed
    // behind it.
    std::size_t at = dict.XDataStart();
    dict.tags.insert(dict.tags.begin() + std::ptrdiff_t(at), {Tag(3, d.Keep(key)), Tag(350, d.Keep(FormatHandle(handle)))});
}

// Takes an entry's (3 key, 350 handle) pair out of the dictionary.
void DropEntry(Record& dict, const Entry& e) {
    // Later entries move down by two: dropping the pair at 8 and 9 puts the key that was at 10 at
    // 8, so entries read earlier are stale.
    dict.tags.erase(dict.tags.begin() + std::ptrdiff_t(e.keyTag), dict.tags.begin() + std::ptrdiff_t(e.keyTag + 2));
}

// A dictionary record, hard owner of its entries; owner 0 for the root.
Record NewDictionaryRecord(Drawing& d, std::uint64_t owner) {
    Record r;
    AppendText(d, r, 0, "DICTIONARY");
    AppendHandle(d, r, 5, d.NewHandle());
    AppendHandle(d, r, 330, owner);
    AppendText(d, r, 100, "AcDbDictionary");
    AppendInt(d, r, 281, 1);
    return r;
}

// The owner is written twice, first as a reactor and then as the owner proper. XRecord::Name
// relies on this order and on the caller appending the 100 marker afterwards.
Record NewObjectHead(Drawing& d, std::string_view type, std::uint64_t owner) {
    Record r;
    AppendText(d, r, 0, type);
    AppendHandle(d, r, 5, d.NewHandle());
    AppendText(d, r, 102, "{ACAD_REACTORS");
    AppendHandle(d, r, 330, owner);
    AppendText(d, r, 102, "}");
    AppendHandle(d, r, 330, owner);
    return r;
}

// `made`: set when the root had to be started, a change the caller notes.
// `d`: the document's records, to change.
Record* RootRecord(CadDoc& doc, Drawing& d, bool& made) {
    // Only the first object not erased is considered, and if it is no DICTIONARY the result is
    // null, not a search further on. A new root goes to the front so that the next call finds it
    // there.
    RequireObjects(doc);
    for (auto& o : d.objects)
        if (!o->erased) return o->Type() == "DICTIONARY" ? o.get() : nullptr;
    // An R2000+ file written without OBJECTS: start the root dictionary.
    d.objects.insert(d.objects.begin(), std::make_unique<Record>(NewDictionaryRecord(d, 0)));
    d.hasObjects = true;
    made = true;
    return d.objects.front().get();
}

}  // namespace

// ---- XRecord

std::string XRecord::Name() const {
    const auto owner = ParseHandle(FieldText(*rec_, 330).value_or(""));
    // The first 330 may sit in the reactor group; the owner is the last one before the marker.
    std::uint64_t dictHandle = owner;
    // Each 330 replaces the one before: a reactor 1F followed by an owner 2A yields 2A. Past the
    // first 100 a 330 may be the XRecord's own data, hence the stop.
    for (const Tag& t : rec_->tags) {
        if (t.code == 100) break;
        if (t.code == 330) dictHandle = ParseHandle(t.value());
    }
    // The record does not store its name, so the owner's entries are searched for this handle;
    // without a match the name is empty.
    if (Record* dict = doc_->FindObjectRecord(dictHandle))
        for (const Entry& e : Entries(*dict))
            if (e.handle == rec_->Handle()) return e.key;
    return {};
}

XDataList XRecord::GetXRecordData() const { return ReadXRecordData(*rec_); }

void XRecord::SetXRecordData(const std::vector<int>& codes, const std::vector<XValue>& values) {
    SetXRecordData(XDataList{codes, values});
}

void XRecord::SetXRecordData(const XDataList& data) {
    WriteXRecordData(doc_->writableDrawing(), *rec_, data);
    doc_->NoteChangeOffEntities();
}

// ---- Dictionary

std::string Dictionary::Name() const {
    // Although const, this can start the root dictionary and so change the drawing. Only the
    // root's entries are searched: the root itself, or a dictionary nested deeper, has an empty
    // name.
    bool made = false;
    Record* root = RootRecord(*doc_, doc_->writableDrawing(), made);
    if (made) doc_->NoteChangeOffEntities();
    if (root == rec_) return {};
    if (root)
        for (const Entry& e : Entries(*root))
            if (e.handle == rec_->Handle()) return e.key;
    return {};
}

std::optional<XRecord> Dictionary::Find(std::string_view key) const {
    auto entries = Entries(*rec_);
    const Entry* e = FindEntry(entries, key);
    if (!e) return std::nullopt;
    Record* r = doc_->FindObjectRecord(e->handle);
    // A dangling handle and an object of another type look the same as a missing key, and Item
    // turns all three into KeyNotFound.
    if (!r || r->Type() != "XRECORD") return std::nullopt;
    return XRecord(doc_, r);
}

XRecord Dictionary::Item(std::string_view key) const {
    if (auto x = Find(key)) return *x;
    throw KeyNotFound(std::string(key));
}

XRecord Dictionary::AddXRecord(std::string_view key) {
    CheckKey(key);
    auto entries = Entries(*rec_);
    if (const Entry* e = FindEntry(entries, key)) {
        Record* r = doc_->FindObjectRecord(e->handle);
        // An existing XRecord comes back with its data untouched.
        if (r && r->Type() == "XRECORD") return XRecord(doc_, r);
        if (r) throw InvalidInput("the key " + std::string(key) + " names an object that is not an XRecord");
        // A dangling entry: drop it and make the record afresh.
        DropEntry(*rec_, *e);
    }
    Drawing& d = doc_->writableDrawing();
    Record x = NewObjectHead(d, "XRECORD", rec_->Handle());
    AppendText(d, x, 100, "AcDbXrecord");
    AppendInt(d, x, 280, 1);
    // Read before the record is moved into the object list below.
    const std::uint64_t h = x.Handle();
    AddEntry(d, *rec_, TrimBlanks(key), h);
    d.objects.push_back(std::make_unique<Record>(std::move(x)));
    doc_->NoteChangeOffEntities();
    // The list holds pointers to records, so this address stays good when the list grows.
    return XRecord(doc_, d.objects.back().get());
}

std::vector<std::string> Dictionary::Keys() const {
    std::vector<std::string> out;
    for (const Entry& e : Entries(*rec_)) out.push_back(e.key);
    return out;
}

// Counts dangling entries and those naming other objects too, so it can exceed the number of
// XRecords Find returns.
std::size_t Dictionary::Count() const { return Entries(*rec_).size(); }

bool Dictionary::Remove(std::string_view key) {
    auto entries = Entries(*rec_);
    const Entry* e = FindEntry(entries, key);
    if (!e) return false;
    // The record is only marked, not freed, so an XRecord still pointing at it does not dangle. An
    // entry whose record is gone is dropped all the same.
    if (Record* r = doc_->FindObjectRecord(e->handle)) r->erased = true;
    DropEntry(*rec_, *e);
    doc_->NoteChangeOffEntities();
    return true;
}

// ---- the named object dictionary

Dictionary DictionaryTable::Root() const {
    bool made = false;
    Record* root = RootRecord(*doc_, doc_->writableDrawing(), made);
    if (made) doc_->NoteChangeOffEntities();
    if (!root) throw InvalidInput("the drawing's first object is not its named object dictionary");
    return Dictionary(doc_, root);
}

std::optional<Dictionary> DictionaryTable::Find(std::string_view name) const {
    Dictionary root = Root();
    auto entries = Entries(*root.record());
    const Entry* e = FindEntry(entries, name);
    if (!e) return std::nullopt;
    Record* r = doc_->FindObjectRecord(e->handle);
    // The second type is a dictionary with a default entry; it lists its entries in the same tag
    // pairs.
    if (!r || (r->Type() != "DICTIONARY" && r->Type() != "ACDBDICTIONARYWDFLT")) return std::nullopt;
    return Dictionary(doc_, r);
}

Dictionary DictionaryTable::Item(std::string_view name) const {
    if (auto dict = Find(name)) return *dict;
    throw KeyNotFound(std::string(name));
}

Dictionary DictionaryTable::Add(std::string_view name) {
    CheckKey(name);
    if (auto dict = Find(name)) return *dict;
    Dictionary root = Root();
    Drawing& d = doc_->writableDrawing();
    auto entries = Entries(*root.record());
    // Find came back empty, so an entry here either names an object that is no dictionary, which
    // is refused, or dangles and is replaced.
    if (const Entry* e = FindEntry(entries, name)) {
        if (doc_->FindObjectRecord(e->handle))
            throw InvalidInput("the name " + std::string(name) + " names an object that is not a dictionary");
        DropEntry(*root.rec_, *e);
    }
    Record r = NewDictionaryRecord(d, root.record()->Handle());
    AddEntry(d, *root.rec_, TrimBlanks(name), r.Handle());
    d.objects.push_back(std::make_unique<Record>(std::move(r)));
    doc_->NoteChangeOffEntities();
    return Dictionary(doc_, d.objects.back().get());
}

// Lists every entry of the root, so a name given here can still make Item throw when it belongs to
// something other than a dictionary.
std::vector<std::string> DictionaryTable::Names() const { return Root().Keys(); }

}  // namespace talvo::cad
