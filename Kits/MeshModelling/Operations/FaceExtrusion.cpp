/*
 * Builds side walls for pulled-out faces and regroups the vertices so that walls, lifted faces and
 * untouched neighbours stay joined. ExtrudeFaces finds the outline, prepares one four-vertex block
 * per outline edge, hands the blocks to AppendGeometry, and then regroups and moves the faces' own
 * vertices. Two views of the position groups run through it: a copy and lookup taken at the start,
 * which keep the old grouping, and a lookup made after the append, which is edited into the new
 * one. Order matters, since the outer wall corners are found through the appended faces' triangle
 * order, which the last step may reverse.
 */
#include "Kits/MeshModelling/Operations/FaceExtrusion.h"

#include "Kits/MeshModelling/KitUtility.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/Operations/FaceTopology.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Color;
using ME::Vector2;
using ME::Vector3;
using EdgeArray = FaceExtrusion::EdgeArray;
using FaceArray = FaceExtrusion::FaceArray;
using GroupArray = VertexGroup::GroupArray;
using IndexArray = FaceExtrusion::IndexArray;
using Lookup = FaceExtrusion::Lookup;
using NormalArray = SR::ManagedArray<Vector3>;

namespace
{
// An error is a refused append; a warning is a face set without a usable outline.
void Log(bool error, const char* text)
{
    Ref<System::Object> message(System::String::New(text));
    if (error)
        ME::Debug::DebugLogErrorMessage(message);
    else
        ME::Debug::DebugLogWarningMessage(message);
}

// The raised error of an index outside an array, before anything was changed.
void CheckIndex(int32_t index, int32_t length)
{
    // A length of 0 rejects every index, which is how the callers treat a null array.
    if (index < 0 || index >= length)
        SR::Raise<System::IndexOutOfRangeException>();
}

// Takes the normal of the first triangle for the whole face. It needs at least three triangle
// entries, which CheckInputFaces has made sure of for the faces being extruded.
Vector3 TriangleNormal(const Ref<EditableMesh::PositionArray>& positions, const Ref<MeshFace>& face)
{
    IndexArray& t = *face->triangles;
    return MeshMath::Normal((*positions)[t[0]], (*positions)[t[1]], (*positions)[t[2]]);
}

// Ties an outline vertex's old position group to the new wall vertex pulled out from it. Two
// entries are stored per outline edge, start then end, and the later steps rely on that pairing.
struct CornerPair
{
    int32_t group;
    // Stays -1 until the append has given the wall vertex its index in the mesh.
    int32_t vertex;
};

// The first pair of the group, or null.
const CornerPair* FirstPairOf(const std::vector<CornerPair>& pairs, int32_t group)
{
    // The result points into the vector, so it holds only while the vector isn't changed.
    for (const CornerPair& pair : pairs)
        if (pair.group == group)
            return &pair;
    return nullptr;
}

// The second template parameter lets traced vectors be passed as well as plain ones; its default
// serves the calls that pass a braced list. An empty vector gives an array of length 0, not null.
template <class T, class Allocator = std::allocator<T>>
Ref<SR::ManagedArray<T>> ArrayOf(const std::vector<T, Allocator>& values)
{
    Ref<SR::ManagedArray<T>> array(SR::ManagedArray<T>::New(int32_t(values.size())));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[int32_t(i)] = values[i];
    return array;
}

// Every vertex the extrusion reads must stand in a position group and inside the arrays it is read
// from; checked first, so that a failure raises before the model is touched.
void CheckInputFaces(const Ref<EditableMesh>& mesh, const Ref<FaceArray>& faces, const Ref<Lookup>& lookup,
                     const Ref<NormalArray>& normals, bool asRegion)
{
    const int32_t positionCount = mesh->positions->GetLength();
    // The walls copy a colour for each outline vertex, so a mesh without vertex colours counts as
    // length 0 and fails the check below.
    const int32_t colorCount = mesh->vertexColors.IsNull() ? 0 : mesh->vertexColors->GetLength();
    for (int32_t f = 0; f < faces->GetLength(); ++f)
    {
        Ref<MeshFace> face = (*faces)[f];
        if (face.IsNull() || face->triangles.IsNull())
            SR::ThrowNullReference();
        // Index 2 must exist because TriangleNormal reads the first three entries.
        CheckIndex(2, face->triangles->GetLength());
        Ref<IndexArray> unique = face->GetUniqueIndices();
        for (int32_t i = 0; i < unique->GetLength(); ++i)
        {
            const int32_t v = (*unique)[i];
            // The result is dropped on purpose: the call is here so that a vertex without a
            // position group fails now and not halfway through the extrusion.
            lookup->get_Item(v);
            CheckIndex(v, positionCount);
            CheckIndex(v, colorCount);
            // Engine mesh normals are read in region mode only; single faces compute theirs from
            // positions. A region on a mesh without an engine mesh therefore raises here.
            if (asRegion)
                CheckIndex(v, normals.IsNull() ? 0 : normals->GetLength());
        }
    }
}
} // namespace

// Averages the normals of the candidates that are also group members: members 3, 7, 9 and
// candidates 7, 9, 12 give half the sum of normals 7 and 9. The result isn't of unit length, so
// callers normalise it. Without a match the count is 0 and the result is NaN; ExtrudeFaces avoids
// that by passing a vertex's own group along with candidates that include the vertex.
Vector3 FaceExtrusion::AverageNormalInGroup(Ref<IndexArray> groupMembers, Ref<IndexArray> candidates,
                                            Ref<NormalArray> normals)
{
    Vector3 sum{0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    for (int32_t i = 0; i < candidates->GetLength(); ++i)
    {
        const int32_t c = (*candidates)[i];
        for (int32_t m = 0; m < groupMembers->GetLength(); ++m)
            if ((*groupMembers)[m] == c)
            {
                sum = sum + (*normals)[c];
                ++count;
                // Stops a candidate from counting twice if the group lists it twice. A candidate
                // that is itself listed twice does weigh double.
                break;
            }
    }
    return sum * (1.0f / float(count));
}

// Compares edges by position group, because neighbouring faces may use different vertices at the
// same corner. If vertices 4 and 8 are in group 1 and 5 and 9 in group 2, edges 4-5 and 8-9 both
// get key 1-2 and drop out as an inner edge. The edges returned carry vertex indices, not group
// numbers.
Ref<EdgeArray> FaceExtrusion::GroupPerimeterEdges(const Ref<Lookup>& lookup, Ref<FaceArray> faces)
{
    SR::TracedVector<Ref<MeshEdge>> gathered;
    for (int32_t f = 0; f < faces->GetLength(); ++f)
    {
        Ref<EdgeArray> edges = (*faces)[f]->Edges();
        for (int32_t e = 0; e < edges->GetLength(); ++e)
            gathered.push_back((*edges)[e]);
    }
    // Keys in order of first appearance, each with the face edges that map to it.
    SR::TracedVector<std::pair<Ref<MeshEdge>, SR::TracedVector<Ref<MeshEdge>>>> keys;
    for (const Ref<MeshEdge>& edge : gathered)
    {
        Ref<MeshEdge> key = MeshEdge::Make(lookup->get_Item(edge->a), lookup->get_Item(edge->b));
        bool found = false;
        for (auto& [existing, list] : keys)
            if (existing->Equals(key))
            {
                list.push_back(edge);
                found = true;
                break;
            }
        if (!found)
            keys.push_back({key, {edge}});
    }
    SR::TracedVector<Ref<MeshEdge>> outline;
    // A key is created with one edge in its list, so fewer than two means exactly one.
    for (const auto& entry : keys)
        if (entry.second.size() < 2)
            outline.push_back(entry.second.front());
    return ArrayOf(outline);
}

// Entry i of each array describes one block, and newFaces sets the number of blocks. Vertices,
// colours, coordinates and faces are gathered in local lists and stored together at the end, but
// the new face objects themselves are re-indexed in place.
Ref<FaceArray> FaceExtrusion::AppendGeometry(const Ref<EditableMesh>& mesh, Ref<Blocks<Vector3>> positions,
                                             Ref<Blocks<Color>> colors, Ref<Blocks<Vector2>> texCoords,
                                             Ref<FaceArray> newFaces, Ref<Blocks<int32_t>> groupAssignments)
{
    const int32_t blocks = newFaces->GetLength();
    // Refused before any face is re-indexed or any group grown.
    if (!groupAssignments.IsNull())
        for (int32_t i = 0; i < blocks; ++i)
            if ((*groupAssignments)[i]->GetLength() != (*positions)[i]->GetLength())
            {
                Log(true, kGroupCountError);
                return Ref<FaceArray>();
            }

    std::vector<Vector3> vertices(mesh->positions->begin(), mesh->positions->end());
    std::vector<Color> colorList;
    if (!mesh->vertexColors.IsNull())
        colorList.assign(mesh->vertexColors->begin(), mesh->vertexColors->end());
    std::vector<Vector2> uvList;
    if (!mesh->texCoords.IsNull())
        uvList.assign(mesh->texCoords->begin(), mesh->texCoords->end());
    SR::TracedVector<Ref<MeshFace>> faceList(mesh->faces->begin(), mesh->faces->end());
    // Grown on a copy: the mesh's own groups are shared and change only when it all is stored.
    Ref<GroupArray> groups = mesh->ClonePositionGroups();
    int32_t offset = int32_t(vertices.size());
    for (int32_t i = 0; i < blocks; ++i)
    {
        Ref<SR::ManagedArray<Vector3>> blockPositions = (*positions)[i];
        vertices.insert(vertices.end(), blockPositions->begin(), blockPositions->end());
        colorList.insert(colorList.end(), (*colors)[i]->begin(), (*colors)[i]->end());
        uvList.insert(uvList.end(), (*texCoords)[i]->begin(), (*texCoords)[i]->end());
        Ref<MeshFace> face = (*newFaces)[i];
        // Indices are made zero-based first, so that adding the offset lands them on this block's
        // vertices. With 24 vertices already present, 0,1,2,1,3,2 becomes 24,25,26,25,27,26, and
        // the next block starts at 28. The caches are rebuilt last, once the indices are final.
        face->ShiftToZero();
        face->OffsetIndices(offset);
        face->RebuildCaches();
        faceList.push_back(face);
        for (int32_t j = 0; j < blockPositions->GetLength(); ++j)
        {
            // Group -1 puts the vertex in a new group of its own; another number joins it to that
            // existing group.
            const int32_t group = groupAssignments.IsNull() ? -1 : (*(*groupAssignments)[i])[j];
            VertexGroupOps::AddToGroup(groups, group, offset + j);
        }
        offset = int32_t(vertices.size());
    }
    mesh->positionGroups = groups;
    mesh->positions = ArrayOf(vertices);
    mesh->SetVertexColors(ArrayOf(colorList));
    mesh->texCoords = ArrayOf(uvList);
    mesh->SetFaces(ArrayOf(faceList));
    // These are the same face objects the mesh now holds, with mesh indices in their triangles.
    // ExtrudeFaces reads its wall corners from them.
    return newFaces;
}

// Runs in fixed stages: check, outline, wall blocks, append, regroup, move, wind. Up to the append
// the mesh is only read, so an early return or a raised error leaves it unchanged. A negative
// distance pushes the faces the other way along their normals.
bool FaceExtrusion::ExtrudeFaces(const Ref<EditableMesh>& mesh, Ref<FaceArray> faces, bool asRegion,
                                 Ref<FaceArray>& sideFaces, float distance)
{
    sideFaces = Ref<FaceArray>();
    if (faces.IsNull() || faces->GetLength() == 0)
        return false;
    // The copy and its lookup keep the grouping from before the append. The averaging below needs
    // it even after the mesh's own groups have changed.
    Ref<GroupArray> groupCopy = mesh->ClonePositionGroups();
    Ref<Lookup> start = VertexGroupOps::ToLookup(groupCopy);
    Ref<EditableMesh::PositionArray> positions = mesh->positions;
    Ref<NormalArray> normals = mesh->CurrentMesh().IsNull() ? Ref<NormalArray>() : mesh->CurrentMesh()->get_normals();
    CheckInputFaces(mesh, faces, start, normals, asRegion);

    // A region has one outline for the whole set; otherwise each face brings its own edges as a
    // separate outline.
    SR::TracedVector<Ref<EdgeArray>> perimeters;
    if (asRegion)
        perimeters.push_back(GroupPerimeterEdges(start, faces));
    else
        for (int32_t f = 0; f < faces->GetLength(); ++f)
            perimeters.push_back((*faces)[f]->Edges());
    // Two edges can't enclose an area. A closed set, such as all six sides of a cube, has no
    // outline at all, since each of its edges is shared by two faces.
    if (perimeters.empty() || (asRegion && perimeters[0]->GetLength() <= 2))
    {
        Log(false, kNoPerimeterWarning);
        return false;
    }

    // Owner faces and flat perimeter indices.
    SR::TracedVector<SR::TracedVector<Ref<MeshFace>>> owners(perimeters.size());
    SR::TracedVector<Ref<IndexArray>> flatPerimeters;
    for (size_t p = 0; p < perimeters.size(); ++p)
    {
        Ref<EdgeArray> perimeter = perimeters[p];
        for (int32_t e = 0; e < perimeter->GetLength(); ++e)
        {
            // The first listed face that has the edge lends the wall its UV settings, material and
            // smoothing group.
            Ref<MeshFace> owner;
            for (int32_t f = 0; f < faces->GetLength() && owner.IsNull(); ++f)
                if (MeshEdge::ContainsEdge((*faces)[f]->Edges(), (*perimeter)[e]))
                    owner = (*faces)[f];
            owners[p].push_back(owner);
        }
        flatPerimeters.push_back(MeshEdge::EdgeEndpoints(perimeter));
    }

    // The smallest positive float, so in practice it is a distance of zero that skips the normals.
    const float epsilon = std::numeric_limits<float>::denorm_min();
    SR::TracedVector<Ref<SR::ManagedArray<Vector3>>> blockPositions;
    SR::TracedVector<Ref<SR::ManagedArray<Color>>> blockColors;
    SR::TracedVector<Ref<SR::ManagedArray<Vector2>>> blockUvs;
    SR::TracedVector<Ref<MeshFace>> blockFaces;
    SR::TracedVector<Ref<IndexArray>> blockGroups;
    std::vector<std::vector<CornerPair>> corners(perimeters.size());
    for (size_t p = 0; p < perimeters.size(); ++p)
    {
        Ref<EdgeArray> perimeter = perimeters[p];
        for (int32_t e = 0; e < perimeter->GetLength(); ++e)
        {
            const int32_t a = (*perimeter)[e]->a;
            const int32_t b = (*perimeter)[e]->b;
            Ref<MeshFace> owner = owners[p][size_t(e)];
            Vector3 nA{0.0f, 0.0f, 0.0f};
            Vector3 nB{0.0f, 0.0f, 0.0f};
            if (std::fabs(distance) > epsilon)
            {
                if (asRegion)
                {
                    // Restricting the candidates to outline vertices keeps neighbours outside the
                    // region from bending the direction. At a cube corner with three vertices in
                    // one group, extruding the top counts the top's vertex alone, so the wall
                    // rises straight up.
                    nA = AverageNormalInGroup((*groupCopy)[start->get_Item(a)]->indices, flatPerimeters[p], normals);
                    nB = AverageNormalInGroup((*groupCopy)[start->get_Item(b)]->indices, flatPerimeters[p], normals);
                }
                else
                    nA = nB = TriangleNormal(positions, owner);
            }
            const int32_t gA = start->get_Item(a);
            const int32_t gB = start->get_Item(b);
            const Vector3 pA = (*positions)[a];
            const Vector3 pB = (*positions)[b];
            // Block layout: 0 and 1 are the edge's ends where they stand, 2 and 3 the same ends
            // pulled out. For A (0,0,0), B (1,0,0), normal (0,1,0) and distance 2, corners 2 and 3
            // are (0,2,0) and (1,2,0). Colours, groups and triangles below follow this order.
            blockPositions.push_back(ArrayOf<Vector3>(
                {pA, pB, pA + nA.Vector3Normalized() * distance, pB + nB.Vector3Normalized() * distance}));
            const Color cA = (*mesh->vertexColors)[a];
            const Color cB = (*mesh->vertexColors)[b];
            blockColors.push_back(ArrayOf<Color>({cA, cB, cA, cB}));
            blockUvs.push_back(ArrayOf<Vector2>({{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
            blockFaces.push_back(MeshFace::Make(ArrayOf<int32_t>({0, 1, 2, 1, 3, 2}),
                                                FaceUvSettings::CopyOf(owner->uvSettings), owner->material,
                                                owner->smoothGroup, -1, -1, false));
            // The base corners join the groups of the original edge, which keeps the wall attached
            // to its neighbours. The outer corners start in new groups and are merged below.
            blockGroups.push_back(ArrayOf<int32_t>({gA, gB, -1, -1}));
            corners[p].push_back({gA, -1});
            corners[p].push_back({gB, -1});
        }
    }

    Ref<FaceArray> appended = AppendGeometry(mesh, ArrayOf(blockPositions), ArrayOf(blockColors), ArrayOf(blockUvs),
                                             ArrayOf(blockFaces), ArrayOf(blockGroups));
    if (appended.IsNull())
        return false;

    // Counts blocks across all outlines, in the order they were appended, while k steps over two
    // corner entries per edge.
    int32_t j = 0;
    for (auto& pairs : corners)
        for (size_t k = 0; k < pairs.size(); k += 2, ++j)
        {
            // In the pattern 0,1,2,1,3,2, entry 2 is the outer corner above A and entry 4 the one
            // above B. This must be read before the walls' winding can be reversed.
            pairs[k].vertex = (*(*appended)[j]->triangles)[2];
            pairs[k + 1].vertex = (*(*appended)[j]->triangles)[4];
        }

    // Neighbouring walls each made their own outer corner, so corners that came from the same old
    // group are merged. If one edge ends in old group 6 with vertex 27 and the next begins there
    // with vertex 30, vertex 27 takes the group of 30. The search stays within one outline, so
    // faces extruded singly don't get joined to each other.
    Ref<Lookup> lookup = VertexGroupOps::ToLookup(mesh->positionGroups);
    for (const auto& pairs : corners)
        for (size_t l = 0; l + 1 < pairs.size(); ++l)
            for (size_t later = l + 1; later < pairs.size(); ++later)
                if (pairs[later].group == pairs[l].group)
                {
                    lookup->Set(pairs[l].vertex, lookup->get_Item(pairs[later].vertex));
                    break;
                }

    // Done after the walls were built, because they copy the owner's smoothing group.
    for (int32_t f = 0; f < faces->GetLength(); ++f)
    {
        (*faces)[f]->smoothGroup = -1;
        (*faces)[f]->projectionGroup = -1;
    }

    // The faces' own vertices now leave their old groups for those of the outer wall corners, so
    // the lifted faces connect to the top of the walls and not to their base. In a region,
    // vertices away from the outline have no matching corner and keep their group.
    if (asRegion)
    {
        for (int32_t f = 0; f < faces->GetLength(); ++f)
        {
            Ref<IndexArray> unique = (*faces)[f]->GetUniqueIndices();
            for (int32_t i = 0; i < unique->GetLength(); ++i)
            {
                const int32_t v = (*unique)[i];
                const int32_t g = VertexGroupOps::IndexOfGroup(mesh->positionGroups, v);
                for (const auto& pairs : corners)
                    if (const CornerPair* pair = FirstPairOf(pairs, g))
                        lookup->Set(v, lookup->get_Item(pair->vertex));
            }
        }
    }
    else
    {
        // Each face looks in its own outline's corners only. An owner comes up once per edge, but
        // the old lookup doesn't change, so repeating the step gives the same groups.
        for (size_t p = 0; p < perimeters.size(); ++p)
            for (const Ref<MeshFace>& owner : owners[p])
            {
                Ref<IndexArray> unique = owner->GetUniqueIndices();
                for (int32_t i = 0; i < unique->GetLength(); ++i)
                {
                    const int32_t v = (*unique)[i];
                    const CornerPair* pair = FirstPairOf(corners[p], start->get_Item(v));
                    int32_t target = 0;
                    if (pair != nullptr && lookup->TryGetValue(pair->vertex, target))
                        lookup->Set(v, target);
                }
            }
    }

    std::vector<std::pair<int32_t, int32_t>> entries;
    lookup->ForEach([&entries](int32_t vertex, int32_t group) { entries.emplace_back(vertex, group); });
    Ref<GroupArray> rebuilt = VertexGroupOps::FromLookup(entries);

    // The lifted vertices also leave the secondary groups they shared with vertices that stay
    // behind. A mesh without secondary groups is left as it is.
    FaceTopology::DetachFromSecondaryGroups(mesh, MeshFace::AllTriangles(faces));

    // This is the array stored by the append, so the loop below moves the vertices in the mesh
    // itself. The walls' outer corners were created at their final place and aren't moved again.
    Ref<EditableMesh::PositionArray> moved = mesh->positions;
    Ref<IndexArray> allUnique = asRegion ? MeshFace::AllUniqueIndices(faces) : Ref<IndexArray>();
    for (int32_t f = 0; f < faces->GetLength(); ++f)
    {
        Ref<MeshFace> face = (*faces)[f];
        Ref<IndexArray> unique = face->GetUniqueIndices();
        // Taken before any corner of this face moves, so that all its corners go the same way.
        const Vector3 faceDirection = asRegion ? Vector3{0, 0, 0} : TriangleNormal(moved, face);
        for (int32_t i = 0; i < unique->GetLength(); ++i)
        {
            const int32_t v = (*unique)[i];
            const Vector3 direction =
                asRegion ? AverageNormalInGroup((*groupCopy)[start->get_Item(v)]->indices, allUnique, normals)
                         : faceDirection;
            (*moved)[v] = (*moved)[v] + direction.Vector3Normalized() * distance;
        }
    }

    // The first face decides for all walls. An undetermined winding leaves them as built.
    if (FaceTopology::GetWinding(mesh, (*faces)[0]) == PolygonWinding::CounterClockwise)
        for (int32_t s = 0; s < appended->GetLength(); ++s)
            (*appended)[s]->ReverseWinding();

    mesh->positionGroups = rebuilt;
    mesh->positions = moved;
    sideFaces = appended;
    return true;
}

} // namespace Kits::MeshModelling
