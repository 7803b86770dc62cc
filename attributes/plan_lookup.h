#pragma once
// The entities of a few kinds (texts on a layer, references to a block,
// lines on a layer) that a catchment command asks for inside hundreds of
// polygons, along fences and in small windows. The drawing's
// own selections look up every entity near each question in the index of
// the whole drawing, and first take into that index, one by one, whatever
// the command drew since the last question. The lookup gathers the entities of
// its kinds once and answers from their own small trees, with the tests the
// selections make, so the answers are theirs: each list in drawing order.
//
// Before each answer the lookup takes in what the drawing lists as drawn,
// edited or erased since the last one (an entity of a lookup's kind joins
// it); a block or text style added has it box anew what may name one,
// and a change the drawing cannot list has it gather everything anew.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/entities/entity.h"
#include "cad/selection_set.h"

namespace talvo::attributes {

// One kind: the filter a selection of it would take. A type (0) with a
// layer (8) or a block name (2), each a name or a list of names without
// wildcards, is answered from the lookup; any other filter asks the
// drawing each time.
struct LookupKind {
    cad::SelectionFilter filter;
    std::string setName;    // of the drawing's selection, when it is asked
};

// How a lookup answers: from its trees, or (for comparison) with a
// selection of the drawing for every question.
enum class LookupWay { Shared, PerQuestion };

// For tests: while on, every answer a lookup gives from its trees is also
// asked of the drawing's selections (as LookupWay::PerQuestion asks it),
// and std::logic_error thrown, naming the kind and the question, where the
// two differ. Off by default; process-wide.
void CheckLookupAnswers(bool on);

class PlanLookup {
public:
    PlanLookup(cad::CadDoc& doc, std::vector<LookupKind> kinds, LookupWay way = LookupWay::Shared);
    ~PlanLookup();
    PlanLookup(const PlanLookup&) = delete;
    PlanLookup& operator=(const PlanLookup&) = delete;

    // SelectInsidePolygon of kind k.
    std::vector<cad::Entity> Inside(std::size_t k, const std::vector<cad::Point3>& polygon);
    // SelectFence of kind k.
    std::vector<cad::Entity> Fence(std::size_t k, const std::vector<cad::Point3>& fence);
    // SelectCrossing of kind k.
    std::vector<cad::Entity> Crossing(std::size_t k, const cad::Point3& corner1, const cad::Point3& corner2);

    // How many times the kinds were gathered from the whole drawing after
    // the first time.
    int Gathered() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvo::attributes
