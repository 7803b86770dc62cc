// Writes everything a built plan picture holds (items field by field, their
// boxes, what the index finds in a grid of windows, extents, the count not
// shown), numbers in hexadecimal floating point, so that two builds of the
// picture can be compared byte for byte:
//   plan_picture_dump <drawing.dxf | base-map:N> ...   (to standard output)
// "base-map:N" is the benchmark's base map of N entities.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/plan_picture/base_map.h"
#include "cad/dxf/dxf_io.h"
// compare_reference.sh builds this program into trees from before the
// picture had a library of its own.
#if __has_include("plan/picture/plan_items.h")
#include "plan/picture/plan_items.h"
namespace picture = talvo::picture;
#else
#include "app/panel/plan_items.h"
namespace picture = talvo::app;
#endif

namespace {

using picture::PlanBox;
using picture::PlanItem;
using picture::PlanPicture;

// Shared blocks laid out in full, so that a picture compares with one made
// before blocks were shared (whose trees have nothing to lay out).
template <class Picture>
auto Flat(const Picture& picture, int) -> decltype(FlattenInstances(picture)) {
    return FlattenInstances(picture);
}
template <class Picture>
const Picture& Flat(const Picture& picture, long) {
    return picture;
}

void Dump(const char* what, const picture::PlanPicture& built) {
    const picture::PlanPicture& picture = Flat(built, 0);
    std::printf("%s: %zu items, %zu not shown, bounds %d %a %a %a %a\n", what, picture.items.size(), picture.notShown,
                int(picture.bounds.empty), picture.bounds.minX, picture.bounds.minY, picture.bounds.maxX,
                picture.bounds.maxY);
    std::size_t i = 0;
    for (const picture::PlanItem& it : picture.items) {
        std::printf("%zu k%d h%llx c%06x cl%d eo%d a%d r%a s%a e%a h%a rot%a wf%a p%a fw%a ha%d va%d [", i++,
                    int(it.kind), static_cast<unsigned long long>(it.handle), unsigned(it.rgb), int(it.closed),
                    int(it.evenOdd), int(it.alpha), it.Radius(), it.StartAngle(), it.EndAngle(), it.Height(),
                    it.Rotation(), it.WidthFactor(), it.Pitch(), it.FitWidth(), it.HAlign(), it.VAlign());
        for (const auto& p : it.points) std::printf(" %a,%a", p.x, p.y);
        std::printf(" ] rings");
        for (auto e : it.RingEnds()) std::printf(" %u", unsigned(e));
        std::printf(" text \"%s\"\n", std::string(it.Text()).c_str());
    }
    for (std::size_t k = 0; k < picture.boxes.size(); ++k) {
        const picture::PlanBox& b = picture.boxes[k];
        std::printf("box %zu %a %a %a %a\n", k, b.minX, b.minY, b.maxX, b.maxY);
    }
    if (picture.bounds.empty) return;
    // The index: what a grid of windows over the extents finds.
    const double w = picture.bounds.maxX - picture.bounds.minX, h = picture.bounds.maxY - picture.bounds.minY;
    for (int gx = 0; gx < 4; ++gx)
        for (int gy = 0; gy < 4; ++gy) {
            const picture::PlanBox q{picture.bounds.minX + w * gx / 4, picture.bounds.minY + h * gy / 4,
                            picture.bounds.minX + w * (gx + 1) / 4, picture.bounds.minY + h * (gy + 1) / 4};
            unsigned long long sum = 0, count = 0;
            for (std::uint32_t k : picture.Query(q)) sum = sum * 1000003 + k, ++count;
            std::printf("query %d %d: %llu items, %llx\n", gx, gy, count, sum);
        }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        for (int a = 1; a < argc; ++a) {
            const std::string arg = argv[a];
            std::filesystem::path file = arg;
            bool temporary = false;
            if (arg.rfind("base-map:", 0) == 0) {
                file = std::filesystem::temp_directory_path() / ("talvo-plan-picture-dump-" + arg.substr(9) + ".dxf");
                std::ofstream(file, std::ios::binary) << talvo::bench::BaseMap(std::atoi(arg.c_str() + 9));
                temporary = true;
            }
            const talvo::cad::Drawing drawing = talvo::cad::ReadDxfFile(file);
            if (temporary) std::filesystem::remove(file);
            std::printf("== %s\n", arg.c_str());
            Dump("model", picture::BuildPlanPicture(drawing));
            Dump("paper items", picture::BuildPaperSpaceItems(drawing));
            Dump("paper", picture::BuildPaperPicture(drawing));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plan_picture_dump: %s\n", e.what());
        return 1;
    }
    return 0;
}
