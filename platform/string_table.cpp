/*
 * Builds a table of texts sorted by id on first use and answers lookups by binary search. The
 * table does not change afterwards, so returned references stay valid while it exists.
 */
#include "string_table.h"

#include <algorithm>
#include <vector>

namespace plat {
namespace {

struct Entry {
    unsigned id;
    std::string text;
};

struct Table {
    std::vector<Entry> entries;
    unsigned duplicate = 0;

    Table()
    {
        entries = {
#define QUMO_STRING(name, id, text) {id, text},
#include "strings_all.inc"
#undef QUMO_STRING
        };
        // The stable sort keeps list order among equal ids, so Find returns the one listed first.
        // Equal ids also become neighbours, which the loop below relies on to record the lowest
        // repeated id.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.id < b.id; });
        for (std::size_t i = 1; i < entries.size() && duplicate == 0; ++i)
            if (entries[i].id == entries[i - 1].id)
                duplicate = entries[i].id;
    }
};

const Table& GetTable()
{
    static const Table table;
    return table;
}

const Entry* Find(unsigned id)
{
    const auto& entries = GetTable().entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const Entry& e, unsigned value) { return e.id < value; });
    return it != entries.end() && it->id == id ? &*it : nullptr;
}

}  // namespace

const std::string& LoadString(unsigned id)
{
    // Static, so the reference returned for an unknown id outlives the call.
    static const std::string empty;
    const Entry* e = Find(id);
    return e ? e->text : empty;
}

bool HasString(unsigned id)
{
    return Find(id) != nullptr;
}

std::size_t StringCount()
{
    return GetTable().entries.size();
}

unsigned DuplicateStringId()
{
    return GetTable().duplicate;
}

}  // namespace plat
