#pragma once
// The failures of the drawing host that commands act on, as typed
// exceptions carrying the automation error number the commands test.
// Catch `CadError` and read code(), or catch the subclass of one case.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace talvo::cad {

// Error numbers as the commands know them (hexadecimal automation codes).
inline constexpr std::uint32_t kErrTypeMismatch = 13;
inline constexpr std::uint32_t kErrNoApplication = 429;
inline constexpr std::uint32_t kErrKeyNotFound = 0x80200014;        // block, layer, dictionary, key
inline constexpr std::uint32_t kErrBlockNotDefined = 0x80200033;    // InsertBlock of an unknown block
inline constexpr std::uint32_t kErrSelectionSetNameTaken = 0x8021006D;
inline constexpr std::uint32_t kErrInvalidInput = 0x80210015;
inline constexpr std::uint32_t kErrPickCancelled = 0x80020009;      // a point or entity pick refused
inline constexpr std::uint32_t kErrNotSupported = 0x80004001;       // the drawing's release lacks it
inline constexpr std::uint32_t kErrNoDocument = 0x80004005;         // no drawing open

class CadError : public std::runtime_error {
public:
    CadError(std::uint32_t code, const std::string& description)
        : std::runtime_error(description), code_(code) {}
    std::uint32_t code() const { return code_; }
    // The same number as a signed 32-bit value (0x8021006D = -2145320851).
    std::int32_t signedCode() const { return static_cast<std::int32_t>(code_); }
    const char* description() const { return what(); }

private:
    std::uint32_t code_;
};

// A value of the wrong kind: a view of another entity type, a non-numeric
// text where a number is needed.
class TypeMismatch : public CadError {
public:
    explicit TypeMismatch(const std::string& detail = {});
};

class NoApplication : public CadError {
public:
    NoApplication();
};

// A name looked up in a collection (block, layer, dictionary, XRecord key).
class KeyNotFound : public CadError {
public:
    explicit KeyNotFound(const std::string& key);
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

// An entity moved onto (or a current layer set to) a layer the drawing lacks.
class LayerNotFound : public KeyNotFound {
public:
    explicit LayerNotFound(const std::string& layer) : KeyNotFound(layer) {}
};

// InsertBlock of a block the drawing does not define.
class BlockNotDefined : public CadError {
public:
    explicit BlockNotDefined(const std::string& block);
    const std::string& block() const { return block_; }

private:
    std::string block_;
};

class SelectionSetNameTaken : public CadError {
public:
    explicit SelectionSetNameTaken(const std::string& name);
};

// An argument the operation cannot take (a polygon of two points, a
// deleted selection set, an empty name, ...).
class InvalidInput : public CadError {
public:
    explicit InvalidInput(const std::string& detail);
};

class PickCancelled : public CadError {
public:
    PickCancelled();
};

// Something the drawing's DXF release cannot hold (dictionaries in R12).
class NotSupportedByRelease : public CadError {
public:
    explicit NotSupportedByRelease(const std::string& detail);
};

class NoDocument : public CadError {
public:
    NoDocument();
};

}  // namespace talvo::cad
