#include "dxf/nested_inserts.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"

#include <unordered_map>

namespace corvane {

namespace {

// Which records of each content list belong to which block; kept up to date as copies land.
class ContentIndex {
public:
    explicit ContentIndex(DrawingDatabase &db)
    {
        db.ForEachBlockContentList([&](auto &list) {
            auto &byBlock = m_lists.emplace_back();
            for (size_t i = 0; i < list.Size(); ++i) {
                if (!(list[i].blockName == NoBlock))
                    byBlock[list[i].blockName.View()].push_back(i);
            }
        });
    }
    std::vector<size_t> &Of(size_t list, std::string_view block) { return m_lists[list][block]; }
    // Whether the block holds any record to copy.
    bool Holds(std::string_view block) const
    {
        for (const auto &byBlock : m_lists) {
            const auto found = byBlock.find(block);
            if (found != byBlock.end() && !found->second.empty())
                return true;
        }
        return false;
    }

private:
    std::vector<std::unordered_map<std::string_view, std::vector<size_t>>> m_lists;
};

// What a copy of a record costs in memory: the record, what its arrays and text hold, and its
// place in the content index.
template <typename T>
size_t RecordBytes(const T &record)
{
    size_t bytes = sizeof(T) + sizeof(size_t);
    if constexpr (requires { record.vertices; })
        bytes += record.vertices.size() * sizeof(record.vertices.front());
    if constexpr (requires { record.loops; }) {
        for (const auto &loop : record.loops)
            bytes += sizeof(loop) + loop.size() * sizeof(loop.front());
    }
    if constexpr (requires { record.knots; }) {
        bytes += record.knots.size() * sizeof(float) +
                 (record.controlPoints.size() + record.fitPoints.size()) * sizeof(MyPoint1);
    }
    if constexpr (requires { record.text; })
        bytes += record.text.size();
    return bytes;
}

// Copies records while the budget (in bytes) lasts; returns what the copies cost.
template <typename List>
size_t CopyRecords(List &list, const std::vector<size_t> &sources, const InsertPlacement &placement,
                   ParseState &ps, size_t budget, std::vector<size_t> *copies)
{
    size_t copied = 0;
    for (const size_t source : sources) {
        const size_t cost = RecordBytes(list[source]);
        if (copied + cost > budget)
            return budget; // nothing more fits: the budget is spent
        auto copy = list[source];
        PlaceForInsert(copy, placement, ps);
        copy.blockName = ps.currentBlockName;
        copy.copied = true;
        list.Append(std::move(copy));
        if (copies)
            copies->push_back(list.Size() - 1);
        copied += cost;
    }
    return copied;
}

// Copies through the index: the sources come from it and the copies are added to it.
size_t CopyIndexed(DrawingDatabase &db, ParseState &ps, ContentIndex &index, std::string_view source, const InsertPlacement &placement,
                   size_t budget)
{
    size_t copied = 0;
    size_t ordinal = 0;
    db.ForEachBlockContentList([&](auto &list) {
        // A copy of the source positions: the target's positions may live in the same table.
        const std::vector<size_t> sources = index.Of(ordinal, source);
        std::vector<size_t> &copies = index.Of(ordinal, ps.currentBlockName);
        copied += CopyRecords(list, sources, placement, ps, budget - copied, &copies);
        ++ordinal;
    });
    return copied;
}

} // namespace

size_t CopyBlockContents(DrawingDatabase &db, ParseState &ps, std::string_view source, const InsertPlacement &placement, size_t budget)
{
    size_t copied = 0;
    db.ForEachBlockContentList([&](auto &list) {
        std::vector<size_t> sources;
        for (size_t i = 0; i < list.Size(); ++i) {
            if (list[i].blockName == source)
                sources.push_back(i);
        }
        copied += CopyRecords(list, sources, placement, ps, budget - copied, nullptr);
    });
    return copied;
}

void ExpandNestedInserts(DrawingDatabase &db, ParseState &ps, std::vector<std::string> &warnings)
{
    if (ps.nestedInserts.empty())
        return;
    const std::vector<NestedInsert> nested = std::move(ps.nestedInserts);
    ps.nestedInserts.clear();

    std::unordered_map<std::string_view, std::vector<size_t>> byBlock; // enclosing block -> its inserts
    std::vector<std::string_view> order;                               // enclosing blocks as met
    for (size_t i = 0; i < nested.size(); ++i) {
        auto &inserts = byBlock[nested[i].enclosingBlock.View()];
        if (inserts.empty())
            order.push_back(nested[i].enclosingBlock.View());
        inserts.push_back(i);
    }

    ContentIndex index(db);
    enum class State { New, Active, Done };
    std::unordered_map<std::string_view, State> state;
    // What earlier BLOCKS sections copied counts against the same budget.
    const size_t available = ps.copyBudget - std::min(ps.copiedBytes, ps.copyBudget);
    size_t budget = available;
    bool exhausted = available == 0;

    const Name savedName = ps.currentBlockName;
    const double savedBaseX = ps.blockBaseX;
    const double savedBaseY = ps.blockBaseY;

    auto expand = [&](std::string_view block) {
        for (const size_t i : byBlock[block]) {
            const NestedInsert &n = nested[i];
            if (exhausted)
                return;
            if (n.insertedBlock == block || state[n.insertedBlock.View()] == State::Active) {
                warnings.push_back("Block '" + std::string(block) + "' inserts block '" + n.insertedBlock.Str() +
                                   "', which contains it again; that insert is left out.");
                continue;
            }
            ps.currentBlockName = n.enclosingBlock;
            ps.blockBaseX = n.enclosingBaseX;
            ps.blockBaseY = n.enclosingBaseY;
            ps.entityBox.Reset();
            // An empty block costs nothing to copy, so the budget would never end an array of
            // millions of cells of it: such an insert is passed over.
            if (!index.Holds(n.insertedBlock.View()))
                continue;
            for (int cell = 0; cell < n.array.Cells() && !exhausted; ++cell) {
                budget -= CopyIndexed(db, ps, index, n.insertedBlock, n.array.Cell(n.placement, cell), budget);
                exhausted = budget == 0;
            }
            if (FindBlockByName(db.blocks, block))
                db.blocks.Current().box.Merge(ps.entityBox);
        }
    };

    // Depth first, each block expanded after the blocks it inserts.
    for (const std::string_view root : order) {
        if (state[root] != State::New)
            continue;
        std::vector<std::pair<std::string_view, size_t>> stack{{root, 0}};
        state[root] = State::Active;
        while (!stack.empty() && !exhausted) {
            const std::string_view block = stack.back().first;
            const std::vector<size_t> &inserts = byBlock[block];
            if (stack.back().second < inserts.size()) {
                const std::string_view child = nested[inserts[stack.back().second++]].insertedBlock.View();
                if (byBlock.contains(child) && state[child] == State::New) {
                    state[child] = State::Active;
                    stack.emplace_back(child, 0);
                }
                continue;
            }
            expand(block);
            state[block] = State::Done;
            stack.pop_back();
        }
    }
    ps.copiedBytes += available - budget;
    // Said once, by the expansion that ran out.
    if (exhausted && available > 0)
        warnings.push_back("Blocks insert one another so often that their copies would exceed " +
                           std::to_string(ps.copyBudget >> 20) + " MB; the copying stopped there.");

    ps.currentBlockName = savedName;
    ps.blockBaseX = savedBaseX;
    ps.blockBaseY = savedBaseY;
    ps.entityBox.Reset();
}

} // namespace corvane
