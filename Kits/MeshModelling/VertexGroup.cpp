/*
 * Keeps sets of vertex indices together and renumbered while a mesh is edited. An edit finds a
 * vertex's group by the linear search of IndexOfGroup or through the dictionary made by ToLookup,
 * and an edit that changes the number of groups builds a new array and stores it in the caller's
 * variable. RemoveEmpty ends the edits that take vertices out of existing groups. A group's number
 * is its position in the array, so a number taken before groups are dropped or merged does not
 * hold afterwards.
 */
#include "Kits/MeshModelling/VertexGroup.h"

#include "Kits/MeshModelling/KitUtility.h"

#include <algorithm>

namespace Kits::MeshModelling
{
namespace
{
using IndexArray = VertexGroup::IndexArray;
using GroupArray = VertexGroup::GroupArray;

Ref<IndexArray> IndicesOf(const std::vector<int32_t>& values)
{
    Ref<IndexArray> array(IndexArray::New(int32_t(values.size())));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[int32_t(i)] = values[i];
    return array;
}

std::vector<int32_t> ValuesOf(const Ref<IndexArray>& array)
{
    return std::vector<int32_t>(array->begin(), array->end());
}
} // namespace

Ref<VertexGroup> VertexGroup::FromArray(Ref<IndexArray> groupIndices)
{
    return Ref<VertexGroup>(Mirel::ScriptRuntime::New<VertexGroup>(groupIndices));
}

Ref<System::Collections::Generic::List<int32_t>> VertexGroup::ToList() const
{
    Ref<System::Collections::Generic::List<int32_t>> list(System::Collections::Generic::List<int32_t>::New());
    for (int32_t i = 0; i < indices->GetLength(); ++i)
        list->Add((*indices)[i]);
    return list;
}

std::string VertexGroup::Text() const
{
    return KitUtility::ToText(indices, kSeparator);
}

Ref<GroupArray> VertexGroup::RemoveEmpty(Ref<GroupArray>& groups)
{
    Ref<System::Collections::Generic::List<Ref<VertexGroup>>> kept(
        System::Collections::Generic::List<Ref<VertexGroup>>::New());
    // IsNull is tested first because IsEmpty is called through the reference.
    for (int32_t i = 0; i < groups->GetLength(); ++i)
        if (!(*groups)[i].IsNull() && !(*groups)[i]->IsEmpty())
            kept->Add((*groups)[i]);
    Ref<GroupArray> result(GroupArray::New(kept->Count()));
    for (int32_t i = 0; i < kept->Count(); ++i)
        (*result)[i] = (*kept)[i];
    // The caller's variable and the result are the same new array; the old array keeps its entries
    // for whoever else holds it.
    groups = result;
    return result;
}

int32_t PositionKey::Scaled(float f)
{
    // Single precision on purpose: 0.57f * 100 is 57.
    const float scaled = f * 100.0f;
    // The cast drops the fraction: 0.011 and 0.019 both give 1, and 0.009 and -0.009 both give 0.
    // The product has to fit an int32_t, so a coordinate must stay below about 21 million in size.
    return int32_t(scaled);
}

// Walks the members of every group until it finds the vertex, so the callers that look up whole
// lists of vertices build a dictionary with ToLookup instead.
int32_t VertexGroupOps::IndexOfGroup(Ref<GroupArray> groups, int32_t vertex)
{
    if (groups.IsNull())
        return -1;
    for (int32_t g = 0; g < groups->GetLength(); ++g)
    {
        Ref<IndexArray> members = (*groups)[g]->indices;
        for (int32_t i = 0; i < members->GetLength(); ++i)
            if ((*members)[i] == vertex)
                return g;
    }
    return -1;
}

// The dictionary holds group positions as they are now; it does not follow later edits of the
// groups.
Ref<VertexGroupOps::Lookup> VertexGroupOps::ToLookup(Ref<GroupArray> groups)
{
    Ref<Lookup> lookup(Lookup::New());
    for (int32_t g = 0; g < groups->GetLength(); ++g)
    {
        Ref<IndexArray> members = (*groups)[g]->indices;
        for (int32_t i = 0; i < members->GetLength(); ++i)
            lookup->Add((*members)[i], g);
    }
    return lookup;
}

// The group numbers in the pairs are only labels and may have gaps; positions replace them. The
// pairs (4, 7), (9, 2), (5, 7) give {4, 5} at 0 and {9} at 1.
Ref<GroupArray> VertexGroupOps::FromLookup(const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    // The label of lists[i] is numbers[i]; the two grow together, so a position found in one
    // serves the other.
    std::vector<int32_t> numbers;
    std::vector<std::vector<int32_t>> lists;
    for (const auto& [vertex, group] : pairs)
    {
        const auto at = std::find(numbers.begin(), numbers.end(), group);
        if (at == numbers.end())
        {
            numbers.push_back(group);
            lists.push_back({vertex});
        }
        else
            lists[size_t(at - numbers.begin())].push_back(vertex);
    }
    Ref<GroupArray> result(GroupArray::New(int32_t(lists.size())));
    for (size_t i = 0; i < lists.size(); ++i)
        (*result)[int32_t(i)] = VertexGroup::FromArray(IndicesOf(lists[i]));
    return result;
}

std::string VertexGroupOps::GroupsToString(Ref<GroupArray> groups)
{
    std::string text;
    for (int32_t g = 0; g < groups->GetLength(); ++g)
        text += std::string(kOpenBracket) + (*groups)[g]->Text() + kCloseBracket;
    return text;
}

Ref<VertexGroupOps::IndexRows> VertexGroupOps::ToJaggedArray(Ref<GroupArray> groups)
{
    Ref<IndexRows> rows(IndexRows::New(groups->GetLength()));
    for (int32_t g = 0; g < groups->GetLength(); ++g)
        (*rows)[g] = (*groups)[g]->indices;
    return rows;
}

Ref<GroupArray> VertexGroupOps::FromJaggedArray(Ref<IndexRows> rows)
{
    Ref<GroupArray> groups(GroupArray::New(rows->GetLength()));
    for (int32_t g = 0; g < rows->GetLength(); ++g)
        (*groups)[g] = VertexGroup::FromArray((*rows)[g]);
    return groups;
}

Ref<GroupArray> VertexGroupOps::FromLists(Ref<IndexLists> lists)
{
    Ref<GroupArray> groups(GroupArray::New(lists->Count()));
    for (int32_t g = 0; g < lists->Count(); ++g)
    {
        Ref<IntList> list = (*lists)[g];
        Ref<IndexArray> indices(IndexArray::New(list->Count()));
        for (int32_t i = 0; i < list->Count(); ++i)
            (*indices)[i] = (*list)[i];
        (*groups)[g] = VertexGroup::FromArray(indices);
    }
    return groups;
}

Ref<VertexGroupOps::IndexLists> VertexGroupOps::ToLists(Ref<GroupArray> groups)
{
    Ref<IndexLists> lists(IndexLists::New());
    for (int32_t g = 0; g < groups->GetLength(); ++g)
        lists->Add((*groups)[g]->ToList());
    return lists;
}

std::vector<int32_t> VertexGroupOps::GroupIndicesOf(Ref<Lookup> lookup, const std::vector<int32_t>& vertices)
{
    std::vector<int32_t> numbers;
    for (int32_t v : vertices)
    {
        const int32_t g = lookup->Get(v);
        // Several vertices of one group yield its number once, so the callers visit that group a
        // single time.
        if (std::find(numbers.begin(), numbers.end(), g) == numbers.end())
            numbers.push_back(g);
    }
    return numbers;
}

// Widens a selection to whole groups. With groups {0, 1}, {2}, {3, 4}, the vertices {4, 0} give 3,
// 4, 0, 1, because the group of 4 is seen first.
std::vector<int32_t> VertexGroupOps::AllInGroupsOf(Ref<GroupArray> groups, const std::vector<int32_t>& vertices)
{
    std::vector<int32_t> all;
    for (int32_t g : GroupIndicesOf(ToLookup(groups), vertices))
        for (int32_t v : ValuesOf((*groups)[g]->indices))
            all.push_back(v);
    return all;
}

std::vector<int32_t> VertexGroupOps::OnePerGroup(Ref<GroupArray> groups, const std::vector<int32_t>& vertices)
{
    std::vector<int32_t> firsts;
    // A number stored in the lookup belongs to a group with at least one member, so element 0
    // exists.
    for (int32_t g : GroupIndicesOf(ToLookup(groups), vertices))
        firsts.push_back((*(*groups)[g]->indices)[0]);
    return firsts;
}

// The result is a position in list, not a vertex: for list {8, 3, 5} and a vertex whose group is
// {5, 3} it is 1. The outer loop runs over list, so its order decides and not that of the members.
int32_t VertexGroupOps::FirstInSameGroup(Ref<IndexArray> list, int32_t vertex, Ref<GroupArray> groups)
{
    const int32_t g = IndexOfGroup(groups, vertex);
    if (g < 0)
        return -1;
    Ref<IndexArray> members = (*groups)[g]->indices;
    for (int32_t i = 0; i < list->GetLength(); ++i)
        for (int32_t m = 0; m < members->GetLength(); ++m)
            if ((*members)[m] == (*list)[i])
                return i;
    return -1;
}

int32_t VertexGroupOps::AddToGroup(Ref<GroupArray>& groups, int32_t group, int32_t vertex)
{
    Ref<IndexArray> one(IndexArray::New(1));
    (*one)[0] = vertex;
    return AddRangeToGroup(groups, group, one);
}

int32_t VertexGroupOps::AddRangeToGroup(Ref<GroupArray>& groups, int32_t group, Ref<IndexArray> vertices)
{
    if (group < 0)
    {
        groups = KitUtility::Add(groups, VertexGroup::FromArray(vertices));
        return groups->GetLength() - 1;
    }
    Ref<VertexGroup> target = (*groups)[group];
    // Only the group's reference to its indices changes. The group array stays the same object,
    // and other arrays that share this group see the longer list.
    target->indices = KitUtility::Concat(target->indices, vertices);
    return group;
}

int32_t VertexGroupOps::MergeGroups(Ref<GroupArray>& groups, Ref<IndexArray> vertices)
{
    if (vertices->GetLength() < 2)
        return -1;
    if (groups.IsNull())
    {
        // With no array yet, the vertices become the only group, which shares the caller's array.
        groups = Ref<GroupArray>(GroupArray::New(1));
        (*groups)[0] = VertexGroup::FromArray(vertices);
        return 0;
    }
    std::vector<int32_t> used;
    std::vector<int32_t> merged;
    for (int32_t i = 0; i < vertices->GetLength(); ++i)
    {
        const int32_t v = (*vertices)[i];
        const int32_t g = IndexOfGroup(groups, v);
        // A group already taken in is passed over, so its members enter once even when several of
        // them are listed. An ungrouped vertex has -1 here, which never enters used.
        if (std::find(used.begin(), used.end(), g) != used.end())
            continue;
        if (g < 0)
        {
            merged.push_back(v);
            continue;
        }
        for (int32_t m : ValuesOf((*groups)[g]->indices))
            merged.push_back(m);
        used.push_back(g);
    }
    std::vector<int32_t> keptNumbers;
    for (int32_t g = 0; g < groups->GetLength(); ++g)
        if (std::find(used.begin(), used.end(), g) == used.end())
            keptNumbers.push_back(g);
    // One place more than the kept groups, for the merged one at the end. Merging {1, 3} in the
    // groups {0, 1}, {2}, {3, 4} gives {2}, {0, 1, 3, 4} and returns 1.
    Ref<GroupArray> result(GroupArray::New(int32_t(keptNumbers.size()) + 1));
    for (size_t i = 0; i < keptNumbers.size(); ++i)
        (*result)[int32_t(i)] = (*groups)[keptNumbers[i]];
    (*result)[int32_t(keptNumbers.size())] = VertexGroup::FromArray(IndicesOf(merged));
    groups = result;
    return groups->GetLength() - 1;
}

Ref<GroupArray> VertexGroupOps::MoveToGroupOf(Ref<GroupArray>& groups, int32_t a, int32_t b)
{
    // Both numbers are looked up before b is added, because afterwards b may be in two groups and
    // the search gives whichever comes first. The number gb still holds after AddToGroup, which
    // either appends at the end or changes a group in place.
    const int32_t ga = IndexOfGroup(groups, a);
    const int32_t gb = IndexOfGroup(groups, b);
    AddToGroup(groups, ga, b);
    Ref<VertexGroup> from = (*groups)[gb];
    from->indices = KitUtility::RemoveValue(from->indices, b);
    return VertexGroup::RemoveEmpty(groups);
}

Ref<GroupArray> VertexGroupOps::RemoveFromGroups(Ref<GroupArray>& groups, Ref<IndexArray> vertices)
{
    for (int32_t g = 0; g < groups->GetLength(); ++g)
        for (int32_t i = 0; i < vertices->GetLength(); ++i)
            (*groups)[g]->indices = KitUtility::RemoveValue((*groups)[g]->indices, (*vertices)[i]);
    // Emptied groups go only after the loops, so that g keeps its meaning while they run.
    return VertexGroup::RemoveEmpty(groups);
}

void VertexGroupOps::RemoveAndShift(Ref<GroupArray>& groups, const std::vector<int32_t>& removed)
{
    Ref<Lookup> lookup = ToLookup(groups);
    // Deleted vertices are marked with -1, and the filter below leaves them out. A group whose
    // members were all deleted disappears, since no pair names it any more.
    for (int32_t r : removed)
        lookup->Set(r, -1);
    std::vector<std::pair<int32_t, int32_t>> kept;
    lookup->ForEach([&](int32_t vertex, int32_t group) {
        if (group >= 0)
            kept.emplace_back(vertex, group);
    });
    // FromLookup makes new arrays, so the renumbering below does not write into arrays that the
    // old groups share.
    groups = FromLookup(kept);
    // The search below works on ascending values, and the caller's list is const, so a copy is
    // sorted.
    std::vector<int32_t> sorted = removed;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t g = 0; g < groups->GetLength(); ++g)
    {
        Ref<IndexArray> members = (*groups)[g]->indices;
        // Lowers each index by the number of deleted vertices before it. With 2 and 5 deleted, 7
        // finds the 5 at position 1 and becomes 5, while 3 finds the 2 at position 0 and becomes
        // 2.
        for (int32_t i = 0; i < members->GetLength(); ++i)
            (*members)[i] -= KitUtility::NearestIndexAtOrBelow(sorted, (*members)[i]) + 1;
    }
}

} // namespace Kits::MeshModelling

namespace Kits::MeshModelling
{
Ref<System::String> VertexGroup::ToString()
{
    return Ref<System::String>(System::String::New(Text().c_str()));
}
} // namespace Kits::MeshModelling
