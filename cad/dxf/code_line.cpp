/*
 * Builds, once at program start, a table of ready code lines that WriteCodeLine copies; code 8
 * becomes two blanks, "8" and a line end, length 4.
 */
#include "cad/dxf/code_line.h"

namespace talvo::cad {

CodeLineTable::CodeLineTable() {
    for (int c = 0; c < kCount; ++c) {
        char* t = text[c];
        int n = 0;
        if (c < 100) t[n++] = ' ';
        if (c < 10) t[n++] = ' ';
        n += int(std::to_chars(t + n, t + 5, c).ptr - (t + n));
        t[n++] = '\n';
        len[c] = static_cast<unsigned char>(n);
    }
}

const CodeLineTable kCodeLineTable;

}  // namespace talvo::cad
