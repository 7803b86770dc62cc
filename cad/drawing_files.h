#pragma once
// Opening and saving drawings beside other programs and other copies of
// this one, as a CAD program does: a drawing open here is locked (see
// DrawingLock), and opening one that another copy holds says so and lets
// the engineer choose; a save first looks whether the file changed on disk
// since it was read or last written here, and asks before writing over it.
// What the engineer refused, and a write that failed, are said in a box and
// in the log, and leave the file on disk as it was.

#include <filesystem>

#include "cad/cad_app.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"

namespace talvo::cad {

// Reads the drawing and makes it active (a drawing open here already is
// activated). With `lock`, the drawing's lock is taken; when another copy
// holds it the engineer chooses: Yes opens it read-only, No opens it to
// edit anyway, Cancel opens nothing (nullptr). Throws DxfError for a file
// that is not a readable drawing.
CadDoc* OpenDrawingFile(CadApp& app, const std::filesystem::path& path, Prompter& ask, Reporter& log,
                        bool lock = true);

// Writes the drawing over its file. False, and the file left as it is,
// when the drawing is open read-only, when it changed on disk and the
// engineer keeps it (the question's default), or when the write fails.
bool SaveDrawingFile(CadDoc& doc, Prompter& ask, Reporter& log);

// Writes the drawing to `path` and makes that its file (the same file
// saves as SaveDrawingFile). With `lock`, the new file's lock is taken;
// where another copy holds it, the engineer is asked first (default No).
bool SaveDrawingFileAs(CadDoc& doc, const std::filesystem::path& path, Prompter& ask, Reporter& log,
                       bool lock = true);

}  // namespace talvo::cad
