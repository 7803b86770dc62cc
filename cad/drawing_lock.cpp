#include "cad/drawing_lock.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include "cad/file_write.h"

namespace talvo::cad {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFirstLine = "TALVO drawing lock";
// A lock taken over, or put back, by another copy at the same moment is
// looked at again; past this many turns the drawing counts as held.
constexpr int kTakeAttempts = 8;

std::string ThisHost() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string ThisUser() {
    passwd entry {};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return std::to_string(::geteuid());
}

std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string LockText() {
    return std::string(kFirstLine) + "\nuser=" + ThisUser() + "\nhost=" + ThisHost() +
           "\npid=" + std::to_string(::getpid()) + "\nsince=" + Now() + "\n";
}

// The file's text, or nullopt when it cannot be read (gone included).
std::optional<std::string> ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The holder a lock file names: unknown (empty) when it says nothing readable.
LockHolder HolderOf(const std::string& text) {
    std::optional<LockHolder> h = ParseLock(text);
    LockHolder holder = h ? *h : LockHolder{};
    holder.raw = text;
    return holder;
}

}  // namespace

std::string LockHolder::Describe() const {
    if (user.empty() && host.empty() && pid == 0) return "someone unknown (its lock file says nothing readable)";
    std::string d = (user.empty() ? std::string("someone") : user) + " on " + (host.empty() ? "an unknown host" : host);
    if (pid > 0) d += ", process " + std::to_string(pid);
    if (!since.empty()) d += ", since " + since;
    return d;
}

fs::path LockPathOf(const fs::path& drawing) {
    return drawing.parent_path() / (".~" + drawing.filename().string() + ".dwl");
}

std::optional<LockHolder> ParseLock(std::string_view text) {
    if (text.substr(0, kFirstLine.size()) != kFirstLine) return std::nullopt;
    LockHolder h;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "user") h.user = value;
        else if (key == "host") h.host = value;
        else if (key == "since") h.since = value;
        else if (key == "pid") {
            long pid = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), pid);
            if (ec == std::errc() && end == value.data() + value.size() && pid > 0) h.pid = pid;
        }
    }
    h.raw = std::string(text);
    return h;
}

bool LockIsStale(const LockHolder& holder) {
    // A process of another host, or of none named, may well run.
    if (holder.pid <= 0 || holder.host.empty() || holder.host != ThisHost()) return false;
    return ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH;
}

std::unique_ptr<DrawingLock> DrawingLock::Take(const fs::path& drawing, std::optional<LockHolder>* heldBy) {
    if (heldBy) heldBy->reset();
    const fs::path path = LockPathOf(drawing);
    const std::string text = LockText();
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        try {
            ReplacingFile file(path);
            WriteAllTo(file.fd(), text.data(), text.size());
            if (file.CommitAsNew()) return std::unique_ptr<DrawingLock>(new DrawingLock(path, text));
        } catch (const std::exception&) {
            return nullptr;   // the folder takes no file: nobody can hold the drawing
        }
        const std::optional<std::string> found = ReadText(path);
        if (!found) {
            // Gone meanwhile: try again. Unreadable: held by someone unknown.
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(path, ec))) continue;
            if (heldBy) *heldBy = LockHolder{};
            return nullptr;
        }
        const LockHolder holder = HolderOf(*found);
        if (!LockIsStale(holder)) {
            if (heldBy) *heldBy = holder;
            return nullptr;
        }
        // Stale: moved aside in one step, so that of two copies taking it
        // over at once only one removes it. Moved aside, a lock that is not
        // the one found stale (another copy's fresh one) goes back.
        const fs::path aside = path.parent_path() / (path.filename().string() + ".stale" + std::to_string(::getpid()));
        if (std::rename(path.c_str(), aside.c_str()) != 0) continue;
        if (ReadText(aside) == found) {
            ::unlink(aside.c_str());
        } else {
            (void)::link(aside.c_str(), path.c_str());
            ::unlink(aside.c_str());
        }
    }
    if (heldBy && !*heldBy) *heldBy = LockHolder{};
    return nullptr;
}

DrawingLock::~DrawingLock() {
    // A lock another copy took over after this one was found stale is theirs.
    if (ReadText(path_) == text_) ::unlink(path_.c_str());
}

}  // namespace talvo::cad
