#pragma once

#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// Lists of vertex indices or of edges tied to an owner object (one selection per edited object,
// say). Two lists are equal when they have the very same owner, whatever they hold; the hash is
// each list's own identity. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class KeyedIndexList final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyedIndexList, System::Object, "Kits.MeshModelling", "KeyedIndexList")
    using IntList = System::Collections::Generic::List<int32_t>;
    using ListOfLists = System::Collections::Generic::List<Ref<KeyedIndexList>>;

    KeyedIndexList() = default;
    KeyedIndexList(Ref<System::Object> listOwner, Ref<IntList> indices)
        : owner(listOwner)
        , indexList(indices)
    {
    }
    MIREL_FIELD(Ref<System::Object>, owner);
    MIREL_FIELD(Ref<IntList>, indexList);

    // An owner with no list yet.
    static Ref<KeyedIndexList> ForOwner(Ref<System::Object> listOwner);
    bool HasSeveral() const { return !indexList.IsNull() && indexList->Count() > 1; }
    // The same owner with one index per position group the indices touch.
    Ref<KeyedIndexList> OnePerGroup(Ref<VertexGroup::GroupArray> groups) const;
    bool Equals(System::Object* other) override;
    // A null list raises NullReferenceException.
    bool Equals(const Ref<KeyedIndexList>& other) const;
    static Ref<System::Object> ToOwner(const Ref<KeyedIndexList>& list);
    Ref<System::String> ToString() override;
    static Ref<IntList> AllIndices(Ref<ListOfLists> lists);
};

class KeyedEdgeList final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyedEdgeList, System::Object, "Kits.MeshModelling", "KeyedEdgeList")
    using IntList = System::Collections::Generic::List<int32_t>;
    using EdgeList = MeshEdge::EdgeList;
    using ListOfLists = System::Collections::Generic::List<Ref<KeyedEdgeList>>;

    KeyedEdgeList() = default;
    KeyedEdgeList(Ref<System::Object> listOwner, Ref<EdgeList> edges)
        : owner(listOwner)
        , edgeList(edges)
    {
    }
    MIREL_FIELD(Ref<System::Object>, owner);
    MIREL_FIELD(Ref<EdgeList>, edgeList);

    static Ref<KeyedEdgeList> ForOwner(Ref<System::Object> listOwner);
    bool HasSeveral() const { return !edgeList.IsNull() && edgeList->Count() > 1; }
    bool Equals(System::Object* other) override;
    // A null list raises NullReferenceException.
    bool Equals(const Ref<KeyedEdgeList>& other) const;
    static Ref<System::Object> ToOwner(const Ref<KeyedEdgeList>& list);
    Ref<System::String> ToString() override;
    // Both ends of every edge of every list, in order, repeats kept.
    static Ref<IntList> AllVertexIndices(Ref<ListOfLists> lists);
};

} // namespace Kits::MeshModelling
