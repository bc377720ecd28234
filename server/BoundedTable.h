#pragma once

// A fixed-size, set-associative table keyed by a 64-bit key. All memory is
// taken at construction; an insert into a full set evicts the entry used
// least recently, so the table stays bounded whatever the number of distinct
// keys an attacker can make up. Keys are hashed with a per-process salt so
// that a sender cannot aim its addresses at one set.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <type_traits>
#include <utility>

template <typename Value> class BoundedTable {
public:
    static constexpr std::size_t kWays = 4;

    // Keys are addresses or address-and-port pairs, never all ones, which
    // marks a free slot (a separate flag would cost 8 bytes a slot).
    static constexpr std::uint64_t kFree = ~std::uint64_t{0};

    struct Slot {
        std::uint64_t key = kFree;
        std::uint64_t lastUsed = 0;
        Value value{};
        bool Used() const { return key != kFree; }
    };

    // capacity is rounded up to a power of two, at least kWays.
    BoundedTable(std::size_t capacity, std::uint64_t salt) : m_salt(salt)
    {
        std::size_t sets = 1;
        while (sets * kWays < capacity)
            sets *= 2;
        m_setMask = sets - 1;
        m_count = sets * kWays;
        // Large tables on huge pages: every lookup is a random access, and
        // with 4 KiB pages most of them would miss the TLB as well.
        constexpr std::size_t kHuge = 2 * 1024 * 1024;
        const std::size_t needed = m_count * sizeof(Slot);
        const std::size_t align = needed >= kHuge / 2 ? kHuge : 64;
        const std::size_t bytes = (needed + align - 1) / align * align;
        void* memory = std::aligned_alloc(align, bytes);
        if (!memory)
            throw std::bad_alloc();
        if (align == kHuge)
            madvise(memory, bytes, MADV_HUGEPAGE);
        m_slots = static_cast<Slot*>(memory);
        for (std::size_t i = 0; i < m_count; ++i)
            new (&m_slots[i]) Slot();
    }

    // Slots hold plain values only, so freeing the memory ends them.
    ~BoundedTable()
    {
        static_assert(std::is_trivially_destructible_v<Slot>);
        std::free(m_slots);
    }

    BoundedTable(const BoundedTable&) = delete;
    BoundedTable& operator=(const BoundedTable&) = delete;

    std::size_t Capacity() const { return m_count; }
    std::size_t Size() const { return m_size; }

    // The entry for key, or null. A hit marks the entry as used at now.
    Value* Find(std::uint64_t key, std::uint64_t now)
    {
        Slot* slot = FindSlot(key);
        if (!slot)
            return nullptr;
        slot->lastUsed = now;
        return &slot->value;
    }

    // The entry for key, created value-initialised when missing. evicted
    // tells whether another live entry had to make room for it; previousUse,
    // when given, receives the time the entry was last used before now.
    Value& FindOrInsert(std::uint64_t key, std::uint64_t now, bool& inserted, bool& evicted,
                        std::uint64_t* previousUse = nullptr)
    {
        inserted = false;
        evicted = false;
        Slot* set = SetOf(key);
        Slot* victim = nullptr;
        for (std::size_t i = 0; i < kWays; ++i) {
            Slot& s = set[i];
            if (s.key == key) {
                if (previousUse)
                    *previousUse = s.lastUsed;
                s.lastUsed = now;
                return s.value;
            }
            if (!s.Used()) {
                if (!victim || victim->Used())
                    victim = &s;
            } else if (!victim || (victim->Used() && s.lastUsed < victim->lastUsed)) {
                victim = &s;
            }
        }
        inserted = true;
        if (victim->Used())
            evicted = true;
        else
            ++m_size;
        victim->key = key;
        victim->lastUsed = now;
        victim->value = Value{};
        return victim->value;
    }

    // Starts loading key's set into the cache; a batch of datagrams
    // prefetches all its sets first so that the misses overlap.
    void Prefetch(std::uint64_t key) const
    {
        // A set may straddle cache lines: fetch its first and last byte's.
        const Slot* set = SetOf(key);
        __builtin_prefetch(set);
        __builtin_prefetch(reinterpret_cast<const char*>(set + kWays) - 1);
    }

    void Erase(std::uint64_t key)
    {
        if (Slot* slot = FindSlot(key)) {
            slot->key = kFree;
            --m_size;
        }
    }

    // Calls keep(key, value) for every live entry; entries for which it
    // returns false are removed.
    template <typename Keep> void Sweep(Keep keep)
    {
        for (std::size_t i = 0; i < m_count; ++i) {
            Slot& s = m_slots[i];
            if (s.Used() && !keep(s.key, s.value)) {
                s.key = kFree;
                --m_size;
            }
        }
    }

private:
    Slot* SetOf(std::uint64_t key) { return const_cast<Slot*>(std::as_const(*this).SetOf(key)); }

    const Slot* SetOf(std::uint64_t key) const
    {
        // splitmix64's finaliser over the salted key.
        std::uint64_t h = key ^ m_salt;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
        h ^= h >> 31;
        return &m_slots[(h & m_setMask) * kWays];
    }

    Slot* FindSlot(std::uint64_t key)
    {
        Slot* set = SetOf(key);
        for (std::size_t i = 0; i < kWays; ++i)
            if (set[i].key == key && key != kFree)
                return &set[i];
        return nullptr;
    }

    std::uint64_t m_salt;
    std::size_t m_setMask = 0;
    std::size_t m_size = 0;
    std::size_t m_count = 0;
    Slot* m_slots = nullptr;
};
