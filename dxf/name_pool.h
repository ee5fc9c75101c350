#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A name shared by many records (a layer, a line type, a block name, an owner handle). It is a
// pointer to text held once by the database's NamePool; copying a Name copies a pointer.
// Comparison is by content, so names from different pools and plain text compare as expected.
class Name {
public:
    Name();
    std::string_view View() const { return *m_text; }
    const std::string &Str() const { return *m_text; }
    bool IsEmpty() const { return m_text->empty(); }
    operator std::string_view() const { return *m_text; }

    friend bool operator==(const Name &a, const Name &b) { return a.m_text == b.m_text || *a.m_text == *b.m_text; }
    friend bool operator==(const Name &a, std::string_view b) { return *a.m_text == b; }

private:
    friend class NamePool;
    explicit Name(const std::string *text) : m_text(text) {}
    const std::string *m_text;
};

// Holds each distinct name once for the lifetime of a drawing database.
class NamePool {
public:
    NamePool() = default;
    NamePool(const NamePool &) = delete;
    NamePool &operator=(const NamePool &) = delete;

    Name Intern(std::string_view text);
    void Clear();
    size_t Count() const { return m_texts.size(); }

    // Makes every name `other` holds now known here too, as the same Name: a pool filled on
    // another thread starts from what this one holds. `other` must outlive this pool's use of
    // them and never drop them.
    void StartFrom(const NamePool &other);
    // Takes over the texts of `other`, so that Names interned there stay valid for this pool's
    // lifetime; they are not indexed here (names compare by content).
    void Adopt(NamePool &other);

private:
    void Index(const std::string *text);

    std::deque<std::string> m_texts; // a deque never moves its elements, so Names stay valid
    // Moved in whole, so their elements stay where they are; a deque, so they never move again.
    std::deque<std::deque<std::string>> m_adopted;
    // The texts interned here or known from StartFrom, by open addressing in a table of a power
    // of two slots at most half full: every record interns a few names, so this is a hot path.
    std::vector<const std::string *> m_slots;
    size_t m_indexed = 0;
};

} // namespace corvane
