// The growable array used throughout the engine: elements stored by value,
// storage that doubles from 32 slots and halves on removal when asked to.
#pragma once

#include <cstdint>

// Storage is allocated with new T[] (every slot default-constructed) and
// elements are copied by assignment. There is no bounds checking on element
// access: callers check outside indices against Count() themselves.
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

    // Appends a copy of element, which may be an element of this array.
    void Add(const T& element) {
        T* old_items = nullptr;
        if (count >= capacity) old_items = Grow();
        items[count] = element;
        count++;
        delete[] old_items;
    }

    // Makes room for one more element. Returns the replaced storage (or null);
    // the caller releases it with ReleaseStorage once the new element is stored.
    T* Grow() {
        if (!items) {
            capacity = count > kFirstCapacity ? count : kFirstCapacity;
            items = new T[capacity];
            return nullptr;
        }
        int wanted;
        if (count == 1) {
            wanted = kOneSlotGrowth;
        } else if (count < 2 * capacity) {
            wanted = 2 * capacity;
        } else {
            wanted = count + 1;
        }
        if (wanted == capacity) return nullptr;
        T* old_items = items;
        capacity = wanted > count ? wanted : count;
        items = new T[capacity];
        CopyElements(items, old_items, count);
        return old_items;
    }

    static void ReleaseStorage(T* storage) { delete[] storage; }

    // Reallocates to max(n, count) elements.
    void SetCapacity(int n) {
        if (n == capacity) return;
        capacity = n > count ? n : count;
        Reallocate(capacity);
    }

    // Removes one element keeping the order; an index at or past the last
    // element removes the last one, a negative index removes nothing.
    void RemoveAt(int index) {
        if (count <= 0 || index < 0) return;
        if (index > count - 1) index = count - 1;
        for (int i = index; i < count - 1; i++) items[i] = items[i + 1];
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
    void Assign(const Array& other) {
        if (this == &other) return;
        if (capacity < other.capacity) {
            delete[] items;
            capacity = other.capacity;
            items = new T[capacity];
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
    static void CopyElements(T* to, const T* from, int n) {
        for (int i = 0; i < n; i++) to[i] = from[i];
    }

    void Reallocate(int new_capacity) {
        T* old_items = items;
        items = new T[new_capacity];
        CopyElements(items, old_items, count);
        delete[] old_items;
    }

    void ShrinkIfSparse() {
        if (!shrink || count < 1 || count > capacity / 4 || !items) return;
        if (capacity / 2 == capacity) return;
        capacity = capacity / 2 > count ? capacity / 2 : count;
        Reallocate(capacity);
    }
};
