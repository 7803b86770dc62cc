#pragma once
// The lock file a copy of the program keeps beside a drawing it has open,
// as CAD programs keep one: a hidden ".~<name>.dwl" holding who holds the
// drawing (user, host, process, since when). Another copy that opens the
// drawing finds it and says so; a lock left by a process of this host that
// no longer runs is stale and taken over without a word.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace talvo::cad {

// Who holds a drawing open, as its lock file says. Empty fields where the
// file could not be read or did not say.
struct LockHolder {
    std::string user;
    std::string host;
    long pid = 0;
    std::string since;   // local time, "2024-05-01 14:03:22"
    std::string raw;     // the file's text as read

    // "ann on ws12, process 4711, since 2024-05-01 14:03:22"
    std::string Describe() const;
};

// The lock file of a drawing: ".~town.dxf.dwl" beside "town.dxf".
std::filesystem::path LockPathOf(const std::filesystem::path& drawing);

// The lock read from a lock file's text; nullopt for text that is no lock.
std::optional<LockHolder> ParseLock(std::string_view text);

// Whether a holder is a process of this host that no longer runs.
bool LockIsStale(const LockHolder& holder);

class DrawingLock {
public:
    // Takes the drawing's lock where no live process holds it: a free lock,
    // or a stale one, which is taken over. Otherwise nullptr, and `heldBy`
    // (when given) says who holds it; a lock file that cannot be read is
    // held by someone unknown. A folder that takes no file gives nullptr
    // with `heldBy` left empty: nobody holds it, and nobody can.
    static std::unique_ptr<DrawingLock> Take(const std::filesystem::path& drawing,
                                             std::optional<LockHolder>* heldBy = nullptr);
    DrawingLock(const DrawingLock&) = delete;
    DrawingLock& operator=(const DrawingLock&) = delete;
    // Removes the lock file while it is still this one's.
    ~DrawingLock();

    const std::filesystem::path& path() const { return path_; }

private:
    DrawingLock(std::filesystem::path path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}

    std::filesystem::path path_;
    std::string text_;   // what this process wrote
};

}  // namespace talvo::cad
