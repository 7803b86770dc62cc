#pragma once
// The one watch over the shared records for every open view of them (the
// tables, the as-built window, the profile window). The program keeps its
// windows in one place and hands them to this watch; a view registers
// nothing and keeps no revision: when the records moved on, the watch tells
// it, and it shows them as they are now, where it stood.

#include <cstdint>
#include <functional>
#include <vector>

#include "model/project_data.h"

namespace talvo::model {

// A view of the records.
class RecordsView {
public:
    // The records moved on: show them as they are, keeping the place (current
    // cell, selection, scroll, shown sheet) where it still exists.
    virtual void ShowRecordsAsTheyAre() = 0;
    // What the view's own edits name as their writer; none for a view that
    // only reads.
    virtual const RecordsWriter* Writer() const = 0;

protected:
    ~RecordsView() = default;
};

class RecordsWatch {
public:
    // The views open now, asked at each look.
    using Views = std::function<std::vector<RecordsView*>()>;
    // Watches `data` until destroyed; `data` outlives the watch.
    RecordsWatch(ProjectData& data, Views views);
    ~RecordsWatch();
    RecordsWatch(const RecordsWatch&) = delete;
    RecordsWatch& operator=(const RecordsWatch&) = delete;

    // Whether the records moved on since the views were last told.
    bool Behind() const { return data_.RecordsRevision.Value() != told_; }
    // Tells every view when the records moved on, but a view whose own
    // edits made every change since the last look: it shows them already.
    void Look();

private:
    ProjectData& data_;
    Views views_;
    std::uint64_t told_;
};

}  // namespace talvo::model
