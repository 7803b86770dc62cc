// Any bytes given to the workbook reader end in sheets read or a
// WorkbookError, never a crash, a hang or unbounded memory; a sheet read
// gives back, cell by cell, what its row index says it holds.
//
// The first byte chooses what the rest is:
// - even: a whole .xlsx file, as a user could choose it;
// - odd: parts of a workbook, split at NUL bytes (a sheet, shared strings,
//   a workbook part), zipped uncompressed around a fixed package so that
//   the mutations reach the XML.

#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "excel/xlsx_reader.h"

namespace {

using namespace talvo::excel;

const char* const kPackageRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char* const kBookRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
const char* const kBook =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Lines" sheetId="1" r:id="rId1"/></sheets></workbook>)";

bool AddPart(zip_t* z, const char* name, std::string_view text) {
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    if (!src) return false;
    const zip_int64_t i = zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
    if (i < 0) {
        zip_source_free(src);
        return false;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    return true;
}

bool WriteParts(const std::string& path, std::string_view rest) {
    std::vector<std::string_view> parts;
    while (parts.size() < 2) {
        const std::size_t nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        parts.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    parts.push_back(rest);
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    const bool ok = AddPart(z, "_rels/.rels", kPackageRels) && AddPart(z, "xl/_rels/workbook.xml.rels", kBookRels) &&
                    AddPart(z, "xl/worksheets/sheet1.xml", parts[0]) &&
                    (parts.size() < 2 || AddPart(z, "xl/sharedStrings.xml", parts[1])) &&
                    AddPart(z, "xl/workbook.xml", parts.size() < 3 ? std::string_view(kBook) : parts[2]);
    if (!ok) {
        zip_discard(z);
        return false;
    }
    return zip_close(z) == 0;
}

void Check(const Worksheet& ws) {
    if (!ws.Cell(ws.LastRow() + 1, 1).Blank() || !ws.Cell(1, ws.LastColumn() + 1).Blank()) std::abort();
    // A sparse sheet spans too many places to walk them all.
    if (static_cast<std::int64_t>(ws.LastRow()) * ws.LastColumn() > 20000) return;
    std::size_t seen = 0;
    for (std::int32_t r = 1; r <= ws.LastRow(); ++r)
        for (std::int32_t c = 1; c <= ws.LastColumn(); ++c) {
            const CellValue v = ws.Cell(r, c);
            if (v.kind == CellKind::Empty) continue;
            ++seen;
            if ((v.kind == CellKind::Number || v.kind == CellKind::Boolean) && !std::isfinite(v.number)) std::abort();
        }
    if (seen != ws.CellCount()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::string path = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/xlsx-fuzz-") + std::to_string(getpid()) + ".xlsx";
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        if (!WriteParts(path, rest)) return 0;
    } else {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    }
    // Small caps keep each run short; the caps themselves are what is tried.
    WorkbookLimits limits;
    limits.maxPartBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxSharedStrings = 10000;
    limits.maxCells = 100000;
    limits.maxSheets = 64;
    try {
        const Workbook wb = Workbook::Open(path, limits);
        if (wb.ActiveSheet() >= wb.Sheets().size()) std::abort();
        for (const SheetInfo& s : wb.Sheets()) {
            try {
                Check(wb.ReadSheet(s.name));
            } catch (const WorkbookError&) {
            }
        }
    } catch (const WorkbookError&) {
    }
    return 0;
}
