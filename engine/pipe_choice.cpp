#include "engine/pipe_choice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>
#include <type_traits>
#include <vector>
#include <cmath>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/large_memory.h"
#include "common/leading_number.h"
#include "common/text.h"
#include "engine/arithmetic.h"
#include "engine/kept_tables.h"
#include "engine/option_code.h"
#include "engine/record_words.h"
#include "engine/partial_flow.h"
#include "engine/write_watch.h"

namespace talvo::engine {

using common::kPi;

namespace {

void Stop(Engine& e, std::int32_t line, const char* cause) {
    e.d.StopFlag = "esc";
    e.d.StopCause = cause;
    e.d.StopLine = line;
}

void Hydraulics(Engine& e, std::int32_t line) {
    const double q = FullFlowRatioOrZero(e, e.Result(line).Qd, line);
    if (q < 1) {
        double yD = 0;
        CalcLineHydraulics(e, line, yD);
        if (e.d.StopFlag == "esc") e.d.StopFlag = "err";
    }
}

}  // namespace

IncomingSizes IncomingOf(Engine& e, std::int32_t line) {
    const std::int32_t u = e.Up(line);
    if (u <= 0) return {};
    return IncomingOf(e, {u, e.Up2(u), e.Up3(u)});
}

namespace {

// Largest pipe entering the manhole; the main upstream pipe counts only
// when it is larger than the table row's diameter `rowDia` (a table
// diameter is above 0, so a 0 never counts).
double LargestIncoming(const IncomingSizes& in, double rowDia) {
    double c = 0;
    if (in.up > rowDia) c = in.up;
    for (float side : in.sides)
        if (side > c) c = side;
    return c;
}

// Whether floor(1000 Pow(base, 3/8)) >= t, a whole number whose base is
// `tBase` = DiaPower(t) = (t/1000)^(8/3). Pow errs by less than 1e-15 of its value: where `base` lies more
// than 1e-9 of itself away from tBase the answer is known without raising
// it, as for nearly every size the choice tries. Nearer, and for a base Pow
// refuses, it is raised.
[[gnu::noinline]] bool RaisedReaches(double base, double t) { return std::floor(1000 * Pow(base, 3.0 / 8.0)) >= t; }

inline bool RequiredReaches(double base, double t, double tBase) {
    if (base >= 0 && base <= std::numeric_limits<double>::max()) {
        if (base > tBase * (1 + 1e-9)) return true;
        if (base < tBase * (1 - 1e-9)) return false;
    }
    return RaisedReaches(base, t);
}

// What the choice needs of the diameter table, worked out once a command.
struct TableFacts {
    bool everyRowHasN = false;   // no row's n is 0
    bool ascending = false;      // the diameters are numbers in ascending order
    double beyond = 0;           // whole millimetres beyond the largest size
    double beyondBase = 0;       // DiaPower(beyond)
    // Each row's diameter in whole millimetres, up, and its DiaPower.
    std::array<double, model::kMaxTableRows + 1> rowDia{}, rowBase{};
};
// The command's facts, kept with its table of choices; none without one.
const TableFacts* FactsOf(Engine& e);

// The choice itself; gives the cause when it ends without a size.
const char* ChooseSize(Engine& e, std::int32_t line, const IncomingSizes& incoming) {
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    if (HasOption(s, 'E')) {
        Hydraulics(e, line);
        return nullptr;
    }
    if (s.Slope < 0.0007f) s.Slope = 0.0007f;
    const double s0 = s.Slope;
    const std::int32_t count = e.DiaCount();
    const double largest = e.DiaRowAt(count).Dia;
    if (count == 0 || s.Dia > largest) return "its size lies beyond the diameter table";
    const TableFacts* facts = FactsOf(e);
    // The full-flow ratio serves a given diameter alone; any other code
    // takes only what working it out leaves behind (its n, its faults).
    // Where no row lacks an n and the slope has a root, that is the n of
    // the line's own size alone, which the first size tried replaces: it
    // is set only where the choice ends before.
    bool givenDia = common::ToUpperAscii(s.Status.chars[0]) == 'D';
    bool owesOwnN = false;
    double q0 = 0;
    if (s.Dia > 0) {
        if (givenDia)
            q0 = FullFlowRatioOrZero(e, res.Qd, line);
        else if (res.Qd != 0 && s.Slope >= 0 && facts && facts->everyRowHasN)
            owesOwnN = true;
        else
            FullFlowRatioEffects(e, res.Qd, line);
    }
    const double qd = res.Qd;
    // A size beyond every table size is needed from this whole number on.
    const double beyond = facts ? facts->beyond : std::floor(largest) + 1;
    const double beyondBase = facts ? facts->beyondBase : DiaPower(beyond);
    double lastSufficed = 0;
    bool chosen = false;
    // The n after "N" in the code, read once: the code stays as it is
    // through the sizes, but for a given diameter's, blanked before any
    // size's n is read.
    double codeN = 0;
    const bool byCode = !givenDia && NumberAfter(s, 'N', codeN) && codeN >= 0.01 && codeN <= 0.04;
    bool haveBase = false;
    std::uint64_t baseSlope = 0, baseN = 0;
    double base = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        if (givenDia) {
            if (s.Dia > 0 && q0 < 1) {
                chosen = true;   // given diameter; the slope stays S0
                break;
            }
            s.Status = "       ";
            givenDia = false;
        }
        const double c = LargestIncoming(incoming, e.DiaRowAt(i).Dia);
        if (facts && facts->ascending) {
            // The first row from here at c or more, found by halves.
            if (e.DiaRowAt(i).Dia < c) {
                const std::int32_t k = e.DiaRowIndex(c);
                i = k > 0 ? std::max(i, k) : count + 1;
            }
        } else {
            while (i <= count && e.DiaRowAt(i).Dia < c) ++i;
        }
        // A pipe entering the manhole larger than every table size.
        if (i > count) {
            if (owesOwnN) e.d.CurrentN = PipeLineN(e, s, s.Dia);
            return "a pipe entering its manhole is larger than every table size";
        }
        const model::DiaRow& row = e.DiaRowAt(i);
        const double n = byCode ? codeN : row.N;
        e.d.CurrentN = n;
        owesOwnN = false;
        s.Slope = common::ToSingle(std::max<double>(s0, row.MinSlope));
        const double slope = s.Slope;
        // The diameter the flow needs at full bore, floor(1000 base^(3/8)),
        // is compared with the largest size and with this row's. Most rows
        // share the slope and the n of the row before, and so its base.
        const auto slopeBits = std::bit_cast<std::uint64_t>(slope), nBits = std::bit_cast<std::uint64_t>(n);
        if (!(haveBase && slopeBits == baseSlope && nBits == baseN)) {
            base = (qd / 1000) * n * kFourPow53 / (kPi * Sqrt(slope));
            haveBase = true;
            baseSlope = slopeBits;
            baseN = nBits;
        }
        if (RequiredReaches(base, beyond, beyondBase)) return "no pipe size of the table carries its flow";
        const double rowDia = facts ? facts->rowDia[static_cast<std::size_t>(i)] : std::ceil(row.Dia);
        const double rowBase = facts ? facts->rowBase[static_cast<std::size_t>(i)] : DiaPower(rowDia);
        if (!RequiredReaches(base, rowDia, rowBase)) {
            const double ratio = qd / FullBoreCapacity(row.Dia, slope, n);
            if (HasOption(s, 'F')) {
                if (common::ReadLeadingNumber(std::string_view(s.Status.View()).substr(1, 3)) == 0)
                    return "its full-flow code gives no size";
                chosen = true;
                break;
            }
            if (ratio <= 1) {
                s.Dia = row.Dia;
                lastSufficed = row.Dia;
                double nr = 1;
                double theta = 0;
                const bool has = PartialFlowAngleOf(e, qd, nr, line, theta);
                if (DepthRatioOfAngle(has ? theta : 0.0) < row.MaxHD) {
                    // The hydraulics need the answer just given.
                    if (PipeHydraulicsAnswered(e, line, has, theta, nr) && e.d.StopFlag == "esc")
                        e.d.StopFlag = "err";
                    return nullptr;
                }
            }
            s.Dia = common::ToSingle(lastSufficed);
        }
    }
    if (!chosen) {
        if (lastSufficed <= 0) return "no pipe size of the table carries its flow";
        s.Dia = common::ToSingle(lastSufficed);
    }
    Hydraulics(e, line);
    return nullptr;
}

// Everything a choice reads, bit for bit: the line's code, conduit, slope,
// size and flow, the incoming sizes, and whether the stop flag stands at
// "esc" (the hydraulics turn it to "err"). The tables and settings stay as
// they are while an Engine lives. Packed into words as they are read: a key
// written field by field and read back as words at once would wait for
// every field to reach the cache.
struct ChoiceKey {
    std::array<std::uint64_t, 5> words{};   // all 0: an empty slot

    ChoiceKey() = default;
    ChoiceKey(std::int32_t line, const model::SewerLine& s, float qd, const IncomingSizes& in, bool esc) {
        const char* st = s.Status.chars.data();
        const std::uint64_t status = Word32(st) | (Word32(st + 3) >> 8) << 32;
        const std::uint64_t conduit = Word32(s.Conduit.chars.data());
        words[0] = static_cast<std::uint32_t>(line) | FloatBits(s.Slope) << 32;
        words[1] = FloatBits(s.Dia) | FloatBits(qd) << 32;
        words[2] = FloatBits(in.up) | FloatBits(in.sides[0]) << 32;
        words[3] = FloatBits(in.sides[1]) | status << 32;
        words[4] = status >> 32 | conduit << 24 | std::uint64_t{esc} << 56;
    }
    bool Esc() const { return (words[4] >> 56) != 0; }

    bool operator==(const ChoiceKey& o) const { return words == o.words; }
    // A byte of the key's hash, never 0.
    std::uint8_t Tag() const {
        const std::array<std::uint64_t, 5>& w = words;
        const std::uint64_t h = (w[0] * 0x9E3779B97F4A7C15ULL ^ w[1]) * 0xC2B2AE3D27D4EB4FULL ^
                                (w[2] ^ w[3] * 0x165667B19E3779F9ULL ^ w[4]) * 0x27D4EB2F165667C5ULL;
        const auto t = static_cast<std::uint8_t>(h >> 56);
        return t ? t : 1;
    }
};

// What a choice leaves behind. The depth, velocity and Manning n are not
// written on every way through a choice: the flags say which were.
struct ChoiceOutcome {
    float slope = 0, dia = 0;
    model::FixedText<7> status;
    bool wroteDepth = false, wroteDiaM = false, wroteVd = false, wroteN = false;
    bool err = false;   // "esc" turned to "err"
    float waterDepth = 0, diaM = 0, vd = 0;
    double currentN = 0;
    const char* stopCause = nullptr;   // the choice stopped with this cause
};

// Bit k set where tags[k] is `tag`. Most looks find nothing: the tags are
// compared at once, four or sixteen at a time.
template <std::size_t N>
std::uint32_t TagHits(const std::array<std::uint8_t, N>& tags, std::uint8_t tag) {
    static_assert(N <= 32);
    std::uint32_t hits = 0;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8(static_cast<char>(tag));
    if constexpr (N % 16 == 0) {
        for (std::size_t k = 0; k < N; k += 16) {
            const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags.data() + k));
            hits |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(have, want))) << k;
        }
        return hits;
    } else if constexpr (N == 4) {
        std::int32_t four;
        std::memcpy(&four, tags.data(), 4);
        const __m128i have = _mm_cvtsi32_si128(four);
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(have, want))) & 0xF;
    }
#endif
    for (std::size_t k = 0; k < N; ++k) hits |= std::uint32_t{tags[k] == tag} << k;
    return hits;
}

}  // namespace

// Choices made in this command, by everything they read: the walks make
// the same choice over and over (a line designed again when only the
// inverts above it moved chooses as before).
struct PipeChoices {
    struct Slot {
        ChoiceKey key;
        ChoiceOutcome outcome;
    };
    // A set of slots, refilled oldest first. A byte of each key's hash is
    // kept apart: a look reads the tags and the slot whose tag matches, not
    // every slot.
    template <std::size_t N>
    struct Set {
        std::array<std::uint8_t, N> tags{};   // 0: empty
        std::uint32_t next = 0;
        Slot slots[N];

        Slot* Find(const ChoiceKey& key, std::uint8_t tag) {
            for (std::uint32_t hits = TagHits(tags, tag); hits != 0; hits &= hits - 1) {
                Slot& slot = slots[std::countr_zero(hits)];
                if (slot.key == key) return &slot;
            }
            return nullptr;
        }
        // The slot for a new choice; empty until its tag is set.
        std::pair<Slot*, std::uint8_t*> Take() {
            const std::size_t k = next++ % N;
            tags[k] = 0;
            return {&slots[k], &tags[k]};
        }
        void Clear() {
            tags = {};
            next = 0;
        }
    };
    // A design makes a run of choices, one for each flattening step, and a
    // line designed again mostly makes the same run: longer than a few
    // slots, it would push out each choice just before it is asked again.
    // A line that keeps missing gets a larger set besides its own.
    static constexpr std::size_t kOwn = 4, kMore = 32;
    static constexpr std::uint32_t kMissesBeforeMore = 16;
    using MoreSet = Set<kMore>;
    struct Ways {
        std::uint32_t generation = 0;   // of the choices it holds
        std::uint32_t misses = 0;
        std::uint32_t more = 0;   // 1 + index of its larger set; 0: none
        Set<kOwn> own;
    };
    common::LargeVector<Ways> byLine;
    // Larger sets in blocks of kBlock, handed out in order and emptied when
    // handed out. A new generation hands them out from the first again: a
    // line of an earlier generation lets its larger set go with its choices.
    static constexpr std::size_t kBlock = 1024;
    std::vector<common::LargeVector<MoreSet>> blocks;
    std::uint32_t moreUsed = 0;
    MoreSet& More(std::uint32_t more) { return blocks[(more - 1) / kBlock][(more - 1) % kBlock]; }
    MoreSet& TakeMore(std::uint32_t& more) {
        if (moreUsed == blocks.size() * kBlock) blocks.emplace_back(kBlock);
        more = ++moreUsed;
        MoreSet& set = More(more);
        set.Clear();
        return set;
    }
    // The tables outlive their command (kept_tables.h): a line's ways of an
    // earlier generation hold choices of other tables and settings.
    std::uint32_t generation = 1;
    std::uint32_t factsGeneration = 0;   // of `facts`
    TableFacts facts;
    void Renew() {
        ++generation;
        moreUsed = 0;
    }
};

namespace {

const TableFacts* FactsOf(Engine& e) {
    if (!e.choices) return nullptr;
    PipeChoices& c = *e.choices;
    if (c.factsGeneration != c.generation) {
        const std::int32_t count = e.DiaCount();
        c.facts.everyRowHasN = true;
        c.facts.ascending = true;
        for (std::int32_t k = 1; k <= count; ++k) {
            if (e.DiaRowAt(k).N == 0) c.facts.everyRowHasN = false;
            if (std::isnan(e.DiaRowAt(k).Dia) || (k > 1 && !(e.DiaRowAt(k - 1).Dia <= e.DiaRowAt(k).Dia)))
                c.facts.ascending = false;
        }
        c.facts.beyond = std::floor(static_cast<double>(e.DiaRowAt(count).Dia)) + 1;
        c.facts.beyondBase = DiaPower(c.facts.beyond);
        for (std::int32_t k = 1; k <= count; ++k) {
            const auto at = static_cast<std::size_t>(k);
            c.facts.rowDia[at] = std::ceil(static_cast<double>(e.DiaRowAt(k).Dia));
            c.facts.rowBase[at] = DiaPower(c.facts.rowDia[at]);
        }
        c.factsGeneration = c.generation;
    }
    return &c.facts;
}

}  // namespace

std::shared_ptr<PipeChoices> MakePipeChoices() { return KeptTables<PipeChoices>::Take(); }

void PrefetchChoices(Engine& e, std::int32_t line) {
    if (!e.choices || static_cast<std::size_t>(line) >= e.choices->byLine.size()) return;
    // The tags and the slots: the slot of a matching tag is read at once.
    const char* ways = reinterpret_cast<const char*>(&e.choices->byLine[static_cast<std::size_t>(line)]);
    for (std::size_t k = 0; k < sizeof(PipeChoices::Ways); k += 64) __builtin_prefetch(ways + k);
    __builtin_prefetch(ways + sizeof(PipeChoices::Ways) - 1);
}

namespace {

void Apply(Engine& e, std::int32_t line, const ChoiceOutcome& o) {
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    s.Slope = o.slope;
    s.Dia = o.dia;
    s.Status = o.status;
    if (o.wroteDepth) s.WaterDepth = o.waterDepth;
    if (o.wroteDiaM) res.DiaM = o.diaM;
    if (o.wroteVd) res.Vd = o.vd;
    if (o.wroteN) e.d.CurrentN = o.currentN;
    if (o.stopCause)
        Stop(e, line, o.stopCause);
    else if (o.err)
        e.d.StopFlag = "err";
}

}  // namespace

void ChoosePipe(Engine& e, std::int32_t line) { ChoosePipe(e, line, IncomingOf(e, line)); }

void ChoosePipe(Engine& e, std::int32_t line, const IncomingSizes& incoming) {
    if (line <= 0) return;
    model::SewerLine& s = e.Line(line);
    if (IsCanal(s)) return;
    if (!e.choices) {
        if (const char* cause = ChooseSize(e, line, incoming)) Stop(e, line, cause);
        return;
    }
    model::LineResult& res = e.Result(line);
    const ChoiceKey key(line, s, res.Qd, incoming, e.d.StopFlag == "esc");
    PipeChoices& choices = *e.choices;
    auto& byLine = choices.byLine;
    if (byLine.size() <= static_cast<std::size_t>(line)) byLine.resize(std::max<std::size_t>(line, e.d.LineCount) + 1);
    PipeChoices::Ways& ways = byLine[static_cast<std::size_t>(line)];
    if (ways.generation != choices.generation) {
        ways.own.Clear();
        ways.misses = 0;
        ways.more = 0;
        ways.generation = choices.generation;
    }
    const std::uint8_t tag = key.Tag();
    const PipeChoices::Slot* found = ways.own.Find(key, tag);
    if (!found && ways.more) found = choices.More(ways.more).Find(key, tag);
    if (found) {
        Apply(e, line, found->outcome);
        return;
    }
    if (++ways.misses > PipeChoices::kMissesBeforeMore && !ways.more) choices.TakeMore(ways.more);
    const auto [slot, slotTag] = ways.more ? choices.More(ways.more).Take() : ways.own.Take();
    // The slot is written once the choice is made: fetched meanwhile.
    __builtin_prefetch(slot, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(slot) + sizeof *slot - 1, 1);
    const char* stopCause = nullptr;
    bool wroteDepth = false, wroteDiaM = false, wroteVd = false, wroteN = false;
    {
        WriteWatch<float> depth(s.WaterDepth), diaM(res.DiaM), vd(res.Vd);
        WriteWatch<double> n(e.d.CurrentN);
        stopCause = ChooseSize(e, line, incoming);
        wroteDepth = depth.Settle();
        wroteDiaM = diaM.Settle();
        wroteVd = vd.Settle();
        wroteN = n.Settle();
    }
    // Written into the slot field by field: an outcome put together on the
    // stack and copied in wide words would wait for each narrow store.
    slot->key = key;
    ChoiceOutcome& o = slot->outcome;
    o.slope = s.Slope;
    o.dia = s.Dia;
    o.status = s.Status;
    o.wroteDepth = wroteDepth;
    o.wroteDiaM = wroteDiaM;
    o.wroteVd = wroteVd;
    o.wroteN = wroteN;
    o.err = key.Esc() && !stopCause && e.d.StopFlag == "err";
    o.waterDepth = s.WaterDepth;
    o.diaM = res.DiaM;
    o.vd = res.Vd;
    o.currentN = e.d.CurrentN;
    o.stopCause = stopCause;
    if (stopCause) Stop(e, line, stopCause);
    *slotTag = tag;
}

}  // namespace talvo::engine
