#include "common/leading_number.h"

#include <gtest/gtest.h>

#include <string>

namespace talvo::common {
namespace {

struct Case {
    const char* text;
    double value;
};

TEST(ReadLeadingNumber, ReadsTheLongestLeadingNumber) {
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"12.5", 12.5},
        {"  12.5m", 12.5},
        {"1 2\t3\n4", 1234},         // blanks, tabs, line feeds skipped anywhere
        {"- 3 . 5", -3.5},
        {"+7", 7},
        {".5", 0.5},
        {"-.25x", -0.25},
        {"5.", 5},
        {".", 0},
        {"-", 0},
        {"--5", 0},
        {"1.2.3", 1.2},               // one point at most
        {"1,5", 1},                   // the comma is never a separator
        {"1.5E3", 1500},
        {"2e-2", 0.02},
        {"1E", 1},                    // exponent without digits is not read
        {"1E+", 1},
        {"3E2x", 300},
        {"1D2", 1},                   // no D exponent
        {"12abc34", 12},
        {"\r5", 0},                   // carriage return is not skipped
        {"PACK= 3", 0},
        {"1E400", 0},                 // beyond the double range
        {"1E-400", 0},
        {"-0", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadLeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadLeadingNumber, ReadsHexAndOctalPrefixes) {
    const Case cases[] = {
        {"&H10", 16},       {"&hff", 255},        {"&HFFFF", -1},  // four digits: 16-bit
        {"&H8000", -32768}, {"&H10000", 65536},   {"&HFFFFFFFF", -1},
        {"&O17", 15},       {"& H 1 0", 16},      {"&HG", 0},
        {"&", 0},           {"&X1", 0},           {"&H1FFFFFFFF", 536870911},  // digits past 32 bits not read
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadLeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadLeadingNumber, StopsOnLongTextWithoutFailing) {
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(std::string(300, '9')), 1e300);
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(std::string(10000, '9')), 0);  // beyond the double range
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(std::string(100000, ' ') + "42"), 42);
}

// What a number field may take: the leading-number reading of the whole
// text, nothing before or after it but blanks.
TEST(ReadWholeNumber, TakesOnlyATextThatIsOneNumber) {
    const Case numbers[] = {
        {"1.2", 1.2},  {" 1.2 ", 1.2}, {"\t1.2\n", 1.2}, {"1E3", 1000}, {"-0.5", -0.5}, {"+7", 7},
        {".5", 0.5},   {"5.", 5},      {"2e-2", 0.02},   {"-0", 0},
    };
    for (const Case& c : numbers) {
        ASSERT_TRUE(ReadWholeNumber(c.text).has_value()) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(*ReadWholeNumber(c.text), c.value) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(ReadLeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
    const char* others[] = {"",      "  ",   "xyz",  "1.2abc", "1,5", "1 2",  "1200\t0.0010", "1.2.3",
                            "1E",    "1E+",  "-",    ".",      "&H10", "E5",  "1D2",           "--5",
                            "1E400", "\r5", "5\r"};
    for (const char* t : others) EXPECT_FALSE(ReadWholeNumber(t).has_value()) << '"' << t << '"';
}

}  // namespace
}  // namespace talvo::common
