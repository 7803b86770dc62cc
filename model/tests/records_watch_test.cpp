// The one watch over the records: which open views it tells after which
// changes, and the revision that every change, and a whole assignment of
// the records, moves on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/records_watch.h"

namespace talvo::model {
namespace {

struct View : RecordsView, RecordsWriter {
    explicit View(bool writes) : writes(writes) {}
    void ShowRecordsAsTheyAre() override {
        ++told;
        if (onShow) onShow();
    }
    const RecordsWriter* Writer() const override { return writes ? this : nullptr; }
    bool writes;
    int told = 0;
    std::function<void()> onShow;
};

struct Open {
    ProjectData data;
    View grid{true}, profile{true}, asBuilt{false};
    RecordsWatch watch{data, [this] { return std::vector<RecordsView*>{&grid, &profile, &asBuilt}; }};
};

TEST(RecordsWatch, TellsEveryViewButTheOneWhoseOwnEditsMadeEveryChange) {
    using Run = std::function<void(Open&)>;
    const Run command = [](Open& o) { const RecordsChange change(o.data); };
    const Run gridEdit = [](Open& o) { const RecordsChange change(o.data, &o.grid); };
    const Run profileEdit = [](Open& o) { const RecordsChange change(o.data, &o.profile); };
    const Run assigned = [](Open& o) { o.data = ProjectData(); };
    struct Case {
        const char* runs;
        std::vector<Run> run;
        int grid, profile, asBuilt;   // times each is told by one look
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0},
        {"a command", {command}, 1, 1, 1},
        {"a cell typed in the grid", {gridEdit}, 0, 1, 1},
        {"two cells typed", {gridEdit, gridEdit}, 0, 1, 1},
        {"a command, then a cell typed", {command, gridEdit}, 1, 1, 1},
        {"a cell typed, then a command", {gridEdit, command}, 1, 1, 1},
        {"a cell typed, then a profile edit", {gridEdit, profileEdit}, 1, 1, 1},
        {"a profile edit", {profileEdit}, 1, 0, 1},
        {"the records assigned whole", {assigned}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs);
        Open o;
        for (const Run& r : c.run) r(o);
        EXPECT_EQ(o.watch.Behind(), !c.run.empty());
        o.watch.Look();
        EXPECT_EQ(o.grid.told, c.grid);
        EXPECT_EQ(o.profile.told, c.profile);
        EXPECT_EQ(o.asBuilt.told, c.asBuilt);
        // Told once: the next look finds nothing new.
        EXPECT_FALSE(o.watch.Behind());
        o.watch.Look();
        EXPECT_EQ(o.grid.told + o.profile.told + o.asBuilt.told, c.grid + c.profile + c.asBuilt);
    }
}

// A view filled at revision 0 of records that are then replaced by records
// also at 0 would otherwise take itself for up to date.
TEST(RecordsWatch, RecordsAssignedWholeMoveOnAndStayWatched) {
    Open o;
    ProjectData loaded;
    loaded.LineCount = 5;
    ASSERT_EQ(loaded.RecordsRevision.Value(), o.data.RecordsRevision.Value());
    o.data = loaded;
    EXPECT_EQ(o.data.LineCount, 5);
    EXPECT_GT(o.data.RecordsRevision.Value(), loaded.RecordsRevision.Value());
    // The watch of the assigned records goes on; a copy is watched by nobody.
    o.data.RecordsRevision.BringViewsUpToDate();
    EXPECT_EQ(o.asBuilt.told, 1);
    ProjectData copy = o.data;
    { const RecordsChange change(copy); }
    copy.RecordsRevision.BringViewsUpToDate();
    EXPECT_EQ(o.asBuilt.told, 1);
    EXPECT_FALSE(o.watch.Behind());
}

// A view's edit brings the views up to the records before it starts; a view
// that looks again while it is being told finds nothing to do, and records
// whose watch has ended tell nobody.
TEST(RecordsWatch, AnEditStartsFromTheRecordsAsTheyAre) {
    Open o;
    o.grid.onShow = [&] { o.data.RecordsRevision.BringViewsUpToDate(); };
    { const RecordsChange change(o.data); }
    o.data.RecordsRevision.BringViewsUpToDate();
    EXPECT_EQ(o.grid.told, 1);
    EXPECT_EQ(o.profile.told, 1);
    o.data.RecordsRevision.BringViewsUpToDate();
    EXPECT_EQ(o.grid.told, 1);

    ProjectData data;
    View left{false};
    { const RecordsWatch ended(data, [&] { return std::vector<RecordsView*>{&left}; }); }
    { const RecordsChange change(data); }
    data.RecordsRevision.BringViewsUpToDate();
    EXPECT_EQ(left.told, 0);
}

}  // namespace
}  // namespace talvo::model
