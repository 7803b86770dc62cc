// Where the last few entries of one table were found by name.
#pragma once

#include <cstddef>
#include <string_view>

#include "cad/dxf/drawing.h"
#include "cad/record_fields.h"

namespace talvo::cad {

// Commands ask for a handful of layers or applications thousands of times,
// and a table is searched by scanning its names. A remembered entry is taken
// only after checking that it is still live and still carries the name, so
// a drawing closed, a table changed or an entry erased since is passed over.
template <std::size_t Slots>
class FoundEntries {
public:
    explicit FoundEntries(std::string_view table) : table_(table) {}

    // The remembered live entry of table `table_` named `name` (blanks at
    // either end already trimmed), or null.
    Record* Find(Drawing& d, std::string_view name) const {
        for (const Slot& at : slots_)
            if (Record* r = Known(d, name, at)) return r;
        return nullptr;
    }

    // Remembers `entry`, an entry of table `t` of `d`, in place of the
    // oldest remembered one.
    void Note(Drawing& d, const Table& t, const Record* entry) {
        std::size_t i = 0;
        while (i < t.entries.size() && t.entries[i].get() != entry) ++i;
        if (i == t.entries.size()) return;
        slots_[next_] = {&d, std::size_t(&t - d.tables.data()), i};
        next_ = (next_ + 1) % Slots;
    }

private:
    struct Slot {
        const Drawing* drawing = nullptr;
        std::size_t table = 0;
        std::size_t entry = 0;
    };

    Record* Known(Drawing& d, std::string_view name, const Slot& at) const {
        if (at.drawing != &d || at.table >= d.tables.size()) return nullptr;
        Table& t = d.tables[at.table];
        if (at.entry >= t.entries.size() || !SameName(t.Name(), table_)) return nullptr;
        Record& e = *t.entries[at.entry];
        if (e.erased) return nullptr;
        const Tag* n = e.Find(2);
        return n && SameName(TrimBlanks(n->value()), name) ? &e : nullptr;
    }

    std::string_view table_;
    Slot slots_[Slots];
    std::size_t next_ = 0;
};

}  // namespace talvo::cad
