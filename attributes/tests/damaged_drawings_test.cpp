// Damaged drawings along the road: the sample town taken through capture,
// ground levels and catchments, saved, then changed at the level of its
// DXF tags the way damaged or hand-edited files come in. Each must end with
// a clear message, or load and design to finite values; never a crash, a
// loop, or a quiet 0 for a value that is not a number.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/sample_road.h"
#include "cad/dxf/dxf_io.h"
#include "engine/commands.h"
#include "engine/drawing_error_marks.h"
#include "test_support/scratch_dir.h"

namespace talvo::attributes {
namespace {

namespace fs = std::filesystem;
using testing::Bench;

// The DXF as (code, value) line pairs, to damage at the tag level.
struct Tags {
    // Codes and values alternate: pair p has its code at index 2p and its value at 2p + 1. Damage
    // that removes whole pairs keeps this alignment; an odd number of lines shifts everything
    // after it.
    std::vector<std::string> lines;

    explicit Tags(const std::string& text) {
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    std::string Text() const {
        std::string s;
        for (const std::string& l : lines) s += l + "\n";
        return s;
    }
    std::string Code(std::size_t pair) const { return lines[2 * pair]; }
    std::string& Value(std::size_t pair) {
        // Also catches a failed FindCode passed straight in, since 2 * npos + 1 wraps round to
        // npos itself.
        if (2 * pair + 1 >= lines.size()) throw std::out_of_range("no such tag in the drawing");
        return lines[2 * pair + 1];
    }
    // A last code without a value is not counted: 81 lines make 40 pairs.
    std::size_t Pairs() const { return lines.size() / 2; }
    // Group codes may be padded on the left, as in "  0". Only leading spaces go; a blank string
    // becomes empty.
    static std::string Trim(std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        return s;
    }
    // The pair index of the first tag (code, value) at or after `from`.
    std::size_t Find(const std::string& code, const std::string& value, std::size_t from = 0) const {
        // With `from` at npos the loop does not run, so a failed search used as the start of
        // another gives npos again.
        for (std::size_t p = from; p < Pairs(); ++p)
            if (Trim(lines[2 * p]) == code && lines[2 * p + 1] == value) return p;
        return std::string::npos;
    }
    // Does not stop at the end of an entity, so the tag found may belong to a later one if the
    // entity at `from` lacks the code.
    std::size_t FindCode(const std::string& code, std::size_t from) const {
        for (std::size_t p = from; p < Pairs(); ++p)
            if (Trim(lines[2 * p]) == code) return p;
        return std::string::npos;
    }
    // Item k (k >= 1) of the first `app` group after the pair `from`.
    std::string& Item(const std::string& app, int k, std::size_t from = 0) {
        // Item k lies k pairs after the 1001 tag that names the group. The start matters for
        // "talvo", which names both a line's group and a project data group: line cases pass
        // FirstLine(), the rain case the pair holding "BRIMA".
        const std::size_t group = Find("1001", app, from);
        EXPECT_NE(group, std::string::npos) << app;
        return Value(group + static_cast<std::size_t>(k));
    }
    // The first network line: a LINE on the sewer layer.
    std::size_t FirstLine() const {
        // Starting at the ENTITIES section passes over LINE entities inside block definitions,
        // which a DXF file stores earlier.
        for (std::size_t p = Find("2", "ENTITIES"); p < Pairs(); ++p) {
            if (Trim(lines[2 * p]) != "0" || lines[2 * p + 1] != "LINE") continue;
            // The next 0 tag begins another entity, so stopping there keeps a later entity's layer
            // from being taken for this one's.
            for (std::size_t q = p + 1; q < Pairs() && Trim(lines[2 * q]) != "0"; ++q)
                if (Trim(lines[2 * q]) == "8" && lines[2 * q + 1] == "SEWER") return p;
        }
        return std::string::npos;
    }
    std::size_t SecondLine() const {
        const std::size_t first = FirstLine();
        // One pair further on, or the search would find the first line's own 0 tag again.
        for (std::size_t p = first + 1; p < Pairs(); ++p) {
            if (Trim(lines[2 * p]) != "0" || lines[2 * p + 1] != "LINE") continue;
            for (std::size_t q = p + 1; q < Pairs() && Trim(lines[2 * q]) != "0"; ++q)
                if (Trim(lines[2 * q]) == "8" && lines[2 * q + 1] == "SEWER") return p;
        }
        return std::string::npos;
    }
};

struct Damage {
    const char* name;
    // Changes the tags in place; each case works on its own copy of the drawing.
    std::function<void(Tags&)> apply;
    // What the case must end with: part of the message that stops the read
    // or the load, or "" for a completed design.
    const char* ending;
};

// The drawing after the road, as text: made once for every case.
const std::string& RoadDrawing() {
    // The lambda runs on the first call only. The app and Bench inside it are gone afterwards and
    // just the text remains, so no case can alter the drawing another case starts from.
    static const std::string text = [] {
        cad::CadApp app;
        cad::CadDoc& doc = app.Open(testing::SampleDrawing());
        Bench b(doc);
        testing::CaptureAndLoad(app, doc, b, false);
        return cad::WriteDxfText(doc.drawing());
    }();
    return text;
}

// The untouched row is the control: if it fails, the fault is not in the damage. Each name also
// becomes a file name and, with other characters turned into underscores, a test name, so names
// must stay distinct after that change. The cut file keeps 2 * (p + 40) + 1 lines for a first line
// at pair p, so it ends on a group code with no value.
const Damage kDamages[] = {
    {"untouched", [](Tags&) {}, ""},
    {"line area is nan", [](Tags& t) { t.Item("talvo", 4, t.FirstLine()) = "nan"; }, "Line data (talvo): item 4 \"nan\" is not a number on line "},
    {"line slope is 1e999", [](Tags& t) { t.Item("talvo", 10, t.FirstLine()) = "1e999"; }, "item 10 \"1e999\" is not a number"},
    {"line inflow is 12abc", [](Tags& t) { t.Item("talvo", 3, t.FirstLine()) = "12abc"; }, "item 3 \"12abc\" is not a number"},
    {"link down is 0x10", [](Tags& t) { t.Item("DOR", 2, t.FirstLine()) = "0x10"; }, "Link data (DOR): item 2 \"0x10\" is not a number"},
    {"link names line 99999", [](Tags& t) { t.Item("DOR", 3, t.FirstLine()) = "99999"; }, "names line 99999"},
    {"address is -5", [](Tags& t) { t.Item("DOR", 1, t.FirstLine()) = "-5"; }, "Match error"},
    {"criteria inlet time is inf", [](Tags& t) { t.Item("Criteria", 1) = "inf"; }, "Project data (Criteria): item 1 \"inf\" is not a number"},
    {"rain coefficient is abc", [](Tags& t) { t.Item("talvo", 3, t.Find("1", "BRIMA")) = "abc"; }, "Project data (talvo): item 3 \"abc\" is not a number"},
    {"diameter row is nan", [](Tags& t) { t.Item("Diameter", 1) = "nan"; }, "Diameter data: item 1 \"nan\" is not a number"},
    {"line ground is 1e300", [](Tags& t) { t.Value(t.FindCode("30", t.FirstLine())) = "1e300"; }, "is beyond the range of a single-precision number"},
    {"manhole name repeated",
     [](Tags& t) {
         // The repeated name has an empty ending: it must not stop the load.
         const std::string name = t.Item("talvo", 1, t.FirstLine());
         t.Item("talvo", 1, t.SecondLine()) = name;
     }, ""},
    {"line data cut short",
     [](Tags& t) {
         const std::size_t group = t.Find("1001", "talvo", t.FirstLine());
         // Removes the 12 pairs of items 5 to 16 and leaves the name tag and items 1 to 4. Both
         // bounds are doubled pair indexes, so codes and values stay in step and only the group's
         // length is damaged.
         t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(2 * (group + 5)),
                       t.lines.begin() + static_cast<std::ptrdiff_t>(2 * (group + 17)));
     }, "Line data (talvo): item"},
    {"long text for a manhole name", [](Tags& t) { t.Item("talvo", 2, t.FirstLine()) = std::string(300, 'M'); }, ""},
    {"handle seed at its end", [](Tags& t) { t.Value(t.Find("9", "$HANDSEED") + 1) = "FFFFFFFFFFFFFFFF"; }, ""},
    {"file cut in the entities", [](Tags& t) { t.lines.resize(2 * (t.FirstLine() + 40) + 1); }, "line"},
    {"group code is a word", [](Tags& t) { t.lines[2 * t.FirstLine()] = "eight"; }, "line"},
};

class DamagedDrawing : public ::testing::TestWithParam<Damage> {};

bool Finite(double v) { return std::isfinite(v); }

// A case may end in three places: the read throws a DxfError, the load stops with a message, or
// the design runs. The first two need a non-empty ending, the third an empty one. Any other
// exception fails the test.
TEST_P(DamagedDrawing, EndsWithAClearMessageOrAFiniteDesign) {
    const std::string& road = RoadDrawing();
    ASSERT_FALSE(road.empty());
    Tags tags(road);
    GetParam().apply(tags);

    const fs::path dir = ::talvo::scratch::Root() / "damaged";
    fs::create_directories(dir);
    const fs::path file = dir / (std::string(GetParam().name) + ".dxf");
    // Binary mode writes the line ends unchanged. The temporary stream closes at the end of this
    // statement, so the file is complete before it is opened.
    std::ofstream(file, std::ios::binary) << tags.Text();

    cad::CadApp app;
    cad::CadDoc* doc = nullptr;
    try {
        doc = &app.Open(file);
    } catch (const cad::DxfError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().ending), std::string::npos) << e.what();
        // Needed beside the search above, because an empty ending is found in every message and
        // would let an unexpected read error pass.
        EXPECT_NE(std::string(GetParam().ending), "") << e.what();
        return;
    }
    Bench b(*doc);
    model::LoadOptions options;
    // Must be the layer that FirstLine and SecondLine look for, or the damaged lines would not be
    // among those loaded.
    options.sewerLayer = "SEWER";
    const model::LoadResult load = model::LoadProjectData(b.data, app, *doc, options, b.reporter, b.esc, b.prompter);
    if (load.outcome != model::LoadOutcome::Completed) {
        // Fatal on purpose: back() on an empty list is undefined. The last message is the one
        // compared with the ending.
        ASSERT_FALSE(b.prompter.MessageTexts().empty());
        const std::string message = b.prompter.MessageTexts().back();
        EXPECT_NE(std::string(GetParam().ending), "") << message;
        EXPECT_NE(message.find(GetParam().ending), std::string::npos) << message;
        return;
    }
    // Catches damage that the load accepted without complaint although a message was expected.
    EXPECT_EQ(std::string(GetParam().ending), "") << "the load completed";
    engine::DrawingErrorMarks marks(*doc, b.data, b.prompter, b.reporter);
    engine::Services services{b.reporter, b.esc, b.prompter, marks};
    const engine::SolveResult solved = engine::Solve(b.data, services);
    if (!solved.completed) {
        // A design that stops is accepted if it left a message or a log line; only silence fails.
        EXPECT_FALSE(b.prompter.MessageTexts().empty() && b.reporter.logLines.empty());
        return;
    }
    for (std::int32_t i = 1; i <= b.data.LineCount; ++i) {
        const model::SewerLine& s = b.data.SewerLines[static_cast<std::size_t>(i)];
        SCOPED_TRACE("line " + std::to_string(i));
        // Widening to double keeps NaN and infinity, so one check serves all these fields.
        for (double v : {double(s.Dia), double(s.Slope), double(s.InvUp), double(s.InvDown), double(s.GrUp),
                         double(s.GrDown), double(s.AreaSub)})
            EXPECT_TRUE(Finite(v));
    }
    // The drawing, markers and all, saves and reads back.
    doc->SaveAs(dir / (std::string(GetParam().name) + "-solved.dxf"));
    // A second app reads the saved file afresh, apart from the drawing still open in the first.
    cad::CadApp again;
    EXPECT_NO_THROW(again.Open(dir / (std::string(GetParam().name) + "-solved.dxf")));
}

INSTANTIATE_TEST_SUITE_P(Road, DamagedDrawing, ::testing::ValuesIn(kDamages), [](const auto& info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores: "address is -5" becomes
    // "address_is__5". The cast matters because isalnum is undefined for negative char values.
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
}  // namespace talvo::attributes
