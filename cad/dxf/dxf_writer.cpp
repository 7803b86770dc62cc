// Writing: codes right-aligned in three columns and LF line ends, as AutoCAD
// writes them. A line break inside a value would split the group, so it is
// written as the DXF caret escape "^J" (a lone CR as "^M").

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "cad/dxf/code_line.h"
#include "cad/dxf/dxf_io.h"
#include "cad/file_write.h"

namespace talvo::cad {

namespace {

constexpr std::string_view kModelled[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};


// Formats tags into a buffer that the owner empties (a file) or grows (a
// string) whenever a tag would not fit.
class Writer {
public:
    explicit Writer(std::size_t capacity) : buf_(std::make_unique_for_overwrite<char[]>(capacity)), cap_(capacity) {}
    virtual ~Writer() = default;

    void Put(int code, std::string_view v) {
        // A value is at most twice as long once escaped.
        const std::size_t need = 16 + 2 * v.size();
        if (cap_ - used_ < need) Room(need);
        char* p = buf_.get() + used_;
        p = WriteCodeLine(p, code);
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < n; ++i) {
            const char c = v[i];
            if (c == '\n' || c == '\r') [[unlikely]] {
                if (c == '\r' && i + 1 < n && v[i + 1] == '\n') continue;   // CR LF is one break
                *p++ = '^';
                *p++ = c == '\n' ? 'J' : 'M';
            } else {
                *p++ = c;
            }
        }
        *p++ = '\n';
        used_ = std::size_t(p - buf_.get());
    }

    // A packed record's text, formatted in place.
    void PutPacked(std::string_view blob, RealTexts& reals) {
        const std::size_t need = PackedTextBound(blob);
        if (cap_ - used_ < need) Room(need);
        used_ = std::size_t(WritePackedText(blob, buf_.get() + used_, reals) - buf_.get());
    }

    // Text already in the written form.
    void PutText(std::string_view text) {
        if (cap_ - used_ < text.size()) Room(text.size());
        std::memcpy(buf_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }

protected:
    virtual void Room(std::size_t need) = 0;
    std::unique_ptr<char[]> buf_;
    std::size_t cap_;
    std::size_t used_ = 0;
};

class StringWriter : public Writer {
public:
    StringWriter() : Writer(1 << 20) {}
    std::string Text() const { return std::string(buf_.get(), used_); }

private:
    void Room(std::size_t need) override {
        const std::size_t cap = std::max(cap_ * 2, used_ + need);
        auto bigger = std::make_unique_for_overwrite<char[]>(cap);
        std::memcpy(bigger.get(), buf_.get(), used_);
        buf_ = std::move(bigger);
        cap_ = cap;
    }
};

// Writes to a file descriptor in chunks, so that saving needs no second copy
// of the drawing in memory. Fails with errno set.
class FileWriter : public Writer {
public:
    explicit FileWriter(int fd) : Writer(1 << 20), fd_(fd) {}
    void Finish() { Drain(); }

private:
    void Room(std::size_t need) override {
        Drain();
        if (cap_ < need) {
            buf_ = std::make_unique_for_overwrite<char[]>(need);
            cap_ = need;
        }
    }
    void Drain() {
        const char* p = buf_.get();
        std::size_t left = used_;
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                throw std::system_error(errno, std::generic_category());
            }
            p += n;
            left -= std::size_t(n);
        }
        used_ = 0;
    }
    int fd_;
};

class DrawingWriter {
public:
    DrawingWriter(const Drawing& d, Writer& sink) : d_(d), s_(sink) {
        const std::uint64_t top = d.MaxHandleInUse();
        seed_ = std::max({d.nextHandle, top + 1, ParseHandle(d.HeaderString("$HANDSEED"))});
        std::snprintf(seedText_, sizeof seedText_, "%llX", static_cast<unsigned long long>(seed_));
        addSeed_ = top > 0 && !d.HasHeaderVar("$HANDSEED");
    }

    void Write() {
        Tags(d_.preamble);
        for (const std::string& name : Order()) Section(name);
        Tags(d_.trailer);
        s_.Put(0, "EOF");
    }

private:
    // Sections in the order read; sections added since go where they belong.
    std::vector<std::string> Order() const {
        std::vector<std::string> order = d_.sectionOrder;
        for (std::size_t i = 0; i < std::size(kModelled); ++i) {
            const std::string name(kModelled[i]);
            if (!Modelled(name).value_or(false) || std::find(order.begin(), order.end(), name) != order.end())
                continue;
            auto at = order.end();
            for (std::size_t j = i + 1; j < std::size(kModelled) && at == order.end(); ++j)
                at = std::find(order.begin(), order.end(), std::string(kModelled[j]));
            order.insert(at, name);
        }
        // Copies, not views: the push_back below may move the strings of `order`.
        std::unordered_set<std::string> listed(order.begin(), order.end());
        for (const RawSection& raw : d_.rawSections)
            if (listed.insert(raw.name).second) order.push_back(raw.name);
        return order;
    }

    // Whether the drawing holds a section it models by this name; nullopt
    // for a section it keeps as read.
    std::optional<bool> Modelled(std::string_view name) const {
        if (name == "HEADER") return d_.hasHeader;
        if (name == "TABLES") return d_.hasTables;
        if (name == "BLOCKS") return d_.hasBlocks;
        if (name == "ENTITIES") return d_.hasEntities;
        if (name == "OBJECTS") return d_.hasObjects;
        return std::nullopt;
    }

    // Raw sections are looked up by name; a file may hold many.
    const RawSection* FindRaw(std::string_view name) {
        if (rawByName_.empty())
            for (const RawSection& r : d_.rawSections) rawByName_.emplace(r.name, &r);
        const auto it = rawByName_.find(name);
        return it == rawByName_.end() ? nullptr : it->second;
    }

    void Section(const std::string& name) {
        const std::optional<bool> modelled = Modelled(name);
        const RawSection* raw = modelled ? nullptr : FindRaw(name);
        if (modelled ? !*modelled : !raw) return;
        const auto comments = d_.sectionComments.find(name);
        const Drawing::SectionComments* c = comments == d_.sectionComments.end() ? nullptr : &comments->second;
        s_.Put(0, "SECTION");
        if (c) Tags(c->beforeName);
        s_.Put(2, name);
        if (c) Tags(c->afterName);
        if (raw) Tags(raw->tags);
        else if (name == "HEADER") Header();
        else if (name == "TABLES") Tables();
        else if (name == "BLOCKS") Blocks();
        else if (name == "ENTITIES") Records(d_.entities);
        else Records(d_.objects);
        s_.Put(0, "ENDSEC");
        if (c) Tags(c->afterEnd);
    }

    void Header() {
        bool inSeed = false;
        for (const Tag& t : d_.header) {
            if (t.code == 9) inSeed = SameName(common::TrimBlanksAndTabs(t.value()), "$HANDSEED");
            else if (inSeed && t.code == 5) {
                s_.Put(5, seedText_);
                continue;
            }
            s_.Put(t.code, t.value());
        }
        if (addSeed_) {
            s_.Put(9, "$HANDSEED");
            s_.Put(5, seedText_);
        }
    }

    void Tables() {
        for (const Table& t : d_.tables) {
            Rec(t.head);
            Records(t.entries);
            Rec(t.end);
        }
    }

    void Blocks() {
        for (const auto& b : d_.blocks) {
            if (b->begin.erased) continue;
            Rec(b->begin);
            Records(b->entities);
            Rec(b->end);
        }
    }

    void Records(const RecordPtrs& records) {
        for (const auto& r : records) Rec(*r);
    }

    void Rec(const Record& r) {
        if (r.erased) return;
        Tags(r.tags);
        for (const Record& s : r.subs)
            if (!s.erased) Tags(s.tags);
    }

    // A record still as read is copied when its text is in the written form
    // already, and split into scratch otherwise; a packed one is formatted
    // from its blob: saving leaves each as it was.
    void Tags(const TagList& tags) {
        if (tags.IsPacked()) {
            s_.PutPacked(tags.Packed(), reals_);
            return;
        }
        if (tags.IsText() && tags.PlainText()) {
            s_.PutText(tags.Text());
            return;
        }
        std::size_t n = 0;
        const Tag* t = tags.Peek(scratch_, n);
        for (std::size_t i = 0; i < n; ++i) s_.Put(t[i].code, t[i].value());
    }

    void Tags(const std::vector<Tag>& tags) {
        for (const Tag& t : tags) s_.Put(t.code, t.value());
    }

    const Drawing& d_;
    Writer& s_;
    std::uint64_t seed_ = 1;
    char seedText_[24] = {};
    bool addSeed_ = false;
    std::unordered_map<std::string_view, const RawSection*> rawByName_;
    std::vector<Tag> scratch_;
    RealTexts reals_;
};


}  // namespace

std::string WriteDxfText(const Drawing& drawing) {
    StringWriter writer;
    DrawingWriter(drawing, writer).Write();
    return writer.Text();
}

void WriteDxfFile(const Drawing& drawing, const std::filesystem::path& path) {
    const std::string name = path.string();
    try {
        WriteFileReplacing(path, [&](int fd) {
            FileWriter writer(fd);
            DrawingWriter(drawing, writer).Write();
            writer.Finish();
        });
    } catch (const FileWriteError& e) {
        throw DxfError(name, 0, e.what());
    }
}

}  // namespace talvo::cad
