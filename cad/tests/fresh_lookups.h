#pragma once
// The look-ups a document keeps beside its records, each compared with one
// read fresh from the records: the spatial index of each space (and the
// selections made through it), the model extents, the entity lists of each
// space and the kinds, the attribute definitions of each block, the handles,
// the paper extents from the batches' notes, the list of what changed and
// the revision. The fresh readings never ask the kept ones, and nothing here
// makes a kept look-up anew: a fault one step left behind stays to be found.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"
#include "cad/geometry.h"
#include "cad/procedures/drawn_view.h"
#include "cad/record_fields.h"
#include "common/text.h"

namespace talvo::cad::test {

inline std::string ShowBox(const Box3& b) {
    std::ostringstream s;
    s.precision(17);
    s << "(" << b.min.x << ", " << b.min.y << ", " << b.min.z << ")-(" << b.max.x << ", " << b.max.y << ", "
      << b.max.z << ")";
    return s.str();
}

inline bool SameBits(const Box3& a, const Box3& b) {
    return std::memcmp(&a.min, &b.min, sizeof a.min) == 0 && std::memcmp(&a.max, &b.max, sizeof a.max) == 0;
}

template <class T>
std::string ShowList(const std::vector<T>& v) {
    std::string s = "{";
    for (std::size_t i = 0; i < v.size() && i < 40; ++i) s += (i ? " " : "") + std::to_string(v[i]);
    return s + (v.size() > 40 ? " ...}" : "}");
}

// What HandleToObject and OrdinalOf must give, from one walk of the whole
// drawing: the first record of a handle in drawing order (an entity before
// its sub-records), then the blocks' entities; an entity's place in the
// list. Checked for every handle and record of the drawing, handles of
// none, and `gone` (handles that once were: of records dropped since).
inline std::string HandleLookupsDiffer(CadDoc& doc, const std::vector<std::uint64_t>& gone = {}) {
    std::unordered_map<std::uint64_t, const Record*> byHandle;
    std::unordered_map<const Record*, std::size_t> ordinals;
    const Record stray;
    std::vector<const Record*> records{&stray};
    const auto& ents = doc.drawing().entities;
    for (std::size_t i = 0; i < ents.size(); ++i) {
        byHandle.try_emplace(ents[i]->Handle(), ents[i].get());
        ordinals.emplace(ents[i].get(), i);
        records.push_back(ents[i].get());
        for (const Record& s : ents[i]->subs) {
            byHandle.try_emplace(s.Handle(), &s);
            records.push_back(&s);
        }
    }
    for (auto& b : doc.drawing().blocks)
        for (auto& e : b->entities) byHandle.try_emplace(e->Handle(), e.get());
    for (std::uint64_t h : gone) byHandle.try_emplace(h, nullptr);
    byHandle.try_emplace(0x7FFFFFFF, nullptr);
    byHandle.try_emplace(0xFFFFFFFFFFull, nullptr);
    for (const auto& [h, record] : byHandle)
        if (h != 0 && doc.HandleToObject(h).record() != record) {
            std::ostringstream s;
            s << "HandleToObject(" << std::hex << h << ") gives " << doc.HandleToObject(h).record() << ", a walk "
              << record;
            return s.str();
        }
    for (const Record* r : records) {
        const auto found = ordinals.find(r);
        const std::size_t fresh = found == ordinals.end() ? std::string::npos : found->second;
        if (doc.OrdinalOf(r) != fresh)
            return "OrdinalOf gives " + std::to_string(doc.OrdinalOf(r)) + ", a walk " + std::to_string(fresh);
    }
    return {};
}

// A record's own groups before its XData, and those of its sub-records,
// with the erased flags: what a change of its look would change. Read
// without splitting the record (as a save reads it).
inline std::string RecordContent(const Record& r) {
    std::string out = r.erased ? "erased\n" : "";
    std::vector<Tag> room;
    auto add = [&](const Record& one) {
        std::size_t n = 0;
        const Tag* t = one.tags.Peek(room, n);
        for (std::size_t i = 0; i < n && t[i].code != 1001; ++i) {
            out += std::to_string(t[i].code);
            out += ' ';
            out += t[i].value();
            out += '\n';
        }
    };
    add(r);
    for (const Record& s : r.subs) {
        out += s.erased ? "sub erased\n" : "sub\n";
        add(s);
    }
    return out;
}

// The kept look-ups of one document against fresh readings, step after
// step: the list of what changed and the revision are judged against the
// records as they were at the check before, and at checks further back.
class FreshLookups {
public:
    explicit FreshLookups(CadDoc& doc) : doc_(doc) { Remember(WriteDxfText(doc_.drawing())); }

    // "" when every kept look-up equals its fresh reading, else the first
    // that does not. `read`: the share of the look-ups asked this time
    // (those not asked are left to take in more changes before they are).
    std::string Differences(std::mt19937& rng, double read = 1) {
        std::uniform_real_distribution<double> unit(0, 1);
        auto ask = [&] { return read >= 1 || unit(rng) < read; };
        const std::string text = WriteDxfText(doc_.drawing());
        ReadNow();
        std::string fault = ChangesDiffer(text);
        if (fault.empty() && ask()) fault = SpacesDiffer();
        if (fault.empty() && ask()) fault = ExtentsDiffer();
        if (fault.empty() && ask()) fault = IndexDiffers(rng, 0.25);
        if (fault.empty() && ask()) fault = AttributeDefinitionsDiffer();
        if (fault.empty() && ask()) fault = HandleLookupsDiffer(doc_, Gone());
        if (fault.empty() && ask()) fault = PaperNotesDiffer();
        if (fault.empty() && ask() && unit(rng) < 0.25) fault = SelectionsDiffer(rng, text);
        Remember(text);
        return fault;
    }

    // Each check alone.

    // The live entities of each space in drawing order, and the kind of
    // every entity: its common type number read from its type in capitals,
    // and whether it lies in paper space.
    std::string SpacesDiffer() {
        const auto& ents = doc_.drawing().entities;
        for (bool paper : {false, true}) {
            std::vector<const Record*> fresh;
            for (const auto& e : ents)
                if (!e->erased && InPaperSpace(*e) == paper) fresh.push_back(e.get());
            if (doc_.SpaceEntities(paper) != fresh)
                return std::string("SpaceEntities(") + (paper ? "paper" : "model") + ") holds " +
                       std::to_string(doc_.SpaceEntities(paper).size()) + " entities, a walk " +
                       std::to_string(fresh.size());
        }
        const std::vector<std::uint8_t>& kinds = doc_.EntityKinds();
        if (kinds.size() != ents.size())
            return "EntityKinds holds " + std::to_string(kinds.size()) + " kinds for " + std::to_string(ents.size());
        for (std::size_t i = 0; i < ents.size(); ++i) {
            const std::string type = common::ToUpper(std::string(TrimBlanks(ents[i]->Type())));
            const std::uint32_t number = TagList::CommonTypeNumber(type);
            const auto fresh = std::uint8_t((number < CadDoc::kPaperKind ? number : 0) |
                                            (InPaperSpace(*ents[i]) ? CadDoc::kPaperKind : 0));
            if (kinds[i] != fresh)
                return "EntityKinds[" + std::to_string(i) + "] is " + std::to_string(kinds[i]) + ", the record's " +
                       std::to_string(fresh);
        }
        return {};
    }

    // The model extents to the bit, against a walk of every record.
    std::string ExtentsDiffer() {
        const Box3 kept = doc_.ModelExtents();
        Box3 fresh;
        BlockBoxCache blocks(doc_.drawing());
        for (const auto& e : doc_.drawing().entities)
            if (!e->erased && !InPaperSpace(*e))
                if (auto b = RecordBox(*e, blocks)) fresh.Add(*b);
        if (!SameBits(kept, fresh)) return "ModelExtents " + ShowBox(kept) + ", a walk " + ShowBox(fresh);
        return {};
    }

    // The index of each space asked at the corners of entities' boxes (and
    // just beyond them: of every entity that changed since the check
    // before and of a share `others` of the rest), at random windows, in a
    // grid and at the whole town, against the boxes of every entity read
    // anew; through QueryIndex and through Index.
    std::string IndexDiffers(std::mt19937& rng, double others = 1) {
        const auto& ents = doc_.drawing().entities;
        BlockBoxCache blocks(doc_.drawing());
        struct Read {
            std::optional<Box3> box;
            bool paper = false;
        };
        std::vector<Read> read(ents.size());
        Box3 all;
        for (std::size_t i = 0; i < ents.size(); ++i) {
            read[i].paper = InPaperSpace(*ents[i]);
            if (!ents[i]->erased) read[i].box = RecordBox(*ents[i], blocks);
            if (read[i].box) all.Add(*read[i].box);
        }
        auto meets = [](const Box3& a, const Box3& b) {
            return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
        };
        auto fresh = [&](const Box3& q, bool paper) {
            std::vector<std::uint32_t> out;
            for (std::size_t i = 0; i < read.size(); ++i)
                if (read[i].box && read[i].paper == paper && meets(*read[i].box, q)) out.push_back(std::uint32_t(i));
            return out;
        };
        std::vector<std::pair<Box3, bool>> queries;
        // The entities whose corners are asked at: those changed first, at
        // most kCorners of them and of the others (a command that drew
        // thousands is asked at a sample).
        constexpr std::size_t kCorners = 300;
        std::vector<std::size_t> changed, unchanged;
        std::uniform_real_distribution<double> unit(0, 1);
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (!read[i].box) continue;
            if (seen_.empty() || i >= seen_.front().contents.size() || i >= now_.size() ||
                now_[i] != seen_.front().contents[i])
                changed.push_back(i);
            else if (others >= 1 || unit(rng) < others) unchanged.push_back(i);
        }
        for (std::vector<std::size_t>* some : {&changed, &unchanged})
            if (some->size() > kCorners) {
                std::shuffle(some->begin(), some->end(), rng);
                some->resize(kCorners);
            }
        changed.insert(changed.end(), unchanged.begin(), unchanged.end());
        for (const std::size_t i : changed) {
            const Read& r = read[i];
            const Box3& b = *r.box;
            const Point3 below{std::nextafter(b.min.x, -1e300), std::nextafter(b.min.y, -1e300), 0};
            const Point3 above{std::nextafter(b.max.x, 1e300), std::nextafter(b.max.y, 1e300), 0};
            for (const Point3& p : {b.min, b.max, below, above}) queries.emplace_back(Box3{p, p}, r.paper);
        }
        if (!all.Empty()) {
            std::uniform_real_distribution<double> x(all.min.x - 5, all.max.x + 5), y(all.min.y - 5, all.max.y + 5);
            for (bool paper : {false, true}) {
                queries.emplace_back(all, paper);
                for (int k = 0; k < 8; ++k) {
                    Box3 q;
                    q.Add(Point3{x(rng), y(rng), 0});
                    q.Add(Point3{x(rng), y(rng), 0});
                    queries.emplace_back(q, paper);
                }
            }
        }
        if (!all.Empty()) {
            // A grid over the town: where a box kept too large shows.
            const double w = (all.max.x - all.min.x) / 12, h = (all.max.y - all.min.y) / 12;
            for (bool paper : {false, true})
                for (int i = 0; i < 12; ++i)
                    for (int j = 0; j < 12; ++j)
                        queries.emplace_back(Box3{{all.min.x + i * w, all.min.y + j * h, 0},
                                                  {all.min.x + (i + 1) * w, all.min.y + (j + 1) * h, 0}},
                                             paper);
        }
        // The entities one answer has and the other lacks, named.
        auto parted = [&](const std::vector<std::uint32_t>& kept, const std::vector<std::uint32_t>& walk) {
            std::vector<std::uint32_t> odd;
            std::set_symmetric_difference(kept.begin(), kept.end(), walk.begin(), walk.end(), std::back_inserter(odd));
            std::string out;
            for (std::uint32_t i : odd) {
                out += " " + std::to_string(i) + " " + std::string(ents[i]->Type());
                if (auto name = FieldText(*ents[i], ents[i]->Type() == "INSERT" ? 2 : 7)) out += " " + std::string(*name);
                if (read[i].box) out += " " + ShowBox(*read[i].box);
            }
            return out;
        };
        for (const auto& [q, paper] : queries) {
            const std::vector<std::uint32_t> kept = doc_.QueryIndex(q, paper), walk = fresh(q, paper);
            if (kept != walk)
                return std::string("QueryIndex(") + ShowBox(q) + (paper ? ", paper" : ", model") +
                       ") parts from a walk at" + parted(kept, walk);
        }
        const SpatialIndex& index = doc_.Index();
        for (std::size_t k = 0; k < queries.size(); k += 7) {
            const auto& [q, paper] = queries[k];
            if (index.Query(q, paper) != fresh(q, paper))
                return std::string("Index().Query(") + ShowBox(q) + ") gives " + ShowList(index.Query(q, paper)) +
                       ", a walk " + ShowList(fresh(q, paper));
        }
        return {};
    }

    // Every block's attribute definitions in order, erased ones included.
    std::string AttributeDefinitionsDiffer() {
        for (const auto& b : doc_.drawing().blocks) {
            std::vector<const Record*> fresh;
            for (const auto& e : b->entities)
                if (e->Type() == "ATTDEF") fresh.push_back(e.get());
            if (doc_.AttributeDefinitions(*b) != fresh)
                return "AttributeDefinitions(" + std::string(b->Name()) + ") holds " +
                       std::to_string(doc_.AttributeDefinitions(*b).size()) + ", the block " +
                       std::to_string(fresh.size());
        }
        return {};
    }

    // Paper space's extents from the boxes the batches noted, against every
    // entity read.
    std::string PaperNotesDiffer() {
        const std::size_t from = doc_.drawing().entities.empty() ? 0 : paperFrom_ % doc_.drawing().entities.size();
        ++paperFrom_;
        const Box3 noted = DrawnPaperExtents(doc_, from, true), read = DrawnPaperExtents(doc_, from, false);
        if (!SameBits(noted, read))
            return "DrawnPaperExtents from " + std::to_string(from) + ": noted " + ShowBox(noted) + ", read " +
                   ShowBox(read);
        return {};
    }

    // Selections of every mode through the kept index against the same on
    // the drawing written out and read back (a document that keeps nothing
    // yet), by handles.
    // `text`: the drawing as WriteDxfText writes it now.
    std::string SelectionsDiffer(std::mt19937& rng, const std::string& text) {
        CadDoc fresh(ReadDxfText(text, "fresh"), std::filesystem::path(), "fresh.dxf");
        std::uniform_real_distribution<double> x(-10, 210), y(-10, 160), size(1, 60);
        const SelectionFilter filters[] = {{}, {{0, "LINE"}}, {{0, "INSERT"}}, {{0, "TEXT"}, {8, "area"}},
                                           {{67, "1"}}, {{0, "LWPOLYLINE,POLYLINE"}}};
        auto handles = [](CadDoc& d, const std::function<void(SelectionSet&)>& fill) {
            SelectionSet s = d.SelectionSets().Add("fresh check");
            fill(s);
            std::vector<std::string> out;
            for (const Entity& e : s.Entities()) out.push_back(e.HandleText());
            s.Delete();
            return out;
        };
        for (int k = 0; k < 6; ++k) {
            const Point3 a{x(rng), y(rng), 0};
            const Point3 b{a.x + size(rng), a.y + size(rng), 0};
            const std::vector<Point3> polygon{a, {b.x, a.y, 0}, b, {a.x + 3, b.y, 0}};
            const SelectionFilter& f = filters[std::size_t(k) % std::size(filters)];
            const std::function<void(SelectionSet&)> fills[] = {
                [&](SelectionSet& s) { s.Select(SelectMode::Crossing, a, b, f); },
                [&](SelectionSet& s) { s.Select(SelectMode::Window, a, b, f); },
                [&](SelectionSet& s) { s.SelectByPolygon(SelectMode::Fence, polygon, f); },
                [&](SelectionSet& s) { s.SelectByPolygon(SelectMode::WindowPolygon, polygon, f); },
                [&](SelectionSet& s) { s.SelectByPolygon(SelectMode::CrossingPolygon, polygon, f); },
            };
            for (std::size_t mode = 0; mode < std::size(fills); ++mode) {
                const auto kept = handles(doc_, fills[mode]), read = handles(fresh, fills[mode]);
                if (kept != read)
                    return "selection " + std::to_string(mode) + " over " + ShowBox(Box3{a, b}) + " finds " +
                           std::to_string(kept.size()) + " entities, on the drawing read anew " +
                           std::to_string(read.size());
            }
        }
        return {};
    }

    // Since the check before, and since checks further back (readers that
    // fall behind): every entity whose look may have changed (its groups
    // before XData, its sub-records, erased) is listed by EntityChangesSince,
    // with the most its changes did (that its box or outline moved, where a
    // fresh reading of them differs), unless that says it cannot tell; a
    // changed layer, text style or block definition makes it unable to tell
    // unless the entry was added since (then NamesAddedSince names it), and
    // so does a switch of the active space. Any change of what a save writes
    // moves the revision and marks the drawing modified.
    std::string ChangesDiffer(const std::string& text) {
        if (text != text_) {
            if (seen_.empty() || doc_.Revision() == seen_.front().revision)
                return "the drawing changed but its revision did not";
            if (!doc_.Modified()) return "the drawing changed but is not marked modified";
        }
        for (const std::size_t lag : kLags) {
            if (seen_.size() < lag) break;
            std::string fault = ChangesSinceDiffer(seen_[lag - 1]);
            if (!fault.empty()) return "since " + std::to_string(lag) + " checks back: " + fault;
        }
        return {};
    }

private:
    // Handles seen at checks before that no record holds now (of records
    // replaced or dropped): they must not be found.
    std::vector<std::uint64_t> Gone() {
        std::unordered_set<std::uint64_t> now;
        for (const auto& e : doc_.drawing().entities) {
            now.insert(e->Handle());
            for (const Record& s : e->subs) now.insert(s.Handle());
        }
        for (const auto& b : doc_.drawing().blocks)
            for (const auto& e : b->entities) now.insert(e->Handle());
        std::vector<std::uint64_t> gone;
        for (std::uint64_t h : handlesSeen_)
            if (!now.count(h)) gone.push_back(h);
        handlesSeen_.insert(now.begin(), now.end());
        return gone;
    }

    // Layers, text styles and blocks by their NameKey, with their content.
    std::map<std::string, std::string> Entries() {
        std::map<std::string, std::string> out;
        for (auto [table, kind] : {std::pair{"LAYER", CadDoc::NameTable::Layer}, {"STYLE", CadDoc::NameTable::TextStyle}})
            if (const Table* t = doc_.drawing().FindTable(table))
                for (const auto& e : t->entries)
                    out[CadDoc::NameKey(kind, FieldText(*e, 2).value_or(""))] += RecordContent(*e);
        for (const auto& b : doc_.drawing().blocks) {
            std::string& content = out[CadDoc::NameKey(CadDoc::NameTable::Block, b->Name())];
            content += RecordContent(b->begin);
            for (const auto& e : b->entities) content += RecordContent(*e);
        }
        return out;
    }

    // Where an entity lies, to the bit: its box and outline read fresh
    // ("erased" for an erased one).
    static std::string Shape(const Record& r, BlockBoxCache& blocks) {
        if (r.erased) return "erased";
        std::string out;
        auto add = [&](const Point3& p) { out.append(reinterpret_cast<const char*>(&p), sizeof p); };
        if (const std::optional<Box3> b = RecordBox(r, blocks)) {
            add(b->min);
            add(b->max);
        }
        const Outline o = RecordOutline(r, blocks);
        out += "|" + std::to_string(int(o.kind));
        for (const auto& path : o.paths) {
            out += "|";
            for (const Point3& p : path) add(p);
        }
        return out;
    }

    // The contents and shapes of the entities now, while a check runs.
    void ReadNow() {
        now_.clear();
        shapesNow_.clear();
        BlockBoxCache blocks(doc_.drawing());
        for (const auto& e : doc_.drawing().entities) {
            now_.push_back(RecordContent(*e));
            shapesNow_.push_back(Shape(*e, blocks));
        }
    }

    // What the records were at a check.
    struct Seen {
        std::uint64_t revision = 0;
        ActiveSpaceKind space = ActiveSpaceKind::ModelSpace;
        std::vector<std::string> contents, shapes;   // by entity
        std::map<std::string, std::string> entries;  // see Entries
    };

    // The list of what changed since the check `before` against the records.
    std::string ChangesSinceDiffer(const Seen& before) {
        const auto changed = doc_.EntityChangesSince(before.revision, before.contents.size());
        if (!changed) return {};
        if (doc_.ActiveSpace() != before.space)
            return "the active space changed but EntityChangesSince lists " + std::to_string(changed->size()) +
                   " entities";
        const auto& ents = doc_.drawing().entities;
        // A block or style added since gives what named it another box.
        const bool renamed = doc_.BoxNamesAddedSince(before.revision);
        for (std::size_t i = 0; i < before.contents.size() && i < now_.size(); ++i) {
            if (now_[i] == before.contents[i]) continue;
            const auto listed =
                std::lower_bound(changed->begin(), changed->end(), i,
                                 [](const CadDoc::EntityChanged& c, std::size_t k) { return c.ordinal < k; });
            const std::string entity = "entity " + std::to_string(i) + " (" + std::string(ents[i]->Type()) + ")";
            if (listed == changed->end() || listed->ordinal != i) return entity + " changed but is not listed";
            if (!renamed && listed->what < Change::Geometry && shapesNow_[i] != before.shapes[i])
                return entity + " moved but is listed as changed in look alone";
        }
        const std::vector<std::string> added = doc_.NamesAddedSince(before.revision);
        for (const auto& [key, content] : Entries())
            if (auto was = before.entries.find(key); was != before.entries.end() && was->second != content &&
                                                     !std::binary_search(added.begin(), added.end(), key))
                return "the entry " + key + " changed but EntityChangesSince still lists " +
                       std::to_string(changed->size()) + " entities";
        return {};
    }

    void Remember(const std::string& text) {
        text_ = text;
        if (now_.size() != doc_.drawing().entities.size()) ReadNow();
        Seen now{doc_.Revision(), doc_.ActiveSpace(), std::move(now_), std::move(shapesNow_), Entries()};
        seen_.push_front(std::move(now));
        if (seen_.size() > kLags[std::size(kLags) - 1]) seen_.pop_back();
        now_.clear();
        shapesNow_.clear();
    }

    CadDoc& doc_;
    std::unordered_set<std::uint64_t> handlesSeen_;
    std::size_t paperFrom_ = 0;
    // The drawing as written at the check before.
    std::string text_;
    // The checks before, the latest first, as far back as the readers lag.
    static constexpr std::size_t kLags[] = {1, 4, 16};
    std::deque<Seen> seen_;
    std::vector<std::string> now_, shapesNow_;   // while a check runs
};

}  // namespace talvo::cad::test
