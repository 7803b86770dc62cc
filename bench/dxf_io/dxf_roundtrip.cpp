// Reads a drawing and saves it; with --draw, first adds to it what commands
// add (entities one by one and in batches, in model and paper space, a
// block reference with attributes, selections in between). Built against
// two versions of the drawing host, the saved files show whether both load,
// draw and save alike.
//
//   dxf_roundtrip IN OUT [--draw]

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"

using namespace talvo::cad;

namespace {

void Draw(CadDoc& doc) {
    if (!doc.Layers().Find("RT-LINES")) doc.Layers().Add("RT-LINES");
    Space ms = doc.ModelSpace();
    for (int i = 0; i < 200; ++i) {
        Line l = ms.AddLine({i * 3.0, 1.0, 0}, {i * 3.0 + 2, 4.5, 0});
        l.SetLayer("RT-LINES");
        if (i % 7 == 0) ms.AddText("T" + std::to_string(i), {i * 3.0, 0, 0}, 1.25).SetRotation(0.5);
        if (i % 11 == 0) ms.AddCircle({i * 3.0, 9, 0}, 0.75);
    }
    const bool markers = doc.drawing().version >= DxfVersion::R2000;
    if (!doc.Blocks().Find("RT-MH")) {
        BlockDef b = doc.Blocks().Add({0, 0, 0}, "RT-MH");
        b.AddCircle({0, 0, 0}, 1);
        b.AddAttribute(1.0, 0, "name", {0, 1.5, 0}, "NAME", "");
    }
    SelectionSet s = doc.SelectionSets().Add("RT");
    s.Select(SelectMode::Crossing, {0, 0, 0}, {30, 5, 0});
    s.Select(SelectMode::All, {{0, "TEXT"}});
    ms.AddText(std::to_string(s.Count()), {-10, -10, 0}, 2);
    s.Delete();
    for (Space space : {doc.ModelSpace(), doc.PaperSpace()}) {
        EntityBatch batch(space);
        const std::string_view layer = batch.Layer("RT-LINES");
        EntityBatch::TextLook look;
        look.height = 2.5;
        look.layer = layer;
        look.rotation = 90;
        for (int i = 0; i < 300; ++i) {
            batch.AddLine({i * 1.5, 20, 0}, {i * 1.5, 22.0 + i % 3, 0}, layer, i % 5 == 0 ? 3 : 256);
            if (i % 3 == 0) batch.AddText(std::to_string(100 + i * 0.25), {i * 1.5, 24, 0}, look);
            if (i % 10 == 0)
                batch.InsertBlock({i * 1.5, 30, 0}, "RT-MH", 1, 1, 1, 0.25, nullptr, nullptr);
        }
        if (markers && space.kind() == Space::Kind::Paper) {
            EntityBatch::ViewportLook v;
            v.center = {100, 100, 0};
            v.width = 80;
            v.height = 50;
            v.viewCenter = {50, 20, 0};
            v.scale = 0.5;
            batch.AddViewport(v);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IN OUT [--draw]\n", argv[0]);
        return 2;
    }
    try {
        CadDoc doc(ReadDxfFile(argv[1]), argv[1]);
        if (argc > 3 && std::strcmp(argv[3], "--draw") == 0) Draw(doc);
        WriteDxfFile(doc.drawing(), argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
