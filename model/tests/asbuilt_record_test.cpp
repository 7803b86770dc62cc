// The as-built record of a line, as the as-built button and the
// synchronisation both write it.

#include <gtest/gtest.h>

#include "model/asbuilt_record.h"

namespace talvo::model {
namespace {

TEST(AsBuiltRecord, TemplateAndDesignValues) {
    const cad::XDataList t = AsBuiltTemplate();
    ASSERT_EQ(t.Size(), 21u);
    const std::vector<int> codes{1001, 1000, 1000, 1040, 1040, 1040, 1040, 1040, 1000, 1040, 1040,
                                 1040, 1040, 1040, 1040, 1000, 1040, 1040, 1040, 1040, 1000};
    EXPECT_EQ(t.codes, codes);
    EXPECT_EQ(t.values[0].ToText(), "ASBILT");
    SewerLine s;
    s.St1 = "M1";
    s.St2 = "M2";
    s.Len = 42, s.Dia = 300, s.Slope = 0.005f, s.GrUp = 12.5f, s.GrDown = 12, s.InvUp = 10.25f;
    const cad::XDataList r = AsBuiltFromRecord(s, true);
    EXPECT_EQ(r.codes, codes);
    EXPECT_EQ(r.values[1].ToText(), "M1      ");
    EXPECT_EQ(r.values[7].AsReal(), 42);
    EXPECT_EQ(r.values[9].AsReal(), 300);
    EXPECT_EQ(r.values[10].AsReal(), static_cast<double>(0.005f));
    EXPECT_EQ(r.values[14].AsReal(), 10.25);
    EXPECT_EQ(AsBuiltFromRecord(s, false).values[1].ToText(), "0");
    // A name never assigned goes into the drawing as blanks, never as NULs.
    EXPECT_EQ(AsBuiltFromRecord(SewerLine{}, true).values[2].ToText(), std::string(8, ' '));
}

}  // namespace
}  // namespace talvo::model
