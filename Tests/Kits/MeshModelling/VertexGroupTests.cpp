/*
 * Checks how positions are reduced to comparable keys and how VertexGroupOps looks up, converts
 * and edits groups of vertex indices. GroupsOf and Read translate between nested vectors and the
 * group array, so results are compared by content and order; sharing of arrays is checked by
 * pointer.
 */
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace mesh_test
{
namespace
{
using Kits::MeshModelling::PositionKey;
using Kits::MeshModelling::VertexGroup;
using Kits::MeshModelling::VertexGroupOps;
using MirelEngine::Vector3;
using Ints = std::vector<int32_t>;
using Groups = std::vector<Ints>;
using GroupArray = VertexGroup::GroupArray;

Ref<GroupArray> GroupsOf(const Groups& groups)
{
    Ref<GroupArray> array(GroupArray::New(int32_t(groups.size())));
    for (size_t g = 0; g < groups.size(); ++g)
    {
        Ref<VertexGroup::IndexArray> indices(VertexGroup::IndexArray::New(int32_t(groups[g].size())));
        for (size_t i = 0; i < groups[g].size(); ++i)
            (*indices)[int32_t(i)] = groups[g][i];
        (*array)[int32_t(g)] = VertexGroup::FromArray(indices);
    }
    return array;
}

Groups Read(const Ref<GroupArray>& groups)
{
    Groups out;
    for (int32_t g = 0; g < groups->GetLength(); ++g)
        out.push_back(VectorOf((*groups)[g]->indices));
    return out;
}

class VertexGroupTest : public MeshKitTest
{
};

// The key's product is single precision: in double 0.57f * 100 truncates to 56.
TEST_F(VertexGroupTest, PositionKeysTruncateHundredthsInSinglePrecision)
{
    EXPECT_EQ(PositionKey::Scaled(0.57f), 57);
    EXPECT_EQ(PositionKey::Scaled(0.29f), 29);
    EXPECT_EQ(PositionKey::Scaled(0.35f), 35);
    struct Case
    {
        float a;
        float b;
        bool equal;
    };
    // Keys compare hundredths, not distance: 0.011 and 0.019 both truncate to 1, while 0.009 and
    // 0.011 are closer but give 0 and 1. Truncation goes towards zero, so -0.005 and 0.005 share
    // key 0.
    const Case cases[] = {{0.011f, 0.019f, true}, {0.009f, 0.011f, false}, {-0.005f, 0.005f, true},
                          {0.999f, 1.0f, false}, {0.019f, 0.021f, false}};
    for (const Case& c : cases)
    {
        const PositionKey a(Vector3{c.a, 0, 0});
        const PositionKey b(Vector3{c.b, 0, 0});
        EXPECT_EQ(a == b, c.equal) << c.a << " " << c.b;
        if (c.equal)
        {
            EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
        }
    }
}

TEST_F(VertexGroupTest, LookupsConvertBothWaysInFirstSeenOrder)
{
    // The pairs are vertex, then group number. Group 2 is seen first and so comes out first; the
    // numbers themselves are not kept.
    EXPECT_EQ(Read(VertexGroupOps::FromLookup({{5, 2}, {7, 0}, {6, 2}})), Groups({{5, 6}, {7}}));
    auto groups = GroupsOf({{0, 3}, {4, 1}});
    EXPECT_EQ(VertexGroupOps::IndexOfGroup(groups, 1), 1);
    EXPECT_EQ(VertexGroupOps::IndexOfGroup(groups, 9), -1);
    EXPECT_EQ(VertexGroupOps::IndexOfGroup(Ref<GroupArray>(), 0), -1);
    EXPECT_EQ(VertexGroupOps::OnePerGroup(groups, {4, 0}), Ints({4, 0}));
    // Vertex 1 brings in group {4, 1} and vertex 3 brings in {0, 3}; vertex 4 adds nothing, its
    // group being in already.
    EXPECT_EQ(VertexGroupOps::AllInGroupsOf(groups, {1, 3, 4}), Ints({4, 1, 0, 3}));
    // The result is a position in the array, not a vertex: 3 shares a group with 0 and stands at
    // position 1.
    EXPECT_EQ(VertexGroupOps::FirstInSameGroup(ArrayOf<int32_t>({7, 3, 0}), 0, groups), 1);
    EXPECT_THROW(VertexGroupOps::ToLookup(GroupsOf({{1}, {1}})), Mirel::ScriptRuntime::ManagedException);
}

TEST_F(VertexGroupTest, EditsStoreTheNewArrayIntoTheCallersVariable)
{
    auto groups = GroupsOf({{0, 3}, {1, 4}, {2}});
    // The arguments are group indices. The merged group goes to the end and its new index is
    // returned; a single index merges nothing and gives -1.
    EXPECT_EQ(VertexGroupOps::MergeGroups(groups, ArrayOf<int32_t>({0, 1})), 1);
    EXPECT_EQ(Read(groups), Groups({{2}, {0, 3, 1, 4}}));
    EXPECT_EQ(VertexGroupOps::MergeGroups(groups, ArrayOf<int32_t>({0})), -1);
    EXPECT_EQ(Read(groups), Groups({{2}, {0, 3, 1, 4}}));
    Ref<GroupArray> none;
    auto pair = ArrayOf<int32_t>({4, 5});
    EXPECT_EQ(VertexGroupOps::MergeGroups(none, pair), 0);
    // With no groups yet, the passed array itself becomes the first group's index array, without a
    // copy.
    EXPECT_EQ((*none)[0]->indices.Get(), pair.Get());

    auto one = GroupsOf({{0}});
    // Group index -1 stands for no group, so vertex 8 gets a new one at the end.
    EXPECT_EQ(VertexGroupOps::AddToGroup(one, -1, 8), 1);
    EXPECT_EQ(Read(one), Groups({{0}, {8}}));

    auto repeated = GroupsOf({{3}, {1, 3, 3}});
    // One occurrence goes from each group, so {1, 3, 3} keeps a 3, and the emptied {3} is dropped.
    VertexGroupOps::RemoveFromGroups(repeated, ArrayOf<int32_t>({3}));
    EXPECT_EQ(Read(repeated), Groups({{1, 3}}));

    auto shifted = GroupsOf({{0, 2}, {1}, {3}});
    // Higher indices close the gap left by vertex 1: 2 becomes 1 and 3 becomes 2.
    VertexGroupOps::RemoveAndShift(shifted, {1});
    EXPECT_EQ(Read(shifted), Groups({{0, 1}, {2}}));

    auto rows = VertexGroupOps::ToJaggedArray(shifted);
    // The jagged array shares the groups' index arrays, whereas the lists are copies: the 9 added
    // below does not reach the groups.
    EXPECT_EQ((*rows)[0].Get(), (*shifted)[0]->indices.Get());
    auto lists = VertexGroupOps::ToLists(shifted);
    (*lists)[0]->Add(9);
    EXPECT_EQ(Read(shifted), Groups({{0, 1}, {2}}));
    EXPECT_EQ(Read(VertexGroupOps::FromLists(lists)), Groups({{0, 1, 9}, {2}}));

    auto moved = GroupsOf({{0}, {2, 5}});
    VertexGroupOps::MoveToGroupOf(moved, 0, 2);
    EXPECT_EQ(Read(moved), Groups({{0, 2}, {5}}));
    auto same = GroupsOf({{2, 0, 5}});
    // Within one group the moved vertex is taken out and put back at the end.
    VertexGroupOps::MoveToGroupOf(same, 0, 2);
    EXPECT_EQ(Read(same), Groups({{0, 5, 2}}));
}
} // namespace
} // namespace mesh_test
