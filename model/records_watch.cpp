#include "model/records_watch.h"

#include <utility>

namespace talvo::model {

RecordsWatch::RecordsWatch(ProjectData& data, Views views)
    : data_(data), views_(std::move(views)), told_(data.RecordsRevision.Value()) {
    data_.RecordsRevision.watch_ = [this] { Look(); };
}

RecordsWatch::~RecordsWatch() { data_.RecordsRevision.watch_ = nullptr; }

void RecordsWatch::Look() {
    if (!Behind()) return;
    const std::uint64_t since = told_;
    // Taken first: a view that fails to show the records says so once, not
    // at every look, and a look from inside a view's refill finds nothing.
    told_ = data_.RecordsRevision.Value();
    for (RecordsView* view : views_())
        if (view && !data_.RecordsRevision.AllChangesBy(view->Writer(), since)) view->ShowRecordsAsTheyAre();
}

}  // namespace talvo::model
