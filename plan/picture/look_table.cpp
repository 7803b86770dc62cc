// The looks texts share.
#include <array>
#include <atomic>
#include <bit>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "plan/picture/plan_items.h"

namespace talvo::picture {

namespace {

// The looks texts share: a drawing's hundreds of thousands of texts have a
// few hundred between them. Added to, never changed nor moved, so that a
// look is read without a lock; bounded, a text past it keeps its own.
class LookTable {
public:
    static constexpr std::uint32_t kChunkBits = 10, kChunkSize = 1u << kChunkBits, kChunks = 64;
    LookTable() { Add(PlanItemExtra::Look{}, Hash(PlanItemExtra::Look{})); }
    const PlanItemExtra::Look& At(std::uint32_t index) const {
        return chunks_[index >> kChunkBits].load(std::memory_order_acquire)[index & (kChunkSize - 1)];
    }
    std::size_t Count() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    std::optional<std::uint32_t> Find(const PlanItemExtra::Look& look, bool add) {
        // Each thread remembers the looks it found last: most texts repeat one.
        struct Seen {
            std::uint64_t hash = 0;
            std::uint32_t index = 0;
            bool known = false;
        };
        thread_local std::array<Seen, 64> seen;
        const std::uint64_t hash = Hash(look);
        Seen& slot = seen[(hash >> 32) & 63];
        if (slot.known && slot.hash == hash && Equal(At(slot.index), look)) return slot.index;
        std::optional<std::uint32_t> index;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            auto [it, end] = byHash_.equal_range(hash);
            for (; it != end && !index; ++it)
                if (Equal(At(it->second), look)) index = it->second;
            if (!index && add && count_ < kChunkSize * kChunks) index = Add(look, hash);
        }
        if (index) slot = Seen{hash, *index, true};
        return index;
    }

private:
    static std::array<std::uint64_t, 5> Bits(const PlanItemExtra::Look& l) {
        return {std::bit_cast<std::uint64_t>(l.height), std::bit_cast<std::uint64_t>(l.rotation),
                std::bit_cast<std::uint64_t>(l.widthFactor), std::bit_cast<std::uint64_t>(l.pitch),
                std::bit_cast<std::uint64_t>(l.fitWidth)};
    }
    static bool Equal(const PlanItemExtra::Look& a, const PlanItemExtra::Look& b) { return Bits(a) == Bits(b); }
    static std::uint64_t Hash(const PlanItemExtra::Look& look) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (std::uint64_t b : Bits(look)) {
            h = (h ^ b) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
        return h;
    }
    // Under the lock (or alone, at construction).
    std::uint32_t Add(const PlanItemExtra::Look& look, std::uint64_t hash) {
        const std::uint32_t index = count_++;
        auto& chunk = chunks_[index >> kChunkBits];
        PlanItemExtra::Look* room = chunk.load(std::memory_order_relaxed);
        if (!room) {
            room = new PlanItemExtra::Look[kChunkSize];
            room[0] = look;
            chunk.store(room, std::memory_order_release);
        } else {
            room[index & (kChunkSize - 1)] = look;
        }
        byHash_.emplace(hash, index);
        return index;
    }
    std::array<std::atomic<PlanItemExtra::Look*>, kChunks> chunks_{};
    std::mutex mutex_;
    std::unordered_multimap<std::uint64_t, std::uint32_t> byHash_;
    std::uint32_t count_ = 0;
};

// Never destroyed: items held by other statics may be read at exit.
LookTable& Looks() {
    static LookTable* const table = new LookTable;
    return *table;
}

}  // namespace

const PlanItemExtra::Look& SharedLook(std::uint32_t index) { return Looks().At(index); }
std::optional<std::uint32_t> ShareLook(const PlanItemExtra::Look& look, bool add) { return Looks().Find(look, add); }
std::size_t SharedLookCount() { return Looks().Count(); }

}  // namespace talvo::picture
