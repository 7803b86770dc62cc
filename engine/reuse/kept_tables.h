#pragma once
// The reuse tables of a command (design memos, pipe choices) hold about a
// kilobyte per line: tens of megabytes for a large network. Made afresh by
// every command, they cost the first touch of every page and the making of
// every entry, each time. The last command's tables are kept instead and
// handed to the next one, which renews them: an entry of an earlier command
// carries an older generation and counts as empty, so nothing is cleared.

#include <memory>
#include <mutex>

namespace talvo::engine {

// T has Renew(), which starts a new generation of its entries.
template <class T>
class KeptTables {
public:
    // The tables the last command gave back, renewed, or new ones; they
    // come back here when their last owner lets them go. Commands running
    // at once each get tables of their own.
    static std::shared_ptr<T> Take() {
        std::unique_ptr<T> tables;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            tables = std::move(kept_);
        }
        if (tables)
            tables->Renew();
        else
            tables = std::make_unique<T>();
        return std::shared_ptr<T>(tables.release(), [](T* t) {
            std::unique_ptr<T> back(t);
            const std::lock_guard<std::mutex> lock(mutex_);
            kept_.swap(back);   // one set is kept; an older one goes
        });
    }

private:
    inline static std::mutex mutex_;
    inline static std::unique_ptr<T> kept_;
};

}  // namespace talvo::engine
