// An item keeps what few items have apart from itself, and up to two
// points within itself: whatever is set, in any order, reads back as a
// plain record of every field would, through copies and moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plan/picture/plan_items.h"

namespace talvo::picture {
namespace {

// Every field of an item, each held on its own.
struct Plain {
    std::vector<PlanPoint> points;
    double radius = 0, startAngle = 0, endAngle = 0;
    double height = 0, rotation = 0, widthFactor = 1, pitch = 0, fitWidth = 0;
    int hAlign = 0, vAlign = 0;
    std::string text;
    std::vector<std::uint32_t> ringEnds;
    std::shared_ptr<const PlanInstance> instance;
};

bool Bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSame(const PlanItem& item, const Plain& plain, const std::string& where) {
    ASSERT_EQ(item.points.size(), plain.points.size()) << where;
    for (std::size_t i = 0; i < plain.points.size(); ++i) {
        EXPECT_EQ(item.points[i].x, plain.points[i].x) << where;
        EXPECT_EQ(item.points[i].y, plain.points[i].y) << where;
    }
    const std::pair<double, double> numbers[] = {
        {item.Radius(), plain.radius},     {item.StartAngle(), plain.startAngle},
        {item.EndAngle(), plain.endAngle}, {item.Height(), plain.height},
        {item.Rotation(), plain.rotation}, {item.WidthFactor(), plain.widthFactor},
        {item.Pitch(), plain.pitch},       {item.FitWidth(), plain.fitWidth}};
    for (std::size_t k = 0; k < std::size(numbers); ++k)
        EXPECT_TRUE(Bits(numbers[k].first, numbers[k].second))
            << where << ": number " << k << " " << numbers[k].first << " for " << numbers[k].second;
    EXPECT_EQ(item.HAlign(), plain.hAlign) << where;
    EXPECT_EQ(item.VAlign(), plain.vAlign) << where;
    EXPECT_EQ(item.Text(), plain.text) << where;
    EXPECT_EQ(std::vector<std::uint32_t>(item.RingEnds().begin(), item.RingEnds().end()), plain.ringEnds) << where;
    EXPECT_EQ(item.Instance(), plain.instance) << where;
}

// A small count or alignment made of a step's value.
int Small(double v) { return int(std::clamp(v, -2.0, 5.0)); }

// Each step sets one field, or changes the points, of both.
using Step = void (*)(PlanItem&, Plain&, double);
const Step kSteps[] = {
    [](PlanItem& i, Plain& p, double v) { i.SetRadius(v), p.radius = v; },
    [](PlanItem& i, Plain& p, double v) { i.SetStartAngle(v), p.startAngle = v; },
    [](PlanItem& i, Plain& p, double v) { i.SetEndAngle(v), p.endAngle = v; },
    [](PlanItem& i, Plain& p, double v) { i.SetHeight(v), p.height = v; },
    [](PlanItem& i, Plain& p, double v) { i.SetRotation(v), p.rotation = v; },
    [](PlanItem& i, Plain& p, double v) { i.SetWidthFactor(v), p.widthFactor = v; },
    [](PlanItem& i, Plain& p, double v) { i.SetPitch(v), p.pitch = v; },
    [](PlanItem& i, Plain& p, double v) { i.SetFitWidth(v), p.fitWidth = v; },
    [](PlanItem& i, Plain& p, double v) {
        // The whole look at once, one number of it kept as it was.
        PlanItemExtra::Look look{v, -v, p.widthFactor, 0.5 * v, 2 * v};
        i.SetLook(look);
        p.height = look.height, p.rotation = look.rotation, p.pitch = look.pitch, p.fitWidth = look.fitWidth;
    },
    [](PlanItem& i, Plain& p, double v) { i.SetHAlign(Small(v) % 3), p.hAlign = Small(v) % 3; },
    [](PlanItem& i, Plain& p, double v) { i.SetVAlign(Small(v) % 4), p.vAlign = Small(v) % 4; },
    [](PlanItem& i, Plain& p, double v) {
        // Empty, short and longer than any room kept in place.
        const int n = Small(v);
        const std::string text = n < 1 ? "" : n < 2 ? "MH7" : std::string(std::size_t(n * 7), 'k') + "\n\xC3\xA9";
        i.SetText(text), p.text = text;
    },
    [](PlanItem& i, Plain& p, double v) {
        std::vector<std::uint32_t> ends;
        for (int k = 0; k < Small(v); ++k) ends.push_back(std::uint32_t(3 * (k + 1)));
        i.SetRingEnds(ends), p.ringEnds = ends;
    },
    [](PlanItem& i, Plain& p, double v) {
        auto instance = v < 1 ? nullptr : std::make_shared<const PlanInstance>();
        i.SetInstance(instance), p.instance = instance;
    },
    [](PlanItem& i, Plain& p, double v) {
        i.points.push_back({v, -v}), p.points.push_back({v, -v});
    },
    [](PlanItem& i, Plain& p, double) {
        if (!p.points.empty()) i.points.pop_back(), p.points.pop_back();
    },
    [](PlanItem& i, Plain& p, double v) {
        i.points = {{v, 1}}, p.points = {{v, 1}};
    },
    [](PlanItem& i, Plain&, double) { i = PlanItem(i); },             // a copy of itself
    [](PlanItem& i, Plain&, double) {
        const PlanItem& same = i;
        i = same;
    },
    [](PlanItem& i, Plain&, double) { PlanItem moved(std::move(i)); i = std::move(moved); },
};

// Random sequences of steps, each item checked against its plain record
// after each step and its copies at the end.
void ExpectRandomStepsReadBack(int rounds) {
    // Values that are the fields' defaults (nothing to keep), signed zeros
    // (kept to the bit) and others.
    const double values[] = {0.0, -0.0, 1.0, 2.5, 3.75, -7.0, 1e300};
    std::mt19937 random(20261216);
    for (int round = 0; round < rounds; ++round) {
        PlanItem item;
        Plain plain;
        std::vector<PlanItem> copies;
        std::vector<Plain> plainCopies;
        const int steps = 1 + int(random() % 24);
        for (int s = 0; s < steps; ++s) {
            const std::size_t step = random() % std::size(kSteps);
            const double v = values[random() % std::size(values)];
            kSteps[step](item, plain, v);
            ExpectSame(item, plain, "round " + std::to_string(round) + " step " + std::to_string(s));
            if (random() % 4 == 0) {
                copies.push_back(item);
                plainCopies.push_back(plain);
            }
        }
        // Copies taken on the way keep what was set then.
        for (std::size_t c = 0; c < copies.size(); ++c) {
            ExpectSame(copies[c], plainCopies[c], "round " + std::to_string(round) + " copy " + std::to_string(c));
            PlanItem assigned;
            assigned = copies[c];
            ExpectSame(assigned, plainCopies[c], "assigned copy");
        }
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(PlanItem, FieldsReadBackAsSetInAnyOrderThroughCopiesAndMoves) { ExpectRandomStepsReadBack(400); }

// Texts share their looks: past the bound of looks kept for all, a text
// keeps its own, and every one reads back as set, whichever way it is held.
TEST(PlanItem, TextsOfManyLooksReadBackAsSetPastTheSharedOnes) {
    constexpr int kLooks = 70000;   // more than are ever shared
    std::vector<PlanItem> items(kLooks);
    std::vector<Plain> plain(kLooks);
    auto height = [](int k) { return 0.5 + k * 1e-3; };
    for (int k = 0; k < kLooks; ++k) {
        PlanItem& item = items[std::size_t(k)];
        Plain& p = plain[std::size_t(k)];
        // Text first or look first, a rotation shared by many.
        if (k % 2) item.SetText("MH" + std::to_string(k)), p.text = "MH" + std::to_string(k);
        item.SetHeight(height(k)), p.height = height(k);
        item.SetRotation(k % 3 * 45.0), p.rotation = k % 3 * 45.0;
        item.SetHAlign(k % 3), p.hAlign = k % 3;
        if (k % 2 == 0) item.SetText("P" + std::to_string(k)), p.text = "P" + std::to_string(k);
    }
    for (int k = 0; k < kLooks; k += 97)
        ExpectSame(items[std::size_t(k)], plain[std::size_t(k)], "made " + std::to_string(k));
    // Changed after, and copied: the copy keeps the look, the item the change.
    for (int k = 0; k < kLooks; k += 7) {
        PlanItem& item = items[std::size_t(k)];
        Plain& p = plain[std::size_t(k)];
        const PlanItem copy = item;
        const Plain plainCopy = p;
        item.SetWidthFactor(0.8), p.widthFactor = 0.8;
        item.SetHeight(2.5), p.height = 2.5;
        item.SetText("changed"), p.text = "changed";
        ExpectSame(copy, plainCopy, "copy " + std::to_string(k));
        ExpectSame(item, p, "changed " + std::to_string(k));
        if (HasFailure()) return;
    }
    // Back to a look that is shared, from one of its own.
    for (int k = 1; k < kLooks; k += 11) {
        PlanItem& item = items[std::size_t(k)];
        Plain& p = plain[std::size_t(k)];
        item.SetWidthFactor(1), p.widthFactor = 1;
        item.SetRotation(0), p.rotation = 0;
        item.SetHAlign(0), p.hAlign = 0;
        item.SetHeight(height(0)), p.height = height(0);
    }
    for (int k = 0; k < kLooks; ++k)
        ExpectSame(items[std::size_t(k)], plain[std::size_t(k)], "item " + std::to_string(k));
    // Any sequence of changes, with looks now mostly not shared.
    ExpectRandomStepsReadBack(400);
}

// Only whole looks join those texts share, each once: texts set number by
// number pass through looks no text keeps, which would fill the table for
// good; past its bound, whole looks are a text's own.
TEST(PlanItem, OnlyWholeLooksAreSharedAndEachOnce) {
    const std::size_t before = SharedLookCount();
    constexpr int kTexts = 3000;
    std::vector<PlanItem> items(kTexts);
    std::vector<Plain> plain(kTexts);
    for (int k = 0; k < kTexts; ++k) {
        PlanItem& item = items[std::size_t(k)];
        Plain& p = plain[std::size_t(k)];
        item.SetText("N" + std::to_string(k)), p.text = "N" + std::to_string(k);
        item.SetHeight(7777.0 + k), p.height = 7777.0 + k;
        item.SetRotation(0.25 * k), p.rotation = 0.25 * k;
        item.SetWidthFactor(0.75), p.widthFactor = 0.75;
        item.SetPitch(3.5 + k), p.pitch = 3.5 + k;
        item.SetFitWidth(k % 2 ? 0.0 : 9.0 + k), p.fitWidth = k % 2 ? 0.0 : 9.0 + k;
    }
    EXPECT_EQ(SharedLookCount(), before) << "numbers set one by one";
    // Ten finished looks over all of them: ten added, whatever held them before.
    for (int k = 0; k < kTexts; ++k) {
        const PlanItemExtra::Look look{8888.0 + k % 10, 15, 0.9, 0, 0};
        items[std::size_t(k)].SetLook(look);
        Plain& p = plain[std::size_t(k)];
        p.height = look.height, p.rotation = look.rotation, p.widthFactor = look.widthFactor;
        p.pitch = look.pitch, p.fitWidth = look.fitWidth;
    }
    EXPECT_EQ(SharedLookCount(), before + 10);
    // One number changed, then changed back: the shared look is found again,
    // and the passing one not kept.
    for (int k = 0; k < kTexts; k += 3) {
        items[std::size_t(k)].SetRotation(16);
        items[std::size_t(k)].SetRotation(15);
    }
    EXPECT_EQ(SharedLookCount(), before + 10);
    for (int k = 0; k < kTexts; ++k) ExpectSame(items[std::size_t(k)], plain[std::size_t(k)], "text " + std::to_string(k));
    // Copies keep the look.
    const std::vector<PlanItem> copies = items;
    for (int k = 0; k < kTexts; k += 7) ExpectSame(copies[std::size_t(k)], plain[std::size_t(k)], "copy");
    // Enough finished looks to fill the table: those past it are the texts'
    // own, and read back the same.
    constexpr int kMany = 70000;
    std::vector<PlanItem> many(kMany);
    for (int k = 0; k < kMany; ++k) {
        many[std::size_t(k)].SetText("M");
        many[std::size_t(k)].SetLook({0.5 + k * 1e-3, 30, 1, 0, 0});
    }
    const std::size_t full = SharedLookCount();
    EXPECT_LT(full, before + 10 + kMany);
    many.front().SetLook({12345.5, 1, 1, 0, 0});
    EXPECT_EQ(SharedLookCount(), full);
    EXPECT_EQ(many.front().Height(), 12345.5);
    for (int k = 1; k < kMany; ++k) {
        ASSERT_EQ(many[std::size_t(k)].Height(), 0.5 + k * 1e-3) << k;
        ASSERT_EQ(many[std::size_t(k)].Rotation(), 30) << k;
        ASSERT_EQ(many[std::size_t(k)].Text(), "M") << k;
    }
}

TEST(PlanItem, TextsMadeSideBySideShareLooksAsTheyWereSet) {
    // Threads making the same looks at once, and some of their own.
    constexpr int kThreads = 4, kTexts = 20000;
    std::vector<std::vector<PlanItem>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &made] {
            for (int k = 0; k < kTexts; ++k) {
                PlanItem item;
                item.SetText("T");
                item.SetHeight(k % 50 == 0 ? 1000.0 + t * kTexts + k : 1.0 + k % 13);
                item.SetRotation(k % 4 * 90.0);
                made[std::size_t(t)].push_back(std::move(item));
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kTexts; ++k) {
            const PlanItem& item = made[std::size_t(t)][std::size_t(k)];
            ASSERT_EQ(item.Height(), k % 50 == 0 ? 1000.0 + t * kTexts + k : 1.0 + k % 13) << t << " " << k;
            ASSERT_EQ(item.Rotation(), k % 4 * 90.0) << t << " " << k;
            ASSERT_EQ(item.WidthFactor(), 1.0);
            ASSERT_EQ(item.Text(), "T");
        }
}

TEST(PlanItem, PointsGrowFromTheItemOntoTheHeapAndBack) {
    PlanPoints points;
    std::vector<PlanPoint> plain;
    for (int n = 0; n < 40; ++n) {
        points.push_back({double(n), double(-n)});
        plain.push_back({double(n), double(-n)});
        PlanPoints copy = points;
        PlanPoints moved = std::move(copy);
        ASSERT_EQ(moved.size(), plain.size());
        ASSERT_EQ(points.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(moved[i].x, plain[i].x);
            EXPECT_EQ(points[i].y, plain[i].y);
        }
        EXPECT_EQ(points.back().x, double(n));
    }
    // A short list assigned over a long one, and a long one over a short one.
    PlanPoints shortList{{1, 2}};
    PlanPoints longList = points;
    longList = shortList;
    ASSERT_EQ(longList.size(), 1u);
    EXPECT_EQ(longList.front().y, 2);
    shortList = points;
    ASSERT_EQ(shortList.size(), points.size());
    EXPECT_EQ(shortList.back().x, 39);
}

// A walk through the items at a query's indices finds what indexing finds,
// over empty runs and runs shared with another picture, and when an index
// goes back.
TEST(PlanItems, AWalkFindsWhatIndexingFinds) {
    PlanItems items;
    std::shared_ptr<const PlanItems::Run> shared = std::make_shared<PlanItems::Run>(3);
    const std::size_t sizes[] = {0, 4, 1, 0, 0, 6, 2, 0, 5};
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
        if (k == 4) items.AddRun(shared);
        PlanItems::Run run(sizes[k]);
        items.AddRun(std::move(run));
    }
    for (std::size_t i = 0; i < items.size(); ++i) const_cast<PlanItem&>(items[i]).handle = 1000 + i;
    std::vector<std::vector<std::size_t>> orders;
    orders.emplace_back();
    for (std::size_t i = 0; i < items.size(); ++i) orders.back().push_back(i);   // every one
    orders.push_back({0, 3, 3, 4, 9, items.size() - 1});                          // skips and a repeat
    orders.push_back({7, 12, 2, 2, 15, 0, items.size() - 1, 5});                  // going back
    for (const auto& order : orders) {
        PlanItems::Walk walk(items);
        for (std::size_t i : order) {
            const PlanItem& found = walk[i];
            EXPECT_EQ(&found, &items[i]) << i;
            EXPECT_EQ(found.handle, 1000 + i);
        }
    }
}

TEST(PlanItem, ALineIsAFewTensOfBytes) {
    // Millions of them: each byte of the item shows in the memory of a large drawing.
    EXPECT_LE(sizeof(PlanItem), 64u);
}

}  // namespace
}  // namespace talvo::picture
