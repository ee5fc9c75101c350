/*
 * Interns names: each distinct non-empty text is stored once in a deque, and a pointer to it goes
 * into an open-addressed table that is probed linearly from its FNV-1a hash. Intern first looks
 * the text up and only stores and indexes it when no slot matches. Index doubles the table before
 * it would pass half full.
 */
#include "dxf/name_pool.h"

namespace corvane {

namespace {

const std::string EmptyText;

constexpr size_t FirstSlots = 64;

// FNV-1a: names are short (layers, line types, handles), so a byte at a time is quick enough.
uint64_t HashOf(std::string_view text)
{
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

Name::Name() : m_text(&EmptyText) {}

Name NamePool::Intern(std::string_view text)
{
    // Empty text never enters the table; every empty Name points at the one shared empty string.
    if (text.empty())
        return Name();
    if (!m_slots.empty()) {
        const size_t mask = m_slots.size() - 1;
        // The table is never full, so the probe always reaches an empty slot and ends.
        for (size_t slot = HashOf(text) & mask; m_slots[slot]; slot = (slot + 1) & mask) {
            if (*m_slots[slot] == text)
                return Name(m_slots[slot]);
        }
    }
    const std::string &stored = m_texts.emplace_back(text);
    Index(&stored);
    return Name(&stored);
}

void NamePool::Index(const std::string *text)
{
    // With 64 slots the 32nd pointer still fits (32 * 2 = 64); the 33rd first doubles the table to
    // 128 and reinserts all held pointers.
    if ((m_indexed + 1) * 2 > m_slots.size()) {
        std::vector<const std::string *> held;
        held.swap(m_slots);
        m_slots.assign(held.empty() ? FirstSlots : held.size() * 2, nullptr);
        m_indexed = 0;
        for (const std::string *known : held)
            if (known)
                Index(known);
    }
    const size_t mask = m_slots.size() - 1;
    size_t slot = HashOf(*text) & mask;
    while (m_slots[slot])
        slot = (slot + 1) & mask;
    m_slots[slot] = text;
    ++m_indexed;
}

void NamePool::StartFrom(const NamePool &other)
{
    m_slots = other.m_slots;
    m_indexed = other.m_indexed;
}

void NamePool::Adopt(NamePool &other)
{
    m_adopted.push_back(std::move(other.m_texts));
    for (std::deque<std::string> &texts : other.m_adopted)
        m_adopted.push_back(std::move(texts));
    other.Clear();
}

void NamePool::Clear()
{
    m_slots.clear();
    m_indexed = 0;
    m_texts.clear();
    m_adopted.clear();
}

} // namespace corvane
