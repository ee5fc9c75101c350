#include "dxf/name_pool.h"

namespace corvane {

namespace {
const std::string EmptyText;
}

Name::Name() : m_text(&EmptyText) {}

Name NamePool::Intern(std::string_view text)
{
    if (text.empty())
        return Name();
    const auto found = m_index.find(text);
    if (found != m_index.end())
        return Name(found->second);
    const std::string &stored = m_texts.emplace_back(text);
    m_index.emplace(std::string_view(stored), &stored);
    return Name(&stored);
}

void NamePool::StartFrom(const NamePool &other)
{
    m_index = other.m_index;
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
    m_index.clear();
    m_texts.clear();
    m_adopted.clear();
}

} // namespace corvane
