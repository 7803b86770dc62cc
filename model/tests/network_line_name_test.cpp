// How a message names a line by its manholes: the names as the engineer
// reads them, never the blanks or NULs that pad a record's fields.
#include "model/network_line_name.h"

#include <gtest/gtest.h>

#include <string>

namespace talvo::model {
namespace {

TEST(LineNames, ARecordIsNamedByItsManholesWithoutThePaddingOfItsFields) {
    SewerLine fromFile;   // names read from a file, padded with NULs
    fromFile.St1.chars = {'A', '1', '\0', '\0', '\0', '\0', '\0', '\0'};
    fromFile.St2.chars = {' ', 'A', '2', ' ', '\0', '\0', '\0', '\0'};
    SewerLine typed;
    typed.St1 = "531";
    typed.St2 = "530";
    SewerLine oneBlank;
    oneBlank.St1 = "531";
    oneBlank.St2 = "  ";
    const SewerLine never;
    struct Case {
        const char* what;
        const SewerLine& line;
        std::string names;
    };
    const Case cases[] = {
        {"typed", typed, "531-530"},
        {"from a file", fromFile, "A1-A2"},
        {"one name blank", oneBlank, "531-?"},
        {"never named", never, "?-?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LineNamesText(c.line), c.names);
        EXPECT_EQ(NameOfLineRecord(c.line, 12), "line 12 (" + c.names + ")");
    }
}

}  // namespace
}  // namespace talvo::model
