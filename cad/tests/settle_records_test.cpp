// Records settled after a command (Drawing::SettleRecords): tags split only
// to be read go back to their text or blob, tags made or changed stay split.
// Tags packed anew (TagList::Pack) must read and save exactly as the split
// tags did.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cad/dxf/dxf_io.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"

namespace talvo::cad {
namespace {

using Pairs = std::vector<std::pair<int, std::string>>;

// Peek may build the tags in room or hand back a pointer elsewhere, so room has to live until the
// loop is done. Values are copied into strings, so the pairs still hold after the list is packed,
// split or edited. Peek leaves a packed list packed, which the tests rely on when they check the
// form after comparing the tags.
Pairs PairsOf(const TagList& tags) {
    std::vector<Tag> room;
    std::size_t n = 0;
    const Tag* t = tags.Peek(room, n);
    Pairs out;
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(t[i].code, std::string(t[i].value()));
    return out;
}

// Each value is put in the drawing with Keep before a tag refers to it, so the tags don't depend
// on the caller's pairs. Use the result in records of the same drawing.
std::vector<Tag> TagsOf(Drawing& d, const Pairs& pairs) {
    std::vector<Tag> tags;
    for (const auto& [code, value] : pairs) tags.emplace_back(code, d.Keep(value));
    return tags;
}

// Records as commands make them, tag by tag: main record and sub-records.
struct Made {
    const char* what;
    Pairs tags;
    std::vector<Pairs> subs;
    // This speaks for the main record alone: the packing test expects sub-records to pack in all
    // cases, so a sub-record that cannot pack needs a change there too.
    bool packs = true;   // whether its text can stand for the tags
};

// The cases pair ordinary records with values that are easy to lose when rewritten: leading zeros,
// blanks, lower-case hex, an empty value, repeated codes and exponents. A case added here also
// goes through both the packing and the lookup checks.
std::vector<Made> MadeCases() {
    // 300 characters is more than one byte can count, while the 255 used beside it is the most a
    // byte can hold, so both sides of that limit are tried.
    const std::string wide(300, 'w');
    return {
        {"a line with a colour and a space flag",
         {{0, "LINE"}, {5, "2A"}, {330, "1F"}, {100, "AcDbEntity"}, {67, "1"}, {8, "Pipes"}, {62, "3"},
          {100, "AcDbLine"}, {10, "12.5"}, {20, "-0.1"}, {30, "0.0"}, {11, "1e+22"}, {21, "7"}, {31, "0"}},
         {}},
        {"a text with XData that holds a layer group",
         {{0, "TEXT"}, {5, "ABCDEF0123"}, {8, "Labels"}, {10, "5"}, {40, "2.5"}, {1, " blanks\tand ^J caret "},
          {7, "Slim"}, {1001, "TALVO"}, {1000, "12.50"}, {1070, "7"}, {8, "not the layer"}, {1040, "0.25"}},
         {}},
        {"an extension dictionary and reactors",
         {{0, "INSERT"}, {5, "1C4"}, {102, "{ACAD_XDICTIONARY"}, {360, "1C5"}, {102, "}"}, {102, "{ACAD_REACTORS"},
          {330, "1C6"}, {102, "}"}, {8, "0"}, {66, "1"}, {2, "MH"}, {10, "1"}, {20, "2"}, {30, "0"}},
         {{{0, "ATTRIB"}, {5, "1C7"}, {8, "0"}, {1, "MH-12"}, {2, "NAME"}, {10, "1"}},
          {{0, "ATTRIB"}, {5, "1C8"}, {8, "0"}, {1, ""}, {2, "LEVEL"}, {10, "1"}},
          {{0, "SEQEND"}, {5, "1C9"}, {8, "0"}}}},
        {"a polyline with vertices",
         {{0, "POLYLINE"}, {5, "FF"}, {8, "Profile"}, {66, "1"}, {70, "8"}},
         {{{0, "VERTEX"}, {5, "100"}, {8, "Profile"}, {10, "0.1"}, {20, "0.2"}},
          {{0, "VERTEX"}, {5, "101"}, {8, "Profile"}, {10, "1e-07"}, {20, "123456789012345.6"}},
          {{0, "SEQEND"}, {5, "102"}, {8, "Profile"}}}},
        {"handles and numbers a handle would not write back",
         {{0, "HATCH"}, {5, "0A"}, {330, "1a"}, {340, "0"}, {360, "FFFFFFFFFFFFFFFFF"}, {8, "Hatch"}, {70, " 1"},
          {71, "007"}, {3, wide}, {3, std::string(255, 'x')}, {3, ""}, {1200, "wide code"}, {-5, "negative"}},
         {}},
        {"a type of no common kind and no layer group", {{0, "WIPEOUT"}, {67, "0"}, {10, "-1e-7"}}, {}},
        {"a value with a line break", {{0, "MTEXT"}, {5, "3E"}, {8, "0"}, {1, "two\nlines"}}, {}, false},
        {"a type with blanks around it", {{0, " LINE "}, {5, "3F"}, {8, "0"}}, {}, false},
    };
}

// Entities are added in the order of the cases, and the tests rely on d.entities[i] belonging to
// cases[i].
Drawing DrawingOf(const std::vector<Made>& cases) {
    Drawing d;
    d.hasEntities = true;
    for (const Made& c : cases) {
        // The reference is to the record on the heap, so it stays good when the entity vector
        // grows.
        Record& r = *d.entities.emplace_back(std::make_unique<Record>());
        r.tags = TagsOf(d, c.tags);
        for (const Pairs& sub : c.subs) r.subs.emplace_back().tags = TagsOf(d, sub);
    }
    return d;
}

// Every record and sub-record as the plain split form gives it.
std::vector<Pairs> Everything(const Drawing& d) {
    // The list is flat: a record, then its sub-records, then the next record. An index into it is
    // therefore not an entity index. With three sub-records on entity 0 and none on entity 1,
    // entity 2 is found at index 5.
    std::vector<Pairs> out;
    for (const RecordPtr& r : d.entities) {
        out.push_back(PairsOf(r->tags));
        for (const Record& s : r->subs) out.push_back(PairsOf(s.tags));
    }
    return out;
}

// The saved text and the tags are taken while the records are still split, and each later form is
// held against these two. The order matters: made records are settled first, then packed, then
// asked questions, then split and settled again.
TEST(SettleRecords, PacksMadeRecordsAsTheirTagsRead) {
    const std::vector<Made> cases = MadeCases();
    Drawing d = DrawingOf(cases);
    const std::string saved = WriteDxfText(d);
    const std::vector<Pairs> tags = Everything(d);

    // Settling leaves made records as they are.
    d.SettleRecords();
    // These records were built from tags and have no earlier text or blob to return to, so
    // settling has nothing to put back.
    for (const RecordPtr& r : d.entities) EXPECT_FALSE(r->tags.Unsplit());
    EXPECT_EQ(WriteDxfText(d), saved);

    // Settling leaves made records split, so the test packs them by calling Pack itself,
    // sub-records one by one.
    for (RecordPtr& r : d.entities) {
        r->tags.Pack(d.Packed());
        for (Record& s : r->subs) s.tags.Pack(d.Packed());
    }
    EXPECT_EQ(WriteDxfText(d), saved);
    EXPECT_EQ(Everything(d), tags);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Record& r = *d.entities[i];
        // Two cases are expected to stay split: "two\nlines" would read back as two lines, and "
        // LINE " has blanks around its type.
        EXPECT_EQ(r.tags.IsPacked(), cases[i].packs);
        EXPECT_FALSE(r.tags.MadeAsPacked()) << "told apart from a batch's record";
        for (const Record& s : r.subs) EXPECT_TRUE(s.tags.IsPacked());
    }
    // Asked questions of, packed records stay packed; their answers are the tags'.
    Drawing fresh = DrawingOf(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // NotedHead and FindUnsplit are put to the unsplit form, which the cases that do not pack
        // lack.
        if (!cases[i].packs) continue;
        const Record& r = *d.entities[i];
        // The expected answers come from a second drawing that was never packed, so working them
        // out cannot change the form of the record under test.
        const Record& plain = *fresh.entities[i];
        EXPECT_EQ(r.Type(), plain.Type());
        EXPECT_EQ(InPaperSpace(r), InPaperSpace(plain)) << cases[i].what;
        const TagList::Head head = r.tags.NotedHead();
        // The record with XData has two tags of code 8, and the layer is the first, "Labels", not
        // the one after 1001. The WIPEOUT has none, so its head must give no layer rather than an
        // empty one.
        const Tag* layer = plain.Find(8);
        EXPECT_TRUE(head.noted);
        EXPECT_EQ(head.layer, layer ? std::optional(layer->value()) : std::nullopt) << cases[i].what;
        // A code that occurs more than once is asked for again each time and must give the same
        // answer as Find: the HATCH asks three times for code 3. A code for which Find gives
        // nothing must give nothing here as well.
        for (const auto& [code, value] : cases[i].tags) {
            // The room is declared outside the comparison so that an answer pointing into it is
            // still good when compared.
            ValueRoom room;
            const Tag* want = plain.Find(code);
            EXPECT_EQ(r.tags.FindUnsplit(code, room), want ? std::optional(want->value()) : std::nullopt)
                << cases[i].what << " " << code;
        }
        EXPECT_TRUE(r.tags.IsPacked());
    }
    // Split again by a read, they go back to the same blob: settling after
    // every command keeps no second copy.
    std::vector<const char*> blobs;
    // The address of the blob stands for its identity. Cases that did not pack are noted as null
    // and must be null again after settling.
    for (const RecordPtr& r : d.entities) blobs.push_back(r->tags.IsPacked() ? r->tags.Packed().data() : nullptr);
    // Asking for data() splits the list, which gives SettleRecords something to put back.
    for (const RecordPtr& r : d.entities) (void)r->tags.data();
    d.SettleRecords();
    // These are plain pointer comparisons, so a new blob with equal bytes would fail.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(d.entities[i]->tags.IsPacked() ? d.entities[i]->tags.Packed().data() : nullptr, blobs[i])
            << cases[i].what;
    EXPECT_EQ(WriteDxfText(d), saved);
}

// Each way to change split tags, from a record as read, one a batch packed
// and one packed by settling: the change is what the record reads and
// saves afterwards, and one not changed goes back to the very form it had.
TEST(SettleRecords, KeepsEditsAndGivesBackWhatWasOnlyRead) {
    // The TEXT is the record that gets edited, and the LINE before it is left alone as a control.
    // The TEXT's tags are, by position: 0 type, 1 handle, 2 layer, 3 x, 4 height, 5 content, then
    // two of XData.
    const std::string text =
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nLINE\n  5\n2A\n  8\nPipes\n 10\n1.0\n 20\n2.0\n 11\n3.0\n 21\n4.0\n"
        "  0\nTEXT\n  5\n2B\n  8\nLabels\n 10\n1.0\n 40\n2.5\n  1\nMH-1\n1001\nTALVO\n1000\nx\n"
        "  0\nENDSEC\n  0\nEOF\n";
    struct Edit {
        const char* what;
        // The drawing is passed along because new values must be put in it with Keep. The lambdas
        // capture nothing, so they convert to this plain function pointer.
        void (*edit)(Drawing&, Record&);
        bool goesBack;   // to the very form it had
    };
    // Whether a record goes back depends on what its tags say at settling, not on whether they
    // were written to. Erasing at position 2 removes the layer, and inserting at position 3 puts
    // the colour right after it.
    const std::vector<Edit> edits = {
        {"only read", [](Drawing&, Record& r) { (void)r.Find(8); }, true},
        {"a value set", [](Drawing& d, Record& r) { *r.Find(8) = Tag(8, d.Keep("Moved")); }, false},
        {"a value set and set back",
         [](Drawing& d, Record& r) {
             // The pointer is used for both writes with no change to the list's length between
             // them, so it stays valid. The old tag is copied before it is overwritten.
             Tag* t = r.Find(8);
             const Tag was = *t;
             *t = Tag(8, d.Keep("Moved"));
             *t = was;
         },
         true},
        {"a value set to the same text elsewhere", [](Drawing& d, Record& r) { *r.Find(8) = Tag(8, d.Keep("Labels")); },
         true},
        {"a tag added (the room grows)", [](Drawing& d, Record& r) { r.tags.push_back(Tag(1000, d.Keep("more"))); },
         false},
        {"a tag erased", [](Drawing&, Record& r) { r.tags.erase(r.tags.begin() + 2); }, false},
        {"a tag put in", [](Drawing& d, Record& r) { r.tags.insert(r.tags.begin() + 3, Tag(62, d.Keep("5"))); },
         false},
        {"all tags replaced by the same",
         [](Drawing&, Record& r) {
             // The tags are copied out first, so the list is not assigned from its own storage.
             // Assigning a plain vector replaces the tags but keeps the form the list came from,
             // so equal tags can go back to it.
             const std::vector<Tag> same(r.tags.begin(), r.tags.end());
             r.tags = same;
         },
         true},
        {"all tags replaced by a copy of another list",
         [](Drawing&, Record& r) {
             // Here the text is the same too, but assigning a TagList takes over the other list
             // whole. That list was built from tags and has no text or blob, so the record stays
             // split.
             TagList copy;
             copy = std::vector<Tag>(r.tags.begin(), r.tags.end());
             r.tags = copy;
         },
         false},
        {"the handle changed", [](Drawing& d, Record& r) { *r.Find(5) = Tag(5, d.Keep("7F")); }, false},
    };
    enum class From { Read, Batch, Settled };
    for (const From from : {From::Read, From::Batch, From::Settled}) {
        for (const auto& [what, edit, goesBack] : edits) {
            SCOPED_TRACE(std::string(what) + (from == From::Read ? " of a record read" : from == From::Batch
                                                                                            ? " of a batch's record"
                                                                                            : " of a settled record"));
            // Each pairing of start and edit reads a new drawing, so no edit or settled form
            // carries over to the next.
            Drawing d = ReadDxfText(text, "settle");
            if (from == From::Batch) {
                // The same records as a batch packs them.
                for (RecordPtr& r : d.entities) {
                    RecordText made;
                    for (const Tag& t : r->tags) {
                        // Numbers pass through a double, so "1.0" may come out spelled
                        // differently. That does no harm, as the expected text and tags are taken
                        // after this conversion.
                        const bool number = t.code == 10 || t.code == 20 || t.code == 11 || t.code == 21 || t.code == 40;
                        if (number) made.Real(t.code, std::stod(std::string(t.value())));
                        else if (t.code == 0 || t.code == 8) made.Put(t.code, t.value());
                        else made.Add(t.code, t.value());
                    }
                    *r = made.Keep(d, r->Handle());
                }
            } else if (from == From::Settled) {
                // The records are split first, since settling acts on split ones.
                for (RecordPtr& r : d.entities) (void)r->tags.data();
                d.SettleRecords();
            }
            // The copy is made before the edit and has to outlive the checks: form is a view into
            // it, and its address is what the settled record is compared with.
            const TagList before = d.entities[1]->tags;   // its form, shared
            const bool wasText = before.IsText();
            const std::string_view form = wasText ? before.Text() : before.Packed();
            // An empty view could have a null address, and the address check further down would
            // then prove nothing.
            ASSERT_FALSE(form.empty());

            Record& r = *d.entities[1];
            edit(d, r);
            // The expected text, tags and handle are read between the edit and the settling, so
            // they include the edit and show whether settling alone alters anything.
            const std::string saved = WriteDxfText(d);
            const Pairs tags = PairsOf(r.tags);
            const std::uint64_t handle = r.Handle();
            d.SettleRecords();
            EXPECT_EQ(WriteDxfText(d), saved);
            EXPECT_EQ(PairsOf(r.tags), tags);
            EXPECT_EQ(r.Handle(), handle);
            EXPECT_EQ(d.entities[0]->tags.Unsplit(), true) << "a record not split stays as it was";
            if (goesBack) {
                EXPECT_EQ(r.tags.IsText(), wasText);
                // Same address, not just same text: the record must take back the old form and not
                // build another.
                EXPECT_EQ(wasText ? r.tags.Text().data() : r.tags.Packed().data(), form.data());
                EXPECT_EQ(r.tags.MadeAsPacked(), from == From::Batch);
            } else {
                EXPECT_FALSE(r.tags.Unsplit()) << "a changed record stays split";
            }
        }
    }
}

// The picture is built by several threads at once, each reading its own
// entities, and reading a polyline's vertices splits them. Records packed by
// settling or by a batch split side by side must each get their own tags.
TEST(SettleRecords, PackedRecordsSplitSideBySideKeepTheirOwnTags) {
    Drawing d;
    d.hasEntities = true;
    // Half are polylines with three vertices each and half are single texts, which makes 1500 * 4
    // + 1500 = 7500 tag lists to split.
    constexpr int kRecords = 3000;
    for (int i = 0; i < kRecords; ++i) {
        // The record's number goes into its values so that tags landing in the wrong record show
        // up. For i = 12 the outline's handle is "112", its vertices' are "2120" to "2122", and
        // the first vertex has x "12.0".
        const std::string n = std::to_string(i);
        if (i % 2 == 0) {
            // Made tag by tag, as an outline with its vertices, then settled.
            Record& r = *d.entities.emplace_back(std::make_unique<Record>());
            r.tags = TagsOf(d, {{0, "POLYLINE"}, {5, "1" + n}, {8, "Area-pline"}, {66, "1"}, {70, "1"}});
            for (int k = 0; k < 3; ++k)
                r.subs.emplace_back().tags = TagsOf(d, {{0, "VERTEX"}, {5, "2" + n + std::to_string(k)},
                                                        {330, "1" + n}, {8, "Area-block"}, {10, n + "." + std::to_string(k)},
                                                        {20, std::to_string(k) + "." + n}, {40, "0.3"}, {41, "0.3"}});
        } else {
            // As a batch packs it: numbers in binary, their texts made when split.
            RecordText made;
            made.Put(0, "TEXT");
            made.Handle(5, 0x30000 + std::uint64_t(i));
            made.Put(8, "Labels");
            // Adding 0.125 or subtracting 0.5 is exact in binary at this size, so for i = 1 the
            // values are exactly 1.125 and -1.5.
            made.Real(10, i + 0.125);
            made.Real(20, -i - 0.5);
            made.Int(71, i);
            made.Add(1, "MH-" + n);
            *d.entities.emplace_back(std::make_unique<Record>()) = made.Keep(d, 0x30000 + std::uint64_t(i));
        }
    }
    for (RecordPtr& r : d.entities) {
        r->tags.Pack(d.Packed());
        for (Record& s : r->subs) s.tags.Pack(d.Packed());
    }
    // The expected tags are read while the lists are packed. The assertions after it make sure
    // this reading split none of them, or the threads would have nothing left to do.
    const std::vector<Pairs> tags = Everything(d);
    for (const RecordPtr& r : d.entities) {
        ASSERT_TRUE(r->tags.IsPacked());
        for (const Record& s : r->subs) ASSERT_TRUE(s.tags.IsPacked());
    }

    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&d, t] {
            // Thread t takes records t, t + 6, t + 12 and so on, 500 in all, so no record is
            // touched by two threads. As 6 is even, threads 0, 2 and 4 get outlines and 1, 3 and 5
            // get texts, and both kinds are split at the same time.
            for (std::size_t i = std::size_t(t); i < d.entities.size(); i += kThreads) {
                const Record& r = *d.entities[i];
                (void)r.tags.size();
                for (const Record& s : r.subs) (void)s.tags.size();
            }
        });
    // The threads must be joined before the main thread looks at the lists they wrote.
    for (std::thread& t : threads) t.join();
    for (const RecordPtr& r : d.entities) EXPECT_FALSE(r->tags.Unsplit());
    const std::vector<Pairs> split = Everything(d);
    ASSERT_EQ(split.size(), tags.size());
    std::size_t wrong = 0;
    // The count goes up for each mismatch but just the first is reported, to keep a bad run
    // readable. The number shown is a place in the flat list, not an entity index.
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (split[i] != tags[i] && wrong++ == 0) ADD_FAILURE() << "record " << i << " (and maybe more) split wrong";
    EXPECT_EQ(wrong, 0u);
}

// Threads read a drawing's tables and blocks side by side only once these
// are split (the first read of a record as read writes it): every record
// of them is, sub-records too, while the entities, each of which one thread
// reads alone, stay as read.
TEST(SplitSharedRecords, SplitsEveryTableAndBlockRecordAndNoEntity) {
    // The block and the entities both hold an INSERT with attributes, and the block a POLYLINE
    // too, so sub-records are covered on the side that must be split and on the side that must
    // not.
    const std::string text =
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\n0\n 62\n7\n"
        "  0\nLAYER\n  2\nPipes\n 62\n3\n  0\nENDTAB\n  0\nTABLE\n  2\nSTYLE\n"
        "  0\nSTYLE\n  2\nSlim\n 41\n0.8\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nMH\n 10\n0\n 20\n0\n"
        "  0\nINSERT\n  8\n0\n 66\n1\n  2\nLID\n 10\n0\n 20\n0\n"
        "  0\nATTRIB\n  8\n0\n  1\nMH-1\n  2\nNAME\n 10\n0\n 20\n0\n  0\nSEQEND\n  8\n0\n"
        "  0\nPOLYLINE\n  8\n0\n 66\n1\n 70\n1\n  0\nVERTEX\n  8\n0\n 10\n0\n 20\n0\n"
        "  0\nVERTEX\n  8\n0\n 10\n1\n 20\n0\n  0\nSEQEND\n  8\n0\n"
        "  0\nENDBLK\n  8\n0\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nINSERT\n  8\nPipes\n 66\n1\n  2\nMH\n 10\n5\n 20\n5\n"
        "  0\nATTRIB\n  8\nPipes\n  1\nMH-2\n  2\nNAME\n 10\n5\n 20\n5\n  0\nSEQEND\n  8\nPipes\n"
        "  0\nLINE\n  8\nPipes\n 10\n1\n 20\n2\n 11\n3\n 21\n4\n  0\nENDSEC\n  0\nEOF\n";
    const Drawing d = ReadDxfText(text, "shared");
    auto split = [](const Record& r) {
        bool all = !r.tags.Unsplit();
        for (const Record& s : r.subs) all = all && !s.tags.Unsplit();
        return all;
    };
    // This is not the opposite of split: a record split while its sub-records are not fails both
    // checks.
    auto asRead = [](const Record& r) {
        bool all = r.tags.Unsplit();
        for (const Record& s : r.subs) all = all && s.tags.Unsplit();
        return all;
    };
    ASSERT_EQ(d.tables.size(), 2u);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_FALSE(split(*d.blocks[0]->entities[0])) << "read as text";
    // The call works on the const drawing itself, as the address check shows, and not on a copy.
    // It has to come before the loops below, which look at what it did.
    EXPECT_EQ(&d.SplitSharedRecords().drawing(), &d);
    // A table's opening and closing records are held apart from its entries, so they are checked
    // on their own, as are a block's.
    for (const Table& t : d.tables) {
        EXPECT_TRUE(split(t.head));
        for (const RecordPtr& e : t.entries) EXPECT_TRUE(split(*e)) << e->Type();
        EXPECT_TRUE(split(t.end));
    }
    const Block& b = *d.blocks[0];
    EXPECT_TRUE(split(b.begin));
    EXPECT_EQ(b.entities.size(), 2u);
    for (const RecordPtr& e : b.entities) EXPECT_TRUE(split(*e)) << e->Type();
    EXPECT_TRUE(split(b.end));
    ASSERT_EQ(d.entities.size(), 2u);
    for (const RecordPtr& e : d.entities) EXPECT_TRUE(asRead(*e)) << e->Type();
}

}  // namespace
}  // namespace talvo::cad
