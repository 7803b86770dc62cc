// Load and save speed of large drawings, against ezdxf and dxflib.
//
//   dxf_io_bench [--entities N] [--file PATH] [--no-ezdxf] [--no-dxflib]
//
// The drawing is removed afterwards unless --file names where to keep it.
// Measure in a Release build.
// Generates a drawing of N entities (default 300000): half LINEs with XData
// of "talvo", the rest TEXT, CIRCLE, LWPOLYLINE and INSERT with attributes.
// Each measurement runs in a fresh process of this program, so that the
// generator's memory does not count in the peak memory of a load; loads,
// saves and parses are timed in processor time (see ProcessSeconds).

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/dxf/dxf_io.h"

#ifdef TALVO_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

using namespace talvo::cad;

namespace {

// Wall-clock seconds from an arbitrary start, so just the difference of two calls means anything.
// The parent uses it for the generation, whose processor time is spent in a child and would not
// show in its own ProcessSeconds.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The process's processor time (user and system) in seconds: what a load
// or parse costs, which a machine busy with other work disturbs far less
// than the clock on the wall.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The high-water mark of resident memory, in kilobytes on Linux. It never falls again, so a
// reading covers everything the process did before it.
long PeakRssKb() {
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::string Hex(std::uint64_t h) {
    char b[24];
    std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(h));
    return b;
}

std::string Named(const char* prefix, long i) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%ld", prefix, i);
    return b;
}

// Fixed four decimals, so 7.5 becomes "7.5000".
std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", v);
    return b;
}

// Builds one record at a time by chained calls: Start opens it with its type under code 0, each
// (code, value) appends a tag, and Take hands it over. Start must come first, and again after each
// Take, because the builder is then left without a record.
class Builder {
public:
    explicit Builder(Drawing& d) : d_(d) {}
    Builder& operator()(int code, const std::string& value) {
        // Most values are temporaries that die with the statement, so the tag stores what the
        // drawing's Keep returns for them.
        r_->tags.emplace_back(code, d_.Keep(value));
        return *this;
    }
    Builder& Start(const std::string& type) {
        r_ = std::make_unique<Record>();
        return (*this)(0, type);
    }
    RecordPtr Take() { return std::move(r_); }
    // Call it before Take. The reference stays good afterwards, since Take moves the pointer and
    // not the record it points to.
    Record& Current() { return *r_; }

private:
    Drawing& d_;
    RecordPtr r_;
};

// The table must already be in the drawing, as the result of FindTable is used untested.
void AddTableEntry(Drawing& d, const char* table, RecordPtr r) {
    d.FindTable(table)->entries.push_back(std::move(r));
}

// Fills a new drawing in the order of its references: application and layer entries, the block
// record, the block "MH" itself, then the entities that use them.
int Generate(const std::string& path, long count) {
    Drawing d = MakeNewDrawing(DxfVersion::R2013);
    Builder b(d);
    // The first block record is taken as model space; its handle goes under code 330 as the owner
    // of each top-level entity.
    const std::string msp = Hex(d.FindTable("BLOCK_RECORD")->entries[0]->Handle());
    auto h = [&] { return Hex(d.NewHandle()); };

    const std::string appTable = Hex(d.FindTable("APPID")->head.Handle());
    // XData under the name "talvo" needs that application registered in the APPID table.
    b.Start("APPID")(5, h())(330, appTable)(100, "AcDbSymbolTableRecord")(100, "AcDbRegAppTableRecord")(2, "talvo")(70, "0");
    AddTableEntry(d, "APPID", b.Take());
    const std::string layerTable = Hex(d.FindTable("LAYER")->head.Handle());
    b.Start("LAYER")(5, h())(330, layerTable)(100, "AcDbSymbolTableRecord")(100, "AcDbLayerTableRecord")(2, "SEWER")(
        70, "0")(62, "1")(6, "Continuous");
    AddTableEntry(d, "LAYER", b.Take());
    const std::string brTable = Hex(d.FindTable("BLOCK_RECORD")->head.Handle());
    // Kept in a variable because the BLOCK, its contents and the ENDBLK all name this record as
    // their owner.
    const std::string mhRecord = h();
    b.Start("BLOCK_RECORD")(5, mhRecord)(330, brTable)(100, "AcDbSymbolTableRecord")(100, "AcDbBlockTableRecord")(
        2, "MH")(70, "0")(280, "1")(281, "0");
    AddTableEntry(d, "BLOCK_RECORD", b.Take());
    auto block = std::make_unique<Block>();
    b.Start("BLOCK")(5, h())(330, mhRecord)(100, "AcDbEntity")(8, "0")(100, "AcDbBlockBegin")(2, "MH")(70, "2")(
        10, "0.0")(20, "0.0")(30, "0.0")(3, "MH")(1, "");
    // A block holds its begin and end records by value but its entities by pointer, hence the move
    // out of the taken record here and the plain Take below.
    block->begin = std::move(*b.Take());
    b.Start("CIRCLE")(5, h())(330, mhRecord)(100, "AcDbEntity")(8, "0")(100, "AcDbCircle")(10, "0.0")(20, "0.0")(
        30, "0.0")(40, "1.0");
    block->entities.push_back(b.Take());
    // The same two tags as the attributes that each INSERT carries further down.
    for (const char* tag : {"NAME", "LEVEL"}) {
        b.Start("ATTDEF")(5, h())(330, mhRecord)(100, "AcDbEntity")(8, "0")(100, "AcDbText")(10, "0.0")(20, "1.5")(
            30, "0.0")(40, "1.0")(1, "")(100, "AcDbAttributeDefinition")(280, "0")(3, tag)(2, tag)(70, "0");
        block->entities.push_back(b.Take());
    }
    b.Start("ENDBLK")(5, h())(330, mhRecord)(100, "AcDbEntity")(8, "0")(100, "AcDbBlockEnd");
    block->end = std::move(*b.Take());
    d.blocks.push_back(std::move(block));

    d.entities.reserve(std::size_t(count));
    for (long i = 0; i < count; ++i) {
        // A grid 1000 columns wide with a step of 10: entity 2345 lands at x = 3450, y = 20.
        const double x = double(i % 1000) * 10.0, y = double(i / 1000) * 10.0;
        // Even numbers are lines. For odd ones i / 2 runs through the four other kinds: 1 is TEXT,
        // 3 CIRCLE, 5 LWPOLYLINE, 7 INSERT, and 9 is TEXT again.
        if (i % 2 == 0) {
            b.Start("LINE")(5, h())(330, msp)(100, "AcDbEntity")(8, "SEWER")(100, "AcDbLine")(10, Num(x))(20, Num(y))(
                30, "0.0")(11, Num(x + 7.5))(21, Num(y + 3.25))(31, "0.0");
            // Appended to the LINE still open in the builder. Code 1001 must lead, as it names the
            // application that owns the values after it.
            b(1001, "talvo")(1000, Named("L", i))(1000, Named("MH", i))(1000, Named("MH", i + 1))(
                1070, "1")(1040, Num(101.25 + x / 1000))(1040, Num(100.5 + y / 1000))(1040, "0.0125")(1040, "0.3")(
                1071, std::to_string(i))(1071, std::to_string(i + 2))(1040, "1.5")(1000, "P1");
        } else {
            switch ((i / 2) % 4) {
            case 0:
                b.Start("TEXT")(5, h())(330, msp)(100, "AcDbEntity")(8, "GELV")(100, "AcDbText")(10, Num(x))(20, Num(y))(
                    30, "0.0")(40, "2.5")(1, Num(100 + y / 100))(100, "AcDbText");
                break;
            case 1:
                b.Start("CIRCLE")(5, h())(330, msp)(100, "AcDbEntity")(8, "0")(100, "AcDbCircle")(10, Num(x))(
                    20, Num(y))(30, "0.0")(40, "1.2");
                break;
            case 2:
                b.Start("LWPOLYLINE")(5, h())(330, msp)(100, "AcDbEntity")(8, "AREA")(100, "AcDbPolyline")(90, "4")(
                    70, "1")(43, "0.0");
                // The two bits of k give the offsets (0,0), (5,0), (0,5), (5,5). Four vertices
                // must match the count under code 90; the bulge of 0.5 at k = 1 makes the segment
                // leaving that vertex an arc.
                for (int k = 0; k < 4; ++k) b(10, Num(x + (k & 1) * 5.0))(20, Num(y + (k >> 1) * 5.0))(42, k == 1 ? "0.5" : "0.0");
                break;
            default: {
                b.Start("INSERT")(5, h())(330, msp)(100, "AcDbEntity")(8, "MH")(100, "AcDbBlockReference")(66, "1")(
                    2, "MH")(10, Num(x))(20, Num(y))(30, "0.0");
                // Taken before Take empties the builder, which then builds the attributes while
                // their owner's handle is still read through this reference.
                Record& insert = b.Current();
                RecordPtr ins = b.Take();
                for (const char* tag : {"NAME", "LEVEL"}) {
                    b.Start("ATTRIB")(5, h())(330, Hex(insert.Handle()))(100, "AcDbEntity")(8, "MH")(100, "AcDbText")(
                        10, Num(x))(20, Num(y + 1.5))(30, "0.0")(40, "1.0")(1, tag[0] == 'N' ? Named("MH", i) : Num(y))(
                        100, "AcDbAttribute")(280, "0")(2, tag)(70, "0");
                    ins->subs.push_back(std::move(*b.Take()));
                }
                // Code 66 announced attributes after the INSERT, and SEQEND closes that sequence,
                // so it has to be the last sub-record.
                b.Start("SEQEND")(5, h())(330, Hex(insert.Handle()))(100, "AcDbEntity")(8, "MH");
                ins->subs.push_back(std::move(*b.Take()));
                d.entities.push_back(std::move(ins));
                // Goes on with the outer loop. The insert is already stored and the builder is
                // empty, so a break would push a null record below.
                continue;
            }
            }
        }
        d.entities.push_back(b.Take());
    }
    WriteDxfFile(d, path);
    return 0;
}

// Compares in blocks of 1 MiB. A file that cannot be opened counts as different.
bool SameBytes(const std::string& a, const std::string& b) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fa(std::fopen(a.c_str(), "rb"), &std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fb(std::fopen(b.c_str(), "rb"), &std::fclose);
    if (!fa || !fb) return false;
    std::vector<char> x(1 << 20), y(1 << 20);
    for (;;) {
        const std::size_t n = std::fread(x.data(), 1, x.size(), fa.get());
        // Unequal lengths show up as unequal counts: with 10 and 12 bytes left after the last full
        // block, the reads return 10 and 12.
        if (std::fread(y.data(), 1, y.size(), fb.get()) != n || !std::equal(x.begin(), x.begin() + long(n), y.begin()))
            return false;
        if (n == 0) return true;
    }
}

int ChildLoad(const std::string& path) {
    const double t0 = ProcessSeconds();
    Drawing d = ReadDxfFile(path);
    const double t1 = ProcessSeconds();
    // Must be read before the save, whose own memory could raise the peak.
    const long rssLoad = PeakRssKb();
    WriteDxfFile(d, path + ".saved.dxf");
    const double t2 = ProcessSeconds();
    const long rssSave = PeakRssKb();
    // The drawing is in the written form already: the save gives it back byte for byte.
    const bool same = SameBytes(path, path + ".saved.dxf");
    // The parent scans these six fields by position, so a change here needs the same change in its
    // sscanf.
    std::printf("%f %f %ld %ld %zu %d\n", t1 - t0, t2 - t1, rssLoad, rssSave, d.entities.size(), same ? 1 : 0);
    std::filesystem::remove(path + ".saved.dxf");
    return 0;
}

#ifdef TALVO_HAVE_DXFLIB
// Overrides just the callbacks to be counted; the adapter's others do nothing, so the time is that
// of parsing without building a drawing. Entities inside blocks arrive through the same callbacks
// and are counted too.
struct Counter : DL_CreationAdapter {
    long n = 0;
    void addLine(const DL_LineData&) override { ++n; }
    void addText(const DL_TextData&) override { ++n; }
    void addCircle(const DL_CircleData&) override { ++n; }
    void addPolyline(const DL_PolylineData&) override { ++n; }
    void addInsert(const DL_InsertData&) override { ++n; }
};
#endif

// Without dxflib the exit code is 1, which RunLine turns into an empty line and the parent into
// "not available".
int ChildDxflib(const std::string& path) {
#ifdef TALVO_HAVE_DXFLIB
    Counter counter;
    DL_Dxf dxf;
    const double t0 = ProcessSeconds();
    if (!dxf.in(path, &counter)) return 1;
    std::printf("%f %ld\n", ProcessSeconds() - t0, counter.n);
    return 0;
#else
    return 1;
#endif
}

// Runs a command and returns its first line of output; empty on failure.
std::string RunLine(const std::string& cmd) {
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    char buf[512] = {};
    std::string line = std::fgets(buf, sizeof buf, p) ? buf : "";
    // pclose waits for the child and returns its status; a line printed before a failure is
    // dropped.
    return pclose(p) == 0 ? line : std::string{};
}

}  // namespace

int main(int argc, char** argv) {
    long count = 300000;
    std::string file;
    bool ezdxf = true, dxflib = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The child modes return from here, before any of the parent's work.
        if (a == "--child-generate" && i + 2 < argc) return Generate(argv[i + 1], std::atol(argv[i + 2]));
        if (a == "--child-load" && i + 1 < argc) return ChildLoad(argv[i + 1]);
        if (a == "--child-dxflib" && i + 1 < argc) return ChildDxflib(argv[i + 1]);
        if (a == "--entities" && i + 1 < argc) count = std::atol(argv[++i]);
        else if (a == "--file" && i + 1 < argc) file = argv[++i];
        else if (a == "--no-ezdxf") ezdxf = false;
        else if (a == "--no-dxflib") dxflib = false;
        else {
            std::fprintf(stderr, "usage: %s [--entities N] [--file PATH] [--no-ezdxf] [--no-dxflib]\n", argv[0]);
            return 2;
        }
    }
    // The link gives the full path of the running program, whatever argv[0] or the current folder
    // is.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Settled before the default name is filled in, after which file is never empty.
    const bool keep = !file.empty();
    if (file.empty()) file = (std::filesystem::temp_directory_path() / "talvo-dxf-bench.dxf").string();
    const std::string q = "'" + file + "'";

    const double g0 = Now();
    if (std::system(("'" + self + "' --child-generate " + q + " " + std::to_string(count)).c_str()) != 0) {
        std::fprintf(stderr, "generating the drawing failed\n");
        return 1;
    }
    const double mb = double(std::filesystem::file_size(file)) / 1e6;
    std::printf("drawing: %s, %ld entities, %.1f MB (generated in %.1f s)\n", file.c_str(), count, mb, Now() - g0);

    // Times are the best of three runs, each in a fresh process: the figures
    // least disturbed by whatever else the machine is doing.
    constexpr int kRuns = 3;
    double load = 1e300, save = 1e300;
    long rssLoad = 0, rssSave = 0;
    std::size_t read = 0;
    int same = 0;
    for (int run = 0; run < kRuns; ++run) {
        double l = 0, s = 0;
        const std::string ours = RunLine("'" + self + "' --child-load " + q);
        // An empty line from a failed child gives no six fields either. The memory, entity count
        // and comparison shown later are those of the last run; just the times are the best.
        if (std::sscanf(ours.c_str(), "%lf %lf %ld %ld %zu %d", &l, &s, &rssLoad, &rssSave, &read, &same) != 6) {
            std::fprintf(stderr, "our load failed\n");
            if (!keep) std::filesystem::remove(file);
            return 1;
        }
        load = std::min(load, l);
        save = std::min(save, s);
    }
    std::printf("ours   load   %7.3f s  (%.0f MB/s, %zu top-level entities)\n", load, mb / load, read);
    std::printf("ours   save   %7.3f s  (save/load %.2f; the saved file %s)\n", save, save / load,
                same ? "is the read one byte for byte" : "DIFFERS from the read one");
    // Both sides are brought to units of 1,048,576 bytes: a 100 MB file is 95.4 of them, so a peak
    // of 120,000 KB, or 117.2, prints as 1.23.
    std::printf("ours   peak memory after load %.1f MB = %.2f x file size; after save %.1f MB = %.2f x\n",
                rssLoad / 1024.0, rssLoad / 1024.0 / (mb / 1.048576), rssSave / 1024.0,
                rssSave / 1024.0 / (mb / 1.048576));

    if (dxflib) {
        double t = 1e300;
        long n = 0;
        // A failure in the first run leaves n at 0, which selects the "not available" message.
        for (int run = 0; run < kRuns; ++run) {
            double one = 0;
            const std::string line = RunLine("'" + self + "' --child-dxflib " + q);
            if (std::sscanf(line.c_str(), "%lf %ld", &one, &n) != 2) break;
            t = std::min(t, one);
        }
        if (n > 0)
            std::printf("dxflib parse  %7.3f s  (%ld entities; dxflib/ours %.1f)\n", t, n, t / load);
        else
            std::printf("dxflib: not available\n");
    }
    if (ezdxf) {
        // The clock starts after the import, so loading the module is not counted. This is one run
        // in wall-clock time, set against our best processor time.
        const std::string cmd = std::string(TALVO_PYTHON) +
                                " -c 'import ezdxf,time,sys; t=time.perf_counter(); ezdxf.readfile(sys.argv[1]); "
                                "print(time.perf_counter()-t)' " + q;
        const std::string line = RunLine(cmd);
        double t = 0;
        if (std::sscanf(line.c_str(), "%lf", &t) == 1)
            std::printf("ezdxf  load   %7.3f s  (ezdxf/ours %.1f)\n", t, t / load);
        else
            std::printf("ezdxf: not available\n");
    }
    // The goals are printed for the reader; missing one does not change the exit code.
    std::printf("goals: dxflib/ours >= 5, save/load <= 1, peak/file < 1.5\n");
    if (!keep) std::filesystem::remove(file);
    return 0;
}
