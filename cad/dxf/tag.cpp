#include "cad/dxf/tag.h"

namespace talvo::cad {

TagKind KindOfCode(int code) {
    if (code == 5 || code == 105) return TagKind::Handle;
    if (code >= 0 && code <= 9) return TagKind::String;
    if (code >= 10 && code <= 59) return TagKind::Double;
    if (code >= 60 && code <= 79) return TagKind::Int;
    if (code >= 90 && code <= 99) return TagKind::Int;
    if (code >= 100 && code <= 102) return TagKind::String;
    if (code >= 110 && code <= 149) return TagKind::Double;
    if (code >= 160 && code <= 179) return TagKind::Int;
    if (code >= 210 && code <= 239) return TagKind::Double;
    if (code >= 270 && code <= 299) return TagKind::Int;
    if (code >= 300 && code <= 309) return TagKind::String;
    if (code >= 310 && code <= 319) return TagKind::Binary;
    if (code >= 320 && code <= 369) return TagKind::Handle;
    if (code >= 370 && code <= 389) return TagKind::Int;
    if (code >= 390 && code <= 399) return TagKind::Handle;
    if (code >= 400 && code <= 409) return TagKind::Int;
    if (code >= 410 && code <= 419) return TagKind::String;
    if (code >= 420 && code <= 429) return TagKind::Int;
    if (code >= 430 && code <= 439) return TagKind::String;
    if (code >= 440 && code <= 459) return TagKind::Int;
    if (code >= 460 && code <= 469) return TagKind::Double;
    if (code >= 470 && code <= 479) return TagKind::String;
    if (code >= 480 && code <= 481) return TagKind::Handle;
    if (code == 1004) return TagKind::Binary;
    if (code == 1005) return TagKind::Handle;
    if (code >= 1000 && code <= 1009) return TagKind::String;
    if (code >= 1010 && code <= 1059) return TagKind::Double;
    if (code >= 1060 && code <= 1071) return TagKind::Int;
    // 999 comments and the few unassigned ranges are kept as text.
    return TagKind::String;
}

}  // namespace talvo::cad
