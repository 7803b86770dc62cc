#pragma once
// The revision of the shared records: it moves on whenever they may have
// changed (RecordsChange), and the program's one watch over them
// (RecordsWatch) brings every open view up to it. Views keep no revision of
// their own.

#include <cstdint>
#include <functional>

namespace talvo::model {

// What edits the records under its own name (the table grid, the profile
// window): the watch does not tell a view of changes that were all its own.
class RecordsWriter {
protected:
    RecordsWriter() = default;
    ~RecordsWriter() = default;
};

class Revision {
public:
    Revision() = default;
    // A copy of the records starts where the original stood, watched by nobody.
    Revision(const Revision& other) : value_(other.value_) {}
    // Records assigned whole are new to every view of the old ones: the
    // revision moves on rather than taking the other's, and whoever watched
    // these records goes on watching them.
    Revision& operator=(const Revision&) {
        MoveOn(nullptr);
        return *this;
    }

    std::uint64_t Value() const { return value_; }
    // Whether `writer` made every change after revision `since`.
    bool AllChangesBy(const RecordsWriter* writer, std::uint64_t since) const {
        return writer != nullptr && writer_ == writer && writerSince_ <= since;
    }
    // Before a view edits the records: every open view is brought up to
    // them first, so that no edit starts from older values.
    void BringViewsUpToDate() const {
        if (watch_) watch_();
    }

private:
    friend class RecordsChange;
    friend class RecordsWatch;
    void MoveOn(const RecordsWriter* by) {
        if (by == nullptr || by != writer_) {
            writer_ = by;
            writerSince_ = value_;
        }
        ++value_;
    }

    std::uint64_t value_ = 0;
    // Who made the latest change, and the revision before the first of the
    // changes it has made one after another since.
    const RecordsWriter* writer_ = nullptr;
    std::uint64_t writerSince_ = 0;
    std::function<void()> watch_;
};

}  // namespace talvo::model
