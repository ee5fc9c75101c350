#pragma once

#include <algorithm>
#include <bit>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace corvane {

// Records in chunks of a few pages each, appended at the end. A record never moves once
// appended, so references stay valid while the store grows; and a walk in order reads memory
// in long runs, which matters when every band of a picture walks every record.
template <typename T>
class ChunkedStore {
public:
    // A power of two, so that an index splits into chunk and slot by shifting.
    static constexpr size_t PerChunk = std::bit_floor(std::max<size_t>(1, (16 * 1024) / sizeof(T)));

    ChunkedStore() = default;
    ChunkedStore(const ChunkedStore &other) { CopyFrom(other); }
    ChunkedStore(ChunkedStore &&other) noexcept
        : m_chunks(std::move(other.m_chunks)), m_size(std::exchange(other.m_size, 0))
    {
        other.m_chunks.clear();
    }
    ChunkedStore &operator=(const ChunkedStore &other)
    {
        if (this != &other) {
            clear();
            CopyFrom(other);
        }
        return *this;
    }
    ChunkedStore &operator=(ChunkedStore &&other) noexcept
    {
        if (this != &other) {
            clear();
            m_chunks = std::move(other.m_chunks);
            other.m_chunks.clear();
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~ChunkedStore() { clear(); }

    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }

    T &operator[](size_t index) { return m_chunks[index / PerChunk][index % PerChunk]; }
    const T &operator[](size_t index) const { return m_chunks[index / PerChunk][index % PerChunk]; }
    T &back() { return (*this)[m_size - 1]; }

    void push_back(T &&record)
    {
        if (m_size == m_chunks.size() * PerChunk) {
            T *chunk = m_spare ? std::exchange(m_spare, nullptr)
                               : static_cast<T *>(::operator new(PerChunk * sizeof(T), std::align_val_t(alignof(T))));
            try {
                m_chunks.push_back(chunk);
            } catch (...) {
                Release(chunk);
                throw;
            }
        }
        ::new (static_cast<void *>(&m_chunks.back()[m_size % PerChunk])) T(std::move(record));
        ++m_size;
    }

    // Appends every record of `from`, each after adjust(record), and leaves `from` empty. The
    // chunks of `from` are reused here as they empty, so the records are never held twice.
    template <typename Adjust>
    void AppendAllOf(ChunkedStore &from, Adjust &&adjust)
    {
        const size_t size = std::exchange(from.m_size, 0);
        std::vector<T *> chunks = std::move(from.m_chunks);
        from.m_chunks.clear();
        size_t index = 0;
        try {
            for (; index < size; ++index) {
                T &record = chunks[index / PerChunk][index % PerChunk];
                adjust(record);
                push_back(std::move(record));
                record.~T();
                if (index % PerChunk == PerChunk - 1) {
                    T *emptied = std::exchange(chunks[index / PerChunk], nullptr);
                    if (m_spare)
                        Release(emptied);
                    else
                        m_spare = emptied;
                }
            }
        } catch (...) {
            // The records not appended are dropped with their chunks.
            for (; index < size; ++index)
                chunks[index / PerChunk][index % PerChunk].~T();
            for (T *chunk : chunks)
                Release(chunk);
            Release(std::exchange(m_spare, nullptr));
            throw;
        }
        for (T *chunk : chunks)
            Release(chunk);
        Release(std::exchange(m_spare, nullptr));
    }

    void clear()
    {
        for (size_t index = m_size; index > 0; --index)
            (*this)[index - 1].~T();
        for (T *chunk : m_chunks)
            Release(chunk);
        Release(std::exchange(m_spare, nullptr));
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_size = 0;
    }

    template <typename Store, typename Value>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::remove_const_t<Value>;
        using difference_type = std::ptrdiff_t;
        using pointer = Value *;
        using reference = Value &;

        Iterator() = default;
        Iterator(Store *store, size_t index) : m_store(store), m_index(index) {}
        reference operator*() const { return (*m_store)[m_index]; }
        pointer operator->() const { return &(*m_store)[m_index]; }
        reference operator[](difference_type n) const { return (*m_store)[m_index + static_cast<size_t>(n)]; }
        Iterator &operator++() { ++m_index; return *this; }
        Iterator operator++(int) { Iterator was = *this; ++m_index; return was; }
        Iterator &operator--() { --m_index; return *this; }
        Iterator operator--(int) { Iterator was = *this; --m_index; return was; }
        Iterator &operator+=(difference_type n) { m_index += static_cast<size_t>(n); return *this; }
        Iterator &operator-=(difference_type n) { m_index -= static_cast<size_t>(n); return *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator &a, const Iterator &b)
        {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        friend bool operator==(const Iterator &a, const Iterator &b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const Iterator &a, const Iterator &b) { return a.m_index <=> b.m_index; }

    private:
        Store *m_store = nullptr;
        size_t m_index = 0;
    };
    using iterator = Iterator<ChunkedStore, T>;
    using const_iterator = Iterator<const ChunkedStore, const T>;

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    static void Release(T *chunk)
    {
        if (chunk)
            ::operator delete(static_cast<void *>(chunk), std::align_val_t(alignof(T)));
    }
    void CopyFrom(const ChunkedStore &other)
    {
        try {
            for (const T &record : other)
                push_back(T(record));
        } catch (...) {
            clear();
            throw;
        }
    }

    std::vector<T *> m_chunks;
    size_t m_size = 0;
    T *m_spare = nullptr; // a chunk emptied by AppendAllOf, for the next one needed here
};

// The records of one kind in file order, with one cursor: the record that lookups and drawers
// leave designated for their callers. Records never move once appended, so a walk may append to
// the list it visits, as the copies made for nested block inserts do.
template <typename T>
class EntityList {
public:
    static constexpr size_t NoCursor = static_cast<size_t>(-1);

    bool IsEmpty() const { return m_records.empty(); }
    size_t Size() const { return m_records.size(); }

    // Adds a record at the end and leaves the cursor on it.
    T &Append(T record)
    {
        m_records.push_back(std::move(record));
        m_cursor = m_records.size() - 1;
        return m_records.back();
    }
    // Moves the cursor to the first record; an empty list keeps no cursor.
    void Rewind() { m_cursor = m_records.empty() ? NoCursor : 0; }
    // Moves the cursor to the next record when there is one.
    bool Next()
    {
        if (m_cursor == NoCursor || m_cursor + 1 >= m_records.size())
            return false;
        ++m_cursor;
        return true;
    }
    // Appends every record of `from`, each after adjust(record), and leaves `from` empty without
    // holding any record twice.
    template <typename Adjust>
    void AppendAllOf(EntityList &from, Adjust &&adjust)
    {
        const bool any = !from.m_records.empty();
        m_records.AppendAllOf(from.m_records, std::forward<Adjust>(adjust));
        from.m_cursor = NoCursor;
        if (any)
            m_cursor = m_records.size() - 1;
    }
    void FreeAll()
    {
        m_records.clear();
        m_cursor = NoCursor;
    }

    bool HasCursor() const { return m_cursor != NoCursor; }
    size_t CursorIndex() const { return m_cursor; }
    void SetCursor(size_t index) { m_cursor = index < m_records.size() ? index : NoCursor; }
    T &Current() { return m_records[m_cursor]; }
    const T &Current() const { return m_records[m_cursor]; }

    T &operator[](size_t index) { return m_records[index]; }
    const T &operator[](size_t index) const { return m_records[index]; }
    auto begin() { return m_records.begin(); }
    auto end() { return m_records.end(); }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

    // Calls the drawer once per record in list order, with the cursor on that record; the cursor
    // ends on the last record.
    template <typename Drawer>
    void DrawAll(Drawer &&drawer)
    {
        for (size_t i = 0; i < m_records.size(); ++i) {
            m_cursor = i;
            drawer(m_records[i]);
        }
    }

private:
    ChunkedStore<T> m_records;
    size_t m_cursor = NoCursor;
};

// The first record whose `field` equals `key`, or null.
template <typename T, typename Field, typename Key>
const T *FindRecord(const EntityList<T> &list, Field T::*field, const Key &key)
{
    for (const T &record : list) {
        if (record.*field == key)
            return &record;
    }
    return nullptr;
}

} // namespace corvane
