#pragma once
// Writing a file so that a failure, a killed process or a power cut leaves
// the target either as it was or whole: the content goes to a fresh
// temporary file beside the target, which is synced and renamed over it,
// and the folder is synced after the rename.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace talvo::cad {

// What() says what failed and why, with the system's reason ("cannot
// write the file: No space left on device"); the caller names the file.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
