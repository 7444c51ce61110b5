// The editable mesh's surface channels: the projected texture coordinates of its faces, the
// normals smoothed by position and smoothing group, and the tangents.
#include "Kits/MeshModelling/EditableMesh.h"

#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/UvProjector.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector4.h"

#include <unordered_map>
#include <vector>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector2;
using ME::Vector3;
using FaceArray = EditableMesh::FaceArray;
using FaceList = EditableMesh::FaceList;
using IndexArray = EditableMesh::IndexArray;
using PositionArray = EditableMesh::PositionArray;
using TexCoordArray = EditableMesh::TexCoordArray;

namespace
{
// Both bounds are inclusive. Vertices whose group lies outside 1 to 24 keep the normal they
// already have.
constexpr int32_t kFirstSmoothGroup = 1;
constexpr int32_t kLastSmoothGroup = 24;

bool ContainsFace(const Ref<FaceList>& list, const Ref<MeshFace>& face)
{
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i]->Equals(face))
            return true;
    return false;
}
} // namespace

// --- Texture coordinates ---

Ref<TexCoordArray> EditableMesh::GetUVs(Ref<PositionArray> points, Ref<FaceUvSettings> settings, Vector3 normal)
{
    // The normal is used twice: to pick the dominant axis and in the projection itself. The
    // settings are applied afterwards, to the projected coordinates.
    Ref<TexCoordArray> projected = MeshMath::PlanarProject(points, MeshMath::DominantAxisOf(normal), normal);
    return UvProjector::ApplyUvSettings(projected, settings);
}

// Takes the normal from the first three points alone, so the array must hold at least three, and
// they should not lie on one line.
Ref<TexCoordArray> EditableMesh::GetUVs(Ref<PositionArray> points, Ref<FaceUvSettings> settings)
{
    return GetUVs(points, settings, MeshMath::Normal((*points)[0], (*points)[1], (*points)[2]));
}

Ref<PositionArray> EditableMesh::TransformPoints(Ref<ME::Transform> transform, Ref<PositionArray> points)
{
    // The result goes into a new array, so the points passed in stay untransformed.
    Ref<PositionArray> world(PositionArray::New(points->GetLength()));
    for (int32_t i = 0; i < points->GetLength(); ++i)
        (*world)[i] = transform->TransformPoint((*points)[i]);
    return world;
}

void EditableMesh::RefreshTexCoords()
{
    Ref<FaceList> all(FaceList::New());
    for (int32_t f = 0; f < faces->GetLength(); ++f)
        all->Add((*faces)[f]);
    RefreshTexCoords(all);
}

// Projects the given unlocked faces, one projection per group, and writes the result over a full
// set of coordinates. Vertices of faces that are not projected keep the values of the array chosen
// as target.
void EditableMesh::RefreshTexCoords(Ref<FaceList> facesToProject)
{
    const int32_t n = positions->GetLength();
    Ref<ME::Mesh> mesh = CurrentMesh();
    Ref<TexCoordArray> target;
    // The stored coordinates are usable only while they have one entry per position; otherwise the
    // engine mesh's own are tried under the same condition.
    if (!texCoords.IsNull() && texCoords->GetLength() == n)
        target = texCoords;
    else
    {
        Ref<TexCoordArray> meshCoords = mesh->get_uv();
        if (meshCoords->GetLength() == n)
            target = meshCoords;
        else
        {
            // Nothing to keep: every face is projected, locked ones too.
            target = Ref<TexCoordArray>(TexCoordArray::New(n));
            facesToProject = FaceList::New();
            for (int32_t f = 0; f < faces->GetLength(); ++f)
            {
                (*faces)[f]->uvLocked = false;
                facesToProject->Add((*faces)[f]);
            }
        }
    }

    // Keys in insertion order; a positive projection group is its own key, others count down from -2.
    std::unordered_map<int32_t, int32_t> slotOfKey;
    using ListOfFaceLists = System::Collections::Generic::List<Ref<FaceList>>;
    Ref<ListOfFaceLists> grouped(ListOfFaceLists::New());
    auto slotOf = [&](int32_t key) -> int32_t {
        const auto found = slotOfKey.find(key);
        return found == slotOfKey.end() ? -1 : found->second;
    };
    // Faces without a positive group each get a fresh negative key and so a list of their own.
    // Faces with groups 0, 3, 0, 3 produce the keys -2, 3 and -3 for slots 0, 1 and 2, and the
    // fourth face joins slot 1.
    int32_t nextKey = -2;
    for (int32_t i = 0; i < facesToProject->Count(); ++i)
    {
        Ref<MeshFace> face = (*facesToProject)[i];
        if (face.IsNull() || face->uvLocked)
            continue;
        const int32_t group = face->projectionGroup;
        const int32_t slot = group > 0 ? slotOf(group) : -1;
        if (slot >= 0)
        {
            (*grouped)[slot]->Add(face);
            continue;
        }
        // The slot is the list's index in grouped, so the key must be recorded before the list is
        // added.
        slotOfKey.emplace(group > 0 ? group : nextKey--, grouped->Count());
        Ref<FaceList> one(FaceList::New());
        one->Add(face);
        grouped->Add(one);
    }
    // Refreshing part of a projection group re-projects the whole group.
    if (facesToProject->Count() != faces->GetLength() && faces->GetLength() > 0)
        for (int32_t f = 0; f < faces->GetLength(); ++f)
        {
            Ref<MeshFace> face = (*faces)[f];
            if (face->uvLocked)
                continue;
            const int32_t slot = slotOf(face->projectionGroup);
            // Zero is never stored as a key, so a face with group 0 is not pulled in here. The
            // containment test keeps a face that was passed in from being listed, and its normal
            // counted, twice.
            if (slot >= 0 && !ContainsFace((*grouped)[slot], face))
                (*grouped)[slot]->Add(face);
        }

    Ref<ME::Transform> transform = get_transform();
    for (int32_t k = 0; k < grouped->Count(); ++k)
    {
        Ref<FaceList> group = (*grouped)[k];
        Vector3 normal{0.0f, 0.0f, 0.0f};
        for (int32_t f = 0; f < group->Count(); ++f)
        {
            // Each face contributes the normal of its first triangle only, whatever the number of
            // its triangles.
            Ref<IndexArray> t = (*group)[f]->triangles;
            normal = normal + MeshMath::Normal((*positions)[(*t)[0]], (*positions)[(*t)[1]], (*positions)[(*t)[2]]);
        }
        // The count is at least 1, because each list is created together with its first face.
        normal = normal / float(group->Count());
        Ref<IndexArray> indices = MeshFace::AllUniqueIndices(group);
        Ref<PositionArray> points = PositionsAt(indices);
        // The first face's settings govern the projection of the whole group, so the order in
        // which faces were added matters.
        Ref<FaceUvSettings> settings = (*group)[0]->uvSettings;
        if (settings->worldSpace)
        {
            // Normal and points move to world space together, because the projection needs both in
            // the same frame.
            normal = transform->TransformDirection(normal);
            points = TransformPoints(transform, points);
        }
        Ref<TexCoordArray> coords = GetUVs(points, settings, normal);
        // Running offset into the group's coordinates. With faces of 4 and 3 unique indices, the
        // first reads entries 0 to 3 and the second 4 to 6. This relies on AllUniqueIndices
        // listing the faces in the same order, each with its indices in GetUniqueIndices order.
        int32_t at = 0;
        for (int32_t f = 0; f < group->Count(); ++f)
        {
            Ref<MeshFace> face = (*group)[f];
            // Gives every member the centre and size held by the settings that were used, so the
            // group agrees on them.
            face->uvSettings->lastCenter = settings->lastCenter;
            face->uvSettings->lastSize = settings->lastSize;
            Ref<IndexArray> unique = face->GetUniqueIndices();
            for (int32_t j = 0; j < unique->GetLength(); ++j)
                (*target)[(*unique)[j]] = (*coords)[at + j];
            at += unique->GetLength();
        }
    }
    texCoords = target;
    mesh->set_uv(target);
}

// Projects this face by itself, without the rest of its projection group. The settings object is
// kept by reference, so later changes to it are seen through the face.
void EditableMesh::ApplyFaceUvSettings(const Ref<MeshFace>& face, Ref<FaceUvSettings> settings)
{
    face->uvSettings = settings;
    WriteFaceTexCoords(face, GetUVs(PositionsAt(face->GetUniqueIndices()), settings));
}

void EditableMesh::WriteFaceTexCoords(const Ref<MeshFace>& face, Ref<TexCoordArray> coords)
{
    Ref<ME::Mesh> mesh = CurrentMesh();
    Ref<TexCoordArray> copy = mesh->get_uv();
    Ref<IndexArray> unique = face->GetUniqueIndices();
    // Entry i belongs to the face's unique index i, so coords must not be longer than the face's
    // unique index list.
    for (int32_t i = 0; i < coords->GetLength(); ++i)
        (*copy)[(*unique)[i]] = (*coords)[i];
    mesh->set_uv(copy);
}

// Pairs list and coords by position, and sets the coordinates on the mesh once for all the faces.
// Where two faces share a vertex, the later one in the list decides.
void EditableMesh::WriteFacesTexCoords(Ref<FaceArray> list, Ref<SR::ManagedArray<Ref<TexCoordArray>>> coords)
{
    Ref<ME::Mesh> mesh = CurrentMesh();
    Ref<TexCoordArray> copy = mesh->get_uv();
    for (int32_t f = 0; f < list->GetLength(); ++f)
    {
        Ref<IndexArray> unique = (*list)[f]->GetUniqueIndices();
        Ref<TexCoordArray> own = (*coords)[f];
        for (int32_t j = 0; j < own->GetLength(); ++j)
            (*copy)[(*unique)[j]] = (*own)[j];
    }
    mesh->set_uv(copy);
}

void EditableMesh::SetSecondaryTexCoords(Ref<TexCoordArray> coords)
{
    CurrentMesh()->set_uv2(coords);
}

// --- Normals and tangents ---

void EditableMesh::RefreshNormals()
{
    // The order matters: smoothing averages the normals it finds on the mesh, so they have to be
    // recalculated first.
    CurrentMesh()->RecalculateNormals();
    SmoothNormalsByGroup();
}

// Averages normals among vertices that share a position and a smoothing group, which hides the
// seam between faces with separate vertices. Different groups at one position stay apart and keep
// a hard edge.
void EditableMesh::SmoothNormalsByGroup()
{
    Ref<ME::Mesh> mesh = CurrentMesh();
    Ref<PositionArray> normals = mesh->get_normals();
    // Starts at 0, which is outside the smoothed range, so a vertex used by no face is skipped. A
    // vertex used by several faces takes the group of the last one.
    std::vector<int32_t> smoothing(size_t(normals->GetLength()), 0);
    for (int32_t f = 0; f < faces->GetLength(); ++f)
    {
        Ref<IndexArray> unique = (*faces)[f]->GetUniqueIndices();
        for (int32_t i = 0; i < unique->GetLength(); ++i)
            smoothing[size_t((*unique)[i])] = (*faces)[f]->smoothGroup;
    }
    // Parallel lists: members[i] holds the vertices of group order[i]. Both are emptied for each
    // position, so groups never mix across positions.
    std::vector<int32_t> order;
    std::vector<std::vector<int32_t>> members;
    for (int32_t g = 0; g < positionGroups->GetLength(); ++g)
    {
        order.clear();
        members.clear();
        Ref<IndexArray> indices = (*positionGroups)[g]->indices;
        for (int32_t i = 0; i < indices->GetLength(); ++i)
        {
            const int32_t v = (*indices)[i];
            const int32_t s = smoothing[size_t(v)];
            if (s < kFirstSmoothGroup || s > kLastSmoothGroup)
                continue;
            size_t slot = 0;
            while (slot < order.size() && order[slot] != s)
                ++slot;
            if (slot == order.size())
            {
                order.push_back(s);
                members.emplace_back();
            }
            members[slot].push_back(v);
        }
        for (const std::vector<int32_t>& list : members)
        {
            // Normals (1, 0, 0) and (0, 1, 0) have the mean (0.5, 0.5, 0), which normalizes to
            // about (0.707, 0.707, 0) and is written to both vertices.
            Vector3 sum{0.0f, 0.0f, 0.0f};
            for (int32_t v : list)
                sum = sum + (*normals)[v];
            const Vector3 mean = ME::Vector3NormalizeStatic(sum / float(list.size()));
            for (int32_t v : list)
                (*normals)[v] = mean;
        }
    }
    mesh->set_normals(normals);
}

// Sums the texture directions of the triangles around each vertex, then turns the sum into a unit
// tangent perpendicular to the normal. The mesh needs texture coordinates and normals for each
// vertex before this runs.
void EditableMesh::ComputeTangents(Ref<ME::Mesh> mesh)
{
    Ref<IndexArray> triangles = mesh->get_triangles();
    Ref<PositionArray> vertices = mesh->get_vertices();
    Ref<TexCoordArray> uv = mesh->get_uv();
    Ref<PositionArray> normals = mesh->get_normals();
    const int32_t n = vertices->GetLength();
    std::vector<Vector3> s(size_t(n), Vector3{0.0f, 0.0f, 0.0f});
    std::vector<Vector3> t(size_t(n), Vector3{0.0f, 0.0f, 0.0f});
    Ref<ME::Mesh::Vector4Array> tangents(ME::Mesh::Vector4Array::New(n));
    for (int32_t k = 0; k + 2 < triangles->GetLength(); k += 3)
    {
        const int32_t i1 = (*triangles)[k];
        const int32_t i2 = (*triangles)[k + 1];
        const int32_t i3 = (*triangles)[k + 2];
        const Vector3 p1 = (*vertices)[i1];
        const Vector3 p2 = (*vertices)[i2];
        const Vector3 p3 = (*vertices)[i3];
        const Vector2 c1 = (*uv)[i1];
        const Vector2 c2 = (*uv)[i2];
        const Vector2 c3 = (*uv)[i3];
        const float x1 = p2.x - p1.x;
        const float x2 = p3.x - p1.x;
        const float y1 = p2.y - p1.y;
        const float y2 = p3.y - p1.y;
        const float z1 = p2.z - p1.z;
        const float z2 = p3.z - p1.z;
        const float s1 = c2.x - c1.x;
        const float s2 = c3.x - c1.x;
        const float t1 = c2.y - c1.y;
        const float t2 = c3.y - c1.y;
        // No guard: a degenerate mapping gives infinite or undefined tangents, as documented.
        const float r = 1.0f / (s1 * t2 - s2 * t1);
        // Solves the triangle's edges for the directions in which u and v grow. For corners (0, 0,
        // 0), (1, 0, 0), (0, 1, 0) mapped to (0, 0), (1, 0), (0, 1), r is 1, sdir is (1, 0, 0) and
        // tdir is (0, 1, 0).
        const Vector3 sdir{(t2 * x1 - t1 * x2) * r, (t2 * y1 - t1 * y2) * r, (t2 * z1 - t1 * z2) * r};
        const Vector3 tdir{(s1 * x2 - s2 * x1) * r, (s1 * y2 - s2 * y1) * r, (s1 * z2 - s2 * z1) * r};
        for (int32_t i : {i1, i2, i3})
        {
            s[size_t(i)] = s[size_t(i)] + sdir;
            t[size_t(i)] = t[size_t(i)] + tdir;
        }
    }
    for (int32_t j = 0; j < n; ++j)
    {
        Vector3 normal = (*normals)[j];
        Vector3 u = s[size_t(j)];
        Vector3::Vector3OrthoNormalize(normal, u);
        // The sign records handedness, from which a shader can rebuild the bitangent. If the
        // second corner above is mapped to (-1, 0) instead, u becomes (-1, 0, 0), its cross
        // product with normal (0, 0, 1) points against t, and w is -1.
        const float w = ME::Vector3Dot(ME::Vector3Cross(normal, u), t[size_t(j)]) < 0.0f ? -1.0f : 1.0f;
        (*tangents)[j] = ME::Vector4{u.x, u.y, u.z, w};
    }
    mesh->set_tangents(tangents);
}

} // namespace Kits::MeshModelling
