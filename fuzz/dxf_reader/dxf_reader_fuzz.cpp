// Any bytes given to the reader end in a drawing or a DxfError, never a
// crash or a hang; a drawing read this way writes text that reads back to
// the same text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cad/dxf/dxf_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talvo::cad;
    std::string text(reinterpret_cast<const char*>(data), size);
    Drawing d;
    try {
        d = ReadDxfText(std::move(text), "fuzz");
    } catch (const DxfError&) {
        return 0;
    }
    const std::string once = WriteDxfText(d);
    try {
        if (WriteDxfText(ReadDxfText(once, "fuzz-again")) != once) std::abort();
    } catch (const DxfError& e) {
        std::fprintf(stderr, "our own output does not read back: %s\n", e.what());
        std::abort();
    }
    return 0;
}
