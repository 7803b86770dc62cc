// A record still as read is saved by copying its text when that text is
// already in the written form. Whatever the bytes, that copy must be exactly
// what writing the record's tags gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/dxf/dxf_io.h"

namespace {

using namespace talvo::cad;

void Split(const Record& r) {
    (void)r.tags.data();
    for (const Record& s : r.subs) (void)s.tags.data();
}

void SplitAll(const Drawing& d) {
    for (const Table& t : d.tables) {
        Split(t.head);
        for (const auto& e : t.entries) Split(*e);
        Split(t.end);
    }
    for (const auto& b : d.blocks) {
        Split(b->begin);
        for (const auto& e : b->entities) Split(*e);
        Split(b->end);
    }
    for (const auto& e : d.entities) Split(*e);
    for (const auto& o : d.objects) Split(*o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Drawing d;
    try {
        d = ReadDxfText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const DxfError&) {
        return 0;
    }
    const std::string copied = WriteDxfText(d);
    SplitAll(d);
    if (WriteDxfText(d) != copied) std::abort();
    return 0;
}
