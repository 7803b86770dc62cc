// The memory behind a drawing's text and records: texts kept in chunks
// that never move, records and their rows of sub-records freed and made
// again. Whatever is kept must read back as it was, wherever it landed.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/record.h"
#include "cad/dxf/string_pool.h"

namespace talvo::cad {
namespace {

// Distinct text of the given length for item i.
std::string TextFor(std::size_t i, std::size_t length) {
    std::string s = std::to_string(i) + ":";
    while (s.size() < length) s += static_cast<char>('a' + (i + s.size()) % 26);
    s.resize(length);
    return s;
}

TEST(StringPool, KeepsEveryTextWholeAcrossChunks) {
    StringPool pool;
    std::vector<std::string> wanted;
    std::vector<std::string_view> kept;
    // Some 30 MB in many chunks, with texts that would straddle chunk ends,
    // and now and then one too long to share a chunk.
    for (std::size_t i = 0; i < 200000; ++i) {
        const std::size_t length = i % 997 == 0 ? 20000 + i % 5000 : 1 + (i * 37) % 290;
        wanted.push_back(TextFor(i, length));
        kept.push_back(pool.Keep(wanted.back()));
    }
    EXPECT_TRUE(pool.Keep("").empty());
    for (std::size_t i = 0; i < wanted.size(); ++i) ASSERT_EQ(kept[i], wanted[i]) << "text " << i;
    // A pool moved with its drawing keeps its texts where they were.
    StringPool moved = std::move(pool);
    moved.Keep("after the move");
    for (std::size_t i = 0; i < wanted.size(); i += 101) ASSERT_EQ(kept[i], wanted[i]) << "text " << i;
}

TEST(RecordMemory, RecordsKeepTheirTagsWhileOthersAreFreedAndMadeAgain) {
    StringPool pool;
    std::vector<std::string_view> texts;
    for (std::size_t i = 0; i < 300000; ++i) texts.push_back(pool.Keep(TextFor(i, 12)));
    auto make = [&](std::size_t i) {
        auto r = std::make_unique<Record>();
        r->tags = {Tag(0, "LINE"), Tag(8, texts[i])};
        return r;
    };
    std::vector<std::unique_ptr<Record>> records;
    for (std::size_t i = 0; i < 200000; ++i) records.push_back(make(i));
    // Every third one freed, then as many made again in the freed room.
    for (std::size_t i = 0; i < records.size(); i += 3) records[i].reset();
    for (std::size_t i = 0; i < records.size(); i += 3) records[i] = make(200000 + i / 3);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t expected = i % 3 == 0 ? 200000 + i / 3 : i;
        ASSERT_EQ(records[i]->tags.size(), 2u) << "record " << i;
        ASSERT_EQ(records[i]->tags[1].value(), texts[expected]) << "record " << i;
    }
}

// References with rows of attributes and records built tag by tag: rows
// and tag arrays of every length, grown one at a time (each growth frees
// the shorter block), some freed and made again.
TEST(RecordMemory, RowsAndTagArraysOfEveryLengthKeepTheirContent) {
    StringPool pool;
    std::vector<std::string_view> texts;
    for (std::size_t i = 0; i < 60000; ++i) texts.push_back(pool.Keep(TextFor(i, 9)));
    auto lengthOf = [](std::size_t i) { return 1 + (i * 7) % 45; };
    auto tagsOf = [](std::size_t i) { return 2 + (i * 13) % 150; };
    auto make = [&](std::size_t i) {
        auto r = std::make_unique<Record>();
        for (std::size_t t = 0; t < tagsOf(i); ++t) r->tags.push_back(Tag(int(t), texts[(i + t) % texts.size()]));
        for (std::size_t k = 0; k < lengthOf(i); ++k) {
            Record a;
            a.tags = {Tag(0, "ATTRIB"), Tag(1, texts[(i * 3 + k) % texts.size()])};
            r->subs.push_back(std::move(a));
        }
        return r;
    };
    auto check = [&](const Record& r, std::size_t i) {
        ASSERT_EQ(r.tags.size(), tagsOf(i)) << "record " << i;
        for (std::size_t t = 0; t < r.tags.size(); ++t) {
            ASSERT_EQ(r.tags[t].code, int(t)) << "record " << i;
            ASSERT_EQ(r.tags[t].value(), texts[(i + t) % texts.size()]) << "record " << i;
        }
        ASSERT_EQ(r.subs.size(), lengthOf(i)) << "record " << i;
        for (std::size_t k = 0; k < r.subs.size(); ++k)
            ASSERT_EQ(r.subs[k].tags[1].value(), texts[(i * 3 + k) % texts.size()]) << "record " << i;
    };
    std::vector<std::unique_ptr<Record>> records;
    std::vector<std::size_t> made;
    for (std::size_t i = 0; i < 20000; ++i) {
        records.push_back(make(i));
        made.push_back(i);
    }
    for (std::size_t i = 0; i < records.size(); i += 4) records[i].reset();
    for (std::size_t i = 0; i < records.size(); i += 4) {
        made[i] = 20000 + i;
        records[i] = make(made[i]);
    }
    // A copy takes arrays of its own.
    const Record copy = *records[5];
    records[5].reset();
    records[5] = make(99999);
    made[5] = 99999;
    check(copy, 5);
    for (std::size_t i = 0; i < records.size(); ++i) check(*records[i], made[i]);
}

// A row takes copies and moves of its own records, also when it grows to
// take them; copied and moved rows keep every record.
TEST(RecordMemory, RowsTakeTheirOwnRecordsAndCopyAndMoveWhole) {
    const auto record = [](std::string_view text) {
        Record r;
        r.tags = {Tag(0, "VERTEX"), Tag(1, text)};
        return r;
    };
    const auto texts = [](const SubRecords& row) {
        std::vector<std::string_view> out;
        for (const Record& r : row) out.push_back(r.tags.size() > 1 ? r.tags[1].value() : "");   // "": moved from
        return out;
    };
    SubRecords row;
    for (std::string_view t : {"a", "b", "c", "d"}) row.push_back(record(t));
    ASSERT_EQ(row.size(), 4u);
    row.push_back(row[1]);              // copied while the row grows
    row.push_back(std::move(row[2]));   // moved within the room it has
    row.reserve(row.size());
    while (row.size() < 8) row.push_back(record("e"));
    row.push_back(std::move(row[0]));   // moved while the row grows
    EXPECT_EQ(texts(row), (std::vector<std::string_view>{"", "b", "", "d", "b", "c", "e", "e", "a"}));
    EXPECT_THROW(row.at(row.size()), std::out_of_range);

    SubRecords copy;
    copy = row;
    row.clear();
    EXPECT_TRUE(row.empty());
    const SubRecords moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(texts(moved), (std::vector<std::string_view>{"", "b", "", "d", "b", "c", "e", "e", "a"}));
    row = moved;
    row = SubRecords(row);
    EXPECT_EQ(texts(row), texts(moved));
}

}  // namespace
}  // namespace talvo::cad
