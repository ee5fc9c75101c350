#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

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

private:
    std::deque<std::string> m_texts; // a deque never moves its elements, so Names stay valid
    std::unordered_map<std::string_view, const std::string *> m_index;
};

} // namespace corvane
