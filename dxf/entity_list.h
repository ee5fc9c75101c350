#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace corvane {

// The records of one kind in file order, with one cursor: the record that lookups and drawers
// leave designated for their callers. Records never move once appended (a deque keeps them in
// place), so a walk may append to the list it visits, as the copies made for nested block
// inserts do.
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
    // Hands every record to `take`, first to last, giving the memory of each back once it is
    // taken; the list ends empty.
    template <typename Take>
    void Drain(Take &&take)
    {
        while (!m_records.empty()) {
            take(std::move(m_records.front()));
            m_records.pop_front();
        }
        m_records.shrink_to_fit();
        m_cursor = NoCursor;
    }
    void FreeAll()
    {
        m_records.clear();
        m_records.shrink_to_fit();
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
    std::deque<T> m_records;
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
