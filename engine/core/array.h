// The growable array used throughout the engine: elements stored by value,
// storage that doubles from 32 slots and halves on removal when asked to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Writes the log line of a failed array allocation (defined with the log).
void DRI_ReportArrayAllocationFailure(int capacity, int element_size);

// Storage is raw memory from the system allocator; only the count elements in use
// are live objects. Plain (trivially copyable) elements are copied bitwise and may be
// written past the count; class elements are constructed when they are appended,
// moved when the storage is replaced and destroyed when they are removed, cleared or
// the storage is released. Storage is handed between arrays only through Swap and
// given back early only through Reset. A failed allocation leaves the array as it was
// and is logged. There is no bounds checking on element access: callers check outside
// indices against Count() themselves.
template <typename T>
class Array {
    static_assert(alignof(T) <= alignof(std::max_align_t), "elements must fit the system allocator's alignment");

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
    ~Array() {
        DestroyElements(items, count);
        free(items);
    }

    // Appends a copy of element, which may be an element of this array. Without
    // memory for more storage the element is not appended (the failure is logged).
    void Add(const T& element) {
        const int n = count;
        if (n < capacity) {
            new (items + n) T(element);
            count = n + 1;
            return;
        }
        if constexpr (kPlain) {
            // Copied first: element may live in the storage that growth replaces.
            const T value = element;
            if (!GrowInPlace()) return;
            new (items + n) T(value);
            count = n + 1;
        } else {
            const int own_index = IndexOf(&element);
            T* old_items = Grow();
            if (n >= capacity) return;
            // Growth moved the elements, so an element of this array is read from its new slot.
            new (items + n) T(own_index >= 0 ? items[own_index] : element);
            count = n + 1;
            ReleaseStorage(old_items);
        }
    }

    // Appends element by moving it (it may be an element of this array, which is then
    // left moved-from).
    void Add(T&& element) {
        if constexpr (kPlain) {
            Add(static_cast<const T&>(element));
        } else {
            const int n = count;
            if (n < capacity) {
                new (items + n) T(std::move(element));
                count = n + 1;
                return;
            }
            const int own_index = IndexOf(&element);
            T* old_items = Grow();
            if (n >= capacity) return;
            new (items + n) T(std::move(own_index >= 0 ? items[own_index] : element));
            count = n + 1;
            ReleaseStorage(old_items);
        }
    }

    // Makes room for one more element. Returns the replaced storage (or null);
    // the caller releases it with ReleaseStorage once the new element is stored.
    // Plain elements are copied and stay readable in the old storage until then;
    // class elements are moved out and the old storage holds no live elements.
    // When the new storage cannot be allocated the array stays as it was, the
    // failure is logged and null is returned: Capacity() then still equals the count.
    T* Grow() {
        const int new_capacity = GrownCapacity();
        if (new_capacity < 0) return nullptr;
        T* storage = Allocate(new_capacity);
        if (!storage) return nullptr;
        T* old_items = items;
        items = storage;
        capacity = new_capacity;
        RelocateElements(items, old_items, count);
        return old_items;
    }

    // Gives back storage returned by Grow.
    static void ReleaseStorage(T* storage) { free(storage); }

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
        if constexpr (kPlain) {
            const size_t after = static_cast<size_t>(count - 1 - index);
            if (after) memmove(static_cast<void*>(items + index), static_cast<const void*>(items + index + 1), sizeof(T) * after);
        } else {
            for (int i = index; i < count - 1; i++) items[i] = std::move(items[i + 1]);
            items[count - 1].~T();
        }
        count--;
        ShrinkIfSparse();
    }

    // Whether some element equals value.
    bool Contains(const T& value) const {
        for (int i = 0; i < count; i++) {
            if (items[i] == value) return true;
        }
        return false;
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
    // smaller than other's capacity; plain slots past the count keep their values.
    // Without memory for the larger storage the array is left empty.
    void Assign(const Array& other) {
        if (this == &other) return;
        if (capacity < other.capacity) {
            T* storage = Allocate(other.capacity);
            if (!storage) {
                Clear();
                return;
            }
            DestroyElements(items, count);
            free(items);
            count = 0;
            capacity = other.capacity;
            items = storage;
        }
        if constexpr (kPlain) {
            if (other.count > 0) {
                memcpy(static_cast<void*>(items), static_cast<const void*>(other.items),
                       sizeof(T) * static_cast<size_t>(other.count));
            }
            count = other.count;
        } else {
            const int kept = count < other.count ? count : other.count;
            for (int i = 0; i < kept; i++) items[i] = other.items[i];
            for (int i = kept; i < other.count; i++) new (items + i) T(other.items[i]);
            DestroyElements(items + other.count, count - other.count);
            count = other.count;
        }
    }

    // Forgets the elements (destroying class elements) and keeps the storage.
    void Clear() {
        DestroyElements(items, count);
        count = 0;
    }

    // Destroys the elements and gives the storage back: the array is as new, shrink
    // flag aside.
    void Reset() {
        DestroyElements(items, count);
        free(items);
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    // Exchanges elements and storage with other (the shrink flags stay).
    void Swap(Array& other) {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }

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
    static constexpr bool kPlain = std::is_trivially_copyable<T>::value;

    // Largest capacity: the storage's byte size must fit a signed 32-bit number.
    static constexpr int kMaxCapacity =
        static_cast<int>((INT32_MAX / sizeof(T)) < 0x40000000u ? (INT32_MAX / sizeof(T)) : 0x40000000u);

    // Storage of n slots, or null (logged) when it cannot be had.
    static T* Allocate(int n) {
        void* storage = n >= 0 && n <= kMaxCapacity ? malloc(sizeof(T) * static_cast<size_t>(n > 0 ? n : 1)) : nullptr;
        if (!storage) {
            DRI_ReportArrayAllocationFailure(n, static_cast<int>(sizeof(T)));
        }
        return static_cast<T*>(storage);
    }

    // The capacity growth by one element asks for, or -1 when there is nothing to
    // do (logged when the array is full at the largest capacity).
    int GrownCapacity() const {
        if (!items) return count > kFirstCapacity ? count : kFirstCapacity;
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
            return -1;
        }
        return wanted > count ? wanted : count;
    }

    // Growth of plain storage by realloc, which can extend the block where it lies.
    // False when no more room could be had (the array is then as it was).
    bool GrowInPlace() {
        const int new_capacity = GrownCapacity();
        if (new_capacity < 0) return count < capacity;
        void* storage = realloc(static_cast<void*>(items), sizeof(T) * static_cast<size_t>(new_capacity));
        if (!storage) {
            DRI_ReportArrayAllocationFailure(new_capacity, static_cast<int>(sizeof(T)));
            return false;
        }
        items = static_cast<T*>(storage);
        capacity = new_capacity;
        return count < capacity;
    }

    // Index of the element at address, or -1 when it is not one of this array's elements.
    int IndexOf(const T* address) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        const uintptr_t start = reinterpret_cast<uintptr_t>(items);
        if (!items || at < start || at >= start + sizeof(T) * static_cast<size_t>(count)) return -1;
        return static_cast<int>((at - start) / sizeof(T));
    }

    static void DestroyElements(T* first, int n) {
        if constexpr (!std::is_trivially_destructible<T>::value) {
            for (int i = 0; i < n; i++) first[i].~T();
        } else {
            (void)first;
            (void)n;
        }
    }

    // Fills fresh storage from storage about to be released, leaving no live
    // class elements behind.
    static void RelocateElements(T* to, T* from, int n) {
        if (n <= 0) return;
        if constexpr (kPlain) {
            memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T) * static_cast<size_t>(n));
        } else {
            for (int i = 0; i < n; i++) {
                new (to + i) T(std::move(from[i]));
                from[i].~T();
            }
        }
    }

    // Replaces the storage with one of new_capacity slots; without memory nothing changes.
    void Reallocate(int new_capacity) {
        T* storage = Allocate(new_capacity);
        if (!storage) return;
        T* old_items = items;
        items = storage;
        capacity = new_capacity;
        RelocateElements(items, old_items, count);
        free(old_items);
    }

    void ShrinkIfSparse() {
        if (!shrink || count < 1 || count > capacity / 4 || !items) return;
        if (capacity / 2 == capacity) return;
        Reallocate(capacity / 2 > count ? capacity / 2 : count);
    }
};
