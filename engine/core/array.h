// The growable array used throughout the engine: elements stored by value,
// storage that doubles from 32 slots and halves on removal when asked to.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Writes the log line of a failed array allocation (defined with the log).
void DRI_ReportArrayAllocationFailure(int capacity, int element_size);

// Storage is allocated with new T[], so code may release it with delete[]. Plain
// elements are copied bitwise and their slots are not initialised; class elements
// are copied by assignment into default-constructed slots, and moved when the
// storage is replaced. A failed allocation leaves the array as it was and is
// logged. There is no bounds checking on element access: callers check outside
// indices against Count() themselves.
template <typename T>
class Array {
public:
    // Capacity of the first allocation.
    static const int kFirstCapacity = 32;
    // Capacity a one-slot array grows to.
    static const int kOneSlotGrowth = 8;

    Array() : items(nullptr), count(0), capacity(0), shrink(false) {}
    Array(const Array& other) : Array() { Assign(other); }
    Array& operator=(const Array& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    ~Array() { delete[] items; }

    // Appends a copy of element, which may be an element of this array. Without
    // memory for more storage the element is not appended (the failure is logged).
    void Add(const T& element) {
        if (count < capacity) {
            items[count] = element;
            count++;
            return;
        }
        // Growth moves the elements, so an element of this array is read from its new slot.
        const uintptr_t at = reinterpret_cast<uintptr_t>(&element);
        const uintptr_t start = reinterpret_cast<uintptr_t>(items);
        const bool own = items && at >= start && at < start + sizeof(T) * static_cast<size_t>(count);
        const int own_index = own ? static_cast<int>((at - start) / sizeof(T)) : -1;
        T* old_items = Grow();
        if (count >= capacity) return;
        items[count] = own ? items[own_index] : element;
        count++;
        delete[] old_items;
    }

    // Makes room for one more element. Returns the replaced storage (or null);
    // the caller releases it with ReleaseStorage once the new element is stored.
    // Class elements are moved out of the old storage, plain ones copied.
    // When the new storage cannot be allocated the array stays as it was, the
    // failure is logged and null is returned: Capacity() then still equals the count.
    T* Grow() {
        if (!items) {
            int first = count > kFirstCapacity ? count : kFirstCapacity;
            T* storage = Allocate(first);
            if (!storage) return nullptr;
            items = storage;
            capacity = first;
            return nullptr;
        }
        int wanted;
        if (count == 1) {
            wanted = kOneSlotGrowth;
        } else if (count < 2 * static_cast<int64_t>(capacity)) {
            wanted = capacity > kMaxCapacity / 2 ? kMaxCapacity : 2 * capacity;
        } else {
            wanted = count < kMaxCapacity ? count + 1 : kMaxCapacity;
        }
        if (wanted == capacity) {
            // Full at the largest capacity: no storage can take one more.
            if (count >= capacity) {
                DRI_ReportArrayAllocationFailure(capacity + 1, static_cast<int>(sizeof(T)));
            }
            return nullptr;
        }
        int new_capacity = wanted > count ? wanted : count;
        T* storage = Allocate(new_capacity);
        if (!storage) return nullptr;
        T* old_items = items;
        items = storage;
        capacity = new_capacity;
        MoveElements(items, old_items, count);
        return old_items;
    }

    static void ReleaseStorage(T* storage) { delete[] storage; }

    // Reallocates to max(n, count) elements; without memory nothing changes.
    void SetCapacity(int n) {
        if (n == capacity) return;
        Reallocate(n > count ? n : count);
    }

    // Removes one element keeping the order; an index at or past the last
    // element removes the last one, a negative index removes nothing.
    void RemoveAt(int index) {
        if (count <= 0 || index < 0) return;
        if (index > count - 1) index = count - 1;
        for (int i = index; i < count - 1; i++) items[i] = std::move(items[i + 1]);
        count--;
        ShrinkIfSparse();
    }

    // Removes the first element equal to value; 1 when one was found, else 0.
    int Remove(const T& value) {
        for (int i = 0; i < count; i++) {
            if (items[i] == value) {
                RemoveAt(i);
                return 1;
            }
        }
        return 0;
    }

    // Makes this array a copy of other. Storage is replaced only when it is
    // smaller than other's capacity; slots past the count keep their values.
    // Without memory for the larger storage the array is left empty.
    void Assign(const Array& other) {
        if (this == &other) return;
        if (capacity < other.capacity) {
            T* storage = Allocate(other.capacity);
            if (!storage) {
                count = 0;
                return;
            }
            delete[] items;
            capacity = other.capacity;
            items = storage;
        }
        count = other.count;
        CopyElements(items, other.items, count);
    }

    // Forgets the elements and keeps the storage.
    void Clear() { count = 0; }

    T& operator[](int index) { return items[index]; }
    const T& operator[](int index) const { return items[index]; }
    int Count() const { return count; }
    int Capacity() const { return capacity; }
    T* Items() { return items; }
    const T* Items() const { return items; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    T* items;
    int32_t count;
    int32_t capacity;
    bool shrink;  // halve the storage when removals leave it a quarter full

private:
    // Largest capacity: the storage's byte size must fit a signed 32-bit number.
    static constexpr int kMaxCapacity =
        static_cast<int>((INT32_MAX / sizeof(T)) < 0x40000000u ? (INT32_MAX / sizeof(T)) : 0x40000000u);

    // Storage of n slots, or null (logged) when it cannot be had.
    static T* Allocate(int n) {
        T* storage = n >= 0 && n <= kMaxCapacity ? new (std::nothrow) T[n] : nullptr;
        if (!storage) {
            DRI_ReportArrayAllocationFailure(n, static_cast<int>(sizeof(T)));
        }
        return storage;
    }

    static void CopyElements(T* to, const T* from, int n) {
        if (n <= 0) return;
        if constexpr (std::is_trivially_copyable<T>::value) {
            memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T) * static_cast<size_t>(n));
        } else {
            for (int i = 0; i < n; i++) to[i] = from[i];
        }
    }

    // Fills fresh storage from storage about to be released.
    static void MoveElements(T* to, T* from, int n) {
        if (n <= 0) return;
        if constexpr (std::is_trivially_copyable<T>::value) {
            memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T) * static_cast<size_t>(n));
        } else {
            for (int i = 0; i < n; i++) to[i] = std::move(from[i]);
        }
    }

    // Replaces the storage with one of new_capacity slots; without memory nothing changes.
    void Reallocate(int new_capacity) {
        T* storage = Allocate(new_capacity);
        if (!storage) return;
        T* old_items = items;
        items = storage;
        capacity = new_capacity;
        MoveElements(items, old_items, count);
        delete[] old_items;
    }

    void ShrinkIfSparse() {
        if (!shrink || count < 1 || count > capacity / 4 || !items) return;
        if (capacity / 2 == capacity) return;
        Reallocate(capacity / 2 > count ? capacity / 2 : count);
    }
};
