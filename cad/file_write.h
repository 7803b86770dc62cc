#pragma once
// Writing a file so that a failure, a killed process or a power cut leaves
// the target either as it was or whole: the content goes to a fresh
// temporary file beside the target, which is synced and renamed over it,
// and the folder is synced after the rename.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvo::cad {

// What() says what failed and why, with the system's reason ("cannot
// write the file: No space left on device"); the caller names the file.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A temporary file ".<name>.tmp<pid>-<n>" beside `target`, open for
// writing over any span of work; Commit puts it in the target's place. A
// file neither committed nor abandoned is abandoned when it goes.
class ReplacingFile {
public:
    // Removes what killed saves left beside the target, then creates the
    // temporary file. Throws FileWriteError.
    explicit ReplacingFile(const std::filesystem::path& target);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { Abandon(); }

    int fd() const { return fd_; }
    // The temporary file's path, for a writer that opens the file by name
    // (it must write the same file, not replace it); Commit syncs it.
    const std::string& path() const { return temp_; }
    // Keeps an existing target's permissions, syncs the file, renames it
    // over the target and syncs the folder. Throws FileWriteError; the
    // temporary file is gone then.
    void Commit();
    // Puts the file at the target only where no file of that name is there:
    // the name is taken in one step, so no file, another writer's included,
    // is ever replaced. False when the name is taken; the temporary file is
    // gone then as after Commit. Throws FileWriteError.
    bool CommitAsNew();
    // Closes and removes the temporary file; the target stays as it was.
    void Abandon();

private:
    [[noreturn]] void Fail(const std::string& what, int error);
    // Syncs and closes the file before it takes its name.
    void Seal();

    std::filesystem::path target_;
    std::filesystem::path folder_;
    std::string temp_;
    int fd_ = -1;
};

// Removes the temporary files ".<leaf>.tmp<pid>-<n>" in `folder` whose leaf
// `ours` accepts and whose process no longer runs: what killed saves left.
// Only regular files of this user go.
void RemoveKilledTemporaries(const std::filesystem::path& folder,
                             const std::function<bool(std::string_view leaf)>& ours);

// Writes `target` through a temporary file ".<name>.tmp<pid>-<n>" in the
// same folder. `write` writes the whole content to the open descriptor; any
// exception it throws removes the temporary file and passes on, a
// std::system_error as a FileWriteError with its reason. An existing
// target keeps its permissions. Temporary files of the same pattern that
// saves of processes no longer running left beside the target are removed
// first. Throws FileWriteError.
void WriteFileReplacing(const std::filesystem::path& target, const std::function<void(int fd)>& write);

// Writes all of [data, data + size) to the descriptor; throws
// std::system_error with the system's reason.
void WriteAllTo(int fd, const void* data, std::size_t size);

}  // namespace talvo::cad
