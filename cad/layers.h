#pragma once
// The drawing's layer table. Names compare without regard to case; a layer
// keeps the spelling it was first given.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/record.h"

namespace talvo::cad {

class CadDoc;

class LayerEntry {
public:
    LayerEntry() = default;
    LayerEntry(CadDoc* doc, Record* record) : doc_(doc), rec_(record) {}
    explicit operator bool() const { return rec_ != nullptr; }
    const Record* record() const { return rec_; }

    std::string Name() const;
    // ACI colour, always positive (the file stores a negative one for an off layer).
    int Color() const;
    // A negative colour turns the layer off, as in the file.
    void SetColor(int aci);
    bool LayerOn() const;
    void SetLayerOn(bool on);
    bool Frozen() const;
    void SetFrozen(bool frozen);
    std::string Linetype() const;

private:
    // Group 62 as the file holds it: negative for a layer that is off.
    void SetStoredColour(long long stored);

    CadDoc* doc_ = nullptr;
    Record* rec_ = nullptr;
};

class LayerTable {
public:
    explicit LayerTable(CadDoc* doc) : doc_(doc) {}
    // The layer of that name, or a new one (colour 7, "Continuous").
    LayerEntry Add(std::string_view name);
    // Throws KeyNotFound.
    LayerEntry Item(std::string_view name) const;
    std::optional<LayerEntry> Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name).has_value(); }
    std::vector<LayerEntry> All() const;
    std::size_t Count() const;

private:
    CadDoc* doc_;
};

}  // namespace talvo::cad
