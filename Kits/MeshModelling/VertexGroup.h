#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

// The modelling kit's vertex groups: a VertexGroup lists vertex indices of one editable mesh (in
// the position groups, all the vertices at one position); VertexGroupOps converts group arrays to
// and from lookups and lists and edits them as vertices are merged, moved, added and deleted,
// storing each new array back into the caller's variable. PositionKey is the rounded position by
// which the position groups are built. Groups are shared, not copied, unless an operation says so.
// Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class VertexGroup final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VertexGroup, System::Object, "Kits.MeshModelling", "VertexGroup")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    using GroupArray = Mirel::ScriptRuntime::ManagedArray<Ref<VertexGroup>>;

    VertexGroup() = default;
    // Wraps the array itself.
    explicit VertexGroup(Ref<IndexArray> groupIndices)
        : indices(groupIndices)
    {
    }

    MIREL_FIELD(Ref<IndexArray>, indices);

    static Ref<VertexGroup> FromArray(Ref<IndexArray> groupIndices);
    // Shares other's array.
    static Ref<VertexGroup> CopyOf(Ref<VertexGroup> other) { return FromArray(other->indices); }
    int32_t Count() const { return indices->GetLength(); }
    int32_t Length() const { return indices->GetLength(); }
    int32_t operator[](int32_t i) const { return (*indices)[i]; }
    void SetIndexAt(int32_t i, int32_t value) { (*indices)[i] = value; }
    bool IsEmpty() const { return indices.IsNull() || indices->GetLength() == 0; }
    // A copy of the indices.
    Ref<System::Collections::Generic::List<int32_t>> ToList() const;
    std::string Text() const;
    Mirel::ScriptRuntime::Ref<System::String> ToString() override;
    // The groups that are neither null nor empty, in order; stored and returned.
    static Ref<GroupArray> RemoveEmpty(Ref<GroupArray>& groups);
};

// Three floats compared and hashed by each component times 100, truncated toward zero: positions
// within one hundredth cell share a key (the cell of 0 reaches from -0.01 to 0.01). The product is
// taken in single precision, as the kit's arithmetic is.
struct PositionKey
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    PositionKey() = default;
    explicit PositionKey(MirelEngine::Vector3 v)
        : x(v.x)
        , y(v.y)
        , z(v.z)
    {
    }
    MirelEngine::Vector3 ToVector3() const { return MirelEngine::Vector3{x, y, z}; }
    static int32_t Scaled(float f);
    bool operator==(const PositionKey& other) const
    {
        return Scaled(x) == Scaled(other.x) && Scaled(y) == Scaled(other.y) && Scaled(z) == Scaled(other.z);
    }
    bool Equals(MirelEngine::Vector3 v) const { return *this == PositionKey(v); }
    int32_t GetHashCode() const { return Scaled(x) ^ Scaled(y) ^ Scaled(z); }
};

class VertexGroupOps
{
public:
    using IndexArray = VertexGroup::IndexArray;
    using GroupArray = VertexGroup::GroupArray;
    using Lookup = System::Collections::Generic::Dictionary<int32_t, int32_t>;
    using IntList = System::Collections::Generic::List<int32_t>;

    // The first group holding the vertex; -1 for none or null groups.
    static int32_t IndexOfGroup(Ref<GroupArray> groups, int32_t vertex);
    // Vertex to group number; a vertex in two groups is the dictionary's duplicate-key error.
    static Ref<Lookup> ToLookup(Ref<GroupArray> groups);
    // Groups in the order their numbers first occur, members in pair order.
    static Ref<GroupArray> FromLookup(const std::vector<std::pair<int32_t, int32_t>>& pairs);
    static std::string GroupsToString(Ref<GroupArray> groups);
    using IndexRows = Mirel::ScriptRuntime::ManagedArray<Ref<IndexArray>>;
    using IndexLists = System::Collections::Generic::List<Ref<IntList>>;
    // Rows are the groups' own arrays, both ways.
    static Ref<IndexRows> ToJaggedArray(Ref<GroupArray> groups);
    static Ref<GroupArray> FromJaggedArray(Ref<IndexRows> rows);
    // Copies, both ways.
    static Ref<GroupArray> FromLists(Ref<IndexLists> lists);
    static Ref<IndexLists> ToLists(Ref<GroupArray> groups);
    // Group numbers of the vertices, in first-seen order.
    static std::vector<int32_t> GroupIndicesOf(Ref<Lookup> lookup, const std::vector<int32_t>& vertices);
    static std::vector<int32_t> AllInGroupsOf(Ref<GroupArray> groups, const std::vector<int32_t>& vertices);
    static std::vector<int32_t> OnePerGroup(Ref<GroupArray> groups, const std::vector<int32_t>& vertices);
    static int32_t FirstInSameGroup(Ref<IndexArray> list, int32_t vertex, Ref<GroupArray> groups);
    // A group below 0 appends a new group.
    static int32_t AddToGroup(Ref<GroupArray>& groups, int32_t group, int32_t vertex);
    static int32_t AddRangeToGroup(Ref<GroupArray>& groups, int32_t group, Ref<IndexArray> vertices);
    // The groups of the vertices become one group at the end; its number, or -1 for fewer than 2.
    static int32_t MergeGroups(Ref<GroupArray>& groups, Ref<IndexArray> vertices);
    static Ref<GroupArray> MoveToGroupOf(Ref<GroupArray>& groups, int32_t a, int32_t b);
    static Ref<GroupArray> RemoveFromGroups(Ref<GroupArray>& groups, Ref<IndexArray> vertices);
    // After vertices were deleted: drops them and renumbers the rest down.
    static void RemoveAndShift(Ref<GroupArray>& groups, const std::vector<int32_t>& removed);
};

} // namespace Kits::MeshModelling
