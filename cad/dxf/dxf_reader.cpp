// Reading: tags (tag_reader) -> records -> drawing. Records are read one
// ahead so that POLYLINE and INSERT can gather the records that belong to
// them; everything is kept as read.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <unordered_set>

#include "cad/dxf/dxf_io.h"
#include "cad/dxf/tag_reader.h"
#include "common/huge_pages.h"
#include "common/text.h"

namespace talvo::cad {

namespace {

using common::TrimBlanksAndTabs;

// The record layer: a record runs from a code 0 tag to the next one. Each
// record is split into tags once, into scratch that is reused; the record
// kept holds only its text (see TagList) and the handle found in it.
class RecordReader {
public:
    explicit RecordReader(TagReader& tags) : tags_(tags) {
        next_.tags.reserve(256);
        taken_.tags.reserve(256);
    }

    // Whether there is a next record; reads it without taking it.
    bool Peek() {
        if (!haveNext_) haveNext_ = ReadOne(next_);
        return haveNext_;
    }
    std::string_view PeekType() { return Peek() ? next_.tags[0].value() : std::string_view{}; }
    bool Take(Record& out) {
        if (!Peek()) return false;
        std::swap(taken_, next_);
        haveNext_ = false;
        out = Record::FromText(
            TagList::FromText(taken_.begin, std::size_t(taken_.end - taken_.begin), taken_.plain),
            HandleOf(taken_.tags));
        out.tags.NoteHead(taken_.tags);
        return true;
    }
    // Line of the last record taken.
    long Line() const { return taken_.line; }
    // The tags and type of the last record taken, without splitting the record.
    std::span<const Tag> Taken() const { return taken_.tags; }
    std::string_view TakenType() const { return taken_.tags[0].value(); }
    [[noreturn]] void Fail(long line, const std::string& what) const { tags_.Fail(line, what); }

private:
    struct Read {
        std::vector<Tag> tags;
        const char* begin = nullptr;   // its text
        const char* end = nullptr;
        bool plain = true;             // the text is as the writer writes it
        long line = 0;
    };

    static std::uint64_t HandleOf(std::span<const Tag> tags) {
        const Tag* t = FindTag(tags, 5);
        if (!t) t = FindTag(tags, 105);
        return t ? ParseHandle(t->value()) : 0;
    }

    bool ReadOne(Read& r) {
        r.tags.clear();
        if (havePending_) {
            r.tags.push_back(pending_);
            r.line = pendingLine_;
            r.begin = pendingStart_;
            r.plain = pendingPlain_;
            havePending_ = false;
        } else {
            Tag t;
            if (!tags_.Next(t)) return false;
            r.tags.push_back(t);
            r.line = tags_.Line();
            r.begin = tags_.TagStart();
            r.plain = tags_.Plain();
        }
        r.end = tags_.Pos();
        // Nothing after EOF is read: some writers leave padding there.
        if (!(r.tags[0].code == 0 && r.tags[0].value() == "EOF")) {
            Tag t;
            while (tags_.Next(t)) {
                if (t.code == 0) {
                    pending_ = t;
                    pendingLine_ = tags_.Line();
                    pendingStart_ = tags_.TagStart();
                    pendingPlain_ = tags_.Plain();
                    havePending_ = true;
                    break;
                }
                r.tags.push_back(t);
                r.plain = r.plain && tags_.Plain();
                r.end = tags_.Pos();
            }
        }
        return true;
    }

    TagReader& tags_;
    Tag pending_;
    long pendingLine_ = 0;
    const char* pendingStart_ = nullptr;
    bool pendingPlain_ = false;
    bool havePending_ = false;
    Read next_, taken_;
    bool haveNext_ = false;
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
            const std::string_view type = rr_.TakenType();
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
                stray.insert(stray.end(), rr_.Taken().begin(), rr_.Taken().end());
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
        const std::string_view type = rr_.TakenType();
        if (type == "SECTION")
            rr_.Fail(line, "SECTION inside section " + std::string(section) + " (ENDSEC missing)");
        if (type == "EOF")
            rr_.Fail(line, "end of file inside section " + std::string(section) + " (ENDSEC missing)");
    }

    bool TakeInside(Record& r, std::string_view section) {
        if (!rr_.Take(r))
            rr_.Fail(rr_.Line(), "file ends inside section " + std::string(section) + " (ENDSEC missing)");
        CheckInside(r, section, rr_.Line());
        if (rr_.TakenType() != "ENDSEC") return true;
        // Comments after ENDSEC (up to the next section) are written back there.
        const std::span<const Tag> tags = rr_.Taken();
        for (std::size_t k = 1; k < tags.size(); ++k)
            if (tags[k].code == 999) d_.sectionComments[std::string(section)].afterEnd.push_back(tags[k]);
        return false;
    }

    // POLYLINE takes its VERTEX records and SEQEND; INSERT with attributes
    // (66 = 1) takes its ATTRIB records and SEQEND.
    void Gather(Record& r) {
        const std::string_view type = rr_.TakenType();
        std::string_view member;
        if (type == "POLYLINE") {
            member = "VERTEX";
        } else if (type == "INSERT") {
            const Tag* follow = FindTag(rr_.Taken(), 66);
            if (!follow || TrimBlanksAndTabs(follow->value()) != "1") return;
            member = "ATTRIB";
        } else {
            return;
        }
        // Bounded: every pass takes one record from a finite text. Gathered
        // in scratch first so that the record's own list is of the right size.
        subs_.clear();
        while (rr_.PeekType() == member) {
            subs_.emplace_back();
            rr_.Take(subs_.back());
        }
        if (rr_.PeekType() == "SEQEND") {
            subs_.emplace_back();
            rr_.Take(subs_.back());
        }
        r.subs.reserve(subs_.size());
        for (Record& s : subs_) r.subs.push_back(std::move(s));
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
                rr_.Fail(rr_.Line(), "unexpected " + Quoted(rr_.TakenType()) + " in the HEADER section");
            return;
        }
        const bool modelled =
            name == "TABLES" || name == "BLOCKS" || name == "ENTITIES" || name == "OBJECTS";
        if (!modelled) {
            RawSection raw{name, std::move(rest)};
            Record r;
            while (TakeInside(r, name)) raw.tags.insert(raw.tags.end(), rr_.Taken().begin(), rr_.Taken().end());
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
            if (rr_.TakenType() != "TABLE")
                rr_.Fail(rr_.Line(), "unexpected " + Quoted(rr_.TakenType()) + " in the TABLES section (TABLE expected)");
            const long start = rr_.Line();
            Table t;
            Note(r);
            t.head = std::move(r);
            for (;;) {
                if (!TakeInside(r, "TABLES") || rr_.TakenType() == "TABLE")
                    rr_.Fail(start, "table " + std::string(t.Name()) + " has no ENDTAB");
                if (rr_.TakenType() == "ENDTAB") {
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
            if (rr_.TakenType() != "BLOCK")
                rr_.Fail(rr_.Line(), "unexpected " + Quoted(rr_.TakenType()) + " in the BLOCKS section (BLOCK expected)");
            const long start = rr_.Line();
            auto b = std::make_unique<Block>();
            Note(r);
            b->begin = std::move(r);
            for (;;) {
                if (!TakeInside(r, "BLOCKS") || rr_.TakenType() == "BLOCK")
                    rr_.Fail(start, "block " + std::string(b->Name()) + " has no ENDBLK");
                if (rr_.TakenType() == "ENDBLK") {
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
    SubRecords subs_;
    std::unordered_set<std::string> seen_;   // section names, hashed: files may hold many
};

// Room for a file of `size` bytes. The bytes are written once and read
// through at once: a large file's room asks for huge pages.
char* RoomForFile(std::unique_ptr<char[]>& buffer, std::size_t size) {
    buffer = std::make_unique_for_overwrite<char[]>(size ? size : 1);
    common::AdviseHugePages(buffer.get(), size);
    return buffer.get();
}

Drawing ReadFromPool(Drawing d, const char* text, std::size_t size, std::string_view sourceName) {
    TagReader tags(std::string_view(text, size), sourceName);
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
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw DxfError(name, 0, std::string("cannot open the file: ") + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw DxfError(name, 0, std::string("cannot read the file: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw DxfError(name, 0, "cannot read the file: not a regular file");
    const std::size_t size = std::size_t(st.st_size);
    // The bytes are read once into memory of their own, which the drawing's
    // tags point into for its whole life (a mapping of the file itself would
    // change, or fault, when another program rewrites the file in place).
    std::unique_ptr<char[]> buffer;
    char* p = nullptr;
    try {
        p = RoomForFile(buffer, size);
    } catch (const std::bad_alloc&) {
        throw DxfError(name, 0, "not enough memory to read the file");
    }
    Drawing d;
    d.pool.Adopt(std::move(buffer));
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw DxfError(name, 0, std::string("cannot read the file: ") + std::strerror(errno));
        if (n == 0) throw DxfError(name, 0, "cannot read the file: it became shorter while it was read");
        done += std::size_t(n);
    }
    return ReadFromPool(std::move(d), p, size, name);
}

}  // namespace talvo::cad
