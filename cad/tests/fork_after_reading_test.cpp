// A process may fork at any time: after reading a drawing and drawing into
// it, a child reads, allocates and draws again, and ends. A child that
// hangs (a lock copied while another thread held it) fails the test on a
// timeout rather than hang it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"

namespace talvo::cad {
namespace {

// A drawing of `lines` lines on a layer of their own and a text each tenth,
// as text.
std::string DrawingText(int lines) {
    CadDoc doc(MakeNewDrawing(DxfVersion::R2013), {}, "fork.dxf");
    doc.Layers().Add("SEWER");
    Space ms = doc.ModelSpace();
    for (int i = 0; i < lines; ++i) {
        Line l = ms.AddLine({i * 1.5, 2.0, 0}, {i * 1.5 + 1, 3.0, 0});
        l.SetLayer("SEWER");
        if (i % 10 == 0) ms.AddText("MH" + std::to_string(i), {i * 1.5, 0, 0}, 2.5);
    }
    return WriteDxfText(doc.drawing());
}

// What the child does: read, add, select, save as text; the same as its parent.
std::string ReadDrawAndSave(const std::string& text) {
    CadDoc doc(ReadDxfText(text, "fork.dxf"), {}, "fork.dxf");
    Space ms = doc.ModelSpace();
    for (int i = 0; i < 10000; ++i) ms.AddLine({i * 2.0, 9.0, 0}, {i * 2.0 + 1, 9.0, 0});
    SelectionSet s = doc.SelectionSets().Add("FORKED");
    s.Select(SelectMode::Crossing, {0, 0, 0}, {100, 10, 0});
    ms.AddText(std::to_string(s.Count()), {0, -5, 0}, 1);
    return WriteDxfText(doc.drawing());
}

// Runs `child` in a forked process; its exit status, or -1 when it was
// still running after `limit` (it is killed then).
template <class Child>
int ForkAndWait(Child child, std::chrono::seconds limit) {
    const pid_t pid = ::fork();
    if (pid < 0) return -2;
    if (pid == 0) {
        int status = 3;
        try {
            status = child() ? 0 : 1;
        } catch (...) {
        }
        ::_exit(status);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(ForkAfterReading, ChildReadsAllocatesAndSavesAsItsParent) {
    const std::string text = DrawingText(20000);
    // Rounds: whatever the parent's reading left behind is there at each fork.
    for (int round = 0; round < 2; ++round) {
        const std::string wanted = ReadDrawAndSave(text);
        const int status = ForkAndWait([&] { return ReadDrawAndSave(text) == wanted; }, std::chrono::seconds(60));
        ASSERT_NE(status, -1) << "round " << round << ": the child hung after the fork";
        ASSERT_EQ(status, 0) << "round " << round << ": the child's drawing differs (1) or it failed (3)";
    }
}

}  // namespace
}  // namespace talvo::cad
