/*
 * Checks the kit's small records: two-axis masks, integer spans, and lists of indices or edges
 * tied to an owner object. The keyed lists are equal when they refer to the same owner, so the
 * tests use one shared owner and a separate twin to tell identity from equal contents. The lists
 * are then flattened into plain index lists, and a further one is reduced to a single index per
 * position group.
 */
#include "Kits/MeshModelling/AxisMask2.h"
#include "Kits/MeshModelling/KeyedLists.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace mesh_test::keyed_records
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Kits::MeshModelling::AxisMask2;
using Kits::MeshModelling::IntSpan;
using Kits::MeshModelling::KeyedEdgeList;
using Kits::MeshModelling::KeyedIndexList;
using Kits::MeshModelling::MeshEdge;
using Kits::MeshModelling::VertexGroup;
using MirelEngine::Vector2;
using IntList = KeyedIndexList::IntList;

class KeyedRecordTest : public MeshKitTest
{
};

Ref<IntList> ListOf(std::initializer_list<int32_t> values)
{
    Ref<IntList> list(IntList::New());
    for (int32_t v : values)
        list->Add(v);
    return list;
}

// Copies the list into a std::vector, so one comparison covers length, order and duplicates.
std::vector<int32_t> ValuesOf(const Ref<IntList>& list)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->Count(); ++i)
        out.push_back((*list)[i]);
    return out;
}

Ref<MeshEdge::EdgeList> EdgesOf(std::initializer_list<std::pair<int32_t, int32_t>> pairs)
{
    Ref<MeshEdge::EdgeList> list(MeshEdge::EdgeList::New());
    for (const auto& [a, b] : pairs)
        list->Add(MeshEdge::Make(a, b));
    return list;
}

TEST_F(KeyedRecordTest, AxisMasksCountOnlyTheValueOneAsSet)
{
    Ref<AxisMask2> mask(SR::New<AxisMask2>(1, 0));
    Ref<AxisMask2> inverse = mask->Inverse();
    EXPECT_EQ(inverse->x, 0);
    EXPECT_EQ(inverse->y, 1);
    // The 2 is not 1, so it inverts to 1 just as a 0 does, while the 1 inverts to 0.
    Ref<AxisMask2> two(SR::New<AxisMask2>(2, 1));
    EXPECT_EQ(two->Inverse()->x, 1);
    EXPECT_EQ(two->Inverse()->y, 0);
    // The mask (1, 0) keeps the x of (3, 4), and its inverse (0, 1) keeps the y.
    ExpectNear(mask->Multiply(Vector2{3, 4}), Vector2{3, 0});
    ExpectNear(mask->MultiplyInverse(Vector2{3, 4}), Vector2{0, 4});
    EXPECT_TRUE(AxisMask2::AreEqual(mask, Ref<AxisMask2>(SR::New<AxisMask2>(1, 0))));
    EXPECT_TRUE(mask->Equals(SR::New<AxisMask2>(1, 0)));
    EXPECT_FALSE(mask->Equals(two.Get()));
    EXPECT_THROW(AxisMask2::AreEqual(mask, Ref<AxisMask2>()), SR::ManagedException);
    // Both calls return the same object, so a change to its x or y would reach every user of it.
    EXPECT_EQ(AxisMask2::get_All().Get(), AxisMask2::get_All().Get());
    EXPECT_EQ(AxisMask2::get_All()->x + AxisMask2::get_All()->y, 2);

    const IntSpan span = IntSpan::Make(2, 5);
    // Both ends belong to the span, so 2 and 5 are inside while 1 and 6 are not.
    for (auto [v, inside] : {std::pair{1, false}, std::pair{2, true}, std::pair{3, true}, std::pair{5, true},
                             std::pair{6, false}})
        EXPECT_EQ(span.Contains(v), inside) << v;
    // The ends are not swapped: no value is at least 5 and at most 2.
    EXPECT_FALSE(IntSpan::Make(5, 2).Contains(3));
}

TEST_F(KeyedRecordTest, KeyedListsAreEqualByTheirOwnersIdentity)
{
    Ref<System::Object> owner(SR::New<System::Object>());
    Ref<System::Object> twin(SR::New<System::Object>());
    Ref<KeyedIndexList> first(SR::New<KeyedIndexList>(owner, ListOf({1, 2})));
    Ref<KeyedIndexList> second(SR::New<KeyedIndexList>(owner, ListOf({7})));
    Ref<KeyedIndexList> other(SR::New<KeyedIndexList>(twin, ListOf({1, 2})));
    EXPECT_TRUE(first->Equals(second));
    EXPECT_FALSE(first->Equals(other));
    EXPECT_FALSE(first->Equals(owner.Get()));
    // A null list throws, whereas an object of another type just compares unequal.
    EXPECT_THROW(first->Equals(Ref<KeyedIndexList>()), SR::ManagedException);
    EXPECT_EQ(KeyedIndexList::ToOwner(second).Get(), owner.Get());
    // Several means two or more items: {1, 2} qualifies, {7} does not, and neither does a list
    // just made by ForOwner.
    EXPECT_TRUE(first->HasSeveral());
    EXPECT_FALSE(second->HasSeveral());
    EXPECT_FALSE(KeyedIndexList::ForOwner(owner)->HasSeveral());

    Ref<KeyedEdgeList> edges(SR::New<KeyedEdgeList>(owner, EdgesOf({{0, 1}})));
    Ref<KeyedEdgeList> more(SR::New<KeyedEdgeList>(owner, EdgesOf({{1, 2}, {2, 3}})));
    EXPECT_TRUE(edges->Equals(more.Get()));
    EXPECT_FALSE(edges->Equals(SR::New<KeyedEdgeList>(twin, EdgesOf({{0, 1}}))));
    EXPECT_NE(edges->GetHashCode(), more->GetHashCode());
    EXPECT_FALSE(edges->HasSeveral());
    EXPECT_TRUE(more->HasSeveral());
    EXPECT_FALSE(KeyedEdgeList::ForOwner(owner)->HasSeveral());
    EXPECT_FALSE(SR::New<KeyedEdgeList>(owner, EdgesOf({}))->HasSeveral());

    Ref<KeyedEdgeList::ListOfLists> edgeLists(KeyedEdgeList::ListOfLists::New());
    edgeLists->Add(edges);
    edgeLists->Add(more);
    // Each edge gives its two ends in list order, and a shared vertex is repeated: (0, 1), (1, 2),
    // (2, 3) give 0, 1, 1, 2, 2, 3.
    EXPECT_EQ(ValuesOf(KeyedEdgeList::AllVertexIndices(edgeLists)), std::vector<int32_t>({0, 1, 1, 2, 2, 3}));
    Ref<KeyedIndexList::ListOfLists> indexLists(KeyedIndexList::ListOfLists::New());
    indexLists->Add(first);
    indexLists->Add(second);
    EXPECT_EQ(ValuesOf(KeyedIndexList::AllIndices(indexLists)), std::vector<int32_t>({1, 2, 7}));

    // One index per position group the indices touch, the owner kept.
    Ref<VertexGroup::GroupArray> groups(VertexGroup::GroupArray::New(2));
    (*groups)[0] = VertexGroup::FromArray(ArrayOf<int32_t>({0, 1, 2}));
    (*groups)[1] = VertexGroup::FromArray(ArrayOf<int32_t>({7, 8}));
    Ref<KeyedIndexList> reduced = Ref<KeyedIndexList>(SR::New<KeyedIndexList>(owner, ListOf({2, 1, 8})))->OnePerGroup(groups);
    EXPECT_EQ(reduced->owner.Get(), owner.Get());
    // A touched group answers with its first member, which need not be an index that was passed
    // in: 2 and 1 both lie in {0, 1, 2} and give a single 0, and 8 lies in {7, 8} and gives 7.
    EXPECT_EQ(ValuesOf(reduced->indexList), std::vector<int32_t>({0, 7}));
}
} // namespace
} // namespace mesh_test::keyed_records
