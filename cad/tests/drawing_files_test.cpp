// Drawings opened and saved beside another copy of the program and other
// programs: the lock another copy holds, a file changed on disk since it
// was read, a stale lock, and a write that fails.
#include "cad/drawing_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cad/drawing_lock.h"
#include "cad/tests/api_test_util.h"
#include "cad/tests/dxf_test_util.h"

namespace talvo::cad {
namespace {

namespace fs = std::filesystem;

using test::ReadAll;
using test::WriteAll;

// A copy of the program: its drawing host, its questions and its log.
struct Copy {
    CadApp app;
    ScriptedPrompter ask;
    MemoryReporter log;
    CadDoc* Open(const fs::path& file) { return OpenDrawingFile(app, file, ask, log); }
    bool Save(CadDoc& doc) { return SaveDrawingFile(doc, ask, log); }
};

// A drawing file with one line from (0,0) to (x,0).
fs::path DrawingWithLine(const fs::path& file, double x) {
    CadApp app;
    CadDoc& doc = app.NewDocument();
    doc.ModelSpace().AddLine({0, 0, 0}, {x, 0, 0});
    doc.SaveAs(file);
    return file;
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Copy B opens what copy A holds: asked, and each answer does what it says.
TEST(DrawingFiles, ADrawingAnotherCopyHoldsOpenIsSaidAndTheEngineerChooses) {
    const fs::path dir = test::ApiScratch("two-copies");
    const fs::path file = DrawingWithLine(dir / "town.dxf", 10);
    Copy a;
    CadDoc* mine = a.Open(file);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(a.ask.shown.empty());
    EXPECT_TRUE(mine->HoldsLock());
    const std::optional<LockHolder> holder = ParseLock(ReadAll(LockPathOf(file)));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, ::getpid());
    EXPECT_FALSE(holder->user.empty());
    EXPECT_FALSE(holder->host.empty());
    EXPECT_FALSE(holder->since.empty());

    struct Case {
        Answer answer;
        bool opened;
        bool readOnly;
        const char* logged;
    } const cases[] = {
        {Answer::Cancel, false, false, "not opened"},
        {Answer::Yes, true, true, "opened read-only"},
        {Answer::No, true, false, "opened to edit anyway"},
    };
    for (const Case& c : cases) {
        Copy b;
        b.ask.answers.push_back(c.answer);
        CadDoc* theirs = b.Open(file);
        ASSERT_EQ(b.ask.shown.size(), 1u);
        EXPECT_EQ(b.ask.shown[0].buttons, Buttons::YesNoCancel);
        EXPECT_TRUE(Contains(b.ask.shown[0].text, "town.dxf is open in another copy of TALVO"));
        EXPECT_TRUE(Contains(b.ask.shown[0].text, "process " + std::to_string(::getpid())));
        EXPECT_TRUE(Contains(b.log.log, c.logged)) << b.log.log;
        EXPECT_EQ(theirs != nullptr, c.opened);
        EXPECT_EQ(b.app.DocumentCount(), c.opened ? 1u : 0u);
        if (!theirs) continue;
        EXPECT_EQ(theirs->ReadOnly(), c.readOnly);
        EXPECT_FALSE(theirs->HoldsLock()) << "the lock stays with the copy that holds it";
        if (c.readOnly) {
            theirs->ModelSpace().AddLine({0, 0, 0}, {0, 5, 0});
            const std::string before = ReadAll(file);
            EXPECT_FALSE(b.Save(*theirs));
            EXPECT_EQ(ReadAll(file), before);
            EXPECT_TRUE(Contains(b.log.log, "is open read-only: not saved")) << b.log.log;
            // Save As writes elsewhere, and the copy is its own again.
            EXPECT_TRUE(SaveDrawingFileAs(*theirs, dir / "mine.dxf", b.ask, b.log));
            EXPECT_FALSE(theirs->ReadOnly());
            EXPECT_TRUE(theirs->HoldsLock());
            EXPECT_TRUE(fs::exists(LockPathOf(dir / "mine.dxf")));
        }
    }
    // The copy that held it lets go when it closes the drawing.
    EXPECT_TRUE(fs::exists(LockPathOf(file)));
    a.app.Close(*mine);
    EXPECT_FALSE(fs::exists(LockPathOf(file)));
    EXPECT_FALSE(fs::exists(LockPathOf(dir / "mine.dxf"))) << "the copy that saved it as its own has gone";
}

// Each copy saving in turn: nothing written by the other is lost without a
// question, and a refusal leaves the other's file as it is.
TEST(DrawingFiles, TwoCopiesSavingOneDrawingAskBeforeWritingOverEachOther) {
    const fs::path dir = test::ApiScratch("two-copies-save");
    const fs::path file = DrawingWithLine(dir / "town.dxf", 10);
    Copy a, b;
    CadDoc* docA = a.Open(file);
    b.ask.answers.push_back(Answer::No);   // open it to edit anyway
    CadDoc* docB = b.Open(file);
    ASSERT_TRUE(docA && docB);

    docA->ModelSpace().AddLine({0, 0, 0}, {0, 20, 0});
    ASSERT_TRUE(a.Save(*docA));
    EXPECT_TRUE(a.ask.shown.empty()) << "nothing else wrote the file";
    const std::string written = ReadAll(file);

    // B's save, with nothing changed on its side: asked, No by default.
    b.ask.shown.clear();
    EXPECT_FALSE(b.Save(*docB));
    ASSERT_EQ(b.ask.shown.size(), 1u);
    EXPECT_EQ(b.ask.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(b.ask.shown[0].answer, Answer::No);
    EXPECT_TRUE(Contains(b.ask.shown[0].text, "town.dxf has changed on disk"));
    EXPECT_EQ(ReadAll(file), written);
    EXPECT_TRUE(Contains(b.log.log, "town.dxf changed on disk since it was opened or last saved here: not saved"))
        << b.log.log;
    // Asked again at every save until the engineer says Yes.
    b.ask.answers.push_back(Answer::Yes);
    EXPECT_TRUE(b.Save(*docB));
    EXPECT_NE(ReadAll(file), written);
    EXPECT_TRUE(Contains(b.log.log, "written over it as asked"));
    // Now B's file is what B read: B saves without a word, and A is asked.
    b.ask.shown.clear();
    EXPECT_TRUE(b.Save(*docB));
    EXPECT_TRUE(b.ask.shown.empty());
    EXPECT_FALSE(a.Save(*docA));
    ASSERT_EQ(a.ask.shown.size(), 1u);
    EXPECT_TRUE(Contains(a.ask.shown[0].text, "has changed on disk"));
}

// The same bytes at the same place, one digit changed: what neither the
// size nor the inode shows.
void RewriteInPlace(const fs::path& f) {
    std::string text = ReadAll(f);
    const std::size_t at = text.find("10.0");
    ASSERT_NE(at, std::string::npos);
    text[at] = '9';
    std::fstream out(f, std::ios::in | std::ios::out | std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Whatever another program did to the file since it was read is asked
// about; a file untouched, or gone, is written without a question. A file
// written just before it was read may be written again within the same
// tick of the file system's clock: its content tells.
TEST(DrawingFiles, AFileChangedOnDiskIsAskedAboutBeforeItIsWrittenOver) {
    const fs::path dir = test::ApiScratch("changed-on-disk");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool asked;
        bool writtenLongBefore = false;   // else just before it is opened
    } const cases[] = {
        {"untouched", [](const fs::path&) {}, false},
        {"untouched, written long before", [](const fs::path&) {}, false, true},
        {"replaced by a rename, as editors save",
         [](const fs::path& f) {
             DrawingWithLine(f.parent_path() / "other.dxf", 30);
             fs::rename(f.parent_path() / "other.dxf", f);
         },
         true},
        // Within the tick of the write before it: the time stays as it was.
        {"written in place, same size, same time",
         [](const fs::path& f) {
             const auto time = fs::last_write_time(f);
             RewriteInPlace(f);
             fs::last_write_time(f, time);
         },
         true},
        {"written in place, same size, written long before", RewriteInPlace, true, true},
        {"appended to", [](const fs::path& f) { std::ofstream(f, std::ios::app) << "999\ncomment\n"; }, true},
        {"removed", [](const fs::path& f) { fs::remove(f); }, false},
    };
    for (const Case& c : cases) {
        const fs::path file = DrawingWithLine(dir / "plan.dxf", 10);
        if (c.writtenLongBefore) fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
        Copy a;
        CadDoc* doc = a.Open(file);
        ASSERT_NE(doc, nullptr);
        c.change(file);
        const std::string onDisk = fs::exists(file) ? ReadAll(file) : std::string();
        EXPECT_EQ(doc->ChangedOnDisk(), c.asked) << c.what;
        EXPECT_EQ(a.Save(*doc), !c.asked) << c.what;
        EXPECT_EQ(a.ask.shown.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) EXPECT_EQ(ReadAll(file), onDisk) << c.what << ": the refusal leaves the file as it is";
        else EXPECT_TRUE(fs::exists(file)) << c.what;
        a.app.Close(*doc);
        fs::remove(file);
    }
}

// A lock left by a process of this host that has ended is taken over
// without a word; one of a process that may run, or one that says nothing
// readable, is asked about.
TEST(DrawingFiles, AStaleLockIsTakenOverAndAnyOtherIsAskedAbout) {
    const fs::path dir = test::ApiScratch("stale-lock");
    const fs::path file = DrawingWithLine(dir / "town.dxf", 10);
    const pid_t ended = [] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const auto lock = [](const std::string& host, long pid) {
        return "TALVO drawing lock\nuser=ann\nhost=" + host + "\npid=" + std::to_string(pid) +
               "\nsince=2024-05-01 14:03:22\n";
    };
    struct Case {
        const char* what;
        std::string text;
        bool asked;
        const char* named;
    } const cases[] = {
        {"a process of this host that has ended", lock(host, ended), false, ""},
        {"a process of another host", lock("ws12-elsewhere", ended), true, "ann on ws12-elsewhere, process"},
        {"a file that is no lock", "not a lock\n", true, "someone unknown"},
        {"an empty file", "", true, "someone unknown"},
    };
    for (const Case& c : cases) {
        WriteAll(LockPathOf(file), c.text);
        Copy a;
        CadDoc* doc = a.Open(file);
        ASSERT_NE(doc, nullptr) << c.what;   // asked: Yes by default, read-only
        ASSERT_EQ(a.ask.shown.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            EXPECT_TRUE(Contains(a.ask.shown[0].text, c.named)) << a.ask.shown[0].text;
            EXPECT_EQ(ReadAll(LockPathOf(file)), c.text) << c.what << ": another's lock stays as it is";
            EXPECT_TRUE(doc->ReadOnly());
        } else {
            EXPECT_TRUE(doc->HoldsLock()) << c.what;
            const std::optional<LockHolder> now = ParseLock(ReadAll(LockPathOf(file)));
            ASSERT_TRUE(now);
            EXPECT_EQ(now->pid, ::getpid());
        }
        a.app.Close(*doc);
        fs::remove(LockPathOf(file));
    }
    // Nothing of the take-over is left beside the drawing.
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "town.dxf");
}

// A drawing whose folder cannot take the file (here a regular file stands
// where its folder should be, which stops root too): said in a box and in
// the log, false, and nothing changed.
TEST(DrawingFiles, AWriteThatFailsIsSaidInABoxAndInTheLog) {
    const fs::path dir = test::ApiScratch("write-fails");
    WriteAll(dir / "notes", "a file, not a folder");
    Copy a;
    CadDoc& doc = a.app.Adopt(MakeNewDrawing(), dir / "notes" / "town.dxf");
    doc.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    EXPECT_FALSE(a.Save(doc));
    ASSERT_EQ(a.ask.shown.size(), 1u);
    EXPECT_TRUE(Contains(a.ask.shown[0].text, "The drawing town.dxf could not be written"));
    EXPECT_TRUE(Contains(a.ask.shown[0].text, "Not a directory"));
    EXPECT_TRUE(Contains(a.log.log, "Save: town.dxf not written:")) << a.log.log;
    EXPECT_TRUE(doc.Modified());
    EXPECT_FALSE(SaveDrawingFileAs(doc, dir / "notes" / "other.dxf", a.ask, a.log));
    EXPECT_TRUE(Contains(a.log.log, "Save As: other.dxf not written:")) << a.log.log;
    EXPECT_EQ(doc.Name(), "town.dxf");
    EXPECT_EQ(ReadAll(dir / "notes"), "a file, not a folder");
}

}  // namespace
}  // namespace talvo::cad
