// Files written through a temporary file and a rename: the reason of a
// failure, nothing left behind, and the leftovers of killed saves cleared.
#include "cad/file_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

#include "cad/tests/api_test_util.h"

namespace talvo::cad {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives "", the same as an empty one, so a test that expects text
// fails on a missing file too.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary: it is flushed and closed when the statement ends, so the text can be
// read back as soon as this returns.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Names starting with a dot are listed too, so a temporary file left beside the target shows up in
// a comparison.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The pid of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    // _exit ends the child without running the exit handlers or flushing the buffers it copied
    // from the test process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The wait has reaped the child by now; until then its pid would still count as a process.
    return child;
}

TEST(FileWrite, AFailedWriteSaysWhyAndLeavesTheTargetAsItWas) {
    const fs::path dir = test::ApiScratch("file-write-fail");
    const fs::path target = dir / "report.prn";
    Put(target, "old");
    try {
        // Three bytes are written before the throw, so the failure comes with a partly filled
        // temporary file.
        WriteFileReplacing(target, [](int fd) {
            WriteAllTo(fd, "new", 3);
            throw std::system_error(ENOSPC, std::generic_category());
        });
        FAIL() << "no error";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write the file: No space left on device");
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Names(dir), std::set<std::string>{"report.prn"});
}

TEST(FileWrite, LeftoversOfKilledSavesAreRemovedAndOthersKept) {
    const fs::path dir = test::ApiScratch("file-write-stale");
    const fs::path target = dir / "net.dxf";
    const std::string dead = ".net.dxf.tmp" + std::to_string(EndedProcess()) + "-0";
    const std::string live = ".net.dxf.tmp1-3";   // init runs as long as the machine does
    // Each of these misses one condition for removal: another target's name, no number where the
    // pid belongs, or no temporary name at all. 99999999 is above Linux's highest pid, so that
    // file is kept for its name and not for a running process.
    for (const std::string& name : {dead, live, std::string(".other.dxf.tmp99999999-0"),
                                    std::string(".net.dxf.tmpX-0"), std::string("net.dxf.bak")})
        Put(dir / name, "x");
    WriteFileReplacing(target, [](int fd) { WriteAllTo(fd, "whole", 5); });
    EXPECT_EQ(Read(target), "whole");
    EXPECT_EQ(Names(dir), (std::set<std::string>{live, ".other.dxf.tmp99999999-0", ".net.dxf.tmpX-0", "net.dxf.bak",
                                                 "net.dxf"}));
}

// A file written as new takes its name only where nothing has it: neither a
// file there before nor one another writer put there meanwhile is replaced,
// and a link is not followed.
TEST(FileWrite, ANewFileNeverReplacesAnother) {
    const fs::path dir = test::ApiScratch("file-write-new");
    const fs::path target = dir / "book.xlsx";
    // Both are open on one target in one process before either commits, so their temporary files
    // must not share a name.
    ReplacingFile first(target), second(target);
    WriteAllTo(first.fd(), "first", 5);
    WriteAllTo(second.fd(), "second", 6);
    EXPECT_TRUE(first.CommitAsNew());
    EXPECT_FALSE(second.CommitAsNew());
    EXPECT_EQ(Read(target), "first");
    // Both objects are still in scope here, so the refused commit has to have removed its
    // temporary file already.
    EXPECT_EQ(Names(dir), std::set<std::string>{"book.xlsx"});

    struct Taken {
        const char* what;
        // Plain function pointers take only lambdas without captures, hence the folder passed as
        // an argument.
        void (*make)(const fs::path& at, const fs::path& dir);
    };
    const Taken taken[] = {
        {"a file", [](const fs::path& at, const fs::path&) { Put(at, "kept"); }},
        {"a link to nothing", [](const fs::path& at, const fs::path& d) { fs::create_symlink(d / "nowhere", at); }},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
    };
    for (const Taken& t : taken) {
        SCOPED_TRACE(t.what);
        const fs::path d = test::ApiScratch(std::string("file-write-taken-") + t.what);
        const fs::path at = d / "book.xlsx";
        t.make(at, d);
        const std::set<std::string> before = Names(d);
        ReplacingFile file(at);
        WriteAllTo(file.fd(), "new", 3);
        EXPECT_FALSE(file.CommitAsNew());
        // Had the link been followed, "nowhere" would now be in the folder.
        EXPECT_EQ(Names(d), before);
        // symlink_status looks at the link itself, so only the plain file's case is read back.
        if (fs::is_regular_file(fs::symlink_status(at))) EXPECT_EQ(Read(at), "kept");
    }
}

TEST(FileWrite, ATargetKeepsItsPermissions) {
    const fs::path dir = test::ApiScratch("file-write-mode");
    const fs::path target = dir / "talvo.cfg";
    Put(target, "old");
    // Owner-only access (0600) differs from the 0644 a new file gets under the common umask 022.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    WriteFileReplacing(target, [](int fd) { WriteAllTo(fd, "new", 3); });
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace talvo::cad
