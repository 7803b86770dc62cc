// Records kept packed (RecordText) against the text a save writes for them:
// every question a record answers, every edit and every save must give
// what the same record kept as its text gives.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "cad/cad_errors.h"
#include "cad/dxf/dxf_io.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"

namespace talvo::cad {
namespace {

// One value of a record: how RecordText is told it, and the text it reads.
struct Value {
    // Picks the RecordText method and, with it, the type v must hold: a string for Put and Add, a
    // double for Real, a long long for Int, a std::uint64_t for Handle. A mismatch makes std::get
    // throw std::bad_variant_access.
    enum Call { Put, Add, Real, Int, Handle } call;
    int code;
    std::variant<std::string, double, long long, std::uint64_t> v;
};

// Right-aligned in three columns; a code outside 0 to 1099 as it is.
std::string CodeLine(int code) {
    // The longest int takes 11 characters, so with the line feed and the terminator 13 of the 16
    // are used at most.
    char b[16];
    // 5 gives "  5" and 1001 gives "1001". -5 must take the second format, since "%3d" would pad
    // it to " -5".
    std::snprintf(b, sizeof b, code >= 0 && code < 1100 ? "%3d\n" : "%d\n", code);
    return b;
}

// What FormatReal has always written.
std::string RealText(double v) {
    // -0.0 equals 0 as well, so it loses its sign here; the first case holds one to pin that down.
    if (v == 0) return "0.0";
    char b[64];
    std::string s(b, std::to_chars(b, b + sizeof b, v).ptr);
    // to_chars gives the shortest digits that read back as the same double. 3 comes out as "3" and
    // gets ".0" added, while 1e22 comes out as "1e+22" and stays, because it has an exponent.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Makes the expected text without RecordText, a code line and a value line for each value, so that
// a mistake in the packing can't hide in both sides of a comparison.
std::string TextOf(const std::vector<Value>& values) {
    std::string text;
    for (const Value& x : values) {
        text += CodeLine(x.code);
        if (x.call == Value::Real) text += RealText(std::get<double>(x.v));
        else if (x.call == Value::Int) text += std::to_string(std::get<long long>(x.v));
        else if (x.call == Value::Handle) text += FormatHandle(std::get<std::uint64_t>(x.v));
        else text += std::get<std::string>(x.v);
        text += '\n';
    }
    return text;
}

// `shape`: one kept before for the same ops.
void Build(RecordText& r, const std::vector<Value>& values, const PackedShape* shape = nullptr) {
    // Clear starts the record anew, which lets a test build one record after another in the same
    // RecordText.
    r.Clear(shape);
    for (const Value& x : values) {
        switch (x.call) {
        case Value::Put: r.Put(x.code, std::get<std::string>(x.v)); break;
        case Value::Add: r.Add(x.code, std::get<std::string>(x.v)); break;
        case Value::Real: r.Real(x.code, std::get<double>(x.v)); break;
        case Value::Int: r.Int(x.code, std::get<long long>(x.v)); break;
        case Value::Handle: r.Handle(x.code, std::get<std::uint64_t>(x.v)); break;
        }
    }
}

// The record's group 5, as Keep is told it.
std::uint64_t HandleOf(const std::vector<Value>& values) {
    for (const Value& x : values)
        if (x.code == 5) return std::get<std::uint64_t>(x.v);
    // The POINT and WIPEOUT cases have no group 5 and are kept with handle 0.
    return 0;
}

// Copies the values into strings, so the result can still be compared after the tags or their room
// are used for something else.
std::vector<std::pair<int, std::string>> Pairs(const Tag* tags, std::size_t n) {
    std::vector<std::pair<int, std::string>> out;
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(tags[i].code, std::string(tags[i].value()));
    return out;
}

// Splits text with SplitTagText, to give the tags that a packed record has to match in number,
// order, code and value.
std::vector<std::pair<int, std::string>> Pairs(std::string_view text) {
    std::vector<Tag> tags;
    SplitTagText(text, tags);
    return Pairs(tags.data(), tags.size());
}

// The tests rely on more than the values: each case needs a shape of its own, as the shape counts
// below equal the number of cases, and the first must keep code 67 at index 4 and code 8 at index
// 5 for the edit test.
struct Case {
    const char* what;
    std::vector<Value> values;
};

std::vector<Case> Cases() {
    using V = Value;
    // 300 characters are more than one byte can count. With the strings of 254 and 255 beside it,
    // the lengths lie on both sides of that bound.
    const std::string longText(300, 'w');
    return {
        {"a paper space line",
         {{V::Put, 0, "LINE"}, {V::Handle, 5, std::uint64_t(0x1F)}, {V::Put, 330, "22"}, {V::Put, 100, "AcDbEntity"},
          {V::Put, 67, "1"}, {V::Put, 8, "Grid"}, {V::Int, 62, 3LL}, {V::Put, 100, "AcDbLine"},
          {V::Real, 10, 12.5}, {V::Real, 20, -0.1}, {V::Real, 30, 0.0}, {V::Real, 11, 1e22}, {V::Real, 21, -0.0},
          {V::Real, 31, 0.30000000000000004}}},
        {"a model space text with XData",
         {{V::Put, 0, "TEXT"}, {V::Handle, 5, std::uint64_t(0xABCDEF0123)}, {V::Handle, 330, std::uint64_t(0)},
          {V::Put, 8, "Labels"}, {V::Real, 10, 5e-324}, {V::Real, 40, 1.7976931348623157e308},
          {V::Add, 1, " blanks\tand ^J caret, \xc3\xa9 "}, {V::Put, 7, "Slim"}, {V::Int, 72, -2LL},
          {V::Put, 1001, "TALVO"}, {V::Add, 1000, "12.50"}, {V::Int, 1070, 7LL}, {V::Add, 8, "not the layer"},
          {V::Put, 67, "1"}}},
        {"a layer of the record's own, strings of every length",
         {{V::Put, 0, "MTEXT"}, {V::Handle, 5, std::numeric_limits<std::uint64_t>::max()}, {V::Add, 8, "Own"},
          {V::Add, 1, ""}, {V::Add, 3, longText}, {V::Add, 3, std::string(254, 'x')},
          {V::Add, 3, std::string(255, 'y')}, {V::Int, 90, std::numeric_limits<long long>::min()},
          {V::Put, 1200, "wide"}, {V::Put, -5, "negative"}}},
        {"handles on each side of a seven-bit step, one after a string",
         {{V::Put, 0, "DIMENSION"}, {V::Handle, 5, std::uint64_t(0x7F)}, {V::Handle, 330, std::uint64_t(0x80)},
          {V::Add, 8, "Steps"}, {V::Handle, 340, std::uint64_t(0x3FFF)}, {V::Handle, 350, std::uint64_t(0x4000)},
          {V::Real, 10, 2.5}, {V::Handle, 360, std::uint64_t(1) << 63}, {V::Int, 70, 0x80LL}}},
        {"no layer, a space flag of 0",
         {{V::Put, 0, "POINT"}, {V::Int, 67, 0LL}, {V::Real, 10, 123456789012345.6}}},
        {"a layer given as a number, a type of no common kind",
         {{V::Put, 0, "WIPEOUT"}, {V::Int, 8, 42LL}, {V::Int, 67, 1LL}, {V::Real, 10, -1e-7}}},
    };
}

// Keeps each case twice, packed and as text, and puts the same questions to both. The packed
// record must answer without turning into text, so IsPacked is asked again after the questions.
TEST(PackedRecord, AnswersAsItsTextAnswers) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        Drawing d;
        RecordText r;
        Build(r, c.values);
        const std::string text = TextOf(c.values);
        const std::uint64_t h = HandleOf(c.values);
        const Record packed = r.Keep(d, h);
        const Record asText = Record::FromText(TagList::FromText(text.data(), text.size(), true), h);
        ASSERT_TRUE(packed.tags.IsPacked());
        // The bound is tight for short records: the WIPEOUT case is 36 bytes as text, so it must
        // pack into fewer than 36.
        EXPECT_LT(packed.tags.Packed().size(), text.size());

        EXPECT_EQ(packed.Type(), asText.Type());
        EXPECT_EQ(packed.Handle(), h);
        EXPECT_EQ(InPaperSpace(packed), InPaperSpace(asText));
        const TagList::Head head = packed.tags.NotedHead();
        const std::optional<std::string_view> layer = FindTagText(text, 8);
        // A head that isn't noted promises nothing about the layer, so the layer is compared only
        // under this condition.
        if (head.noted) {
            EXPECT_EQ(head.layer, layer);
        }
        // What counts is that the flag is there, not its value: the POINT case has a 67 of 0 and
        // must still report one.
        EXPECT_EQ(head.hasSpaceFlag, FindTagText(text, 67).has_value());
        for (const Value& x : c.values) {
            ValueRoom room;
            // Codes repeat within a record, such as 8 in the second case and 3 in the third, so
            // both sides must also agree on which of them answers.
            EXPECT_EQ(packed.tags.FindUnsplit(x.code, room), FindTagText(text, x.code)) << x.code;
        }
        EXPECT_TRUE(packed.tags.IsPacked()) << "answered without making the text";

        // A copy made text leaves the original packed; both read the same tags.
        const Record copy = packed;
        EXPECT_EQ(Pairs(copy.tags.data(), copy.tags.size()), Pairs(text));
        EXPECT_EQ(copy.Handle(), h);
        EXPECT_TRUE(packed.tags.IsPacked());
        // Peeking leaves it packed; the tags peeked outlive a peek at another record.
        std::vector<Tag> room, otherRoom;
        std::size_t n = 0, m = 0;
        const Tag* peeked = packed.tags.Peek(room, n);
        const Record other = r.Keep(d, h);
        other.tags.Peek(otherRoom, m);
        EXPECT_EQ(Pairs(peeked, n), Pairs(text));
        EXPECT_TRUE(packed.tags.IsPacked());
        // What the record holds as text (a layer's name, say) outlives a
        // peek at another record into the same room, as a read record's
        // texts do; numbers are made anew for each peek.
        ASSERT_EQ(n, c.values.size());
        // Views and not copies, taken before the room is used again: only so can the comparison
        // below show that the characters themselves outlive the next peek.
        std::vector<std::pair<int, std::string_view>> texts;
        for (std::size_t i = 0; i < n; ++i)
            if (c.values[i].call == Value::Put || c.values[i].call == Value::Add)
                texts.emplace_back(peeked[i].code, peeked[i].value());
        // 65 tags, more than any case has, so the second peek needs more room than the first one
        // filled.
        const Record longer = [&] {
            RecordText t;
            t.Put(0, "TEXT");
            for (int k = 0; k < 64; ++k) t.Real(10, k + 0.125);
            return t.Keep(d, h + 1);
        }();
        // From here on the tags behind peeked may be overwritten; only the views gathered in texts
        // are read after this.
        longer.tags.Peek(room, m);
        std::vector<std::pair<int, std::string>> got, expected;
        for (const auto& [code, value] : texts) got.emplace_back(code, std::string(value));
        for (const Value& x : c.values)
            if (x.call == Value::Put || x.call == Value::Add) expected.emplace_back(x.code, std::get<std::string>(x.v));
        EXPECT_EQ(got, expected);
    }
}

TEST(PackedRecord, GivesItsTypeWithoutBlanks) {
    Drawing d;
    RecordText r;
    // LINE and WIPEOUT stand for a common kind and one that isn't. The blanks are gone from the
    // first tag too, not just from what Type() returns.
    for (const auto& [type, trimmed] : {std::pair{" LINE\t", "LINE"}, {"  WIPEOUT ", "WIPEOUT"}}) {
        r.Clear();
        r.Put(0, type);
        const Record packed = r.Keep(d, 0);
        EXPECT_EQ(packed.Type(), trimmed);
        EXPECT_EQ(packed.tags[0].value(), trimmed);
    }
}

// A drawing of packed records saved as it stands, and after each was
// split, is the same file.
TEST(PackedRecord, SavesTheBytesOfItsText) {
    Drawing d;
    d.hasEntities = true;
    RecordText r;
    for (const Case& c : Cases()) {
        Build(r, c.values);
        const std::uint64_t h = HandleOf(c.values);
        d.entities.push_back(std::make_unique<Record>(r.Keep(d, h)));
        // Alike records share one shape.
        d.entities.push_back(std::make_unique<Record>(r.Keep(d, h)));
    }
    // Twelve records from six cases give six shapes: the second record of each pair finds the
    // first one's shape.
    EXPECT_EQ(d.Packed().ShapeCount(), Cases().size());
    std::string expected = "  0\nSECTION\n  2\nENTITIES\n";
    for (const Case& c : Cases()) expected += TextOf(c.values) + TextOf(c.values);
    expected += "  0\nENDSEC\n  0\nEOF\n";
    EXPECT_EQ(WriteDxfText(d), expected);
    d.SplitEveryRecord();
    EXPECT_EQ(WriteDxfText(d), expected);
}

// A record started with a shape kept before takes it without a look-up
// and saves as one that looked it up; checked, a record whose ops give
// another shape is refused.
TEST(PackedRecord, TakesAGivenShape) {
    const std::vector<Case> cases = Cases();
    Drawing d;
    d.hasEntities = true;
    RecordText r;
    std::vector<const PackedShape*> shapes;
    std::string expected = "  0\nSECTION\n  2\nENTITIES\n";
    for (const Case& c : cases) {
        Build(r, c.values);
        d.entities.push_back(std::make_unique<Record>(r.Keep(d, HandleOf(c.values))));
        // Read after Keep and before the next Build, while r still stands for this case.
        shapes.push_back(r.Shape());
        expected += TextOf(c.values);
    }
    // Unchecked first and checked last, because the check has to be on still when the wrong shape
    // is tried after the loop.
    for (bool check : {false, true}) {
        r.CheckShapes(check);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            Build(r, cases[i].values, shapes[i]);
            d.entities.push_back(std::make_unique<Record>(r.Keep(d, HandleOf(cases[i].values))));
            EXPECT_EQ(r.Shape(), shapes[i]);
            expected += TextOf(cases[i].values);
        }
    }
    expected += "  0\nENDSEC\n  0\nEOF\n";
    EXPECT_EQ(WriteDxfText(d), expected);
    // Eighteen records by now, and still one shape for each case: the given shapes added none.
    EXPECT_EQ(d.Packed().ShapeCount(), cases.size());
    // The line's values are built on the text's shape. Build lets this pass; the mismatch comes
    // out as std::logic_error when the record is kept.
    Build(r, cases[0].values, shapes[1]);
    EXPECT_THROW(r.Keep(d, 0), std::logic_error);
}

TEST(PackedRecord, EditsTakeOnceTheTagsAreAskedFor) {
    Drawing d;
    d.hasEntities = true;
    RecordText r;
    Build(r, Cases()[0].values);
    const std::uint64_t h = HandleOf(Cases()[0].values);
    Record& line = *d.entities.emplace_back(std::make_unique<Record>(r.Keep(d, h)));
    const std::string text = TextOf(Cases()[0].values);
    // Copied while the line is still packed, to show that the edits below don't reach the copy.
    Record other = line;

    // Index 5 is the layer only while code 67 stands at index 4. Erased first, 67 would leave the
    // layer at 4 and this would overwrite the tag after it.
    line.tags[5] = Tag(8, d.Keep("Moved"));
    line.tags.erase(line.tags.begin() + 4);   // 67
    line.tags.push_back(Tag(1001, "APP"));
    std::string expected = text;
    expected.replace(expected.find("Grid"), 4, "Moved");
    // The six characters are the whole pair: the padded code, its line feed, the value and its
    // line feed.
    expected.erase(expected.find(" 67\n1\n"), 6);
    expected += "1001\nAPP\n";
    EXPECT_EQ(WriteDxfText(d), "  0\nSECTION\n  2\nENTITIES\n" + expected + "  0\nENDSEC\n  0\nEOF\n");
    // The space is read from the tags as they are now: without code 67 the line counts as model
    // space, while its handle stays.
    EXPECT_FALSE(InPaperSpace(line));
    EXPECT_EQ(line.Handle(), h);
    EXPECT_TRUE(other.tags.IsPacked()) << "a copy keeps its own tags";
    EXPECT_TRUE(InPaperSpace(other));
}

// The refusal comes at different moments: Add and Real throw at the call itself, whereas Put takes
// the value and the line break is found only when Keep is called.
TEST(PackedRecord, RefusesALineBreakAndANumberThatIsNotFinite) {
    RecordText r;
    EXPECT_THROW(r.Add(1, "two\nlines"), InvalidInput);
    Drawing d;
    r.Put(8, "a\rb");
    EXPECT_THROW(r.Keep(d, 0), InvalidInput);
    EXPECT_THROW(r.Real(10, NAN), InvalidInput);
    EXPECT_THROW(r.Real(10, -INFINITY), InvalidInput);
}

}  // namespace
}  // namespace talvo::cad
