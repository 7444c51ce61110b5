/*
 * Generates the vertices and faces of simple shapes and turns them into new editable meshes. The
 * cube and the pipe hand lists of four-point quads to the mesh class, the cylinder supplies its
 * own faces as well, and the icosphere fills in a new component step by step. Cylinder, pipe and
 * icosphere work out their vertex count first and return a null reference when it is over the
 * limit, before any array or object is made. Neighbouring faces repeat their corner positions
 * instead of sharing vertices.
 */
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"

#include "Kits/MeshModelling/KitUtility.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cmath>
#include <string>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector2;
using ME::Vector3;
using FaceArray = EditableMesh::FaceArray;
using GroupArray = EditableMesh::GroupArray;
using IndexArray = ShapeBuilder::IndexArray;
using PositionArray = ShapeBuilder::PositionArray;

namespace
{
constexpr float kRadiansPerDegree = 0.01745329f;
constexpr float kGoldenRatio = 1.618034f;

Ref<System::String> ManagedText(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

// False, with the warning, when the shape needs more vertices than a mesh can index.
bool WithinVertexLimit(int64_t count)
{
    // The limit itself is allowed: 65535 vertices pass, 65536 are refused. The count is 64-bit so
    // that a huge request is compared by its real size instead of wrapping round in 32 bits.
    if (count <= ShapeBuilder::kMaxVertexCount)
        return true;
    ME::Debug::DebugLogWarningMessage(
        Ref<System::Object>(ManagedText(ShapeBuilder::kTooManyVerticesWarning + std::to_string(count))));
    return false;
}

Ref<IndexArray> Triangle(int32_t a, int32_t b, int32_t c)
{
    Ref<IndexArray> t(IndexArray::New(3));
    (*t)[0] = a;
    (*t)[1] = b;
    (*t)[2] = c;
    return t;
}

// Hands the same mesh back, so a builder can name and return its result in one expression.
Ref<EditableMesh> Named(Ref<EditableMesh> mesh, const char* name)
{
    mesh->SetShapeName(ManagedText(name));
    return mesh;
}

Vector3 OnSphere(Vector3 p, float radius)
{
    return p.Vector3Normalized() * radius;
}
} // namespace

// These corners lie about 1.902 from the centre, the square root of 1 + 1.618034 squared, not at
// distance 1. A caller that wants a given radius has to normalise them first, as BuildIcosphere
// does.
Ref<PositionArray> ShapeBuilder::IcosahedronVertices()
{
    const float t = kGoldenRatio;
    const Vector3 values[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    Ref<PositionArray> vertices(PositionArray::New(12));
    for (int32_t i = 0; i < 12; ++i)
        (*vertices)[i] = values[i];
    return vertices;
}

Ref<IndexArray> ShapeBuilder::IcosahedronTriangles()
{
    const int32_t values[60] = {0, 11, 5, 0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                                6, 8,  3, 8, 9, 4,  9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
    Ref<IndexArray> triangles(IndexArray::New(60));
    for (int32_t i = 0; i < 60; ++i)
        (*triangles)[i] = values[i];
    return triangles;
}

Ref<EditableMesh> ShapeBuilder::BuildCube(Vector3 size)
{
    Ref<MeshDefaults::CornerArray> corners = MeshDefaults::UnitCubeCorners();
    Ref<IndexArray> quadCorners = MeshDefaults::UnitCubeQuadCorners();
    // One point per quad corner entry, not per cube corner, so a corner used by several quads
    // appears once for each of them.
    Ref<PositionArray> points(PositionArray::New(quadCorners->GetLength()));
    for (int32_t i = 0; i < points->GetLength(); ++i)
        (*points)[i] = ME::Vector3Scale((*corners)[(*quadCorners)[i]], size);
    return Named(EditableMesh::CreateFromQuads(points), kCubeName);
}

Ref<EditableMesh> ShapeBuilder::BuildCylinder(int32_t axisDivisions, int32_t heightSegments, float radius,
                                              float height)
{
    // Rounded up to even first and capped second: 5 becomes 6, and 101 becomes 102 and then 64.
    // The cap is even too, so the result stays even.
    int32_t n = axisDivisions % 2 != 0 ? axisDivisions + 1 : axisDivisions;
    if (n > kMaxCylinderDivisions)
        n = kMaxCylinderDivisions;
    // heightSegments counts the cuts between the ends, so 0 still gives one band of side quads.
    // Each side quad takes 4 vertices and each division 6 more for its two cap triangles: 6
    // divisions and no cuts need 24 + 36 = 60.
    const int32_t bands = heightSegments + 1;
    if (!WithinVertexLimit(4 * int64_t(n) * bands + 6 * int64_t(n)))
        return Ref<EditableMesh>();
    const float h = height / float(bands);

    Ref<PositionArray> circle(PositionArray::New(n));
    for (int32_t i = 0; i < n; ++i)
    {
        const float angle = (360.0f / float(n)) * float(i) * kRadiansPerDegree;
        (*circle)[i] = Vector3{std::cos(angle) * radius, 0.0f, std::sin(angle) * radius};
    }
    auto at = [&](int32_t i, float y) { return Vector3{(*circle)[i].x, y, (*circle)[i].z}; };

    Ref<PositionArray> points(PositionArray::New(4 * n * bands + 6 * n));
    Ref<FaceArray> faces(FaceArray::New(n * bands + 2 * n));
    int32_t k = 0;
    int32_t f = 0;
    for (int32_t b = 0; b < bands; ++b)
        for (int32_t i = 0; i < n; ++i)
        {
            // The last column wraps to circle point 0 instead of computing an angle of 360
            // degrees, so the seam closes on exactly the same coordinates.
            const int32_t next = i + 1 < n ? i + 1 : 0;
            (*points)[k] = at(i, h * float(b));
            (*points)[k + 1] = at(i, h * float(b + 1));
            (*points)[k + 2] = at(next, h * float(b));
            (*points)[k + 3] = at(next, h * float(b + 1));
            Ref<IndexArray> quad(IndexArray::New(6));
            // Two triangles share the diagonal from k + 1 to k + 2. This order makes their cross
            // products point away from the axis; reversing it would turn the wall inside out.
            const int32_t order[6] = {k, k + 1, k + 2, k + 1, k + 3, k + 2};
            for (int32_t c = 0; c < 6; ++c)
                (*quad)[c] = order[c];
            (*faces)[f++] = MeshFace::Make(quad);
            k += 4;
        }
    // Bottom faces first, then the top ones, though their vertices interleave.
    for (int32_t i = 0, j = k; i < n; ++i, j += 6)
    {
        // The cap corners run in opposite orders, next-centre-i below and i-centre-next above, so
        // that the lower normals point down and the upper ones up. Each triangle has its own
        // centre vertex.
        const int32_t next = i + 1 < n ? i + 1 : 0;
        (*points)[j] = at(i, 0.0f);
        (*points)[j + 1] = Vector3{0.0f, 0.0f, 0.0f};
        (*points)[j + 2] = at(next, 0.0f);
        (*points)[j + 3] = at(i, height);
        (*points)[j + 4] = Vector3{0.0f, height, 0.0f};
        (*points)[j + 5] = at(next, height);
        (*faces)[f + i] = MeshFace::Make(Triangle(j + 2, j + 1, j));
        (*faces)[f + n + i] = MeshFace::Make(Triangle(j + 3, j + 4, j + 5));
    }
    return Named(EditableMesh::CreateFromPositionsAndFaces(points, faces), kCylinderName);
}

Ref<EditableMesh> ShapeBuilder::BuildPipe(int32_t divisions, int32_t heightSegments, float radius, float height,
                                          float thickness)
{
    const int32_t bands = heightSegments + 1;
    // Counted in quads: each division gives one outer and one inner quad per band, plus one at the
    // bottom and one at the top. With 8 divisions and 1 height segment that is 2 * 8 * 2 + 16 = 48
    // quads, or 192 vertices.
    const int64_t ringQuads = divisions >= 1 ? 2 * int64_t(divisions) : 0;
    if (!WithinVertexLimit(4 * (2 * int64_t(divisions) * bands + ringQuads)))
        return Ref<EditableMesh>();
    const float h = height / float(bands);

    Ref<SR::ManagedArray<Vector2>> outer(SR::ManagedArray<Vector2>::New(divisions));
    Ref<SR::ManagedArray<Vector2>> inner(SR::ManagedArray<Vector2>::New(divisions));
    for (int32_t i = 0; i < divisions; ++i)
    {
        // Stays in degrees for PointOnCircle, unlike the cylinder, which converts because std::cos
        // and std::sin take radians.
        const float angle = (360.0f / float(divisions)) * float(i);
        (*outer)[i] = MeshMath::PointOnCircle(radius, angle, Vector2{0.0f, 0.0f});
        (*inner)[i] = MeshMath::PointOnCircle(radius - thickness, angle, Vector2{0.0f, 0.0f});
    }
    auto at = [](Vector2 p, float y) { return Vector3{p.x, y, p.y}; };

    // Narrowing to 32 bits loses nothing here, since the limit check has already passed. The size
    // must match the quads written below exactly, as the quad helper advances k without a check of
    // its own.
    Ref<PositionArray> points(PositionArray::New(int32_t(4 * (2 * int64_t(divisions) * bands + ringQuads))));
    int32_t k = 0;
    auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        (*points)[k++] = a;
        (*points)[k++] = b;
        (*points)[k++] = c;
        (*points)[k++] = d;
    };
    for (int32_t b = 0; b < bands; ++b)
    {
        const float y0 = h * float(b);
        const float y1 = h * float(b + 1);
        for (int32_t i = 0; i < divisions; ++i)
        {
            const int32_t next = i + 1 < divisions ? i + 1 : 0;
            quad(at((*outer)[next], y0), at((*outer)[i], y0), at((*outer)[next], y1), at((*outer)[i], y1));
            // Swapping i and next against the outer wall reverses the winding, so the inner wall
            // faces the other way, towards the axis. The two end rings below are swapped against
            // each other for the same reason.
            quad(at((*inner)[i], y0), at((*inner)[next], y0), at((*inner)[i], y1), at((*inner)[next], y1));
        }
    }
    for (int32_t i = 0; i < divisions; ++i)
    {
        const int32_t next = i + 1 < divisions ? i + 1 : 0;
        quad(at((*outer)[i], 0.0f), at((*outer)[next], 0.0f), at((*inner)[i], 0.0f), at((*inner)[next], 0.0f));
        quad(at((*outer)[next], height), at((*outer)[i], height), at((*inner)[next], height),
             at((*inner)[i], height));
    }
    return Named(EditableMesh::CreateFromQuads(points), kPipeName);
}

// The input length must be a multiple of three, and its points should already lie at the radius,
// because the old corners are copied unchanged. The input array is left as it was.
Ref<PositionArray> ShapeBuilder::SubdivideSphereTriangles(Ref<PositionArray> triangleVertices, float radius)
{
    const int32_t length = triangleVertices->GetLength();
    Ref<PositionArray> result(PositionArray::New(length * 4));
    // The midpoint does not depend on the order of its ends, so two triangles sharing an edge
    // compute the same new corner and no gap opens between them.
    auto mid = [radius](Vector3 p, Vector3 q) { return OnSphere((p + q) * 0.5f, radius); };
    int32_t k = 0;
    for (int32_t i = 0; i < length; i += 3)
    {
        const Vector3 a = (*triangleVertices)[i];
        const Vector3 b = (*triangleVertices)[i + 1];
        const Vector3 c = (*triangleVertices)[i + 2];
        const Vector3 ab = mid(a, b);
        const Vector3 ac = mid(a, c);
        const Vector3 bc = mid(b, c);
        // Three corner triangles and the middle one, each wound like the original a, b, c, so the
        // normals keep their side. 3 points in give 12 out.
        for (Vector3 p : {a, ab, ac, ab, b, bc, ab, bc, ac, ac, bc, c})
            (*result)[k++] = p;
    }
    return result;
}

Ref<EditableMesh> ShapeBuilder::BuildIcosphere(int32_t subdivisions, float radius)
{
    // Starts at 20 triangles of 3 vertices and grows fourfold per pass: 240, 960, 3840, 15360,
    // 61440. A sixth pass would need 245760, so five is the most that is accepted. Returning at
    // the first excess also keeps the count from overflowing, and zero or less leaves the plain
    // icosahedron.
    int64_t count = 60;
    for (int32_t pass = 0; pass < subdivisions; ++pass)
    {
        count *= 4;
        if (!WithinVertexLimit(count))
            return Ref<EditableMesh>();
    }
    Ref<PositionArray> corners = IcosahedronVertices();
    Ref<IndexArray> triangles = IcosahedronTriangles();
    Ref<PositionArray> points(PositionArray::New(triangles->GetLength()));
    for (int32_t i = 0; i < points->GetLength(); ++i)
        (*points)[i] = OnSphere((*corners)[(*triangles)[i]], radius);
    for (int32_t pass = 0; pass < subdivisions; ++pass)
        points = SubdivideSphereTriangles(points, radius);

    const int32_t n = points->GetLength();
    Ref<FaceArray> faces(FaceArray::New(n / 3));
    for (int32_t f = 0; f < faces->GetLength(); ++f)
    {
        // Triangle f owns points 3f to 3f + 2, so face 2 uses 6, 7 and 8.
        Ref<MeshFace> face = MeshFace::Make(Triangle(3 * f, 3 * f + 1, 3 * f + 2));
        face->uvLocked = true;
        (*faces)[f] = face;
    }
    Ref<ME::GameObject> object(SR::New<ME::GameObject>());
    Ref<EditableMesh> mesh = object->AddComponent<EditableMesh>();
    mesh->positions = points;
    mesh->texCoords = KitUtility::Fill(Vector2{0.0f, 0.0f}, n);
    mesh->SetFaces(faces);
    // Each vertex gets a group holding only itself, even where positions coincide. A move that
    // goes by position groups therefore shifts single corners, and VertexWelder finds nothing to
    // merge while the groups stay like this.
    Ref<GroupArray> groups(GroupArray::New(n));
    for (int32_t i = 0; i < n; ++i)
        (*groups)[i] = VertexGroup::FromArray(KitUtility::Fill(i, 1));
    mesh->positionGroups = groups;
    // Positions, texture coordinates, faces and groups are all in place before the engine mesh is
    // built and refreshed from them.
    mesh->BuildMesh();
    mesh->RefreshMesh();
    return Named(mesh, kIcosphereName);
}

} // namespace Kits::MeshModelling
