// The kind CadDoc gives a record (its common type number and whether it lies
// in paper space) against the plain reading: the type trimmed and in
// capitals looked up among the common ones, and InPaperSpace. Records come
// as read (text), packed as a batch makes them, and split into tags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/dxf/dxf_io.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"
#include "common/text.h"

namespace talvo::cad {
namespace {

std::uint8_t PlainKind(const Record& r) {
    const std::string type = common::ToUpper(std::string(TrimBlanks(r.Type())));
    const std::uint32_t number = TagList::CommonTypeNumber(type);
    const std::uint8_t typeKind = static_cast<std::uint8_t>(number < CadDoc::kPaperKind ? number : 0);
    return static_cast<std::uint8_t>(typeKind | (InPaperSpace(r) ? CadDoc::kPaperKind : 0));
}

struct Group {
    int code;
    std::string value;
    // How a batch packs it: its text kept by the shape, as a string of
    // the record's own, or as a number.
    enum As { Fixed, Own, Number } as = Fixed;
};

std::string TextOf(const std::vector<Group>& groups) {
    std::string text;
    for (const Group& g : groups) text += std::to_string(g.code) + "\n" + g.value + "\n";
    return text;
}

TEST(EntityKinds, KindOfIsThePlainReadingForEveryFormOfRecord) {
    const std::vector<std::string> types = {
        "LINE",  "TEXT",     "INSERT",   "DICTIONARY", "LWPOLYLINE", "3DFACE",  "ARC",  "VIEWPORT",
        "line",  "Insert",   " LINE",    "LINE ",      "\tTEXT",     " arc\t",  "WIPEOUT", "LIN",
        "LINES", "ACAD_PROXY_ENTITY",    "DICTIONARYX", "XLINE",     "3dface",  "ATTRIB ",  "A"};
    // The space flag: none, its value, or a group 67 only in the XData.
    struct Space {
        const char* what;
        std::vector<Group> before, after;
    };
    const std::vector<Space> spaces = {
        {"no flag", {}, {}},
        {"0", {{67, "0"}}, {}},
        {"1", {{67, "1"}}, {}},
        {"1 as a number", {{67, "1", Group::Number}}, {}},
        {"0 as a number", {{67, "0", Group::Number}}, {}},
        {"1 as a string of its own", {{67, "1", Group::Own}}, {}},
        {"2 as a string of its own", {{67, "2", Group::Own}}, {}},
        {"2", {{67, "2"}}, {}},
        {"1 with a blank", {{67, "  1"}}, {}},
        {"1.0", {{67, "1.0"}}, {}},
        {"the first of two", {{67, "0"}, {67, "1"}}, {}},
        {"only in the XData", {}, {{1001, "APP"}, {67, "1"}}},
        {"a layer as a number", {{8, "7", Group::Number}, {67, "1"}}, {}},
    };
    Drawing d;
    int checked = 0;
    for (const std::string& type : types) {
        for (const Space& space : spaces) {
            SCOPED_TRACE("type '" + type + "', space " + space.what);
            std::vector<Group> groups = {{0, type}, {5, "2A"}};
            groups.insert(groups.end(), space.before.begin(), space.before.end());
            groups.push_back({8, "Grid", Group::Own});
            groups.push_back({10, "1.5", Group::Own});
            groups.insert(groups.end(), space.after.begin(), space.after.end());

            const std::string text = TextOf(groups);
            const Record asText = Record::FromText(TagList::FromText(text.data(), text.size(), false), 0x2A);
            EXPECT_EQ(CadDoc::KindOf(asText), PlainKind(asText)) << "as read";

            Record split;
            std::vector<Tag> tags;
            for (const Group& g : groups) tags.emplace_back(g.code, d.Keep(g.value));
            split.tags = tags;
            EXPECT_EQ(CadDoc::KindOf(split), PlainKind(split)) << "split";

            RecordText r;
            r.Clear();
            for (const Group& g : groups) {
                if (g.code == 5) r.Handle(5, 0x2A);
                else if (g.as == Group::Number) r.Int(g.code, std::stoll(g.value));
                else if (g.as == Group::Own) r.Add(g.code, g.value);
                else r.Put(g.code, g.value);
            }
            const Record packed = r.Keep(d, 0x2A);
            if (packed.tags.IsPacked()) {
                EXPECT_EQ(CadDoc::KindOf(packed), PlainKind(packed)) << "packed";
                ++checked;
            }
            // The packed record once split gives the same again.
            Record unpacked = packed;
            unpacked.tags.data();
            EXPECT_EQ(CadDoc::KindOf(unpacked), PlainKind(unpacked)) << "packed, then split";
        }
    }
    EXPECT_GT(checked, 0) << "no record was kept packed";
}

}  // namespace
}  // namespace talvo::cad
