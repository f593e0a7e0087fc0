// Tests of Array: growth and shrink numbers, removal, assignment, and appending
// an element of the same array.
#include "engine/core/array.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/string.h"
#include "tests/support/log_capture.h"

namespace {

std::vector<int> Contents(const Array<int>& array) {
    return std::vector<int>(array.begin(), array.end());
}

void Fill(Array<int>* array, int n) {
    for (int i = 0; i < n; i++) array->Add(i);
}

TEST(ArrayTest, NewArrayIsEmpty) {
    Array<int> array;
    EXPECT_EQ(nullptr, array.items);
    EXPECT_EQ(0, array.Count());
    EXPECT_EQ(0, array.Capacity());
    EXPECT_FALSE(array.shrink);
}

TEST(ArrayTest, GrowthDoublesFrom32) {
    struct Case { int adds; int capacity; };
    const Case cases[] = {{1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {129, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adds);
        Array<int> array;
        Fill(&array, c.adds);
        EXPECT_EQ(c.capacity, array.Capacity());
        ASSERT_EQ(c.adds, array.Count());
        for (int i = 0; i < c.adds; i++) EXPECT_EQ(i, array[i]);
    }
}

TEST(ArrayTest, OneSlotArrayGrowsTo8) {
    Array<int> array;
    array.Add(5);
    array.SetCapacity(1);
    EXPECT_EQ(1, array.Capacity());
    array.Add(6);
    EXPECT_EQ(8, array.Capacity());
    EXPECT_EQ((std::vector<int>{5, 6}), Contents(array));
}

TEST(ArrayTest, SetCapacityKeepsElements) {
    struct Case { int count; int asked; int capacity; };
    const Case cases[] = {{3, 100, 100}, {3, 2, 3}, {0, 0, 0}, {40, 32, 40}, {5, -1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Array<int> array;
        Fill(&array, c.count);
        array.SetCapacity(c.asked);
        EXPECT_EQ(c.capacity, array.Capacity());
        ASSERT_EQ(c.count, array.Count());
        for (int i = 0; i < c.count; i++) EXPECT_EQ(i, array[i]);
        array.Add(99);
        EXPECT_EQ(99, array[c.count]);
    }
}

TEST(ArrayTest, ShrinkFlagHalvesAtAQuarter) {
    // Count after each removal from 17 elements in capacity 64 -> capacity.
    struct Step { int count; int capacity; };
    const Step steps[] = {{16, 32}, {15, 32}, {9, 32}, {8, 16}, {5, 16}, {4, 8},
                          {3, 8}, {2, 4}, {1, 2}, {0, 2}};
    Array<int> shrinking;
    Array<int> fixed;
    shrinking.shrink = true;
    Fill(&shrinking, 17);
    Fill(&fixed, 17);
    shrinking.SetCapacity(64);
    fixed.SetCapacity(64);
    for (const Step& step : steps) {
        while (shrinking.Count() > step.count) {
            shrinking.RemoveAt(0);
            fixed.RemoveAt(0);
        }
        SCOPED_TRACE(step.count);
        EXPECT_EQ(step.capacity, shrinking.Capacity());
        EXPECT_EQ(64, fixed.Capacity());
        if (step.count > 0) {
            EXPECT_EQ(16, shrinking[step.count - 1]);
        }
    }
    EXPECT_NE(nullptr, shrinking.items);
}

TEST(ArrayTest, RemoveAtKeepsOrder) {
    struct Case { int index; std::vector<int> expected; };
    const Case cases[] = {
        {0, {1, 2, 3, 4}},
        {2, {0, 1, 3, 4}},
        {4, {0, 1, 2, 3}},
        {5, {0, 1, 2, 3}},
        {1000, {0, 1, 2, 3}},
        {-1, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Array<int> array;
        Fill(&array, 5);
        array.RemoveAt(c.index);
        EXPECT_EQ(c.expected, Contents(array));
    }
    Array<int> empty;
    empty.RemoveAt(0);
    EXPECT_EQ(0, empty.Count());
}

TEST(ArrayTest, RemoveFirstEqualValue) {
    struct Case { int value; int result; std::vector<int> expected; };
    const Case cases[] = {
        {2, 1, {1, 3, 2}},
        {1, 1, {2, 3, 2}},
        {9, 0, {1, 2, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Array<int> array;
        for (int v : {1, 2, 3, 2}) array.Add(v);
        EXPECT_EQ(c.result, array.Remove(c.value));
        EXPECT_EQ(c.expected, Contents(array));
    }

    int a = 0, b = 0;
    Array<int*> pointers;
    pointers.Add(&a);
    pointers.Add(&b);
    EXPECT_EQ(1, pointers.Remove(&b));
    EXPECT_EQ(0, pointers.Remove(&b));
    EXPECT_EQ(&a, pointers[0]);
}

TEST(ArrayTest, ContainsAnyEqualElement) {
    Array<int> array;
    EXPECT_FALSE(array.Contains(0));
    for (int v : {1, 2, 3, 2}) array.Add(v);
    for (int v : {1, 2, 3}) EXPECT_TRUE(array.Contains(v)) << v;
    EXPECT_FALSE(array.Contains(4));
    array.RemoveAt(2);
    EXPECT_FALSE(array.Contains(3));
}

TEST(ArrayTest, AddOwnElementWhileFull) {
    Array<String> strings;
    for (int i = 0; i < 32; i++) strings.Add(String::Format("element number %d of the list", i));
    ASSERT_EQ(32, strings.Capacity());
    strings.Add(strings[5]);
    EXPECT_EQ(64, strings.Capacity());
    EXPECT_STREQ("element number 5 of the list", strings[32].c_str());
    EXPECT_STREQ("element number 5 of the list", strings[5].c_str());

    Array<int> one;
    one.Add(7);
    one.SetCapacity(1);
    one.Add(one[0]);
    EXPECT_EQ((std::vector<int>{7, 7}), Contents(one));
}

TEST(ArrayTest, GrowReturnsOldStorageForTheCaller) {
    Array<int> array;
    Fill(&array, 32);
    int* before = array.items;
    int* old = array.Grow();
    EXPECT_EQ(before, old);
    EXPECT_EQ(64, array.Capacity());
    EXPECT_EQ(31, array[31]);
    Array<int>::ReleaseStorage(old);

    Array<int> fresh;
    EXPECT_EQ(nullptr, fresh.Grow());
    EXPECT_EQ(32, fresh.Capacity());
}

TEST(ArrayTest, AssignReallocatesOnlyForLargerCapacity) {
    struct Case { int own_capacity; int other_capacity; int other_count; int capacity; };
    const Case cases[] = {
        {32, 64, 3, 64},
        {64, 32, 3, 64},
        {0, 32, 5, 32},
        {128, 128, 100, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own_capacity);
        SCOPED_TRACE(c.other_capacity);
        Array<int> own;
        Array<int> other;
        if (c.own_capacity) own.SetCapacity(c.own_capacity);
        own.Add(-1);
        Fill(&other, c.other_count);
        other.SetCapacity(c.other_capacity);
        own.Assign(other);
        EXPECT_EQ(c.capacity, own.Capacity());
        EXPECT_EQ(Contents(other), Contents(own));
    }
}

TEST(ArrayTest, CopiesAreIndependent) {
    Array<String> a;
    a.Add(String("first"));
    a.Add(String("a longer second element"));
    Array<String> b(a);
    Array<String> c;
    c = a;
    Array<String>& alias = c;
    c = alias;
    a[0].Assign("changed");
    a.RemoveAt(1);
    ASSERT_EQ(2, b.Count());
    EXPECT_STREQ("first", b[0].c_str());
    EXPECT_STREQ("a longer second element", b[1].c_str());
    EXPECT_STREQ("first", c[0].c_str());
    EXPECT_STREQ("a longer second element", c[1].c_str());
}

TEST(ArrayTest, GrowthMovesStringsWithoutCopyingTheirText) {
    Array<String> strings;
    std::vector<const char*> blocks;
    for (int i = 0; i < 100; i++) {
        strings.Add(String::Format("a string longer than the inline buffer, number %d", i));
        blocks.push_back(strings[i].text);
    }
    EXPECT_EQ(128, strings.Capacity());
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(blocks[static_cast<size_t>(i)], strings[i].text) << i;
        EXPECT_EQ(std::string("a string longer than the inline buffer, number ") + std::to_string(i),
                  strings[i].c_str());
    }
}

TEST(ArrayTest, StorageThatCannotBeHadLeavesTheArrayAsItWas) {
    Array<int64_t> array;
    array.Add(5);
    int64_t* storage = array.items;
    test_support::LogCapture log;
    // More elements than a 32-bit byte size can describe.
    array.SetCapacity(0x7fffffff);
    EXPECT_EQ(1, log.Count("[ERROR] Array: cannot allocate 2147483647 elements of 8 bytes."));
    EXPECT_EQ(storage, array.items);
    EXPECT_EQ(32, array.Capacity());
    ASSERT_EQ(1, array.Count());
    EXPECT_EQ(5, array[0]);

    Array<int64_t> other;
    other.SetCapacity(0x7fffffff);
    EXPECT_EQ(0, other.Capacity());
    Array<int64_t> copy;
    copy.Add(1);
    other.Assign(copy);
    EXPECT_EQ((std::vector<int64_t>{1}), std::vector<int64_t>(other.begin(), other.end()));
}

TEST(ArrayTest, ClearKeepsStorage) {
    Array<int> array;
    Fill(&array, 40);
    int* storage = array.items;
    array.Clear();
    EXPECT_EQ(0, array.Count());
    EXPECT_EQ(64, array.Capacity());
    EXPECT_EQ(storage, array.items);
    array.Add(3);
    EXPECT_EQ(3, array[0]);
}

// An element without a default constructor that counts its live objects and owns a heap
// value, so a slot constructed in advance, a leak or a second destruction shows.
struct Counted {
    static int live;
    static int bad_destructions;
    static const int kAlive = 0x5a5a;

    explicit Counted(int v) : value(new int(v)), alive(kAlive) { live++; }
    Counted(const Counted& other) : value(new int(*other.value)), alive(kAlive) { live++; }
    Counted(Counted&& other) noexcept : value(other.value), alive(kAlive) {
        other.value = nullptr;
        live++;
    }
    Counted& operator=(const Counted& other) {
        *value = *other.value;
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept {
        std::swap(value, other.value);
        return *this;
    }
    ~Counted() {
        if (alive != kAlive) bad_destructions++;
        alive = 0;
        delete value;
        live--;
    }
    bool operator==(const Counted& other) const { return *value == *other.value; }

    int* value;
    int alive;
};
int Counted::live = 0;
int Counted::bad_destructions = 0;

std::vector<int> Values(const Array<Counted>& array) {
    std::vector<int> values;
    for (const Counted& c : array) values.push_back(*c.value);
    return values;
}

TEST(ArrayTest, ClassElementsLiveOnlyInUsedSlots) {
    Counted::live = 0;
    Counted::bad_destructions = 0;
    {
        Array<Counted> array;
        Array<Counted> other;
        for (int i = 0; i < 5; i++) other.Add(Counted(100 + i));
        // Each step, then the elements it leaves (live objects = both arrays' counts).
        struct Step {
            const char* what;
            std::function<void()> run;
            std::vector<int> values;
            int capacity;
        };
        std::vector<int> to33;
        for (int i = 0; i < 33; i++) to33.push_back(i);
        std::vector<int> from1(to33.begin() + 1, to33.end());
        const Step steps[] = {
            {"first add", [&] { array.Add(Counted(0)); }, {0}, 32},
            {"growth", [&] { for (int i = 1; i < 33; i++) array.Add(Counted(i)); }, to33, 64},
            {"remove first", [&] { array.RemoveAt(0); }, from1, 64},
            {"remove value", [&] { EXPECT_EQ(1, array.Remove(Counted(32))); },
             std::vector<int>(from1.begin(), from1.end() - 1), 64},
            {"clear", [&] { array.Clear(); }, {}, 64},
            {"add own element", [&] { array.Add(Counted(7)); array.Add(array[0]); }, {7, 7}, 64},
            {"assign longer", [&] { array.Assign(other); }, {100, 101, 102, 103, 104}, 64},
            {"assign shorter", [&] { Array<Counted> two; two.Add(Counted(1)); two.Add(Counted(2)); array = two; },
             {1, 2}, 64},
            {"set capacity", [&] { array.SetCapacity(3); }, {1, 2}, 3},
            {"one-slot growth", [&] {
                 array.RemoveAt(1);
                 array.SetCapacity(1);
                 for (int i = 2; i <= 4; i++) array.Add(Counted(i));
             },
             {1, 2, 3, 4}, 8},
            {"swap", [&] { array.Swap(other); other.Swap(array); }, {1, 2, 3, 4}, 8},
            {"reset", [&] { array.Reset(); }, {}, 0},
            {"copy after reset", [&] { Array<Counted> copy(other); array.Swap(copy); },
             {100, 101, 102, 103, 104}, 32},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.run();
            EXPECT_EQ(step.values, Values(array));
            EXPECT_EQ(step.capacity, array.Capacity());
            EXPECT_EQ(array.Count() + other.Count(), Counted::live);
        }
        Array<Counted> shrinking;
        shrinking.shrink = true;
        for (int i = 0; i < 40; i++) shrinking.Add(Counted(i));
        while (shrinking.Count() > 1) shrinking.RemoveAt(0);
        EXPECT_EQ((std::vector<int>{39}), Values(shrinking));
        EXPECT_EQ(2, shrinking.Capacity());
        EXPECT_EQ(array.Count() + other.Count() + 1, Counted::live);
    }
    EXPECT_EQ(0, Counted::live);
    EXPECT_EQ(0, Counted::bad_destructions);
}

TEST(ArrayTest, MoveOnlyElements) {
    Array<std::unique_ptr<int>> array;
    for (int i = 0; i < 70; i++) array.Add(std::make_unique<int>(i));
    EXPECT_EQ(128, array.Capacity());
    array.RemoveAt(3);
    ASSERT_EQ(69, array.Count());
    for (int i = 0; i < 69; i++) EXPECT_EQ(i < 3 ? i : i + 1, *array[i]) << i;
    array.SetCapacity(69);
    EXPECT_EQ(69, *array[68]);
    array.Clear();
    array.Add(std::make_unique<int>(5));
    EXPECT_EQ(5, *array[0]);
}

TEST(ArrayTest, PlainElementsGrowWithTheirValues) {
    // Plain arrays grow in place where the allocator can; the values and the own-element
    // rule hold either way.
    Array<int64_t> array;
    for (int i = 0; i < 32; i++) array.Add(i * 3);
    array.Add(array[31]);
    EXPECT_EQ(64, array.Capacity());
    EXPECT_EQ(93, array[32]);
    for (int i = 33; i < 5000; i++) array.Add(i * 3);
    EXPECT_EQ(8192, array.Capacity());
    for (int i = 0; i < 5000; i++) ASSERT_EQ(i == 32 ? 93 : i * 3, array[i]) << i;
}

}  // namespace
