#pragma once
// Helpers for the drawing-host interface tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "test_support/scratch_dir.h"

namespace talvo::cad::test {

inline std::unique_ptr<CadDoc> NewDoc(DxfVersion v = DxfVersion::R2013) {
    return std::make_unique<CadDoc>(MakeNewDrawing(v), std::filesystem::path(), "test.dxf");
}

// Writes the document and reads the text back as a fresh document.
inline std::unique_ptr<CadDoc> RoundTrip(CadDoc& doc) {
    return std::make_unique<CadDoc>(ReadDxfText(WriteDxfText(doc.drawing()), "round trip"),
                                    std::filesystem::path(), "again.dxf");
}

// Model space's extents read from every record anew: what kept extents
// must equal.
inline Box3 ModelExtentsByWalk(const CadDoc& doc) {
    Box3 box;
    BlockBoxCache blocks(doc.drawing());
    for (const auto& e : doc.drawing().entities)
        if (!e->erased && !InPaperSpace(*e))
            if (auto b = RecordBox(*e, blocks)) box.Add(*b);
    return box;
}

// Points at and just beyond the corners of every entity's box as read:
// where an index that keeps boxes of its own would first go wrong.
inline std::vector<Box3> CornerQueries(const CadDoc& doc) {
    std::vector<Box3> queries;
    BlockBoxCache blocks(doc.drawing());
    for (const auto& e : doc.drawing().entities)
        if (auto b = RecordBox(*e, blocks)) {
            const Point3 below{std::nextafter(b->min.x, -1e300), std::nextafter(b->min.y, -1e300), 0};
            const Point3 above{std::nextafter(b->max.x, 1e300), std::nextafter(b->max.y, 1e300), 0};
            for (const Point3& p : {b->min, b->max, below, above}) queries.push_back(Box3{p, p});
        }
    return queries;
}

// The spatial index's answers to the queries in the given spaces, then
// those of an index built afresh.
using IndexAnswers = std::vector<std::vector<std::uint32_t>>;
inline std::pair<IndexAnswers, IndexAnswers> AnswersThenFresh(CadDoc& doc, const std::vector<Box3>& queries,
                                                              std::initializer_list<bool> spaces = {false}) {
    std::pair<IndexAnswers, IndexAnswers> answers;
    for (bool paper : spaces)
        for (const Box3& q : queries) answers.first.push_back(doc.QueryIndex(q, paper));
    SpatialIndex fresh;
    for (bool paper : spaces) {
        fresh.Sync(doc.drawing(), paper);
        for (const Box3& q : queries) answers.second.push_back(fresh.Query(q, paper));
    }
    return answers;
}

inline std::filesystem::path ApiScratch(const std::string& name) {
    return ::talvo::scratch::Dir("api-" + name);
}

// Runs the ezdxf check script on a file; returns its output ("" and a
// failed status when python cannot run it).
inline std::string EzdxfCheck(const std::filesystem::path& file, int& status) {
    const auto log = file.string() + ".ezdxf.log";
    const std::string cmd = std::string(TALVO_PYTHON) + " '" + TALVO_SOURCE_DIR +
                            "/cad/tests/api_ezdxf_check.py' '" + file.string() + "' > '" + log + "' 2>&1";
    status = std::system(cmd.c_str());
    std::ifstream in(log);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace talvo::cad::test
