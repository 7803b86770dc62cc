#pragma once
// The CAD application: the open documents and the active one. It stands in
// for the automation server; Visible and the window activation are recorded
// for tests, nothing is shown.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/dxf/dxf_io.h"

namespace talvo::cad {

class CadApp {
public:
    CadApp() = default;
    CadApp(const CadApp&) = delete;
    CadApp& operator=(const CadApp&) = delete;

    // Reads a DXF file (throws DxfError, nothing changes then) and makes it
    // the active document, its full name absolute however the path was
    // given. A file already open is activated, not read again.
    CadDoc& Open(const std::filesystem::path& path);
    // The open document of that file, or nullptr.
    CadDoc* Find(const std::filesystem::path& path) const;
    // A new empty drawing "DrawingN.dxf", made active.
    CadDoc& NewDocument(DxfVersion version = DxfVersion::R2013);
    // Takes a drawing built elsewhere; made active.
    CadDoc& Adopt(Drawing drawing, std::filesystem::path path, std::string name = {});
    // Throws NoDocument when none is open.
    CadDoc& ActiveDocument();
    CadDoc* ActiveDocumentOrNull() { return active_; }
    void Activate(CadDoc& doc);
    // Closes without saving; another open document becomes active.
    void Close(CadDoc& doc);
    std::vector<CadDoc*> Documents() const;
    std::size_t DocumentCount() const { return docs_.size(); }

    // Not a plain number, so never mistaken for release 14.
    std::string Version() const { return "22.0s (TALVO drawing host)"; }
    std::string Caption() const;
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    // Counts requests to bring the window to the front.
    void ActivateWindow() { ++windowActivations_; }
    int WindowActivations() const { return windowActivations_; }

    // The zoom calls of the early-bound application object: they act on
    // the active document's view (throw NoDocument when none is open).
    void ZoomExtents();
    void ZoomScaled(double factor, ZoomScaleType type);
    void ZoomWindow(const Point3& corner1, const Point3& corner2);

private:
    std::vector<std::unique_ptr<CadDoc>> docs_;
    CadDoc* active_ = nullptr;
    bool visible_ = false;
    int windowActivations_ = 0;
    int newCount_ = 0;
};

}  // namespace talvo::cad
