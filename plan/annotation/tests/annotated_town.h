#pragma once
// The sample town designed as an engineer would before annotating it, and
// the records written out for the other reader's check.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "test_support/sample_design.h"
#include "plan/annotation/annotation_drawing.h"

namespace talvo::annotation::testing {

// Capture, ground levels, Set Area, Get Data, the project's criteria and
// Solve. Returns the colour of the first line, the colour DS Block labels.
inline int DesignTown(cad::CadApp& app, cad::CadDoc& doc, attributes::testing::Bench& b) {
    attributes::testing::DesignSample(app, doc, b);
    if (::testing::Test::HasFatalFailure()) return 0;
    AnnotationContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    return RecordLines(ctx).Of(1)->Color();
}

inline int LinesOfColour(AnnotationContext& ctx, int colour) {
    const RecordLines lines(ctx);
    int n = 0;
    for (int i = 1; i <= ctx.data.LineCount; ++i) n += lines.Of(i)->Color() == colour;
    return n;
}

// One row per line: what the other reader's check needs of the records.
inline void WriteRecords(const model::ProjectData& d, const std::filesystem::path& out) {
    std::ofstream f(out);
    f << "i\thandle\tst1\tst2\tlatname\tconduit\tdia\tslope\tlen\tgrup\tgrdown\tinvup\tinvdown\tqd\tvd\tareasub\t"
         "areatotal\tsumca\tc\tct\tinten\twaterdepth\tsheetno\tcumlen\tdown\tup\n";
    for (int i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[i];
        const model::LineResult& r = d.LineResults[i];
        const auto sheet = static_cast<std::size_t>(r.Sheet);
        char buf[1024];
        std::snprintf(buf, sizeof buf,
                      "%d\t%llX\t%s\t%s\t%s\t%s\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t"
                      "%.9g\t%.9g\t%.9g\t%.9g\t%d\t%.9g\t%d\t%d\n",
                      i, static_cast<unsigned long long>(d.LineEntities[i]), s.St1.Str().c_str(),
                      s.St2.Str().c_str(), s.LatName.Str().c_str(), s.Conduit.Str().c_str(), s.Dia, s.Slope, s.Len,
                      s.GrUp, s.GrDown, s.InvUp, s.InvDown, r.Qd, r.Vd, s.AreaSub, r.AreaTotal, r.SumCA, s.C, s.CT,
                      s.Inten, s.WaterDepth, sheet < d.SheetList.size() ? d.SheetList[sheet].SheetNo : -1, r.CumLen,
                      d.LineLinks[i].Down, d.LineLinks[i].Up);
        f << buf;
    }
}

}  // namespace talvo::annotation::testing
