// Reading: tags (tag_reader) -> records -> drawing. Records are read one
// ahead so that POLYLINE and INSERT can gather the records that belong to
// them; everything is kept as read.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "cad/dxf/dxf_io.h"
#include "cad/dxf/tag_reader.h"
#include "common/text.h"

namespace talvo::cad {

namespace {

using common::TrimBlanksAndTabs;

// The record layer: a record runs from a code 0 tag to the next one.
class RecordReader {
public:
    explicit RecordReader(TagReader& tags) : tags_(tags) { scratch_.reserve(256); }

    // The next record without taking it; nullptr at the end of the text.
    const Record* Peek() {
        if (!haveNext_) haveNext_ = ReadOne(next_, nextLine_);
        return haveNext_ ? &next_ : nullptr;
    }
    std::string_view PeekType() {
        const Record* r = Peek();
        return r ? r->Type() : std::string_view{};
    }
    bool Take(Record& out) {
        if (!Peek()) return false;
        out = std::move(next_);
        next_ = Record{};
        line_ = nextLine_;
        haveNext_ = false;
        return true;
    }
    // Line of the last record taken.
    long Line() const { return line_; }
    [[noreturn]] void Fail(long line, const std::string& what) const { tags_.Fail(line, what); }

private:
    bool ReadOne(Record& r, long& line) {
        scratch_.clear();
        if (havePending_) {
            scratch_.push_back(pending_);
            line = pendingLine_;
            havePending_ = false;
        } else {
            Tag t;
            if (!tags_.Next(t)) return false;
            scratch_.push_back(t);
            line = tags_.Line();
        }
        // Nothing after EOF is read: some writers leave padding there.
        if (!(scratch_[0].code == 0 && scratch_[0].value() == "EOF")) {
            Tag t;
            while (tags_.Next(t)) {
                if (t.code == 0) {
                    pending_ = t;
                    pendingLine_ = tags_.Line();
                    havePending_ = true;
                    break;
                }
                scratch_.push_back(t);
            }
        }
        r.tags.assign(scratch_.begin(), scratch_.end());
        return true;
    }

    TagReader& tags_;
    std::vector<Tag> scratch_;
    Tag pending_;
    long pendingLine_ = 0;
    bool havePending_ = false;
    Record next_;
    long nextLine_ = 0;
    bool haveNext_ = false;
    long line_ = 0;
};

class DrawingReader {
public:
    DrawingReader(Drawing& d, TagReader& tags) : d_(d), rr_(tags) {}

    void Read() {
        Record r;
        if (!rr_.Take(r)) rr_.Fail(0, "empty file: no DXF data");
        if (r.tags[0].code != 0) {
            for (const Tag& t : r.tags)
                if (t.code != 999) rr_.Fail(rr_.Line(), "not a DXF file: group code 0 expected at its start");
            d_.preamble = std::move(r.tags);
            if (!rr_.Take(r)) rr_.Fail(rr_.Line(), "no DXF data after the comments");
        }
        std::vector<Tag> stray;
        long strayLine = 0;
        bool sawEof = false;
        bool anySection = false;
        for (;;) {
            const std::string_view type = r.Type();
            if (type == "EOF") {
                sawEof = true;
                break;
            }
            if (type == "SECTION") {
                if (!stray.empty())
                    rr_.Fail(strayLine, "unexpected " + Quoted(stray[0].value()) + " between sections");
                ReadSection(r);
                anySection = true;
            } else {
                if (stray.empty()) strayLine = rr_.Line();
                stray.insert(stray.end(), r.tags.begin(), r.tags.end());
            }
            if (!rr_.Take(r)) break;
        }
        if (!sawEof && !stray.empty())
            rr_.Fail(strayLine, "unexpected " + Quoted(stray[0].value()) + " after the last section");
        if (!sawEof && !anySection) rr_.Fail(rr_.Line(), "no SECTION found: not a DXF file");
        // A file that ends after a complete section without EOF is accepted,
        // as AutoCAD does.
        d_.trailer = std::move(stray);

        d_.version = d_.hasHeader && d_.HasHeaderVar("$ACADVER")
                         ? ParseAcadVer(d_.HeaderString("$ACADVER"))
                         : DxfVersion::R12;
        const std::uint64_t seed = ParseHandle(d_.HeaderString("$HANDSEED"));
        d_.nextHandle = std::max({maxHandle_ + 1, seed, std::uint64_t{1}});
    }

private:
    // The top handle is noted while each record is at hand; a second pass
    // (Drawing::MaxHandleInUse) would add about a tenth to a large load.
    void Note(const Record& r) {
        maxHandle_ = std::max(maxHandle_, r.Handle());
        for (const Record& s : r.subs) maxHandle_ = std::max(maxHandle_, s.Handle());
    }

    RecordPtr Keep(Record& r) {
        Note(r);
        return std::make_unique<Record>(std::move(r));
    }

    // Fails unless the record is a plain one that may stand inside a section.
    void CheckInside(const Record& r, std::string_view section, long line) {
        const std::string_view type = r.Type();
        if (type == "SECTION")
            rr_.Fail(line, "SECTION inside section " + std::string(section) + " (ENDSEC missing)");
        if (type == "EOF")
            rr_.Fail(line, "end of file inside section " + std::string(section) + " (ENDSEC missing)");
    }

    bool TakeInside(Record& r, std::string_view section) {
        if (!rr_.Take(r))
            rr_.Fail(rr_.Line(), "file ends inside section " + std::string(section) + " (ENDSEC missing)");
        CheckInside(r, section, rr_.Line());
        if (r.Type() != "ENDSEC") return true;
        // Comments after ENDSEC (up to the next section) are written back there.
        for (std::size_t k = 1; k < r.tags.size(); ++k)
            if (r.tags[k].code == 999) d_.sectionComments[std::string(section)].afterEnd.push_back(r.tags[k]);
        return false;
    }

    // POLYLINE takes its VERTEX records and SEQEND; INSERT with attributes
    // (66 = 1) takes its ATTRIB records and SEQEND.
    void Gather(Record& r) {
        const std::string_view type = r.Type();
        std::string_view member;
        if (type == "POLYLINE") {
            member = "VERTEX";
        } else if (type == "INSERT") {
            const Tag* follow = r.Find(66);
            if (!follow || TrimBlanksAndTabs(follow->value()) != "1") return;
            member = "ATTRIB";
        } else {
            return;
        }
        // Bounded: every pass takes one record from a finite text.
        while (rr_.PeekType() == member) {
            r.subs.emplace_back();
            rr_.Take(r.subs.back());
        }
        if (rr_.PeekType() == "SEQEND") {
            r.subs.emplace_back();
            rr_.Take(r.subs.back());
        }
    }

    void ReadSection(Record& sec) {
        const long line = rr_.Line();
        // Comments may stand before the name.
        std::size_t at = 1;
        while (at < sec.tags.size() && sec.tags[at].code == 999) ++at;
        const Tag* nameTag = at < sec.tags.size() && sec.tags[at].code == 2 ? &sec.tags[at] : nullptr;
        if (!nameTag) rr_.Fail(line, "SECTION without a name (group code 2 expected)");
        const std::string name(TrimBlanksAndTabs(nameTag->value()));
        if (!seen_.insert(name).second) rr_.Fail(line, "second " + name + " section");
        d_.sectionOrder.push_back(name);
        if (at > 1)
            d_.sectionComments[name].beforeName.assign(sec.tags.begin() + 1,
                                                       sec.tags.begin() + static_cast<std::ptrdiff_t>(at));
        std::vector<Tag> rest(sec.tags.begin() + static_cast<std::ptrdiff_t>(at) + 1, sec.tags.end());

        if (name == "HEADER") {
            d_.header = std::move(rest);
            d_.hasHeader = true;
            Record r;
            if (TakeInside(r, name))
                rr_.Fail(rr_.Line(), "unexpected " + Quoted(r.Type()) + " in the HEADER section");
            return;
        }
        const bool modelled =
            name == "TABLES" || name == "BLOCKS" || name == "ENTITIES" || name == "OBJECTS";
        if (!modelled) {
            RawSection raw{name, std::move(rest)};
            Record r;
            while (TakeInside(r, name)) raw.tags.insert(raw.tags.end(), r.tags.begin(), r.tags.end());
            d_.rawSections.push_back(std::move(raw));
            return;
        }
        for (const Tag& t : rest)
            if (t.code != 999)
                rr_.Fail(line, "unexpected group code " + std::to_string(t.code) + " in the SECTION record");
        if (!rest.empty()) d_.sectionComments[name].afterName = std::move(rest);
        if (name == "TABLES") ReadTables();
        else if (name == "BLOCKS") ReadBlocks();
        else if (name == "ENTITIES") ReadEntities();
        else ReadObjects();
    }

    void ReadTables() {
        d_.hasTables = true;
        Record r;
        while (TakeInside(r, "TABLES")) {
            if (r.Type() != "TABLE")
                rr_.Fail(rr_.Line(), "unexpected " + Quoted(r.Type()) + " in the TABLES section (TABLE expected)");
            const long start = rr_.Line();
            Table t;
            Note(r);
            t.head = std::move(r);
            for (;;) {
                if (!TakeInside(r, "TABLES") || r.Type() == "TABLE")
                    rr_.Fail(start, "table " + std::string(t.Name()) + " has no ENDTAB");
                if (r.Type() == "ENDTAB") {
                    t.end = std::move(r);
                    break;
                }
                t.entries.push_back(Keep(r));
            }
            d_.tables.push_back(std::move(t));
        }
    }

    void ReadBlocks() {
        d_.hasBlocks = true;
        Record r;
        while (TakeInside(r, "BLOCKS")) {
            if (r.Type() != "BLOCK")
                rr_.Fail(rr_.Line(), "unexpected " + Quoted(r.Type()) + " in the BLOCKS section (BLOCK expected)");
            const long start = rr_.Line();
            auto b = std::make_unique<Block>();
            Note(r);
            b->begin = std::move(r);
            for (;;) {
                if (!TakeInside(r, "BLOCKS") || r.Type() == "BLOCK")
                    rr_.Fail(start, "block " + std::string(b->Name()) + " has no ENDBLK");
                if (r.Type() == "ENDBLK") {
                    Note(r);
                    b->end = std::move(r);
                    break;
                }
                Gather(r);
                b->entities.push_back(Keep(r));
            }
            d_.blocks.push_back(std::move(b));
        }
    }

    void ReadEntities() {
        d_.hasEntities = true;
        Record r;
        while (TakeInside(r, "ENTITIES")) {
            Gather(r);
            d_.entities.push_back(Keep(r));
        }
    }

    void ReadObjects() {
        d_.hasObjects = true;
        Record r;
        while (TakeInside(r, "OBJECTS")) d_.objects.push_back(Keep(r));
    }

    Drawing& d_;
    RecordReader rr_;
    std::uint64_t maxHandle_ = 0;
    std::unordered_set<std::string> seen_;   // section names, hashed: files may hold many
};

Drawing ReadFromPool(Drawing d, char* text, std::size_t size, std::string_view sourceName) {
    TagReader tags(text, size, sourceName);
    DrawingReader(d, tags).Read();
    return d;
}

}  // namespace

DxfError::DxfError(std::string file, long line, const std::string& what)
    : std::runtime_error(file + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + what),
      file_(std::move(file)),
      line_(line) {}

Drawing ReadDxfText(std::string text, std::string_view sourceName) {
    Drawing d;
    const std::size_t size = text.size();
    char* p = d.pool.Adopt(std::move(text));
    return ReadFromPool(std::move(d), p, size, sourceName);
}

Drawing ReadDxfFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) throw DxfError(name, 0, std::string("cannot open the file: ") + std::strerror(errno));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw DxfError(name, 0, "cannot read the file: " + ec.message());
    std::unique_ptr<char[]> buffer;
    try {
        buffer = std::make_unique_for_overwrite<char[]>(size ? size : 1);
    } catch (const std::bad_alloc&) {
        throw DxfError(name, 0, "not enough memory to read the file");
    }
    if (size && std::fread(buffer.get(), 1, size, f) != size)
        throw DxfError(name, 0, std::string("cannot read the file: ") + std::strerror(errno));
    Drawing d;
    char* p = d.pool.Adopt(std::move(buffer));
    return ReadFromPool(std::move(d), p, size, name);
}

}  // namespace talvo::cad
