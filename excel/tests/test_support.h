#pragma once
// Workbooks for the spreadsheet tests, written by openpyxl (or zipped part
// by part for the damaged ones) through the Python the build found.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "excel/exchange.h"
#include "model/project_data.h"
#include "model/xdata_formats.h"
#include "test_support/scratch_dir.h"

namespace talvo::excel::testing {

namespace fs = std::filesystem;

inline fs::path Scratch(const std::string& name) {
    return ::talvo::scratch::Dir("excel-" + name);
}

inline void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a text, each ended by CR LF.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return out;
}

// Runs workbooks.py; fails the test when it does not succeed.
inline void Workbooks(const std::string& args) {
    const std::string cmd = std::string(TALVO_PYTHON) + " '" + TALVO_SOURCE_DIR + "/excel/tests/workbooks.py' " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// A workbook written by openpyxl from a JSON spec (see workbooks.py).
inline fs::path OpenpyxlBook(const fs::path& dir, const std::string& name, const std::string& spec) {
    const fs::path json = dir / (name + ".json");
    const fs::path out = dir / (name + ".xlsx");
    WriteText(json, spec);
    Workbooks("openpyxl '" + json.string() + "' '" + out.string() + "'");
    return out;
}

// A zip of the parts given (JSON object of name -> text); with `minimal`
// the package, workbook and relationship parts of one sheet "Lines" whose
// XML is "xl/worksheets/sheet1.xml" come first.
inline fs::path RawBook(const fs::path& dir, const std::string& name, const std::string& partsJson, bool minimal) {
    const fs::path json = dir / (name + ".json");
    const fs::path out = dir / (name + ".xlsx");
    WriteText(json, std::string("{\"minimal\": ") + (minimal ? "true" : "false") + ", \"parts\": " + partsJson + "}");
    Workbooks("raw '" + json.string() + "' '" + out.string() + "'");
    return out;
}

inline std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A designed tree network: the records that a sheet of it should give back.
inline model::ProjectData DesignedNetwork(int lines, unsigned seed) {
    model::ProjectData d;
    engine::testing::GenerateTreeNetwork(d, {lines, seed, false});
    engine::MemoryServices sv;
    EXPECT_TRUE(engine::Solve(d, sv.services).completed);
    // Coordinates as the loader keeps them.
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        for (float* v : {&s.X1, &s.Y1, &s.X2, &s.Y2}) *v = std::nearbyint(*v);
    }
    return d;
}

inline std::string Number(double v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

// Row of a line in the default column layout (A From, B To, C, D ground,
// E length, I Area2, K Dia, L Slope, N, O inverts, S..V coordinates).
inline std::string LineRow(const model::SewerLine& s) {
    std::vector<std::string> cells(22, "null");
    cells[0] = JsonText(std::string(s.St1.Content()));
    cells[1] = JsonText(std::string(s.St2.Content()));
    cells[2] = Number(s.GrUp);
    cells[3] = Number(s.GrDown);
    cells[4] = Number(s.Len);
    cells[8] = Number(s.AreaSub);
    cells[10] = Number(s.Dia);
    cells[11] = Number(s.Slope);
    cells[13] = Number(s.InvUp);
    cells[14] = Number(s.InvDown);
    cells[18] = Number(s.X1);
    cells[19] = Number(s.Y1);
    cells[20] = Number(s.X2);
    cells[21] = Number(s.Y2);
    std::string row = "[";
    for (std::size_t i = 0; i < cells.size(); ++i) row += (i ? "," : "") + cells[i];
    return row + "]";
}

// The sheet of a network: two header rows, one row per line, then "END".
inline std::string NetworkSheetRows(const model::ProjectData& d, bool endRow = true) {
    std::string rows = "[[\"Network\"], [\"From\", \"To\"]";
    for (std::int32_t i = 1; i <= d.LineCount; ++i) rows += "," + LineRow(d.SewerLines[static_cast<std::size_t>(i)]);
    if (endRow) rows += ", [\"END\"]";
    return rows + "]";
}

// A workbook "net" in `dir` whose one sheet "Lines" holds the network.
inline fs::path NetworkBook(const fs::path& dir, const model::ProjectData& d) {
    return OpenpyxlBook(dir, "net", "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " + NetworkSheetRows(d) + "}]}");
}

// The sheet of a network with some cells of some lines' rows replaced
// (cell index from 0 = column A; "null" leaves the cell empty), and a blank
// row after each line of `blankAfter`.
inline std::string SheetWithCells(const model::ProjectData& d, const std::map<int, std::map<int, std::string>>& cells,
                           const std::set<int>& blankAfter = {}) {
    std::string rows = "[[\"Network\"], [\"From\", \"To\"]";
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        std::string row = LineRow(d.SewerLines[static_cast<std::size_t>(i)]);
        const auto replaced = cells.find(i);
        if (replaced != cells.end()) {
            std::vector<std::string> parts;
            std::stringstream in(row.substr(1, row.size() - 2));
            for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
            for (const auto& [k, v] : replaced->second) parts.at(static_cast<std::size_t>(k)) = v;
            row = "[";
            for (std::size_t k = 0; k < parts.size(); ++k) row += (k ? "," : "") + parts[k];
            row += "]";
        }
        rows += "," + row;
        if (blankAfter.count(i)) rows += ", []";
    }
    return "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " + rows + ", [\"END\"]]}]}";
}

// A project whose tables and settings a sheet's lines are checked with.
struct Bench {
    cad::CadApp app;
    cad::CadDoc* doc = nullptr;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    model::ProjectData data;

    explicit Bench(const model::ProjectData& tables) : data(tables) {}
    ExcelContext Context() { return {data, doc, reporter, prompter, esc}; }

    // The lines of the records drawn, as Get Data would have loaded them.
    void DrawLines() {
        doc = &app.NewDocument();
        doc->Layers().Add("SEWER");
        for (std::int32_t j = 1; j <= data.LineCount; ++j) {
            const model::SewerLine& s = data.SewerLines[static_cast<std::size_t>(j)];
            cad::Line l = doc->ModelSpace().AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
            l.SetLayer("SEWER");
            l.SetXData(model::LineXDataFromRecord(s));
            data.LineEntities[static_cast<std::size_t>(j)] = l.Handle();
        }
    }
    cad::Line Drawn(std::int32_t j) {
        return cad::Line(doc->HandleToObject(data.LineEntities[static_cast<std::size_t>(j)]));
    }
    bool Logged(const std::string& text) const {
        return std::find(reporter.logLines.begin(), reporter.logLines.end(), text) != reporter.logLines.end();
    }
    // Whether a log line holds `part` anywhere in it.
    bool LoggedPart(const std::string& part) const {
        return std::any_of(reporter.logLines.begin(), reporter.logLines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

inline ExchangeRequest Request(const fs::path& book, ExchangeMode mode, const std::string& sheet = "Lines") {
    ExchangeRequest r;
    r.mode = mode;
    r.workbook = book.string();
    r.sheet = sheet;
    return r;
}


}  // namespace talvo::excel::testing
