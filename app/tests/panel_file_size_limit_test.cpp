// A drawing saved past the process's file-size limit: the save fails with a
// message and the program lives on, the drawing on disk as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/panel/process_setup.h"
#include "cad/cad.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Outcome {
    bool exited = false;     // the child ended by itself
    int code = -1;
    int signal = 0;
    std::string message;     // what the failed save said
};

// In a child process with a file-size limit of 64 KB: a drawing that is
// saved once small, then again with enough lines to pass the limit.
Outcome SaveBeyondTheLimit(const fs::path& file, bool ignoreSignal) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (ignoreSignal) IgnoreFileSizeSignal();
        cad::CadApp app;
        cad::CadDoc& doc = app.NewDocument();
        doc.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
        doc.SaveAs(file);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 20000; ++i) doc.ModelSpace().AddLine({double(i), 0, 0}, {double(i), 1, 0});
        std::string message = "saved";
        try {
            doc.Save();
        } catch (const std::exception& e) {
            message = e.what();
        }
        if (::write(pipeFds[1], message.data(), message.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Outcome out;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.message.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    out.exited = WIFEXITED(status);
    out.code = out.exited ? WEXITSTATUS(status) : -1;
    out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return out;
}

TEST(FileSizeLimit, ASaveThatPassesTheLimitFailsWithAMessageAndTheProgramLives) {
    const fs::path dir = ::talvo::scratch::Root() / ("file-size-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        bool ignoreSignal;
        bool lives;
    };
    // Without the program's setting the kernel ends the process: the case
    // shows that the limit is really met.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.ignoreSignal);
        const fs::path folder = dir / (c.ignoreSignal ? "ignored" : "default");
        fs::create_directories(folder);
        const fs::path file = folder / "network.dxf";
        const Outcome out = SaveBeyondTheLimit(file, c.ignoreSignal);
        ASSERT_TRUE(fs::exists(file));
        const std::string kept = ReadFile(file);
        EXPECT_LT(kept.size(), 64u * 1024);   // the small drawing saved first
        EXPECT_NE(kept.find("EOF"), std::string::npos);
        if (!c.lives) {
            EXPECT_EQ(out.signal, SIGXFSZ);
            continue;
        }
        EXPECT_TRUE(out.exited);
        EXPECT_EQ(out.code, 0);
        EXPECT_NE(out.message, "saved");
        EXPECT_FALSE(out.message.empty());
        // The failed save leaves no temporary file beside the drawing.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace talvo::app
