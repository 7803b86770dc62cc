#include "excel/xlsx_reader.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

namespace talvo::excel {

namespace {

std::string_view LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// Element children by local name: writers differ in the prefix they give
// the spreadsheet namespace.
pugi::xml_node Child(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && LocalName(c.name()) == local) return c;
    return {};
}

pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (LocalName(a.name()) == local) return a;
    return {};
}

// The text of a string item: its own <t>, or the <t> of each rich-text run;
// phonetic runs (<rPh>) are not part of the value.
std::string StringItemText(const pugi::xml_node& item) {
    std::string out;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = LocalName(c.name());
        if (name == "t") {
            out += c.child_value();
        } else if (name == "r") {
            if (pugi::xml_node t = Child(c, "t")) out += t.child_value();
        }
    }
    return out;
}

// Part names inside the archive: "xl/worksheets/../x.xml" -> "xl/x.xml".
std::string ResolvePart(std::string_view baseDir, std::string_view target) {
    std::string joined = !target.empty() && target.front() == '/' ? std::string(target.substr(1))
                                                                  : std::string(baseDir) + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string piece = joined.substr(start, end - start);
        if (piece == "..") {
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

std::string DirectoryOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

std::string RelsOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::string dir = slash == std::string_view::npos ? "" : std::string(part.substr(0, slash + 1));
    const std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
    return dir + "_rels/" + file + ".rels";
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool ParseNumber(std::string_view text, double& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

bool ParseCellReference(std::string_view ref, std::int32_t& row, std::int32_t& column) {
    std::size_t i = 0;
    std::int64_t col = 0;
    while (i < ref.size() && i < 4) {
        char c = ref[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c < 'A' || c > 'Z') break;
        col = col * 26 + (c - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > kMaxSheetColumn) return false;
    std::int64_t r = 0;
    const std::size_t digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 8) r = r * 10 + (ref[i++] - '0');
    if (i == digits || i != ref.size() || r < 1 || r > kMaxSheetRow) return false;
    row = static_cast<std::int32_t>(r);
    column = static_cast<std::int32_t>(col);
    return true;
}

CellValue Worksheet::Cell(std::int32_t row, std::int32_t column) const {
    if (row < 1 || row > lastRow_ || column < 1) return {};
    const auto first = cells_.begin() + rowStart_[static_cast<std::size_t>(row)];
    const auto last = cells_.begin() + rowStart_[static_cast<std::size_t>(row) + 1];
    const auto it = std::lower_bound(first, last, column,
                                     [](const StoredCell& c, std::int32_t col) { return c.column < col; });
    if (it == last || it->column != column) return {};
    CellValue v;
    v.kind = it->kind;
    v.number = it->number;
    if (it->kind == CellKind::Text || it->kind == CellKind::Error)
        v.text = it->shared ? std::string_view((*shared_)[it->text]) : std::string_view(own_[it->text]);
    return v;
}

struct Workbook::Archive {
    zip_t* zip = nullptr;
    std::uint64_t bytesRead = 0;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

namespace {

struct PartReader {
    zip_t* zip;
    const std::filesystem::path& path;
    const WorkbookLimits& limits;
    std::uint64_t& bytesRead;

    std::string Where() const { return "The workbook " + path.string(); }

    // nullopt-like: false when the archive has no such part.
    bool Read(const std::string& name, std::string& out) const {
        zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
        if (index < 0) index = zip_name_locate(zip, name.c_str(), ZIP_FL_NOCASE);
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
        out.clear();
        // The size in the archive's directory may lie: the cap holds on what
        // actually comes out.
        const std::uint64_t cap = std::min(limits.maxPartBytes, limits.maxTotalBytes - std::min(limits.maxTotalBytes, bytesRead));
        char buffer[1 << 16];
        for (;;) {
            const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
            if (n < 0) {
                const std::string why = zip_file_strerror(f);
                zip_fclose(f);
                throw WorkbookError(Where() + " is damaged: its part " + name + " cannot be unpacked (" + why + ").");
            }
            if (n == 0) break;
            if (out.size() + static_cast<std::uint64_t>(n) > cap) {
                zip_fclose(f);
                throw WorkbookError(Where() + " is refused: its part " + name + " unpacks to more than " +
                                    std::to_string(cap) + " bytes.");
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
        zip_fclose(f);
        bytesRead += out.size();
        return true;
    }

    void Parse(pugi::xml_document& doc, std::string& text, const std::string& name) const {
        const pugi::xml_parse_result r =
            doc.load_buffer_inplace(text.data(), text.size(),
                                    pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single);
        if (!r)
            throw WorkbookError(Where() + " is damaged: its part " + name + " is not well-formed XML (" +
                                r.description() + " at byte " + std::to_string(r.offset) + ").");
        // A workbook never declares entities; such a part is refused rather
        // than trusted to be harmless.
        for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_doctype)
                throw WorkbookError(Where() + " is refused: its part " + name +
                                    " holds a document type declaration, which no workbook needs.");
    }
};

}  // namespace

Workbook Workbook::Open(const std::filesystem::path& path, const WorkbookLimits& limits) {
    Workbook wb;
    wb.path_ = path;
    wb.limits_ = limits;
    wb.archive_ = std::make_unique<Archive>();
    const std::string where = "The workbook " + path.string();

    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw WorkbookError(where + " cannot be found.");
    int code = 0;
    wb.archive_->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!wb.archive_->zip) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        std::string why = zip_error_strerror(&err);
        zip_error_fini(&err);
        if (code == ZIP_ER_NOZIP)
            throw WorkbookError(where + " is not an .xlsx workbook (it is not a zip archive).");
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT)
            throw WorkbookError(where + " cannot be opened: " + why + ".");
        throw WorkbookError(where + " is damaged: " + why + ".");
    }
    PartReader reader{wb.archive_->zip, wb.path_, wb.limits_, wb.archive_->bytesRead};

    // The workbook part, as the package's relationships name it.
    std::string workbookPart = "xl/workbook.xml";
    std::string text;
    if (reader.Read("_rels/.rels", text)) {
        pugi::xml_document rels;
        reader.Parse(rels, text, "_rels/.rels");
        for (pugi::xml_node r = Child(rels.document_element(), "Relationship"); r; r = r.next_sibling())
            if (EndsWith(Attribute(r, "Type").value(), "/officeDocument")) {
                workbookPart = ResolvePart("", Attribute(r, "Target").value());
                break;
            }
    }
    std::string workbookText;
    if (!reader.Read(workbookPart, workbookText))
        throw WorkbookError(where + " is not an .xlsx workbook: it has no " + workbookPart + ".");
    pugi::xml_document book;
    reader.Parse(book, workbookText, workbookPart);
    const pugi::xml_node root = book.document_element();
    if (LocalName(root.name()) != "workbook")
        throw WorkbookError(where + " is not an .xlsx workbook: " + workbookPart + " holds no workbook.");

    // Relationship id -> (type, part).
    struct Rel {
        std::string id, type, part;
    };
    std::vector<Rel> rels;
    const std::string dir = DirectoryOf(workbookPart);
    std::string relsText;
    if (reader.Read(RelsOf(workbookPart), relsText)) {
        pugi::xml_document doc;
        reader.Parse(doc, relsText, RelsOf(workbookPart));
        for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || LocalName(r.name()) != "Relationship") continue;
            if (rels.size() >= limits.maxSheets * 4 + 64)
                throw WorkbookError(where + " is refused: it holds too many relationships.");
            rels.push_back({Attribute(r, "Id").value(), Attribute(r, "Type").value(),
                            ResolvePart(dir, Attribute(r, "Target").value())});
        }
    }

    for (pugi::xml_node s = Child(Child(root, "sheets"), "sheet"); s; s = s.next_sibling()) {
        if (s.type() != pugi::node_element || LocalName(s.name()) != "sheet") continue;
        if (wb.sheets_.size() >= limits.maxSheets)
            throw WorkbookError(where + " is refused: it holds more than " + std::to_string(limits.maxSheets) + " sheets.");
        SheetInfo info;
        info.name = Attribute(s, "name").value();
        const std::string id = Attribute(s, "id").value();
        for (const Rel& r : rels)
            if (r.id == id) {
                if (EndsWith(r.type, "/worksheet")) {
                    info.part = r.part;
                    info.worksheet = true;
                }
                break;
            }
        wb.sheets_.push_back(std::move(info));
    }
    if (wb.sheets_.empty()) throw WorkbookError(where + " holds no sheet.");

    if (pugi::xml_node view = Child(Child(root, "bookViews"), "workbookView")) {
        const long long tab = Attribute(view, "activeTab").as_llong(0);
        if (tab >= 0 && static_cast<std::size_t>(tab) < wb.sheets_.size()) wb.active_ = static_cast<std::size_t>(tab);
    }

    auto shared = std::make_shared<std::vector<std::string>>();
    for (const Rel& r : rels) {
        if (!EndsWith(r.type, "/sharedStrings")) continue;
        std::string sstText;
        if (!reader.Read(r.part, sstText)) break;
        pugi::xml_document sst;
        reader.Parse(sst, sstText, r.part);
        for (pugi::xml_node si = sst.document_element().first_child(); si; si = si.next_sibling()) {
            if (si.type() != pugi::node_element || LocalName(si.name()) != "si") continue;
            if (shared->size() >= limits.maxSharedStrings)
                throw WorkbookError(where + " is refused: it holds more than " +
                                    std::to_string(limits.maxSharedStrings) + " shared strings.");
            shared->push_back(StringItemText(si));
        }
        break;
    }
    wb.shared_ = std::move(shared);
    return wb;
}

Worksheet Workbook::ReadSheet(std::string_view name) const {
    const std::string where = "The workbook " + path_.string();
    const SheetInfo* info = nullptr;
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
    if (!info->worksheet) throw WorkbookError("The sheet \"" + info->name + "\" is not a worksheet: it holds no cells.");

    PartReader reader{archive_->zip, path_, limits_, archive_->bytesRead};
    std::string text;
    if (!reader.Read(info->part, text))
        throw WorkbookError(where + " is damaged: the part " + info->part + " of sheet \"" + info->name + "\" is missing.");
    pugi::xml_document doc;
    reader.Parse(doc, text, info->part);

    Worksheet ws;
    ws.name_ = info->name;
    ws.shared_ = shared_;
    struct Placed {
        std::int32_t row;
        Worksheet::StoredCell cell;
    };
    std::vector<Placed> placed;
    bool ordered = true;
    const std::string sheetName = "sheet \"" + info->name + "\"";

    const pugi::xml_node data = Child(doc.document_element(), "sheetData");
    std::int32_t rowNumber = 0;
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || LocalName(row.name()) != "row") continue;
        if (pugi::xml_attribute r = Attribute(row, "r")) {
            const long long n = r.as_llong(0);
            if (n < 1 || n > kMaxSheetRow)
                throw WorkbookError(where + " is refused: " + sheetName + " has a row numbered " + r.value() +
                                    ", beyond the sheet's limits.");
            rowNumber = static_cast<std::int32_t>(n);
        } else {
            if (rowNumber >= kMaxSheetRow)
                throw WorkbookError(where + " is refused: " + sheetName + " runs beyond the sheet's last row.");
            ++rowNumber;
        }
        std::int32_t column = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || LocalName(c.name()) != "c") continue;
            if (pugi::xml_attribute r = Attribute(c, "r")) {
                std::int32_t cellRow = 0;
                if (!ParseCellReference(r.value(), cellRow, column))
                    throw WorkbookError(where + " is refused: " + sheetName + " has a cell reference \"" + r.value() +
                                        "\" beyond the sheet's limits or malformed.");
                if (cellRow != rowNumber)
                    throw WorkbookError(where + " is damaged: " + sheetName + " has cell " + r.value() +
                                        " inside row " + std::to_string(rowNumber) + ".");
            } else if (++column > kMaxSheetColumn) {
                throw WorkbookError(where + " is refused: " + sheetName + " runs beyond the sheet's last column.");
            }
            if (placed.size() >= limits_.maxCells)
                throw WorkbookError(where + " is refused: " + sheetName + " holds more than " +
                                    std::to_string(limits_.maxCells) + " cells.");

            Worksheet::StoredCell cell;
            cell.column = column;
            const std::string_view type = Attribute(c, "t").value();
            const pugi::xml_node v = Child(c, "v");
            const std::string_view value = v ? v.child_value() : "";
            const auto ref = [&] { return std::string(Attribute(c, "r").value()); };
            if (type == "inlineStr") {
                cell.kind = CellKind::Text;
                cell.text = static_cast<std::uint32_t>(ws.own_.size());
                ws.own_.push_back(StringItemText(Child(c, "is")));
            } else if (!v) {
                cell.kind = CellKind::Empty;   // a styled cell without a value
            } else if (type == "s") {
                double index = -1;
                if (!ParseNumber(value, index) || index < 0 || index != std::floor(index) ||
                    index >= static_cast<double>(shared_->size()))
                    throw WorkbookError(where + " is refused: cell " + ref() + " of " + sheetName +
                                        " refers to shared string " + std::string(value) + " of " +
                                        std::to_string(shared_->size()) + ".");
                cell.kind = CellKind::Text;
                cell.shared = true;
                cell.text = static_cast<std::uint32_t>(index);
            } else if (type == "str" || type == "d") {
                cell.kind = CellKind::Text;
                cell.text = static_cast<std::uint32_t>(ws.own_.size());
                ws.own_.emplace_back(value);
            } else if (type == "e") {
                cell.kind = CellKind::Error;
                cell.text = static_cast<std::uint32_t>(ws.own_.size());
                ws.own_.emplace_back(value);
            } else if (type == "b") {
                cell.kind = CellKind::Boolean;
                cell.number = (value == "1" || value == "true") ? 1 : 0;
            } else if (type.empty() || type == "n") {
                if (!ParseNumber(value, cell.number))
                    throw WorkbookError(where + " is damaged: cell " + ref() + " of " + sheetName +
                                        " holds \"" + std::string(value.substr(0, 40)) + "\" as a number.");
                cell.kind = CellKind::Number;
            } else {
                throw WorkbookError(where + " is damaged: cell " + ref() + " of " + sheetName +
                                    " has an unknown type \"" + std::string(type) + "\".");
            }
            if (!placed.empty()) {
                const Placed& last = placed.back();
                if (last.row > rowNumber || (last.row == rowNumber && last.cell.column >= column)) ordered = false;
            }
            placed.push_back({rowNumber, cell});
            ws.lastRow_ = std::max(ws.lastRow_, rowNumber);
            ws.lastColumn_ = std::max(ws.lastColumn_, column);
        }
    }
    if (!ordered) {
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.row != b.row ? a.row < b.row : a.cell.column < b.cell.column;
        });
        // A cell given twice keeps its first value.
        placed.erase(std::unique(placed.begin(), placed.end(),
                                 [](const Placed& a, const Placed& b) {
                                     return a.row == b.row && a.cell.column == b.cell.column;
                                 }),
                     placed.end());
    }
    ws.rowStart_.assign(static_cast<std::size_t>(ws.lastRow_) + 2, 0);
    ws.cells_.reserve(placed.size());
    std::size_t k = 0;
    for (std::int32_t r = 0; r <= ws.lastRow_ + 1; ++r) {
        ws.rowStart_[static_cast<std::size_t>(r)] = static_cast<std::uint32_t>(k);
        while (k < placed.size() && placed[k].row == r) ws.cells_.push_back(placed[k++].cell);
    }
    return ws;
}

}  // namespace talvo::excel
