// A record still as read is saved by copying its text when that text is
// already in the written form. Whatever the bytes, that copy must be exactly
// what writing the record's tags gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/dxf/dxf_io.h"

using namespace talvo::cad;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Drawing d;
    try {
        d = ReadDxfText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const DxfError&) {
        return 0;
    }
    const std::string copied = WriteDxfText(d);
    d.SplitEveryRecord();
    if (WriteDxfText(d) != copied) std::abort();
    return 0;
}
