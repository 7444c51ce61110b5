/*
 * Compares edges, converts them between vertex indices and position groups, and reduces triangle
 * edges to a perimeter. Going to shared space replaces each end by the index of its group, so
 * edges that meet at the same place but use different vertices become comparable. Coming back
 * needs a choice of vertex: either one on a face that touches both groups, or simply the first
 * member of each group. Searches are linear and compare ends in either order, while conversions
 * keep first and second ends in place. Null edges are not expected in the arrays and lists.
 */
#include "Kits/MeshModelling/MeshEdge.h"

#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/KitUtility.h"
#include "Kits/MeshModelling/MeshFace.h"

#include <vector>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
using EdgeArray = MeshEdge::EdgeArray;
using IndexArray = VertexGroup::IndexArray;

Ref<MeshEdge> MeshEdge::Make(int32_t first, int32_t second)
{
    return Ref<MeshEdge>(SR::New<MeshEdge>(first, second));
}

std::string MeshEdge::Text() const
{
    return std::string(kOpenBracket) + std::to_string(a) + kSeparator + std::to_string(b) + kCloseBracket;
}

// Compares the pair as a whole, so (2, 5) equals (5, 2), but (3, 3) does not equal (3, 5). The
// other edge must not be null.
bool MeshEdge::Equals(const Ref<MeshEdge>& other) const
{
    return (a == other->a && b == other->b) || (a == other->b && b == other->a);
}

bool MeshEdge::Equals(System::Object* other)
{
    const MeshEdge* edge = dynamic_cast<const MeshEdge*>(other);
    if (edge == nullptr)
        return false;
    return (a == edge->a || a == edge->b) && (b == edge->a || b == edge->b);
}

Ref<IndexArray> MeshEdge::ToIndexArray() const
{
    Ref<IndexArray> pair(IndexArray::New(2));
    (*pair)[0] = a;
    (*pair)[1] = b;
    return pair;
}

// True when an end of this edge lies in the same group as v, even if v itself is not an end. The
// vertex must belong to a group, because the search result is used directly as an array index.
bool MeshEdge::ContainsSharedVertex(int32_t v, Ref<GroupArray> groups) const
{
    Ref<IndexArray> members = (*groups)[VertexGroupOps::IndexOfGroup(groups, v)]->indices;
    for (int32_t i = 0; i < members->GetLength(); ++i)
        if ((*members)[i] == a)
            return true;
    for (int32_t i = 0; i < members->GetLength(); ++i)
        if ((*members)[i] == b)
            return true;
    return false;
}

// With vertices 0 and 4 in group 0 and vertices 1 and 7 in group 1, edges (0, 1) and (7, 4) become
// (0, 1) and (1, 0), which match through the swapped comparison.
bool MeshEdge::EqualsShared(const Ref<MeshEdge>& other, Ref<Lookup> lookup) const
{
    const int32_t p = lookup->Get(a);
    const int32_t q = lookup->Get(b);
    const int32_t r = lookup->Get(other->a);
    const int32_t s = lookup->Get(other->b);
    return (p == r && s == q) || (p == s && r == q);
}

// Result i belongs to input edge i. Edges that fall on the same pair of groups are kept, not
// merged, and each vertex must be in the lookup.
Ref<EdgeArray> MeshEdge::ToSharedEdges(Ref<EdgeArray> edges, Ref<Lookup> lookup)
{
    Ref<EdgeArray> shared(EdgeArray::New(edges->GetLength()));
    for (int32_t i = 0; i < edges->GetLength(); ++i)
        (*shared)[i] = Make(lookup->Get((*edges)[i]->a), lookup->Get((*edges)[i]->b));
    return shared;
}

Ref<EdgeArray> MeshEdge::ToSharedEdges(Ref<EdgeArray> edges, Ref<GroupArray> groups)
{
    // Building the lookup once spares a search through the groups for both ends of each edge.
    return ToSharedEdges(edges, VertexGroupOps::ToLookup(groups));
}

Ref<MeshEdge> MeshEdge::ToSharedEdge(const Ref<MeshEdge>& edge, Ref<GroupArray> groups)
{
    return Make(VertexGroupOps::IndexOfGroup(groups, edge->a), VertexGroupOps::IndexOfGroup(groups, edge->b));
}

namespace
{
// The first position of unique whose vertex is in the group; -1 for none.
int32_t FirstInGroup(const Ref<IndexArray>& unique, const Ref<IndexArray>& members)
{
    // The outer loop runs over the face's vertices, so the face's order, not the group's, decides
    // which one wins when several are in the group. The result is a position in unique, not a
    // vertex index.
    for (int32_t i = 0; i < unique->GetLength(); ++i)
        for (int32_t m = 0; m < members->GetLength(); ++m)
            if ((*members)[m] == (*unique)[i])
                return i;
    return -1;
}

// Takes the faces in array order and stops at the first with a vertex in both groups. The test is
// on vertices alone, so the pair found may also be a diagonal of the face. Both group numbers
// index the array directly and must be valid.
Ref<MeshEdge> LocalEdgeOf(EditableMesh& mesh, int32_t groupA, int32_t groupB)
{
    Ref<VertexGroup::GroupArray> groups = mesh.positionGroups;
    Ref<IndexArray> membersA = (*groups)[groupA]->indices;
    Ref<IndexArray> membersB = (*groups)[groupB]->indices;
    Ref<MeshFace::FaceArray> faces = mesh.faces;
    for (int32_t f = 0; f < faces->GetLength(); ++f)
    {
        Ref<IndexArray> unique = (*faces)[f]->GetUniqueIndices();
        const int32_t ia = FirstInGroup(unique, membersA);
        if (ia < 0)
            continue;
        const int32_t ib = FirstInGroup(unique, membersB);
        if (ib < 0)
            continue;
        // The ends follow the order of the groups asked for, not the direction in which the face
        // runs through them.
        return MeshEdge::Make((*unique)[ia], (*unique)[ib]);
    }
    return Ref<MeshEdge>();
}
} // namespace

Ref<MeshEdge> MeshEdge::FindLocalEdge(EditableMesh& mesh, const Ref<MeshEdge>& sharedEdge)
{
    return LocalEdgeOf(mesh, sharedEdge->a, sharedEdge->b);
}

// Goes through group space and back, so the result may use other vertices than the given edge, at
// the same positions.
bool MeshEdge::TryFindLocalEdge(EditableMesh& mesh, const Ref<MeshEdge>& edge, Ref<MeshEdge>& found)
{
    Ref<MeshEdge> shared = ToSharedEdge(edge, mesh.positionGroups);
    Ref<MeshEdge> local = LocalEdgeOf(mesh, shared->a, shared->b);
    found = local.IsNull() ? edge : local;
    return !local.IsNull();
}

// Each group must have at least one member. With groups {5, 2} and {7, 1}, shared edge (0, 1)
// becomes (5, 7). No face is consulted, so the two vertices need not lie on a common one.
Ref<EdgeArray> MeshEdge::ToFirstVertexEdges(Ref<EdgeArray> sharedEdges, Ref<GroupArray> groups)
{
    Ref<EdgeArray> local(EdgeArray::New(sharedEdges->GetLength()));
    for (int32_t i = 0; i < sharedEdges->GetLength(); ++i)
        (*local)[i] = Make((*(*groups)[(*sharedEdges)[i]->a]->indices)[0], (*(*groups)[(*sharedEdges)[i]->b]->indices)[0]);
    return local;
}

bool MeshEdge::IsDuplicated(Ref<EdgeArray> edges, const Ref<MeshEdge>& edge)
{
    int32_t count = 0;
    for (int32_t i = 0; i < edges->GetLength(); ++i)
        if ((*edges)[i]->Equals(edge))
            ++count;
    // An edge that is itself in the array matches once, so only a second match makes it a
    // duplicate.
    return count > 1;
}

// Edge i takes entries 2i and 2i + 1, the layout of a list of separate line segments. The ends
// index positions directly, so the edges must be local, not shared.
Ref<MeshEdge::PositionArray> MeshEdge::ToLinePositions(Ref<EdgeArray> edges, Ref<PositionArray> positions)
{
    Ref<PositionArray> line(PositionArray::New(edges->GetLength() * 2));
    for (int32_t i = 0; i < edges->GetLength(); ++i)
    {
        (*line)[2 * i] = (*positions)[(*edges)[i]->a];
        (*line)[2 * i + 1] = (*positions)[(*edges)[i]->b];
    }
    return line;
}

// An edge inside a face belongs to two triangles and so occurs twice, while an outer edge occurs
// once. Triangles (0, 1, 2) and (1, 3, 2) give six edges; (1, 2) and (2, 1) match and both drop
// out, leaving (0, 1), (2, 0), (1, 3) and (3, 2). The result holds the input's own edge objects,
// so changing one changes it in both arrays.
Ref<EdgeArray> MeshEdge::PerimeterEdges(Ref<EdgeArray> edges)
{
    const int32_t n = edges->GetLength();
    std::vector<int32_t> count(size_t(n), 0);
    for (int32_t i = 0; i + 1 < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if ((*edges)[i]->Equals((*edges)[j]))
            {
                ++count[size_t(i)];
                ++count[size_t(j)];
            }
    // The array's length is fixed when it is made, so the survivors are counted before they are
    // copied.
    int32_t kept = 0;
    for (int32_t c : count)
        kept += c < 1 ? 1 : 0;
    Ref<EdgeArray> perimeter(EdgeArray::New(kept));
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i)
        if (count[size_t(i)] < 1)
            (*perimeter)[k++] = (*edges)[i];
    return perimeter;
}

// An edge common to two faces appears once for each of them. Faces whose edge cache is empty fill
// it here.
Ref<EdgeArray> MeshEdge::AllEdges(Ref<FaceArray> faces)
{
    Ref<EdgeArray> all(EdgeArray::New(0));
    for (int32_t f = 0; f < faces->GetLength(); ++f)
        all = KitUtility::Concat(all, (*faces)[f]->Edges());
    return all;
}

bool MeshEdge::HasDuplicateShared(Ref<EdgeList> list, const Ref<MeshEdge>& edge, Ref<Lookup> lookup)
{
    int32_t count = 0;
    // The counter moves only on a match, since the right side of the condition is skipped
    // otherwise.
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i]->EqualsShared(edge, lookup) && ++count >= 2)
            return true;
    return false;
}

int32_t MeshEdge::IndexOfShared(Ref<EdgeList> list, const Ref<MeshEdge>& edge, Ref<Lookup> lookup)
{
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i]->EqualsShared(edge, lookup))
            return i;
    return -1;
}

bool MeshEdge::ContainsEdge(Ref<EdgeArray> edges, const Ref<MeshEdge>& edge)
{
    for (int32_t i = 0; i < edges->GetLength(); ++i)
        if ((*edges)[i]->Equals(edge))
            return true;
    return false;
}

// Makes the same test as ContainsEdge from two plain indices, without allocating an edge for the
// question.
bool MeshEdge::ContainsPair(Ref<EdgeArray> edges, int32_t x, int32_t y)
{
    for (int32_t i = 0; i < edges->GetLength(); ++i)
    {
        const MeshEdge& e = *(*edges)[i];
        if ((e.a == x && e.b == y) || (e.a == y && e.b == x))
            return true;
    }
    return false;
}

// A vertex where several edges meet is repeated, so edges (0, 1) and (1, 2) give 0, 1, 1, 2.
Ref<IndexArray> MeshEdge::EdgeEndpoints(Ref<EdgeArray> edges)
{
    Ref<IndexArray> ends(IndexArray::New(edges->GetLength() * 2));
    for (int32_t i = 0; i < edges->GetLength(); ++i)
    {
        (*ends)[2 * i] = (*edges)[i]->a;
        (*ends)[2 * i + 1] = (*edges)[i]->b;
    }
    return ends;
}

Ref<MeshEdge::IntList> MeshEdge::EdgeEndpoints(Ref<EdgeList> edges)
{
    Ref<IntList> ends(IntList::New());
    for (int32_t i = 0; i < edges->Count(); ++i)
    {
        ends->Add((*edges)[i]->a);
        ends->Add((*edges)[i]->b);
    }
    return ends;
}

} // namespace Kits::MeshModelling

namespace Kits::MeshModelling
{
Ref<System::String> MeshEdge::ToString()
{
    // The temporary string lives until the end of this statement, so its character pointer stays
    // valid during the call.
    return Ref<System::String>(System::String::New(Text().c_str()));
}
} // namespace Kits::MeshModelling
