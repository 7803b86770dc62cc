// Any bytes given to the reader end in a drawing or a DxfError, never a
// crash or a hang; a drawing read this way writes text that reads back to
// the same text; a record still as read gives the same type (kept or read
// from its text), groups searched in its text and layer noted by the reader
// as its split tags give.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cad/dxf/dxf_io.h"
#include "cad/dxf/record.h"
#include "cad/dxf/tag.h"

namespace {

using namespace talvo::cad;

void CheckSearch(const Record& r) {
    for (const Record& sub : r.subs) CheckSearch(sub);
    if (!r.tags.IsText()) return;
    const std::string_view text = r.tags.Text();
    const Record split = Record::FromText(TagList::FromText(text.data(), text.size(), false), 0);
    const Tag first = FirstTagOfText(text);
    if (split.tags.empty() ? first.len != 0
                           : first.value().data() != split.tags[0].value().data() || first.len != split.tags[0].len)
        std::abort();
    if (r.Type() != (split.tags.empty() ? std::string_view() : split.tags[0].value())) std::abort();
    auto check = [&](int code) {
        const Tag* want = split.Find(code);
        const std::optional<std::string_view> got = FindTagText(text, code);
        if (got.has_value() != (want != nullptr)) std::abort();
        if (want && (got->data() != want->value().data() || got->size() != want->value().size())) std::abort();
    };
    check(8);
    check(67);
    // What the reader noted for selections is what the search finds.
    const TagList::Head head = r.tags.NotedHead();
    if (head.noted) {
        const Tag* layer = split.Find(8);
        if (head.layer.has_value() != (layer != nullptr)) std::abort();
        if (layer && (head.layer->data() != layer->value().data() || head.layer->size() != layer->value().size()))
            std::abort();
        if (head.hasSpaceFlag != (split.Find(67) != nullptr)) std::abort();
    }
    for (const Tag& t : split.tags) check(t.code);
}

void CheckSearches(const Drawing& d) {
    for (const Table& t : d.tables)
        for (const RecordPtr& r : t.entries) CheckSearch(*r);
    for (const auto& b : d.blocks)
        for (const RecordPtr& r : b->entities) CheckSearch(*r);
    for (const RecordPtr& r : d.entities) CheckSearch(*r);
    for (const RecordPtr& r : d.objects) CheckSearch(*r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talvo::cad;
    std::string text(reinterpret_cast<const char*>(data), size);
    Drawing d;
    try {
        d = ReadDxfText(std::move(text), "fuzz");
    } catch (const DxfError&) {
        return 0;
    }
    CheckSearches(d);
    const std::string once = WriteDxfText(d);
    try {
        if (WriteDxfText(ReadDxfText(once, "fuzz-again")) != once) std::abort();
    } catch (const DxfError& e) {
        std::fprintf(stderr, "our own output does not read back: %s\n", e.what());
        std::abort();
    }
    return 0;
}
