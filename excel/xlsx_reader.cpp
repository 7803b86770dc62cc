/*
 * Reads an .xlsx workbook, a zip archive of XML parts, by streaming each part it needs through a
 * handler. Open follows the package's relationships to the workbook part, lists the sheets with
 * the parts that hold them, and loads the shared strings. ReadSheet then streams one sheet from
 * the archive, which stays open, into a store of cells sorted by row and column, with an index by
 * row that Worksheet::Cell searches. The count of unpacked bytes lives beside the archive handle
 * and carries over from Open to the later reads. Damage and exceeded limits surface as
 * WorkbookError.
 */
#include "excel/xlsx_reader.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>

#include "excel/xml_stream.h"

namespace talvo::excel {

namespace {

// Part names inside the archive: "xl/worksheets/../x.xml" -> "xl/x.xml".
std::string ResolvePart(std::string_view baseDir, std::string_view target) {
    // A target with a leading slash counts from the root of the archive and drops baseDir.
    // Otherwise baseDir must end in a slash: "xl/" and "worksheets/sheet1.xml" are simply joined.
    std::string joined = !target.empty() && target.front() == '/' ? std::string(target.substr(1))
                                                                  : std::string(baseDir) + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The comparison includes the end so that the last piece is handled too: for "a/b" the pieces
    // start at 0 and 2, then start becomes 4, past the length of 3, and the loop ends.
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string piece = joined.substr(start, end - start);
        if (piece == "..") {
            // A ".." above the root is dropped, so "../x.xml" gives "x.xml".
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// Keeps the trailing slash that ResolvePart needs: "xl/workbook.xml" gives "xl/", and a part at
// the root gives an empty text.
std::string DirectoryOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels".
std::string RelsOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::string dir = slash == std::string_view::npos ? "" : std::string(part.substr(0, slash + 1));
    const std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
    return dir + "_rels/" + file + ".rels";
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The whole text must be the number, so "1.5x" and an empty text fail. from_chars ignores the
// locale and takes no leading plus, hence the plus is stripped; it does read "inf" and "nan",
// hence the test for a finite result. After a failure `out` may have been changed.
bool ParseNumber(std::string_view text, double& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

// Letters count in base 26 with A as 1: "AB12" gives column 1 * 26 + 2 = 28 and row 12. The
// outputs are written only when the whole reference is valid.
bool ParseCellReference(std::string_view ref, std::int32_t& row, std::int32_t& column) {
    std::size_t i = 0;
    std::int64_t col = 0;
    // Four letters reach at most 475254 ("ZZZZ"), so the sum cannot overflow before it meets the
    // column limit. A fifth letter is left over and fails below, where a digit is expected.
    while (i < ref.size() && i < 4) {
        char c = ref[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c < 'A' || c > 'Z') break;
        col = col * 26 + (c - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > kMaxSheetColumn) return false;
    std::int64_t r = 0;
    // Marks where the digits begin. At most eight are read; a ninth leaves text over and the
    // reference is refused.
    const std::size_t digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 8) r = r * 10 + (ref[i++] - '0');
    if (i == digits || i != ref.size() || r < 1 || r > kMaxSheetRow) return false;
    row = static_cast<std::int32_t>(r);
    column = static_cast<std::int32_t>(col);
    return true;
}

// Turns an ISO date, a time or both into a day serial, with the time as a fraction of a day:
// "2024-01-01T12:00:00" gives 45292.5 in the 1900 system and "06:00" alone gives 0.25. `serial` is
// written only on success.
bool DateSerial(std::string_view iso, bool date1904, double& serial) {
    using namespace std::chrono;
    // Reads exactly `count` digits and moves `at` past them; a short text or another character
    // fails and leaves `at` in place.
    const auto digits = [&](std::size_t& at, std::size_t count, int& out) {
        if (at + count > iso.size()) return false;
        out = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (iso[i] < '0' || iso[i] > '9') return false;
            out = out * 10 + (iso[i] - '0');
        }
        at += count;
        return true;
    };
    std::size_t at = 0;
    double day = 0;
    bool hasDate = false;
    // A dash after four characters tells a date from a time, and the length of at least 10 covers
    // "yyyy-mm-dd".
    if (iso.size() >= 10 && iso[4] == '-') {
        int y = 0, m = 0, d = 0;
        if (!digits(at, 4, y) || iso[at++] != '-' || !digits(at, 2, m) || at >= iso.size() || iso[at++] != '-' ||
            !digits(at, 2, d))
            return false;
        hasDate = true;
        // Handled before the calendar check, which would reject this day as one that does not
        // exist.
        if (!date1904 && y == 1900 && m == 2 && d == 29) {
            day = 60;   // the day the 1900 system counts though it never was
        } else {
            const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, std::chrono::day{static_cast<unsigned>(d)}};
            if (!ymd.ok()) return false;
            // Day 0 is chosen so that 1900-03-01 comes out as 61. An earlier date is lowered by
            // one: 1900-01-01 lies 2 days after the epoch and becomes 1, and 1900-02-28 goes from
            // 60 to 59, which leaves 60 for the extra day above.
            const sys_days epoch = date1904 ? sys_days(year{1904} / January / 1) : sys_days(year{1899} / December / 30);
            const long long n = (sys_days(ymd) - epoch).count();
            // Before 1900-03-01 the 1900 system is one day behind: it counts
            // the 29th of February that 1900 did not have.
            day = static_cast<double>(!date1904 && n < 61 ? n - 1 : n);
        }
        if (at < iso.size()) {
            if (iso[at] != 'T') return false;
            ++at;
        }
    }
    if (at < iso.size()) {
        int h = 0, min = 0;
        if (!digits(at, 2, h) || at >= iso.size() || iso[at++] != ':' || !digits(at, 2, min)) return false;
        double sec = 0;
        if (at < iso.size() && iso[at] == ':') {
            ++at;
            std::size_t end = at;
            while (end < iso.size() && ((iso[end] >= '0' && iso[end] <= '9') || iso[end] == '.')) ++end;
            // The fixed format rules out exponents, and at least two characters are asked for, so
            // "05" and "05.25" pass while "5" does not.
            const auto r = std::from_chars(iso.data() + at, iso.data() + end, sec, std::chars_format::fixed);
            if (r.ec != std::errc() || r.ptr != iso.data() + end || end - at < 2) return false;
            at = end;
        }
        // A zone says where the time was written; the sheet keeps wall time.
        if (at < iso.size() && iso[at] == 'Z') {
            ++at;
        } else if (at < iso.size() && (iso[at] == '+' || iso[at] == '-')) {
            ++at;
            int zh = 0, zm = 0;
            if (!digits(at, 2, zh)) return false;
            if (at < iso.size() && iso[at] == ':') ++at;
            if (at < iso.size() && !digits(at, 2, zm)) return false;
            if (zh > 23 || zm > 59) return false;
        }
        // 24:00 is accepted only when exact and adds a whole day, the start of the next one.
        // Seconds below 61 let a leap second such as 23:59:60 through.
        if (at != iso.size() || h > 24 || min > 59 || sec >= 61 || (h == 24 && (min != 0 || sec != 0))) return false;
        day += (h * 3600.0 + min * 60.0 + sec) / 86400.0;
    } else if (!hasDate) {
        // Neither a date nor a time was found, as with an empty text.
        return false;
    }
    serial = day;
    return true;
}

// Searches by halves within the one row, which relies on ReadSheet leaving the cells sorted by
// column. rowStart_ has an entry past the last row, so row + 1 is a valid index there too. A
// position without a stored cell gives a default CellValue.
CellValue Worksheet::Cell(std::int32_t row, std::int32_t column) const {
    if (row < 1 || row > lastRow_ || column < 1 || column > kMaxSheetColumn) return {};
    const auto first = cells_.begin() + rowStart_[static_cast<std::size_t>(row)];
    const auto last = cells_.begin() + rowStart_[static_cast<std::size_t>(row) + 1];
    const auto it = std::lower_bound(first, last, column,
                                     [](const StoredCell& c, std::int32_t col) { return c.column < col; });
    if (it == last || it->column != column) return {};
    CellValue v;
    v.kind = it->kind;
    if (it->kind == CellKind::Text || it->kind == CellKind::Error)
        v.text = it->shared ? (*shared_)[it->text] : own_[it->text];
    else
        v.number = it->number;
    return v;
}

// Owns the zip handle and closes it without writing anything back. The byte count sits here so
// that it carries over from one read to the next.
struct Workbook::Archive {
    zip_t* zip = nullptr;
    std::uint64_t bytesRead = 0;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

// Defaulted here and not where the class is declared, because destroying the owned Archive needs
// its full definition.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

namespace {

// Borrows the handle, path, limits and byte count, so it must not outlive the workbook it reads
// from; Open and ReadSheet each build one for the length of the call.
struct PartReader {
    zip_t* zip;
    const std::filesystem::path& path;
    const WorkbookLimits& limits;
    std::uint64_t& bytesRead;

    std::string Where() const { return "The workbook " + path.string(); }

    // The exact name goes first, so that it wins where two parts differ only in case; the search
    // ignoring case serves relationships that spell a part's name differently from the archive. A
    // negative result means neither was found.
    zip_int64_t Locate(const std::string& name) const {
        const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
        return index >= 0 ? index : zip_name_locate(zip, name.c_str(), ZIP_FL_NOCASE);
    }

    // The unpacked size the archive's directory gives, capped; 0 when unknown.
    std::uint64_t DeclaredSize(const std::string& name) const {
        // ReadSheet uses the result just to reserve memory, so an unknown size costs speed and
        // nothing else.
        const zip_int64_t index = Locate(name);
        zip_stat_t st;
        zip_stat_init(&st);
        if (index < 0 || zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return 0;
        return std::min<std::uint64_t>(st.size, limits.maxPartBytes);
    }

    // Streams the part into the handler; false when the archive has no such
    // part.
    bool Parse(const std::string& name, XmlHandler& handler) const {
        // A part whose declared size is over the limit is refused before anything is unpacked;
        // after that the bytes that really come out are counted.
        const zip_int64_t index = Locate(name);
        if (index < 0) return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
            throw WorkbookError(Where() + " is damaged: its part " + name + " cannot be read.");
        if ((st.valid & ZIP_STAT_SIZE) && st.size > limits.maxPartBytes)
            throw WorkbookError(Where() + " is refused: its part " + name + " would unpack to " +
                                std::to_string(st.size) + " bytes, more than the " +
                                std::to_string(limits.maxPartBytes) + " allowed.");
        zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
        if (!f)
            throw WorkbookError(Where() + " is damaged or encrypted: its part " + name + " cannot be opened (" +
                                zip_strerror(zip) + ").");
        // Closes the part on each way out, including the exceptions thrown while it is being read.
        struct Closer {
            zip_file_t* f;
            ~Closer() { zip_fclose(f); }
        } closer{f};
        // The size in the archive's directory may lie: the cap holds on what
        // actually comes out.
        const std::uint64_t cap =
            std::min(limits.maxPartBytes, limits.maxTotalBytes - std::min(limits.maxTotalBytes, bytesRead));
        // Bytes unpacked from this part. The cap above is the smaller of the part limit and what
        // is left of the total: with a part limit of 50, a total of 100 and 70 already read, it is
        // 30. The inner minimum keeps the unsigned subtraction from wrapping once the total has
        // been passed.
        std::uint64_t got = 0;
        const XmlSource source = [&](char* buffer, std::size_t capacity) -> std::size_t {
            const zip_int64_t n = zip_fread(f, buffer, capacity);
            if (n < 0)
                throw WorkbookError(Where() + " is damaged or truncated: its part " + name + " cannot be unpacked (" +
                                    zip_file_strerror(f) + ").");
            got += static_cast<std::uint64_t>(n);
            if (got > cap)
                throw WorkbookError(Where() + " is refused: its part " + name + " unpacks to more than " +
                                    std::to_string(cap) + " bytes.");
            return static_cast<std::size_t>(n);
        };
        try {
            ParseXmlStream(source, handler);
        } catch (const XmlError& e) {
            // What a malformed part unpacked before it failed still counts towards the total.
            bytesRead += got;
            throw WorkbookError(Where() + (e.Doctype() ? " is refused: its part " : " is damaged: its part ") + name +
                                " " + e.what() + ".");
        }
        bytesRead += got;
        return true;
    }
};

// The text of a string item (<si> of the shared strings, <is> of a cell):
// its own <t>, or the <t> of each rich-text run; phonetic runs (<rPh>) are
// not part of the value. Depths are those of the item's element.
struct StringItem {
    // The root element has depth 1, so 0 can stand for "none" in all three depths.
    int item = 0;      // depth of the item element, 0 outside one
    int run = 0;       // depth of the <r> being read, 0 outside one
    int capture = 0;   // depth of the <t> being read, 0 outside one
    std::string text;

    // Drops the previous item's text. End leaves the text alone, so it can still be read after the
    // item has closed, as EndCell does.
    void Begin(int depth) {
        item = depth;
        run = capture = 0;
        text.clear();
    }
    void Start(std::string_view local, int depth) {
        // With the item at depth 2, a run is at 3 and its text at 4. A phonetic run at 3 leaves
        // `run` at 0, so the text inside it at 4 matches neither case and is skipped.
        if (depth == item + 1 && local == "r") run = depth;
        else if (local == "t" && (depth == item + 1 || (run && depth == run + 1))) capture = depth;
    }
    void End(int depth) {
        if (depth == capture) capture = 0;
        if (depth == run) run = 0;
        if (depth == item) item = 0;
    }
    // Appends, because the text of one element may arrive in several pieces.
    void Text(std::string_view piece, int depth) {
        if (capture && depth == capture) text.append(piece);
    }
};

// Relationship id -> (type, part).
struct Rel {
    std::string id, type, part;
};

// The caller sets max and where before parsing, and dir too unless the targets count from the
// archive's root. The relationships keep the order of the part, and Open takes the first that
// matches.
struct RelsHandler : XmlHandler {
    std::string dir;
    std::size_t max;
    std::string where;
    std::vector<Rel> rels;
    void Start(std::string_view local, int depth, const XmlAttributes& a) override {
        if (depth != 2 || local != "Relationship") return;
        if (rels.size() >= max) throw WorkbookError(where + " is refused: it holds too many relationships.");
        rels.push_back({std::string(a.Get("Id")), std::string(a.Get("Type")), ResolvePart(dir, a.Get("Target"))});
    }
    void End(std::string_view, int) override {}
    void Text(std::string_view, int) override {}
};

// Gathers what Open needs from the workbook part: the sheets in their order, the active tab of the
// first view and the date system. maxSheets and where must be set before parsing.
struct BookHandler : XmlHandler {
    bool isWorkbook = false;
    int sheetsDepth = 0, viewsDepth = 0;
    bool viewSeen = false;
    long long activeTab = 0;
    bool date1904 = false;
    std::size_t maxSheets;
    std::string where;
    std::vector<std::pair<std::string, std::string>> sheets;   // name, relationship id
    void Start(std::string_view local, int depth, const XmlAttributes& a) override {
        if (depth == 1) {
            // Remembers whether the root is a workbook at all; Open refuses the file if it is not.
            isWorkbook = local == "workbook";
        } else if (depth == 2 && local == "sheets") {
            // Nonzero while inside <sheets>, so that a <sheet> element elsewhere in the part is
            // not taken for an entry of the list.
            sheetsDepth = depth;
        } else if (depth == 2 && local == "bookViews") {
            viewsDepth = depth;
        } else if (depth == 2 && local == "workbookPr") {
            const std::string_view v = a.Get("date1904");
            date1904 = v == "1" || v == "true";
        } else if (sheetsDepth && depth == sheetsDepth + 1 && local == "sheet") {
            if (sheets.size() >= maxSheets)
                throw WorkbookError(where + " is refused: it holds more than " + std::to_string(maxSheets) + " sheets.");
            // The id kept is the one Open looks up in the workbook's relationships to find the
            // sheet's part.
            sheets.emplace_back(std::string(a.Get("name")), std::string(a.Get("id")));
        } else if (viewsDepth && depth == viewsDepth + 1 && local == "workbookView" && !viewSeen) {
            viewSeen = true;
            const std::string_view tab = a.Get("activeTab");
            long long n = 0;
            const auto r = std::from_chars(tab.data(), tab.data() + tab.size(), n);
            // A missing or unreadable tab counts as the first sheet; whether the number lies
            // within the list is checked in Open.
            activeTab = r.ec == std::errc() ? n : 0;
        }
    }
    void End(std::string_view, int depth) override {
        if (depth == sheetsDepth) sheetsDepth = 0;
        if (depth == viewsDepth) viewsDepth = 0;
    }
    void Text(std::string_view, int) override {}
};

// Adds one text per <si> in file order, because cells refer to shared strings by position. An item
// without text is added as an empty one, or the numbers after it would shift.
struct SharedStringsHandler : XmlHandler {
    TextTable& table;
    std::size_t max, stray;
    std::string where;
    StringItem item;
    std::size_t elements = 0;
    SharedStringsHandler(TextTable& t, std::size_t m, std::size_t s, std::string w)
        : table(t), max(m), stray(s), where(std::move(w)) {}
    // The allowance grows with the texts finished so far: after 10 texts and with 100 stray
    // elements allowed, 16 * 10 + 100 = 260 elements pass and the next one is refused.
    void Start(std::string_view local, int depth, const XmlAttributes&) override {
        // Rich text takes a few elements per run; far more is junk that
        // only costs time to parse.
        if (++elements > 16 * table.size() + stray)
            throw WorkbookError(where + " is refused: its shared strings hold more than " + std::to_string(stray) +
                                " elements beyond their texts.");
        if (depth == 2 && local == "si") {
            if (table.size() >= max)
                throw WorkbookError(where + " is refused: it holds more than " + std::to_string(max) +
                                    " shared strings.");
            item.Begin(depth);
        } else if (item.item) {
            item.Start(local, depth);
        }
    }
    void End(std::string_view, int depth) override {
        // Must come before item.End, which resets the depth that tells this closing tag from those
        // inside the item.
        if (item.item && depth == item.item) table.Add(item.text);
        item.End(depth);
    }
    void Text(std::string_view piece, int depth) override { item.Text(piece, depth); }
};

// The workbook cannot be opened as a zip archive: say why as far as its
// first bytes and its contents tell.
[[noreturn]] void RefuseUnopened(const std::filesystem::path& path, const std::string& where, int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    // Copied into a string because zip_error_fini below may free the text behind the pointer.
    const std::string why = zip_error_strerror(&err);
    zip_error_fini(&err);
    // These codes mean that the file could not be reached or read, so looking at its contents
    // would tell nothing more.
    if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT)
        throw WorkbookError(where + " cannot be opened: " + why + ".");
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == 0) throw WorkbookError(where + " is empty: it holds no workbook.");
    // A zip archive keeps its directory at the end, so a file cut short still begins like an
    // archive but cannot be opened as one.
    if (got >= 4 && std::memcmp(head, "PK", 2) == 0)
        throw WorkbookError(where + " is damaged or truncated (an incomplete download or copy?): its zip directory "
                                    "cannot be read.");
    static const unsigned char kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (got == 8 && std::memcmp(head, kCompound, 8) == 0) {
        // A workbook saved with a password is a compound file around an
        // "EncryptedPackage" stream; its directory names it in UTF-16.
        static const char kName[] = "EncryptedPackage";
        std::string wide;
        // Each letter is followed by a zero byte, the UTF-16 little-endian form of plain ASCII.
        for (const char* c = kName; *c; ++c) wide += std::string{*c, '\0'};
        in.seekg(0);
        std::string window;
        std::vector<char> chunk(1 << 16);
        // The last read usually comes up short and sets the stream's failure state; the count test
        // lets that partial chunk be searched as well.
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
            window.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
            if (window.find(wide) != std::string::npos)
                throw WorkbookError(where + " is protected by a password: save it without one and choose it again.");
            // Keeps the last 32 bytes, the length of the widened name, so that a name split
            // between two chunks is still found while the memory used stays near one chunk.
            window.erase(0, window.size() > wide.size() ? window.size() - wide.size() : 0);
        }
        throw WorkbookError(where + " is an Excel 97-2003 workbook (.xls), not an .xlsx workbook: save it as .xlsx.");
    }
    if (code == ZIP_ER_NOZIP) throw WorkbookError(where + " is not an .xlsx workbook (it is not a zip archive).");
    throw WorkbookError(where + " is damaged: " + why + ".");
}

}  // namespace

// Reads what is needed to list and find the sheets, and the shared strings; cells wait for
// ReadSheet. If a step throws, the archive is closed along with the half-built workbook.
Workbook Workbook::Open(const std::filesystem::path& path, const WorkbookLimits& limits) {
    Workbook wb;
    wb.path_ = path;
    wb.limits_ = limits;
    wb.archive_ = std::make_unique<Archive>();
    const std::string where = "The workbook " + path.string();

    std::error_code ec;
    // The error code keeps a failed lookup from throwing a filesystem error of its own; a
    // directory is refused here as well.
    if (!std::filesystem::is_regular_file(path, ec)) throw WorkbookError(where + " cannot be found.");
    int code = 0;
    // ZIP_CHECKCONS makes libzip apply stricter consistency checks to the archive, so some damage
    // shows up here and not halfway through a part.
    wb.archive_->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!wb.archive_->zip) RefuseUnopened(path, where, code);
    PartReader reader{wb.archive_->zip, wb.path_, wb.limits_, wb.archive_->bytesRead};
    // A workbook also relates to parts that are not sheets, such as styles and strings, so the
    // limit leaves room for them: 10 sheets allow 104 relationships.
    const std::size_t maxRels = limits.maxSheets * 4 + 64;

    // The workbook part, as the package's relationships name it.
    std::string workbookPart = "xl/workbook.xml";
    RelsHandler package;
    package.max = maxRels;
    package.where = where;
    // Types are compared by their ending because the transitional and strict forms of the format
    // use different prefixes. Without this part, or without a match in it, the usual name set
    // above stands.
    if (reader.Parse("_rels/.rels", package))
        for (const Rel& r : package.rels)
            if (EndsWith(r.type, "/officeDocument")) {
                workbookPart = r.part;
                break;
            }
    BookHandler book;
    book.maxSheets = limits.maxSheets;
    book.where = where;
    if (!reader.Parse(workbookPart, book))
        throw WorkbookError(where + " is not an .xlsx workbook: it has no " + workbookPart + ".");
    if (!book.isWorkbook)
        throw WorkbookError(where + " is not an .xlsx workbook: " + workbookPart + " holds no workbook.");
    if (book.sheets.empty()) throw WorkbookError(where + " holds no sheet.");

    RelsHandler rels;
    // Targets here are relative to the workbook part: with "xl/" as the directory,
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
    rels.dir = DirectoryOf(workbookPart);
    rels.max = maxRels;
    rels.where = where;
    if (!reader.Parse(RelsOf(workbookPart), rels))
        throw WorkbookError(where + " is damaged: it has no " + RelsOf(workbookPart) +
                            ", the part that says where its sheets are.");

    // Chart sheets and sheets without a matching relationship are listed too, so that positions
    // agree with the active tab; ReadSheet refuses them when one is asked for.
    for (auto& [name, id] : book.sheets) {
        SheetInfo info;
        info.name = std::move(name);
        for (const Rel& r : rels.rels)
            if (r.id == id) {
                if (EndsWith(r.type, "/worksheet")) {
                    info.part = r.part;
                    info.worksheet = true;
                }
                break;
            }
        wb.sheets_.push_back(std::move(info));
    }
    // A tab outside the list leaves the active sheet at its initial value.
    if (book.activeTab >= 0 && static_cast<std::size_t>(book.activeTab) < wb.sheets_.size())
        wb.active_ = static_cast<std::size_t>(book.activeTab);
    wb.date1904_ = book.date1904;

    // Held by shared ownership because each Worksheet keeps a reference to the table and may
    // outlive the workbook.
    auto shared = std::make_shared<TextTable>();
    for (const Rel& r : rels.rels) {
        if (!EndsWith(r.type, "/sharedStrings")) continue;
        SharedStringsHandler sst(*shared, limits.maxSharedStrings, limits.maxStrayElements, where);
        // The result is not checked: a workbook whose cells use no shared strings needs no such
        // part, and the table then stays empty.
        reader.Parse(r.part, sst);
        break;
    }
    wb.shared_ = std::move(shared);
    return wb;
}

namespace {

// The reverse of the letters in ParseCellReference. There is no zero digit, hence the minus one:
// 28 gives B from 27 % 26 = 1, then 27 / 26 = 1 gives A, so "AB".
std::string ColumnName(std::int32_t column) {
    std::string s;
    for (; column > 0; column = (column - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (column - 1) % 26));
    return s;
}

// Also true for an empty text, which is how an empty <v> comes to count as no value.
bool Blankish(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

// Takes the cells of a sheet as they stream past; only cells with a value
// are kept, and the cell limit holds on every cell element met.
class SheetReader : public XmlHandler {
public:
    SheetReader(Worksheet& ws, const TextTable& shared, const WorkbookLimits& limits, bool date1904, std::string where,
                std::string sheetName)
        : ws_(ws), shared_(shared), limits_(limits), date1904_(date1904), where_(std::move(where)),
          sheetName_(std::move(sheetName)) {}

    // Depths follow the sheet's nesting: sheetData at 2, row at 3, c at 4, and v or is at 5.
    // Elements outside sheetData are passed over and not counted.
    void Start(std::string_view local, int depth, const XmlAttributes& a) override {
        if (depth == 2) {
            inData_ = local == "sheetData";
            return;
        }
        if (!inData_) return;
        // A row and a cell with its value and formula take three elements.
        if (++elements_ > rows_ + 3 * cellElements_ + limits_.maxStrayElements)
            throw WorkbookError(where_ + " is refused: " + sheetName_ + " holds more than " +
                                std::to_string(limits_.maxStrayElements) + " elements that are neither rows nor cells.");
        if (depth == 3) {
            if (local == "row") StartRow(a);
        } else if (depth == 4) {
            // A <c> whose parent is not a <row> is ignored, since it would have no row to belong
            // to.
            if (local == "c" && inRow_) StartCell(a);
        } else if (inCell_) {
            if (depth == 5 && local == "v" && !hasValue_) {   // a second value is not read
                hasValue_ = true;
                capture_ = depth;
            } else if (depth == 5 && local == "is") {
                hasInline_ = true;
                item_.Begin(depth);
            } else if (item_.item) {
                item_.Start(local, depth);
            }
        }
    }

    // A cell is stored when its own tag closes, since its value arrives between the tags. Closing
    // sheetData sets the flag that Finished reports.
    void End(std::string_view, int depth) override {
        if (!inData_) return;
        if (depth == 2) {
            inData_ = false;
            dataDone_ = true;
        } else if (depth == 3) {
            inRow_ = false;
        } else if (depth == 4) {
            if (inCell_) EndCell();
            inCell_ = false;
        } else {
            if (depth == capture_) capture_ = 0;
            item_.End(depth);
        }
    }

    void Text(std::string_view piece, int depth) override {
        if (capture_ && depth == capture_) value_.append(piece);
        else if (item_.item) item_.Text(piece, depth);
    }

    // The cells are all in <sheetData>; what follows it is not read.
    bool Finished() const override { return dataDone_; }

    // Turns false when a stored cell does not come strictly after the one before it; ReadSheet
    // then sorts and removes repeats, work that a sheet in order is spared.
    bool ordered = true;

private:
    // A row without a number follows the one before it, so after row 7 it is row 8. The column
    // goes back to 0 so that a first cell without a reference lands in column 1.
    void StartRow(const XmlAttributes& a) {
        inRow_ = true;
        ++rows_;
        if (a.Has("r")) {
            const std::string_view r = a.Get("r");
            long long n = 0;
            const auto got = std::from_chars(r.data(), r.data() + r.size(), n);
            if (got.ec != std::errc() || n < 1 || n > kMaxSheetRow)
                throw WorkbookError(where_ + " is refused: " + sheetName_ + " has a row numbered " + std::string(r.substr(0, 40)) +
                                    ", beyond the sheet's limits.");
            row_ = static_cast<std::int32_t>(n);
        } else {
            if (row_ >= kMaxSheetRow)
                throw WorkbookError(where_ + " is refused: " + sheetName_ + " runs beyond the sheet's last row.");
            ++row_;
        }
        column_ = 0;
    }

    void StartCell(const XmlAttributes& a) {
        inCell_ = true;
        std::string_view r, t;
        bool hasRef = false;
        a.ForEach([&](std::string_view name, std::string_view value) {
            if (name == "r") {
                r = value;
                hasRef = true;
            } else if (name == "t") {
                t = value;
            }
        });
        // A reference also sets the place that later cells count on from: after "C5", a cell
        // without a reference is D5.
        if (hasRef) {
            std::int32_t cellRow = 0;
            if (!ParseCellReference(r, cellRow, column_))
                throw WorkbookError(where_ + " is refused: " + sheetName_ + " has a cell reference \"" +
                                    std::string(r.substr(0, 40)) + "\" beyond the sheet's limits or malformed.");
            if (cellRow != row_)
                throw WorkbookError(where_ + " is damaged: " + sheetName_ + " has cell " + std::string(r) + " inside row " +
                                    std::to_string(row_) + ".");
        } else if (++column_ > kMaxSheetColumn) {
            throw WorkbookError(where_ + " is refused: " + sheetName_ + " runs beyond the sheet's last column.");
        }
        if (++cellElements_ > limits_.maxCells)
            throw WorkbookError(where_ + " is refused: " + sheetName_ + " holds more than " +
                                std::to_string(limits_.maxCells) + " cells.");
        // Copied because EndCell needs the type after the start tag is gone. Sixteen characters
        // hold the longest type known there, "inlineStr", and a longer text cut to that length
        // still matches none.
        typeText_.assign(t.substr(0, 16));
        value_.clear();
        hasValue_ = hasInline_ = false;
        capture_ = 0;
        // Counted for cells without a value as well, so the sheet's extent can reach beyond its
        // last stored cell.
        ws_.lastRow_ = std::max(ws_.lastRow_, row_);
        ws_.lastColumn_ = std::max(ws_.lastColumn_, column_);
    }

    std::string Ref() const { return ColumnName(column_) + std::to_string(row_); }

    // The order of the cases matters. An inline string has no <v>, so it comes before the test for
    // a missing value; "str" comes before the blank test so that a formula yielding spaces stays
    // text; the blank test comes before the remaining types, which could not read an empty value.
    void EndCell() {
        Worksheet::StoredCell cell;
        cell.row = row_;
        cell.column = static_cast<std::int16_t>(column_);
        const std::string_view type = typeText_;
        const std::string_view value = value_;
        if (type == "inlineStr") {
            cell.kind = CellKind::Text;   // openpyxl writes "" as an inline string without <is>
            cell.text = AddOwn(hasInline_ ? std::string_view(item_.text) : std::string_view());
        } else if (!hasValue_) {
            cell.kind = CellKind::Empty;   // a styled cell without a value
        } else if (type == "str") {
            cell.kind = CellKind::Text;
            cell.text = AddOwn(value);
        } else if (Blankish(value)) {
            // A formula whose value a script never computed: as if absent.
            cell.kind = CellKind::Empty;
        } else if (type == "s") {
            double index = -1;
            // The index is read as a double, so it must also be checked to be whole and in range:
            // with 5 shared strings, 4 is the last one accepted.
            if (!ParseNumber(value, index) || index < 0 || index != std::floor(index) ||
                index >= static_cast<double>(shared_.size()))
                throw WorkbookError(where_ + " is refused: cell " + Ref() + " of " + sheetName_ +
                                    " refers to shared string " + std::string(value.substr(0, 40)) + " of " +
                                    std::to_string(shared_.size()) + ".");
            cell.kind = CellKind::Text;
            // Tells Cell to look the index up in the shared table and not in the sheet's own; the
            // text itself is not copied.
            cell.shared = true;
            cell.text = static_cast<std::uint32_t>(index);
        } else if (type == "d") {
            // Stored as a number in the workbook's own date system, so it reads like a date that
            // was written as a plain serial.
            if (!DateSerial(value, date1904_, cell.number))
                throw WorkbookError(where_ + " is damaged: cell " + Ref() + " of " + sheetName_ + " holds \"" +
                                    std::string(value.substr(0, 40)) + "\" as a date.");
            cell.kind = CellKind::Number;
        } else if (type == "e") {
            cell.kind = CellKind::Error;
            cell.text = AddOwn(value);
        } else if (type == "b") {
            cell.kind = CellKind::Boolean;
            cell.number = (value == "1" || value == "true") ? 1 : 0;
        } else if (type.empty() || type == "n") {
            if (!ParseNumber(value, cell.number))
                throw WorkbookError(where_ + " is damaged: cell " + Ref() + " of " + sheetName_ + " holds \"" +
                                    std::string(value.substr(0, 40)) + "\" as a number.");
            cell.kind = CellKind::Number;
        } else {
            throw WorkbookError(where_ + " is damaged: cell " + Ref() + " of " + sheetName_ +
                                " has an unknown type \"" + std::string(type) + "\".");
        }
        // Nothing is stored for an empty cell; Cell then answers as for a position the sheet does
        // not mention.
        if (cell.kind == CellKind::Empty) return;
        if (!ws_.cells_.empty()) {
            // An equal column counts as out of order too, so that a cell given twice also leads to
            // the removal of repeats in ReadSheet.
            const Worksheet::StoredCell& last = ws_.cells_.back();
            if (last.row > cell.row || (last.row == cell.row && last.column >= cell.column)) ordered = false;
        }
        ws_.cells_.push_back(cell);
    }

    // Checked before adding, so the sheet's own texts do not grow past the limit. The result is
    // the index kept in the cell.
    std::uint32_t AddOwn(std::string_view text) {
        if (ws_.own_.Bytes() + text.size() > limits_.maxTotalBytes)
            throw WorkbookError(where_ + " is refused: " + sheetName_ + " holds more text than " +
                                std::to_string(limits_.maxTotalBytes) + " bytes.");
        return ws_.own_.Add(text);
    }

    Worksheet& ws_;
    const TextTable& shared_;
    const WorkbookLimits& limits_;
    bool date1904_;
    std::string where_, sheetName_;
    bool inData_ = false, inRow_ = false, inCell_ = false, dataDone_ = false;
    // The place of the row and cell met last, counted from 1; 0 means none yet.
    std::int32_t row_ = 0, column_ = 0;
    // These counts include rows and cells without values, because the limits guard the work of
    // parsing as well as the memory used.
    std::size_t cellElements_ = 0, rows_ = 0, elements_ = 0;
    std::string typeText_;
    std::string value_;
    bool hasValue_ = false, hasInline_ = false;
    int capture_ = 0;
    StringItem item_;
};

// Although const, it adds to the archive's byte count, so reading a sheet twice counts its bytes
// twice. Calls share one zip handle and must not run at the same time.
Worksheet Workbook::ReadSheet(std::string_view name) const {
    const std::string where = "The workbook " + path_.string();
    const SheetInfo* info = nullptr;
    // An exact match is preferred; the second pass ignores case and runs only when there is none.
    // In either pass the last match wins.
    for (const SheetInfo& s : sheets_)
        if (s.name == name) info = &s;
    if (!info)
        for (const SheetInfo& s : sheets_)
            if (s.name.size() == name.size() &&
                std::equal(s.name.begin(), s.name.end(), name.begin(),
                           [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                       std::tolower(static_cast<unsigned char>(b)); }))
                info = &s;
    if (!info) throw WorkbookError(where + " has no sheet named \"" + std::string(name) + "\".");
    if (!info->worksheet)
        throw WorkbookError("The sheet \"" + info->name + "\" of the workbook " + path_.string() +
                            " is not a worksheet (a chart or dialog sheet, or one its relationships do not name): it "
                            "holds no cells.");

    Worksheet ws;
    ws.name_ = info->name;
    ws.shared_ = shared_;
    // Holds a reference to ws and fills its private store directly, so ws has to stay in place
    // until parsing ends.
    SheetReader sheet(ws, *shared_, limits_, date1904_, where, "sheet \"" + info->name + "\"");
    PartReader reader{archive_->zip, path_, limits_, archive_->bytesRead};
    // Room for as many cells as the part's size allows (a cell with a value
    // takes at least 15 bytes of XML): growing the store instead would copy
    // it and fault in fresh pages each time. Pages never written are never
    // taken from the system.
    ws.cells_.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(reader.DeclaredSize(info->part) / 15 + 16, limits_.maxCells)));
    if (!reader.Parse(info->part, sheet))
        throw WorkbookError(where + " is damaged: the part " + info->part + " of sheet \"" + info->name + "\" is missing.");

    auto& cells = ws.cells_;
    if (!sheet.ordered) {
        using Stored = Worksheet::StoredCell;
        // A stable sort leaves cells with the same place in file order, which is what makes the
        // first of them the one that survives below.
        std::stable_sort(cells.begin(), cells.end(), [](const Stored& a, const Stored& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        // A cell given twice keeps its first value.
        cells.erase(std::unique(cells.begin(), cells.end(),
                                [](const Stored& a, const Stored& b) {
                                    return a.row == b.row && a.column == b.column;
                                }),
                    cells.end());
    }
    // Two entries more than the last row: one for the unused row 0 and one that closes the last
    // row. Cells in rows 1, 1 and 3 give 0, 0, 2, 2, 3, so row 1 spans 0 to 2, row 2 is empty and
    // row 3 spans 2 to 3.
    ws.rowStart_.assign(static_cast<std::size_t>(ws.lastRow_) + 2, 0);
    std::size_t k = 0;
    for (std::int32_t r = 0; r <= ws.lastRow_ + 1; ++r) {
        ws.rowStart_[static_cast<std::size_t>(r)] = static_cast<std::uint32_t>(k);
        while (k < cells.size() && cells[k].row == r) ++k;
    }
    return ws;
}

}  // namespace talvo::excel
