#pragma once
// For fixtures alone: an edit of a document's records that the document
// does not hear of, as a file could have held it (a damaged value, a field
// no setter writes, a handle seed near its end) or as a fault planted for a
// test to find. Made before anything is kept from the drawing (an index, a
// picture, a lookup), or it leaves that stale, as a planted fault means to.
// Beside them, the length of the document's change list, cut short.
// The build defines TALVO_TEST_DOORS for tests only, and the host befriends
// this class only then: no command can reach a record this way, nor through
// a class of this name of its own.

#ifndef TALVO_TEST_DOORS
#error "cad/tests/unnoted_edit.h is for tests alone"
#endif

#include <cstddef>

#include "cad/cad_doc.h"
#include "cad/entities/entity.h"

namespace talvo::cad::test {

class UnnotedEdit {
public:
    // The entity's record (or the attribute's, the vertex's), to edit.
    static Record& RecordOf(const Entity& e) { return *e.rec_; }
    // The document's records: its header, handles, pool and tables.
    static Drawing& DrawingOf(CadDoc& doc) { return doc.writableDrawing(); }
    // Fewer entity changes listed than kListedChanges, so that a small
    // drawing passes the limit.
    static void SetListedChangesLimit(CadDoc& doc, std::size_t most) { doc.SetListedChangesLimit(most); }
};

}  // namespace talvo::cad::test
