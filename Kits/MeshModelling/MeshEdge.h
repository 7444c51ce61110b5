#pragma once

#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>
#include <string>

// The modelling kit's edge: an unordered pair of indices, either two vertex indices of an editable
// mesh (a local edge) or two indices of its position groups (a shared edge), with the conversions
// between the two spaces and the perimeter of a set of triangle edges. Equality and hashing ignore
// the order; drawing and the triangle-edge order keep it. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class EditableMesh;
class MeshFace;

class MeshEdge final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MeshEdge, System::Object, "Kits.MeshModelling", "MeshEdge")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    using EdgeArray = Mirel::ScriptRuntime::ManagedArray<Ref<MeshEdge>>;
    using FaceArray = Mirel::ScriptRuntime::ManagedArray<Ref<MeshFace>>;
    using GroupArray = VertexGroup::GroupArray;
    using Lookup = VertexGroupOps::Lookup;
    using PositionArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;

    MeshEdge() = default;
    MeshEdge(int32_t first, int32_t second)
        : a(first)
        , b(second)
    {
    }
    static Ref<MeshEdge> Make(int32_t first, int32_t second);
    static Ref<MeshEdge> CopyOf(const Ref<MeshEdge>& other) { return Make(other->a, other->b); }

    MIREL_FIELD(int32_t, a) = 0;
    MIREL_FIELD(int32_t, b) = 0;

    bool IsValid() const { return a >= 0 && b >= 0 && a != b; }
    std::string Text() const;
    Mirel::ScriptRuntime::Ref<System::String> ToString() override;
    // The same two indices in either order.
    bool Equals(const Ref<MeshEdge>& other) const;
    // Each end of this edge is one of other's ends: a degenerate edge equals any edge sharing its
    // one index. False for null.
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override { return a ^ b; }
    Ref<VertexGroup::IndexArray> ToIndexArray() const;
    bool ContainsVertex(int32_t v) const { return a == v || b == v; }
    bool ContainsSharedVertex(int32_t v, Ref<GroupArray> groups) const;
    // Both edges map to the same two groups; a vertex missing from the lookup is key-not-found.
    bool EqualsShared(const Ref<MeshEdge>& other, Ref<Lookup> lookup) const;

    static Ref<EdgeArray> ToSharedEdges(Ref<EdgeArray> edges, Ref<Lookup> lookup);
    static Ref<EdgeArray> ToSharedEdges(Ref<EdgeArray> edges, Ref<GroupArray> groups);
    // An end whose vertex is in no group becomes -1.
    static Ref<MeshEdge> ToSharedEdge(const Ref<MeshEdge>& edge, Ref<GroupArray> groups);
    // A new local edge on the first face touching both groups; null when none does.
    static Ref<MeshEdge> FindLocalEdge(EditableMesh& mesh, const Ref<MeshEdge>& sharedEdge);
    // On failure found is the given edge object itself.
    static bool TryFindLocalEdge(EditableMesh& mesh, const Ref<MeshEdge>& edge, Ref<MeshEdge>& found);
    static Ref<EdgeArray> ToFirstVertexEdges(Ref<EdgeArray> sharedEdges, Ref<GroupArray> groups);
    // More than one element equals the edge.
    static bool IsDuplicated(Ref<EdgeArray> edges, const Ref<MeshEdge>& edge);
    static Ref<PositionArray> ToLinePositions(Ref<EdgeArray> edges, Ref<PositionArray> positions);
    // The edge objects that equal no other element, in input order; quadratic.
    static Ref<EdgeArray> PerimeterEdges(Ref<EdgeArray> edges);
    static Ref<EdgeArray> AllEdges(Ref<FaceArray> faces);

    // --- Edge lists ---
    using EdgeList = System::Collections::Generic::List<Ref<MeshEdge>>;
    using IntList = System::Collections::Generic::List<int32_t>;
    // True as soon as two entries equal the edge by their groups.
    static bool HasDuplicateShared(Ref<EdgeList> list, const Ref<MeshEdge>& edge, Ref<Lookup> lookup);
    static int32_t IndexOfShared(Ref<EdgeList> list, const Ref<MeshEdge>& edge, Ref<Lookup> lookup);
    static bool ContainsEdge(Ref<EdgeArray> edges, const Ref<MeshEdge>& edge);
    static bool ContainsPair(Ref<EdgeArray> edges, int32_t x, int32_t y);
    // a0, b0, a1, b1, ...
    static Ref<VertexGroup::IndexArray> EdgeEndpoints(Ref<EdgeArray> edges);
    static Ref<IntList> EdgeEndpoints(Ref<EdgeList> edges);
};

} // namespace Kits::MeshModelling
