#include "Tools/ContentBuilder/Meshes/PrimitiveMeshes.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
// Enough for a smooth silhouette at the sizes scripts use them, few enough for a 16-bit index.
constexpr int kSegments = 24;
constexpr int kRings = 16;
constexpr float kRadius = 0.5f;

uint32_t AddVertex(ObjMesh& mesh, const Vector3f& position, const Vector3f& normal, float u, float v)
{
    mesh.positions.push_back(position);
    mesh.normals.push_back(normal);
    mesh.uv.push_back(u);
    mesh.uv.push_back(v);
    return uint32_t(mesh.positions.size() - 1);
}

void AddTriangle(std::vector<uint32_t>& triangles, uint32_t a, uint32_t b, uint32_t c)
{
    triangles.push_back(a);
    triangles.push_back(b);
    triangles.push_back(c);
}

// Rows of kSegments + 1 vertices (the seam doubled for its uv), from the top down, each row's
// vertices going round from +x towards +z. Joins each row to the next; a row collapsed to a pole
// gives one triangle per cell instead of two.
void JoinRows(int rowCount, bool topIsPole, bool bottomIsPole, std::vector<uint32_t>& triangles)
{
    const int stride = kSegments + 1;
    for (int row = 0; row + 1 < rowCount; ++row)
    {
        for (int s = 0; s < kSegments; ++s)
        {
            const uint32_t a = uint32_t(row * stride + s);
            const uint32_t b = a + 1;
            const uint32_t c = a + uint32_t(stride);
            const uint32_t d = c + 1;
            if (!(topIsPole && row == 0))
                AddTriangle(triangles, a, b, c);
            if (!(bottomIsPole && row + 2 == rowCount))
                AddTriangle(triangles, b, d, c);
        }
    }
}

// One row of a sphere of kRadius at polar angle theta, moved up by lift; v is the row's texture
// coordinate.
void AddSphereRow(ObjMesh& mesh, float theta, float lift, float v)
{
    for (int s = 0; s <= kSegments; ++s)
    {
        const float phi = 2.0f * kPi * float(s) / float(kSegments);
        const Vector3f normal(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        AddVertex(mesh, normal * kRadius + Vector3f(0.0f, lift, 0.0f), normal, float(s) / float(kSegments), v);
    }
}

void MakeSphere(ObjMesh& mesh, std::vector<uint32_t>& triangles)
{
    for (int ring = 0; ring <= kRings; ++ring)
        AddSphereRow(mesh, kPi * float(ring) / float(kRings), 0.0f, 1.0f - float(ring) / float(kRings));
    JoinRows(kRings + 1, true, true, triangles);
}

// A sphere cut at its equator with the halves moved 0.5 apart: the equator's two rows bound the
// straight part, and the whole is 2 tall.
void MakeCapsule(ObjMesh& mesh, std::vector<uint32_t>& triangles)
{
    constexpr float kHalfStraight = 0.5f;
    constexpr float kHalfHeight = kHalfStraight + kRadius;
    for (int ring = 0; ring <= kRings / 2; ++ring)
    {
        const float theta = kPi * float(ring) / float(kRings);
        const float y = kHalfStraight + kRadius * std::cos(theta);
        AddSphereRow(mesh, theta, kHalfStraight, (y + kHalfHeight) / (2.0f * kHalfHeight));
    }
    for (int ring = kRings / 2; ring <= kRings; ++ring)
    {
        const float theta = kPi * float(ring) / float(kRings);
        const float y = -kHalfStraight + kRadius * std::cos(theta);
        AddSphereRow(mesh, theta, -kHalfStraight, (y + kHalfHeight) / (2.0f * kHalfHeight));
    }
    JoinRows(kRings + 2, true, true, triangles);
}

void MakeCylinder(ObjMesh& mesh, std::vector<uint32_t>& triangles)
{
    constexpr float kHalfHeight = 1.0f;
    // The side: its own two rows, with normals out from the axis.
    for (int row = 0; row < 2; ++row)
    {
        const float y = row == 0 ? kHalfHeight : -kHalfHeight;
        for (int s = 0; s <= kSegments; ++s)
        {
            const float phi = 2.0f * kPi * float(s) / float(kSegments);
            const Vector3f normal(std::cos(phi), 0.0f, std::sin(phi));
            AddVertex(mesh, Vector3f(normal.x * kRadius, y, normal.z * kRadius), normal, float(s) / float(kSegments),
                      row == 0 ? 1.0f : 0.0f);
        }
    }
    JoinRows(2, false, false, triangles);
    // The caps: a fan round a centre vertex each, facing up and down.
    for (int cap = 0; cap < 2; ++cap)
    {
        const float y = cap == 0 ? kHalfHeight : -kHalfHeight;
        const Vector3f normal(0.0f, cap == 0 ? 1.0f : -1.0f, 0.0f);
        const uint32_t centre = AddVertex(mesh, Vector3f(0.0f, y, 0.0f), normal, 0.5f, 0.5f);
        for (int s = 0; s < kSegments; ++s)
        {
            const float phi = 2.0f * kPi * float(s) / float(kSegments);
            const float x = std::cos(phi);
            const float z = std::sin(phi);
            AddVertex(mesh, Vector3f(x * kRadius, y, z * kRadius), normal, 0.5f + 0.5f * x, 0.5f + 0.5f * z);
        }
        for (int s = 0; s < kSegments; ++s)
        {
            const uint32_t here = centre + 1 + uint32_t(s);
            const uint32_t next = centre + 1 + uint32_t((s + 1) % kSegments);
            if (cap == 0)
                AddTriangle(triangles, centre, next, here);
            else
                AddTriangle(triangles, centre, here, next);
        }
    }
}

void MakeCube(ObjMesh& mesh, std::vector<uint32_t>& triangles)
{
    // Each face's outward normal and one axis along it; the other axis makes the winding outward.
    const Vector3f faces[6][2] = {
        {{1, 0, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {1, 0, 0}},
        {{0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {-1, 0, 0}}, {{0, 0, -1}, {1, 0, 0}},
    };
    for (const auto& face : faces)
    {
        const Vector3f& n = face[0];
        const Vector3f& u = face[1];
        const Vector3f v = Cross(u, n);
        const Vector3f centre = n * 0.5f;
        const uint32_t first = AddVertex(mesh, centre - u * 0.5f - v * 0.5f, n, 0.0f, 0.0f);
        AddVertex(mesh, centre - u * 0.5f + v * 0.5f, n, 0.0f, 1.0f);
        AddVertex(mesh, centre + u * 0.5f + v * 0.5f, n, 1.0f, 1.0f);
        AddVertex(mesh, centre + u * 0.5f - v * 0.5f, n, 1.0f, 0.0f);
        AddTriangle(triangles, first, first + 1, first + 2);
        AddTriangle(triangles, first, first + 2, first + 3);
    }
}

// A grid of cells in a plane through the origin: corner (i, j) at across * (i / cells - 0.5) * size
// + along * (j / cells - 0.5) * size, uv (i / cells, j / cells). The winding faces `facing`.
void MakeGrid(ObjMesh& mesh, std::vector<uint32_t>& triangles, int cells, float size, const Vector3f& across,
              const Vector3f& along, const Vector3f& facing)
{
    for (int j = 0; j <= cells; ++j)
    {
        for (int i = 0; i <= cells; ++i)
        {
            const float s = float(i) / float(cells);
            const float t = float(j) / float(cells);
            AddVertex(mesh, across * ((s - 0.5f) * size) + along * ((t - 0.5f) * size), facing, s, t);
        }
    }
    const bool keepOrder = Dot(Cross(across, along), facing) > 0.0f;
    for (int j = 0; j < cells; ++j)
    {
        for (int i = 0; i < cells; ++i)
        {
            const uint32_t a = uint32_t(j * (cells + 1) + i);
            const uint32_t b = a + 1;
            const uint32_t c = a + uint32_t(cells + 1);
            const uint32_t d = c + 1;
            // Cross(b - a, c - a) is Cross(across, along): keep that order only when it faces out.
            if (keepOrder)
            {
                AddTriangle(triangles, a, b, c);
                AddTriangle(triangles, b, d, c);
            }
            else
            {
                AddTriangle(triangles, a, c, b);
                AddTriangle(triangles, b, c, d);
            }
        }
    }
}
} // namespace

bool GeneratePrimitiveMesh(const std::string& name, ObjMesh& out)
{
    out = ObjMesh();
    std::vector<uint32_t> triangles;
    if (name == "Sphere")
        MakeSphere(out, triangles);
    else if (name == "Capsule")
        MakeCapsule(out, triangles);
    else if (name == "Cylinder")
        MakeCylinder(out, triangles);
    else if (name == "Cube")
        MakeCube(out, triangles);
    else if (name == "Plane")
        MakeGrid(out, triangles, 10, 10.0f, Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0));
    else if (name == "Quad")
        MakeGrid(out, triangles, 1, 1.0f, Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
    else
        return false;
    out.hasNormals = true;
    out.hasUV = true;
    out.subMeshes.push_back(std::move(triangles));
    return true;
}
