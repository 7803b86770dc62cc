// XData as two parallel lists: groups of one application read and replaced
// whole, others left alone, values typed by their codes.

#include <functional>

#include <gtest/gtest.h>

#include "cad/tests/api_test_util.h"
#include "cad/tests/unnoted_edit.h"

namespace talvo::cad {
namespace {

using test::NewDoc;
using test::RoundTrip;

// A line carrying three groups, as a file written elsewhere holds them.
constexpr const char* kLineWithGroups =
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nsewer\n10\n0\n20\n0\n11\n1\n21\n0\n"
    "1001\nDOR\n1070\n1\n1070\n2\n"
    "1001\ntalvo\n1000\nMH1\n1040\n4.5\n"
    "1001\nPKG\n1000\nA\n"
    "0\nENDSEC\n0\nEOF\n";

TEST(XData, MissingApplicationGivesEmptyLists) {
    CadDoc doc(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    Entity line = doc.ModelSpace().Item(0);
    EXPECT_TRUE(line.GetXData("Diameter").Empty());
    EXPECT_TRUE(line.GetXData("DO").Empty());    // no prefix matches
    XDataList dor = line.GetXData("dor");        // names compare without case
    ASSERT_EQ(dor.Size(), 3u);
    EXPECT_EQ(dor.codes, (std::vector<int>{1001, 1070, 1070}));
    EXPECT_EQ(dor.values[0].AsText(), "DOR");
    EXPECT_EQ(dor.values[2].AsReal(), 2);
}

TEST(XData, SetReplacesOneGroupAndLeavesTheOthersInPlace) {
    CadDoc doc(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    Entity line = doc.ModelSpace().Item(0);
    line.SetXData({1001, 1000, 1000, 1040}, {XValue("TALVO"), XValue("MH7"), XValue("MH8"), XValue(0.25)});
    line.SetXData({1001, 1070}, {XValue("new"), XValue(std::int16_t(9))});
    std::vector<std::string> apps;
    for (const Tag& t : line.record()->tags)
        if (t.code == 1001) apps.emplace_back(t.value());
    EXPECT_EQ(apps, (std::vector<std::string>{"DOR", "TALVO", "PKG", "new"}));
    EXPECT_EQ(line.GetXData("dor").Size(), 3u);
    EXPECT_EQ(line.GetXData("talvo").values[2].AsText(), "MH8");
    // The APPID entries were made for the written applications.
    EXPECT_TRUE(doc.drawing().FindTable("APPID"));
    auto again = RoundTrip(doc);
    EXPECT_EQ(again->ModelSpace().Item(0).GetXData("NEW").values[1].AsReal(), 9);
}

TEST(XData, ValuesKeepTheirTypesThroughAFile) {
    auto doc = NewDoc();
    Line l = doc->ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
    const std::vector<int> codes{1001, 1000, 1002, 1040, 1070, 1071, 1010, 1005, 1004, 1002, 1041};
    const std::vector<XValue> values{XValue("talvo"), XValue("St 1 "), XValue("{"), XValue(0.1 + 0.2),
                                     XValue(std::int16_t(-7)), XValue(std::int32_t(70000)),
                                     XValue(Point3{1.5, -2, 3}), XValue("2F"), XValue("0A1B"), XValue("}"),
                                     XValue(12.0)};
    l.SetXData(codes, values);
    auto again = RoundTrip(*doc);
    XDataList back = again->ModelSpace().Item(0).GetXData("talvo");
    EXPECT_EQ(back.codes, codes);
    ASSERT_EQ(back.Size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(back.values[i], values[i]) << "item " << i;
}

// Items written without a value: a real reads back as 0, a text as empty.
TEST(XData, ItemsWithoutValueReadAsZeroOrEmpty) {
    auto doc = NewDoc();
    Line l = doc->ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
    l.SetXData({1001, 1040, 1000, 1070, 1040}, {XValue("Title"), XValue(), XValue(), XValue(), XValue("12.5")});
    XDataList back = RoundTrip(*doc)->ModelSpace().Item(0).GetXData("title");
    ASSERT_EQ(back.Size(), 5u);
    EXPECT_EQ(back.values[1].AsReal(), 0);
    EXPECT_TRUE(back.values[1].IsReal());
    EXPECT_EQ(back.values[2].AsText(), "");
    EXPECT_EQ(back.values[3].AsReal(), 0);
    EXPECT_EQ(back.values[4].AsReal(), 12.5);   // a number text under a real code
}

TEST(XData, RefusedListsLeaveTheEntityAsItWas) {
    CadDoc doc(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    Entity line = doc.ModelSpace().Item(0);
    const std::vector<Tag> before = line.record()->tags;
    struct Case {
        std::vector<int> codes;
        std::vector<XValue> values;
    };
    const Case cases[] = {
        {{1001, 1040}, {XValue("talvo")}},                              // lengths differ
        {{1000, 1040}, {XValue("talvo"), XValue(1.0)}},                 // no application first
        {{1001, 1040}, {XValue("talvo"), XValue("abc")}},               // not a number
        {{1001, 1070}, {XValue("talvo"), XValue(40000.0)}},             // beyond 16 bits
        {{1001, 62}, {XValue("talvo"), XValue(std::int16_t(1))}},       // not an XData code
        {{1001, 1000}, {XValue("talvo"), XValue("two\nlines")}},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(line.SetXData(c.codes, c.values), InvalidInput);
        ASSERT_EQ(line.record()->tags.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(line.record()->tags[i].value(), before[i].value());
    }
    EXPECT_EQ(doc.drawing().FindTable("APPID"), nullptr);   // nothing registered either
}

std::vector<std::pair<int, std::string>> TagsOf(const Record& r) {
    std::vector<std::pair<int, std::string>> out;
    for (const Tag& t : r.tags) out.emplace_back(t.code, std::string(t.value()));
    return out;
}

// One group made ready and written onto many records gives each record what
// WriteXData gives it: a group of the same length replaced in place, one of
// another length, none at all; reading into a kept list reads as ReadXData.
// So does one object writing each record's data in turn, also through the
// entity, which notes a change of the drawing but of no entity's look.
TEST(XData, AGroupMadeReadyOnceWritesAsWriteXData) {
    CadDoc mine(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    CadDoc theirs(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    CadDoc written(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    CadDoc viaEntity(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    XDataGroup writer, entityWriter;
    const XDataList lists[] = {
        {{1001, 1000, 1040}, {XValue(" Talvo "), XValue("MH9"), XValue(0.1 + 0.2)}},          // same length
        {{1001, 1000, 1040, 1010}, {XValue("talvo"), XValue("MH9"), XValue(2.5), XValue(Point3{1, 2, 3})}},
        {{1001, 1000}, {XValue("made"), XValue("Set Data")}},                                  // a new group
    };
    XDataGroup group;
    XDataList read;
    for (const XDataList& data : lists) {
        for (CadDoc* doc : {&mine, &theirs, &written, &viaEntity}) {
            doc->ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
        }
        const std::size_t n = mine.ModelSpace().Count();
        for (std::size_t k = 0; k < n; ++k) {
            group.Assign(mine, data);
            group.WriteTo(test::UnnotedEdit::RecordOf(mine.ModelSpace().Item(k)));
            theirs.ModelSpace().Item(k).SetXData(data);
            EXPECT_EQ(TagsOf(*mine.ModelSpace().Item(k).record()), TagsOf(*theirs.ModelSpace().Item(k).record()));
            Record& line = test::UnnotedEdit::RecordOf(written.ModelSpace().Item(k));
            writer.Write(test::UnnotedEdit::DrawingOf(written), line, data);
            EXPECT_TRUE(writer.Empty());
            EXPECT_EQ(TagsOf(*written.ModelSpace().Item(k).record()), TagsOf(*theirs.ModelSpace().Item(k).record()));
            const std::uint64_t revision = viaEntity.Revision();
            Entity e = viaEntity.ModelSpace().Item(k);
            e.SetXData(entityWriter, data);
            EXPECT_EQ(TagsOf(*viaEntity.ModelSpace().Item(k).record()), TagsOf(*theirs.ModelSpace().Item(k).record()));
            EXPECT_GT(viaEntity.Revision(), revision);
            EXPECT_TRUE(viaEntity.Modified());
            const auto changed = viaEntity.EntitiesChangedSince(revision, viaEntity.drawing().entities.size());
            ASSERT_TRUE(changed);
            EXPECT_TRUE(changed->empty());
            const Record& r = *mine.ModelSpace().Item(k).record();
            ReadXData(r, data.values[0].AsText(), read);
            const XDataList once = ReadXData(r, data.values[0].AsText());
            EXPECT_EQ(read.codes, once.codes);
            EXPECT_EQ(read.values, once.values);
        }
    }
    EXPECT_EQ(TagsOf(*mine.drawing().FindTable("APPID")->entries.back()),
              TagsOf(*theirs.drawing().FindTable("APPID")->entries.back()));
    EXPECT_EQ(TagsOf(*written.drawing().FindTable("APPID")->entries.back()),
              TagsOf(*theirs.drawing().FindTable("APPID")->entries.back()));
    // A refused list leaves the group empty, and an empty group writes nothing.
    EXPECT_THROW(group.Assign(mine, {{1001, 1040}, {XValue("talvo"), XValue("abc")}}), InvalidInput);
    EXPECT_TRUE(group.Empty());
    EXPECT_THROW(group.WriteTo(test::UnnotedEdit::RecordOf(mine.ModelSpace().Item(0))), InvalidInput);
}

// The check before data goes elsewhere refuses what a group made ready
// refuses, with the same message, and registers what it registers; a
// write of each list in turn refuses, registers and leaves the record as
// WriteXData does.
TEST(XData, ACheckRefusesAndRegistersAsAssign) {
    CadDoc assigned(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    CadDoc checked(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    CadDoc written(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    CadDoc plain(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
    Record& writtenLine = test::UnnotedEdit::RecordOf(written.ModelSpace().Item(0));
    Record& plainLine = test::UnnotedEdit::RecordOf(plain.ModelSpace().Item(0));
    const XDataList lists[] = {
        {{1001, 1040}, {XValue("talvo")}},                                         // lengths differ
        {{1000, 1040}, {XValue("talvo"), XValue(1.0)}},                            // no application first
        {{1001, 1040}, {XValue("talvo"), XValue("abc")}},                          // not a number
        {{1001, 1070}, {XValue("talvo"), XValue(40000.0)}},                        // beyond 16 bits
        {{1001, 1071}, {XValue("talvo"), XValue(1e10)}},                           // beyond 32 bits
        {{1001, 1010}, {XValue("talvo"), XValue("1,2")}},                          // not a point
        {{1001, 62}, {XValue("talvo"), XValue(std::int16_t(1))}},                  // not an XData code
        {{1001, 1000}, {XValue("talvo"), XValue("two\nlines")}},
        {{1001, 1000, 1040, 1070, 1010}, {XValue(" First "), XValue("a"), XValue("2.5"), XValue(3.0), XValue()}},
        {{1001, 1000}, {XValue("two\nlines"), XValue("a")}},                      // a name with a break
        {{1001, 1040, 1010}, {XValue("Second"), XValue(1.5), XValue(Point3{1, 2, 3})}},
        {{1001, 1000}, {XValue("first"), XValue("again")}},
    };
    auto outcome = [](auto&& step) -> std::string {
        try {
            step();
        } catch (const InvalidInput& e) {
            return e.what();
        }
        return "accepted";
    };
    XDataGroup made, check, writer;
    for (const XDataList& data : lists) {
        const std::string a = outcome([&] { made.Assign(assigned, data); });
        const std::string c = outcome([&] { check.Check(checked, data); });
        EXPECT_EQ(a, c);
        const std::string w = outcome([&] { writer.Write(test::UnnotedEdit::DrawingOf(written), writtenLine, data); });
        const std::string p = outcome([&] { WriteXData(test::UnnotedEdit::DrawingOf(plain), plainLine, data); });
        EXPECT_EQ(w, a);
        EXPECT_EQ(w, p);
        EXPECT_EQ(TagsOf(writtenLine), TagsOf(plainLine));
    }
    const Table* w = written.drawing().FindTable("APPID");
    const Table* p = plain.drawing().FindTable("APPID");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(w->entries.size(), p->entries.size());
    for (std::size_t i = 0; i < w->entries.size(); ++i) EXPECT_EQ(TagsOf(*w->entries[i]), TagsOf(*p->entries[i]));
    const Table* a = assigned.drawing().FindTable("APPID");
    const Table* c = checked.drawing().FindTable("APPID");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(a->entries.size(), c->entries.size());
    for (std::size_t i = 0; i < a->entries.size(); ++i) EXPECT_EQ(TagsOf(*a->entries[i]), TagsOf(*c->entries[i]));
}

// An application registered for a group, made ready or only checked,
// is a change of the drawing: it is no longer as saved. One registered
// before (in any case) changes nothing.
TEST(XData, AnApplicationRegisteredMarksTheDrawingModified) {
    struct Case {
        const char* what;
        std::function<void(CadDoc&)> act;
        bool changes;
    };
    const XDataList fresh{{1001, 1000}, {XValue("Fresh"), XValue("x")}};
    const XDataList known{{1001, 1000}, {XValue("dor"), XValue("x")}};
    const Case cases[] = {
        {"made ready", [&](CadDoc& d) { XDataGroup().Assign(d, fresh); }, true},
        {"checked", [&](CadDoc& d) { XDataGroup().Check(d, fresh); }, true},
        {"made ready by the constructor", [&](CadDoc& d) { XDataGroup(d, fresh); }, true},
        {"made ready, known", [&](CadDoc& d) { XDataGroup().Assign(d, known); }, false},
        {"checked, known", [&](CadDoc& d) { XDataGroup().Check(d, known); }, false},
        {"refused",
         [&](CadDoc& d) {
             EXPECT_THROW(XDataGroup().Check(d, {{1001, 1040}, {XValue("new"), XValue("a")}}), InvalidInput);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CadDoc doc(ReadDxfText(kLineWithGroups, "t"), {}, "t.dxf");
        XDataGroup().Check(doc, known);   // the file's applications registered
        const auto path = test::ApiScratch("registered") / "t.dxf";
        doc.SaveAs(path);
        const std::string saved = WriteDxfText(doc.drawing());
        c.act(doc);
        EXPECT_EQ(doc.Modified(), c.changes);
        EXPECT_EQ(WriteDxfText(doc.drawing()) != saved, c.changes);
    }
}

// The spelling a write carries is the one a fresh look in the APPID table
// finds, whatever happened to the table or the drawing since the last write:
// another drawing, the entry renamed, erased, a second drawing in turn.
TEST(XData, WritesCarryTheSpellingAFreshLookFinds) {
    auto spelling = [](CadDoc& doc, std::string_view app) {
        const Record* e = FindTableEntry(*doc.drawing().FindTable("APPID"), app);
        return e ? std::string(TrimBlanks(e->Find(2)->value())) : std::string("(none)");
    };
    auto written = [](Entity line) {
        for (const Tag& t : line.record()->tags)
            if (t.code == 1001) return std::string(t.value());
        return std::string("(none)");
    };
    auto first = std::make_unique<CadDoc>(ReadDxfText(kLineWithGroups, "t"), std::filesystem::path(), "t.dxf");
    auto second = NewDoc();
    second->ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
    // The APPID table renamed or erased in place, as a file could hold it.
    auto appEntry = [](CadDoc& doc, std::string_view app) {
        return FindTableEntry(*test::UnnotedEdit::DrawingOf(doc).FindTable("APPID"), app);
    };
    auto write = [&](CadDoc& doc, std::string_view app) {
        Entity line = doc.ModelSpace().Item(0);
        for (std::size_t i = 0; i < line.record()->tags.size(); ++i)
            if (line.record()->tags[i].code == 1001) {   // the written group alone, first
                test::UnnotedEdit::RecordOf(line).tags.resize(i);
                break;
            }
        line.SetXData({1001, 1040}, {XValue(std::string(app)), XValue(1.5)});
        EXPECT_EQ(written(line), spelling(doc, TrimBlanks(app))) << app;
    };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"first write", [&] { write(*first, "Talvo"); }},
        {"again", [&] { write(*first, "TALVO"); }},
        {"another drawing", [&] { write(*second, "talvo"); }},
        {"back", [&] { write(*first, "talvo"); }},
        {"renamed", [&] {
             Record* e = appEntry(*first, "talvo");
             for (Tag& t : e->tags)
                 if (t.code == 2) t = Tag(2, test::UnnotedEdit::DrawingOf(*first).Keep("TalVO"));
             write(*first, "talvo");
         }},
        {"renamed away", [&] {
             Record* e = appEntry(*first, "talvo");
             for (Tag& t : e->tags)
                 if (t.code == 2) t = Tag(2, test::UnnotedEdit::DrawingOf(*first).Keep("other"));
             write(*first, " Talvo ");
             EXPECT_TRUE(appEntry(*first, "other"));
         }},
        {"erased", [&] {
             appEntry(*first, "talvo")->erased = true;
             write(*first, "talvo");
         }},
        {"a fresh drawing", [&] {
             first = std::make_unique<CadDoc>(ReadDxfText(kLineWithGroups, "t"), std::filesystem::path(), "t.dxf");
             write(*first, "TALVO");
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
    }
}

}  // namespace
}  // namespace talvo::cad
