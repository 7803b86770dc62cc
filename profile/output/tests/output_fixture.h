/*
 * Builds an in-memory drawing with scripted input and a recorded log, so that output commands can
 * run in a test without a user. AddLine puts a line entity into model space and its record into
 * the project data under the same number, and Context hands both to a command together with the
 * services. The file helpers below serve tests that write a DXF and have the Python checker judge
 * it.
 */
#pragma once
// A drawing, the services around it and the default profile rows, for the
// profile output's tests.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "common/text.h"
#include "model/command_context.h"
#include "model/config_file.h"
#include "model/project_data.h"
#include "test_support/scratch_dir.h"

namespace talvo::profile::output::testing {

struct OutputBench {
    cad::CadApp app;
    // Declared after app, because members are initialised in this order and the document comes
    // from app.
    cad::CadDoc* doc;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::ScriptedEscPoll esc;
    model::ProjectData data;

    OutputBench() : doc(&app.NewDocument()) { data.ProfileRows = model::DefaultProfileRows(); }

    model::CommandContext Context() { return {app, *doc, "SEWER", reporter, prompter, esc, data}; }

    // A network line with its record: upstream (x1, y1), downstream (x2, y2).
    std::int32_t AddLine(double x1, double y1, double x2, double y2, const std::string& st1 = "A",
                         const std::string& st2 = "B", float len = 0) {
        cad::Line l = doc->ModelSpace().AddLine({x1, y1, 0}, {x2, y2, 0});
        // The same layer name that Context gives the commands.
        doc->Layers().Add("SEWER");
        l.SetLayer("SEWER");
        // Numbers start at 1, so the arrays hold one element more than LineCount and slot 0
        // belongs to no line. All four grow together to keep the number valid in each.
        const std::int32_t i = ++data.LineCount;
        data.SewerLines.resize(static_cast<std::size_t>(i) + 1);
        data.LineResults.resize(static_cast<std::size_t>(i) + 1);
        data.LineLinks.resize(static_cast<std::size_t>(i) + 1);
        data.LineEntities.resize(static_cast<std::size_t>(i) + 1);
        model::SewerLine& s = data.SewerLines[static_cast<std::size_t>(i)];
        s.St1 = st1;
        s.St2 = st2;
        s.X1 = static_cast<float>(std::round(x1));
        s.Y1 = static_cast<float>(std::round(y1));
        s.X2 = static_cast<float>(std::round(x2));
        s.Y2 = static_cast<float>(std::round(y2));
        // Measured from the unrounded ends: x from 0.4 to 10.6 is stored as 0 and 11, yet the
        // length is 10. A len of zero or less also means measure.
        s.Len = len > 0 ? len : static_cast<float>(std::round(std::hypot(x2 - x1, y2 - y1)));
        s.LatName = "LAT-" + st1;
        data.LineEntities[static_cast<std::size_t>(i)] = l.Handle();
        return i;
    }

    cad::Entity EntityOf(std::int32_t line) {
        return doc->HandleToObject(data.LineEntities[static_cast<std::size_t>(line)]);
    }
};

inline std::filesystem::path TempDir(const std::string& name) {
    return ::talvo::scratch::Dir(name);
}

inline std::string ReadFile(const std::filesystem::path& p) {
    // Binary mode keeps line endings as written; a file that can't be opened gives an empty
    // string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// check_dxf.py's verdict on a file: its exit status and what it printed.
inline int CheckDxf(const std::filesystem::path& file, std::string& output, const std::string& extra = {}) {
    const std::filesystem::path log = file.string() + ".check.txt";
    // The extra text goes in unquoted, so it can carry several arguments. Error output joins the
    // same log.
    const std::string cmd = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR + "/scripts/check_dxf.py '" +
                            file.string() + "' " + extra + " > '" + log.string() + "' 2>&1";
    // Zero means success; on POSIX an exit code of 1 comes back as 256.
    const int rc = std::system(cmd.c_str());
    output = ReadFile(log);
    return rc;
}

}  // namespace talvo::profile::output::testing
