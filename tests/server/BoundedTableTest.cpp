/*
 * Exercises a fixed-capacity keyed table whose FindOrInsert returns a reference to the entry's
 * value and reports, through two out flags, whether the key was new and whether another entry was
 * pushed out to make room. The tests check four things: the capacity never grows with the key
 * count, eviction picks the least recently used entry of its set, a repeated key gives back its
 * existing value, and Erase and Sweep remove entries.
 */
#include "BoundedTable.h"

#include <gtest/gtest.h>

TEST(BoundedTable, CapacityIsFixedWhateverTheNumberOfKeys)
{
    BoundedTable<int> table(64, 12345);
    const std::size_t capacity = table.Capacity();
    EXPECT_GE(capacity, 64u);
    int evictions = 0;
    // Every one of the 100000 keys is distinct, so each insert is new. Once the table is full,
    // each insert evicts exactly one entry, which gives an eviction count of 100000 minus the
    // capacity.
    for (std::uint64_t key = 0; key < 100000; ++key) {
        bool inserted = false;
        bool evicted = false;
        table.FindOrInsert(key, key, inserted, evicted) = static_cast<int>(key);
        EXPECT_TRUE(inserted);
        evictions += evicted ? 1 : 0;
    }
    EXPECT_EQ(table.Capacity(), capacity);
    EXPECT_EQ(table.Size(), capacity);
    EXPECT_EQ(evictions, 100000 - static_cast<int>(capacity));
}

TEST(BoundedTable, EvictsTheLeastRecentlyUsedOfItsSet)
{
    // Capacity 4 is one set: every key competes for the same four slots.
    BoundedTable<int> table(4, 1);
    bool inserted = false;
    bool evicted = false;
    for (std::uint64_t key = 1; key <= 4; ++key)
        table.FindOrInsert(key, key * 10, inserted, evicted) = static_cast<int>(key);
    EXPECT_FALSE(evicted);
    ASSERT_NE(table.Find(1, 100), nullptr); // key 1 is now the most recent
    // Key 5 needs a slot in the full set. Key 1 was just touched by Find, so the oldest entry left
    // is key 2, and key 2 is the one that goes.
    table.FindOrInsert(5, 110, inserted, evicted);
    EXPECT_TRUE(evicted);
    EXPECT_EQ(table.Find(2, 120), nullptr) << "key 2 was the least recently used";
    EXPECT_NE(table.Find(1, 120), nullptr);
    EXPECT_NE(table.Find(5, 120), nullptr);
}

TEST(BoundedTable, FindOrInsertReturnsTheExistingEntry)
{
    BoundedTable<int> table(16, 7);
    bool inserted = false;
    bool evicted = false;
    table.FindOrInsert(42, 1, inserted, evicted) = 9;
    EXPECT_TRUE(inserted);
    EXPECT_EQ(table.FindOrInsert(42, 2, inserted, evicted), 9);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(table.Size(), 1u);
}

TEST(BoundedTable, SweepAndEraseRemoveEntries)
{
    BoundedTable<int> table(64, 3);
    bool inserted = false;
    bool evicted = false;
    for (std::uint64_t key = 0; key < 10; ++key)
        table.FindOrInsert(key, 0, inserted, evicted) = static_cast<int>(key);
    table.Erase(3);
    EXPECT_EQ(table.Find(3, 0), nullptr);
    // The predicate returns true to keep an entry. The table starts with keys 0 to 9, and key 3 is
    // already erased. The sweep keeps the five even values and drops 1, 5, 7 and 9.
    table.Sweep([](std::uint64_t, int& v) { return v % 2 == 0; });
    EXPECT_EQ(table.Size(), 5u) << "0 2 4 6 8 stay";
    EXPECT_NE(table.Find(8, 0), nullptr);
    EXPECT_EQ(table.Find(7, 0), nullptr);
}
