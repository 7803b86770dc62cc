// Splitting a record's text into tags, and reading plain decimals straight
// from a tag's text: the same tags as the reader's own splitter, the same
// double as the general reader or no answer at all.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "cad/dxf/dxf_io.h"
#include "cad/dxf/record.h"
#include "cad/dxf/tag.h"
#include "cad/dxf/tag_reader.h"
#include "cad/record_fields.h"
#include "cad/tests/dxf_test_util.h"

namespace talvo::cad {
namespace {

// Bit for bit the general reader's value, whenever the short way answers.
void ExpectSameAsParseReal(const std::string& text) {
    const std::optional<double> fast = ReadPlainDecimal(text);
    if (!fast) return;
    const std::optional<double> general = ParseReal(text);
    ASSERT_TRUE(general.has_value()) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*fast), std::bit_cast<std::uint64_t>(*general)) << text;
}

void ExpectSameSplit(const std::string& text) {
    // Whole tags as the reader reads them, before handing them on.
    TagReader reader(text, "test", false);
    std::vector<Tag> expected, split;
    for (Tag t; reader.Next(t);) expected.push_back(t);
    SplitTagText(text, split);
    ASSERT_EQ(split.size(), expected.size()) << Quoted(text);
    for (std::size_t i = 0; i < split.size(); ++i) {
        EXPECT_EQ(split[i].code, expected[i].code) << i << " of " << Quoted(text);
        EXPECT_EQ(split[i].ptr, expected[i].ptr) << i << " of " << Quoted(text);
        EXPECT_EQ(split[i].len, expected[i].len) << i << " of " << Quoted(text);
    }
}

// A record's type and a search of its text for one group give what the
// record's split tags give (Record::Find: the first of the code before XData).
void ExpectSameSearch(std::string_view text) {
    const Record split = Record::FromText(TagList::FromText(text.data(), text.size(), false), 0);
    const Tag first = FirstTagOfText(text);
    if (split.tags.empty()) {
        EXPECT_EQ(first.len, 0u) << Quoted(text);
        return;
    }
    // The type kept with the text of a common type is the one split.
    const Record asRead = Record::FromText(TagList::FromText(text.data(), text.size(), false), 0);
    EXPECT_EQ(asRead.Type(), split.tags[0].value()) << Quoted(text);
    EXPECT_TRUE(asRead.tags.IsText());
    EXPECT_EQ(first.code, split.tags[0].code) << Quoted(text);
    EXPECT_EQ(first.value().data(), split.tags[0].value().data()) << Quoted(text);
    EXPECT_EQ(first.len, split.tags[0].len) << Quoted(text);
    std::set<int> codes = {-1, 0, 2, 5, 8, 10, 62, 67, 100, 999, 1000, 1001, 1071};
    for (const Tag& t : split.tags) codes.insert(t.code);
    for (int code : codes) {
        const Tag* want = split.Find(code);
        const std::optional<std::string_view> got = FindTagText(text, code);
        ASSERT_EQ(got.has_value(), want != nullptr) << code << " in " << Quoted(text);
        if (!want) continue;
        EXPECT_EQ(got->data(), want->value().data()) << code << " in " << Quoted(text);
        EXPECT_EQ(got->size(), want->value().size()) << code << " in " << Quoted(text);
    }
}

// What the reader noted of a record read (its layer, a group 67) is what
// a search of its text finds.
void ExpectNotedAsSearched(const Record& r) {
    const TagList::Head head = r.tags.NotedHead();
    if (!head.noted) return;
    const std::optional<std::string_view> layer = FindTagText(r.tags.Text(), 8);
    ASSERT_EQ(head.layer.has_value(), layer.has_value()) << Quoted(r.tags.Text());
    if (layer) {
        EXPECT_EQ(head.layer->data(), layer->data()) << Quoted(r.tags.Text());
        EXPECT_EQ(head.layer->size(), layer->size()) << Quoted(r.tags.Text());
    }
    EXPECT_EQ(head.hasSpaceFlag, FindTagText(r.tags.Text(), 67).has_value()) << Quoted(r.tags.Text());
}

void ExpectSameSplitAndSearch(const std::string& text) {
    ExpectSameSplit(text);
    ExpectSameSearch(text);
}

TEST(SplitTagText, SplitsAsTheReaderDoes) {
    // Code lines of every width and padding, negative codes, CRLF line ends,
    // blanks around a record type, empty values, no newline at the end, and
    // texts around the sixteen bytes the newlines are searched in.
    const std::string cases[] = {
        "",
        "  0\nLINE\n",
        "0\nLINE",
        "  0\nLINE\n  8\n\n",
        "  0\r\n  LINE \r\n  5\r\n1F\r\n 10\r\n1.5\r\n",
        "  0\n\tSECTION \n  2\nENTITIES\n",
        " -1\nabc\n-4\n\n1001\ntalvo\n1000\n MH 1 \n1040\n0.6000000238418579\n",
        "1071\n123456\n 1002\n{\n1002\n}\n  999\ncomment\n100000\nx\n",
        "\t10\n2\n  20 \n3\n30\r\n4\n 062\n7\n0001\ny\n-0\nz\n 5 \na\n5\t\nb\n1 \nc\n",
        "  0\nLINE\n  5\n6E\n330\n6B\n100\nAcDbEntity\n  8\nsewer\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n",
        // A group twice, one after the XData, blanks after codes, CRLF.
        "  0\r\nLINE\r\n  8 \r\nA\r\n 67\t\r\n1\r\n  8\r\nB\r\n1001\r\nx\r\n 62\r\n3\r\n",
        "  0\nLINE\n 62\n\n 62\n5\n1001\nAPP\n 67\n1\n  8\nlate\n",
        // Types near the common ones, and a first tag that is no type.
        "  0\nline\n", "  0\nLINES\n", "  0\nLIN\n", "  0\n\t LWPOLYLINE\r\n", "  0\nDICTIONARY\n",
        "999\nLINE\n", "  0\n\n",
    };
    for (const std::string& text : cases) ExpectSameSplitAndSearch(text);
    // Every way of cutting a long record short that leaves whole tags.
    const std::string record = cases[9] + cases[6] + cases[7] + cases[8] + cases[10];
    int whole = 0;
    for (std::size_t cut = 0; cut <= record.size(); ++cut) {
        const std::string part = record.substr(0, cut);
        TagReader probe(part, "test", false);
        Tag t;
        const char* after = part.data();
        try {
            while (probe.Next(t)) after = probe.Pos();
        } catch (const std::exception&) {
            continue;
        }
        if (after != part.data() + part.size()) continue;
        ExpectSameSplitAndSearch(part);
        ++whole;
    }
    EXPECT_GT(whole, 40);
}

// Every record of real drawings, still as read: the sample drawing and
// drawings ezdxf writes.
TEST(FindTagText, FindsWhatTheSplitTagsHoldInEveryRecordOfRealDrawings) {
    std::size_t searched = 0;
    auto searchAll = [&](const Drawing& d) {
        std::function<void(const Record&)> one = [&](const Record& r) {
            if (r.tags.IsText()) {
                ExpectSameSearch(r.tags.Text());
                ExpectNotedAsSearched(r);
                ++searched;
            }
            for (const Record& sub : r.subs) one(sub);
        };
        for (const Table& t : d.tables)
            for (const RecordPtr& r : t.entries) one(*r);
        for (const auto& b : d.blocks) {
            one(b->begin);
            for (const RecordPtr& r : b->entities) one(*r);
        }
        for (const RecordPtr& r : d.entities) one(*r);
        for (const RecordPtr& r : d.objects) one(*r);
    };
    const Drawing sample = ReadDxfFile(std::string(TALVO_SOURCE_DIR) + "/samples/town-network.dxf");
    searchAll(sample);
    EXPECT_GT(searched, 400u);
    for (const char* version : {"R12", "R2018"}) {
        const auto dir = test::ScratchDir(std::string("find-tag-text-") + version);
        const auto theirs = dir / "theirs.dxf";
        const auto made = test::RunFixtureScript("make_fixtures.py", {version, theirs.string()}, dir);
        ASSERT_EQ(made.status, 0) << made.output;
        const std::size_t before = searched;
        searchAll(ReadDxfFile(theirs));
        EXPECT_GT(searched, before + 10) << version;
    }
}

TEST(NotedHead, TheReaderNotesTheLayerAndSpaceFlagOnlyWhereTheyFit) {
    const std::string longLayer(300, 'L');
    struct Case {
        std::string body;   // after "  0\nLINE\n"
        bool noted;
    };
    const Case cases[] = {
        {"  5\n1F\n  8\nsewer\n 10\n0.0\n", true},
        {"  5\n20\n 67\n1\n  8\n\n", true},                        // an empty layer name
        {"  5\n21\n  8\nA\r\n  8\nB\n 67\n0\n", true},          // the first of two, without the CR
        {"  5\n22\n 10\n0.0\n1001\nAPP\n  8\nlate\n 67\n1\n", true},   // none before the XData
        {"  5\n23\n  8\n" + longLayer + "\n", false},                // too long to note
        {"  5\n24\n" + std::string(4100, ' ').replace(0, 4, "999\n") + "\n  8\nfar\n", false},   // too far in
    };
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    for (const Case& c : cases) text += "  0\nLINE\n" + c.body;
    text += "  0\nENDSEC\n  0\nEOF\n";
    const Drawing d = ReadDxfText(text, "test");
    ASSERT_EQ(d.entities.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Record& r = *d.entities[i];
        ASSERT_TRUE(r.tags.IsText()) << i;
        EXPECT_EQ(r.tags.NotedHead().noted, cases[i].noted) << i;
        ExpectNotedAsSearched(r);
    }
    EXPECT_EQ(d.entities[2]->tags.NotedHead().layer, "A");
    // A record split for good has nothing noted: its tags may change.
    Record split = *d.entities[0];
    split.tags.data();
    EXPECT_FALSE(split.tags.NotedHead().noted);
}

// A layer and the paper-space flag are read of nearly every record a pass
// turns away: read of records still as read, they are what the split
// records hold, and the records stay as read (split, each would hold its
// tags for good). Layers noted by the reader, ones too far in to note, and
// records with no layer at all.
TEST(FieldText, LayerAndSpaceFlagReadAsTheSplitRecordHoldsThemWithoutSplitting) {
    const std::string longLayer(300, 'L');
    const std::string bodies[] = {
        "  5\n1F\n  8\nsewer\n 10\n0.0\n",
        "  5\n20\n 67\n1\n  8\n\n",
        "  5\n21\n  8\nA\r\n  8\nB\n 67\n0\n",
        "  5\n22\n 10\n0.0\n1001\nAPP\n  8\nlate\n 67\n1\n",
        "  5\n23\n  8\n" + longLayer + "\n 67\n1\n",
        "  5\n24\n" + std::string(4100, ' ').replace(0, 4, "999\n") + "\n  8\nfar\n",
    };
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    for (const std::string& body : bodies) text += "  0\nLINE\n" + body;
    text += "  0\nENDSEC\n  0\nEOF\n";
    const Drawing asRead = ReadDxfText(text, "test");
    const Drawing split = ReadDxfText(text, "test");
    split.SplitEveryRecord();
    ASSERT_EQ(asRead.entities.size(), std::size(bodies));
    for (std::size_t i = 0; i < std::size(bodies); ++i) {
        const Record& r = *asRead.entities[i];
        const Record& s = *split.entities[i];
        EXPECT_EQ(FieldText(r, 8), FieldText(s, 8)) << i;
        EXPECT_EQ(InPaperSpace(r), FieldInt(s, 67, 0) == 1) << i;
        EXPECT_TRUE(r.tags.IsText()) << i;
    }
}

TEST(ReadPlainDecimal, ReadsPlainDecimalsAndLeavesTheRestToTheGeneralReader) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.0", 0.0},
        {"25.0", 25.0},
        {"-12.375", -12.375},
        {"99.9", 99.9},
        {"100", 100.0},
        {"0.6000000238418579", 0.6000000238418579},
        {"9007199254740992", 9007199254740992.0},     // 2^53, the last exact integer
        {"0.000000000000000001", 1e-18},             // 19 digits
        // Left to the general reader.
        {"9007199254740993", std::nullopt},           // above 2^53
        {"12345678901234567890", std::nullopt},       // 20 digits
        {"0.00000000000000000000001", std::nullopt},  // 23 decimals
        {"", std::nullopt},
        {"-", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1e5", std::nullopt},
        {"1.5.2", std::nullopt},
        {"--1", std::nullopt},
        {"nan", std::nullopt},
        {"12abc", std::nullopt},
        {"5\r", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> v = ReadPlainDecimal(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(*c.value)) << c.text;
        }
    }
    const std::optional<double> minusZero = ReadPlainDecimal("-0.0");
    ASSERT_TRUE(minusZero.has_value());
    EXPECT_TRUE(std::signbit(*minusZero));
}

TEST(ReadPlainDecimal, GivesTheGeneralReadersDoubleBitForBit) {
    // Every float as the writer formats it in 17 significant digits, and
    // random decimals of every length around the limits of the short way.
    std::mt19937_64 rng(20261214);
    char buf[64];
    for (int i = 0; i < 200000; ++i) {
        const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (!std::isfinite(f)) continue;
        std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(f));
        ExpectSameAsParseReal(buf);
        std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(rng() % 23), static_cast<double>(f));
        ExpectSameAsParseReal(buf);
    }
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 19);
        std::string text = rng() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
        const std::size_t point = rng() % (text.size() + 1);
        if (point > (text[0] == '-' ? 1u : 0u) && point < text.size()) text.insert(point, ".");
        ExpectSameAsParseReal(text);
    }
}

}  // namespace
}  // namespace talvo::cad
