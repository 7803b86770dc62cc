/*
 * Keeps the open documents and the active one. Open and NewDocument both end in Adopt, the one
 * place that adds to the list and makes the newcomer active. The active pointer is null exactly
 * when no document is open, and Close restores that rule after removing one. Documents are held by
 * unique_ptr, so references handed out stay valid until that document is closed.
 */
#include "cad/cad_app.h"

#include <algorithm>
#include <system_error>

#include "cad/cad_errors.h"

namespace talvo::cad {

CadDoc* CadApp::Find(const std::filesystem::path& path) const {
    std::error_code ec;
    // Both sides are made canonical, so a relative and an absolute spelling of one file match. A
    // path that cannot be resolved counts as not open.
    const auto wanted = std::filesystem::weakly_canonical(path, ec);
    if (ec) return nullptr;
    for (const auto& d : docs_) {
        std::error_code ec2;
        if (!d->FullName().empty() && std::filesystem::weakly_canonical(d->FullName(), ec2) == wanted && !ec2)
            return d.get();
    }
    return nullptr;
}

CadDoc& CadApp::Open(const std::filesystem::path& path) {
    if (CadDoc* open = Find(path)) {
        active_ = open;
        return *open;
    }
    // Taken before the read: a write while it reads shows at the next save.
    const FileStamp stamp = StampOf(path);
    Drawing drawing = ReadDxfFile(path);   // throws DxfError; nothing changed then
    // The document's full name is absolute, so a drawing opened by a
    // relative path ("hill5d.dxf") has its folder like any other.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    CadDoc& doc = Adopt(std::move(drawing), ec ? path : full);
    doc.KeepDiskStamp(stamp);
    return doc;
}

CadDoc& CadApp::NewDocument(DxfVersion version) {
    std::string name;
    // Bounded: each pass raises the number; at most one per open document clashes.
    for (std::size_t tries = 0; tries <= docs_.size(); ++tries) {
        // The counter never goes back, so numbers of closed drawings are not reused. If a file
        // named Drawing1.dxf is open and the counter is 0, the first pass clashes and the second
        // gives Drawing2.dxf.
        name = "Drawing" + std::to_string(++newCount_) + ".dxf";
        const bool taken = std::any_of(docs_.begin(), docs_.end(), [&](const auto& d) { return d->Name() == name; });
        if (!taken) break;
    }
    // With an empty path, Save throws until SaveAs has given the document a file.
    return Adopt(MakeNewDrawing(version), {}, name);
}

CadDoc& CadApp::Adopt(Drawing drawing, std::filesystem::path path, std::string name) {
    docs_.push_back(std::make_unique<CadDoc>(std::move(drawing), std::move(path), std::move(name)));
    active_ = docs_.back().get();
    return *active_;
}

CadDoc& CadApp::ActiveDocument() {
    if (!active_) throw NoDocument();
    return *active_;
}

void CadApp::Activate(CadDoc& doc) {
    for (auto& d : docs_)
        if (d.get() == &doc) {
            active_ = d.get();
            return;
        }
    throw InvalidInput("the document " + doc.Name() + " is not open here");
}

void CadApp::Close(CadDoc& doc) {
    auto it = std::find_if(docs_.begin(), docs_.end(), [&](const auto& d) { return d.get() == &doc; });
    if (it == docs_.end()) return;
    // Compared before the erase, which destroys the document and leaves both the iterator and doc
    // dangling.
    const bool wasActive = active_ == it->get();
    docs_.erase(it);
    // The most recently added of the remaining documents takes over: with A, B and C open, closing
    // an active A activates C.
    if (wasActive) active_ = docs_.empty() ? nullptr : docs_.back().get();
}

std::vector<CadDoc*> CadApp::Documents() const {
    std::vector<CadDoc*> out;
    for (const auto& d : docs_) out.push_back(d.get());
    return out;
}

std::string CadApp::Caption() const {
    std::string c = "TALVO drawing host";
    if (active_) c += " - [" + active_->Name() + "]";
    return c;
}

void CadApp::ZoomExtents() { ActiveDocument().ZoomExtents(); }
void CadApp::ZoomScaled(double factor, ZoomScaleType type) { ActiveDocument().ZoomScaled(factor, type); }
void CadApp::ZoomWindow(const Point3& a, const Point3& b) { ActiveDocument().ZoomWindow(a, b); }

}  // namespace talvo::cad
