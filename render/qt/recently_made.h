#pragma once

#include <array>
#include <cstddef>

namespace corvane {

// The last few values made, each with what it was made from: drawers take a few pens and
// brushes in turn, and making a Qt one costs allocations that taking a made one does not. The
// oldest makes way for a new one.
template <typename From, typename Made, size_t Count = 8>
class RecentlyMade {
public:
    const Made *Find(const From &from) const
    {
        for (size_t i = 0; i < m_count; ++i) {
            if (m_entries[i].from == from)
                return &m_entries[i].made;
        }
        return nullptr;
    }
    void Add(const From &from, const Made &made)
    {
        m_entries[m_next] = {from, made};
        m_next = (m_next + 1) % Count;
        if (m_count < Count)
            ++m_count;
    }
    void Clear()
    {
        m_count = 0;
        m_next = 0;
    }

private:
    struct Entry {
        From from{};
        Made made{};
    };
    std::array<Entry, Count> m_entries{};
    size_t m_count = 0;
    size_t m_next = 0;
};

} // namespace corvane
