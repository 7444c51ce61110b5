/*
 * Generates each named primitive and checks its geometry by measuring it instead of comparing
 * stored vertices. Every shape passes the same checks of extent, indices, winding, normals and
 * texture coordinates. After that the solids are measured by enclosed volume and the flat shapes
 * by area, using the two helpers above the tests.
 */
#include "Tools/ContentBuilder/Meshes/PrimitiveMeshes.h"

#include "Runtime/Filters/Mesh/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;

// What a closed surface encloses (the divergence theorem over its triangles): positive only when
// every triangle winds outward, and the shape's volume only when the surface has no gap.
float EnclosedVolume(const ObjMesh& mesh)
{
    float volume = 0.0f;
    const std::vector<uint32_t>& triangles = mesh.subMeshes[0];
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        const Vector3f& a = mesh.positions[triangles[t]];
        const Vector3f& b = mesh.positions[triangles[t + 1]];
        const Vector3f& c = mesh.positions[triangles[t + 2]];
        // Signed volume of the tetrahedron between the origin and the triangle. Parts outside the
        // surface cancel out because triangles facing the origin count as negative.
        volume += Dot(a, Cross(b, c)) / 6.0f;
    }
    return volume;
}

// Sums half the length of each triangle's edge cross product. The length has no sign, so winding
// does not affect the result; the flat shapes' facing is tested through their normals.
float Area(const ObjMesh& mesh)
{
    float area = 0.0f;
    const std::vector<uint32_t>& triangles = mesh.subMeshes[0];
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        const Vector3f& a = mesh.positions[triangles[t]];
        area += Magnitude(Cross(mesh.positions[triangles[t + 1]] - a, mesh.positions[triangles[t + 2]] - a)) / 2.0f;
    }
    return area;
}
} // namespace

TEST(PrimitiveMeshes, EachShapeHasItsSizeAndWindsOutward)
{
    struct Case
    {
        const char* name;
        // Half the size along each axis: the cube's 0.5 means it reaches from -0.5 to 0.5.
        Vector3f extent;
        // The enclosed volume for the solids, the area for the flat ones (volume 0).
        float volume;
        // Zero marks a solid and selects the volume check at the end of the loop.
        float area;
        // The normal expected at each vertex of a flat shape; left zero and not read for solids.
        Vector3f facing;
    };
    const float r = 0.5f;
    // The capsule is a cylinder of height 1 with a half sphere of radius 0.5 on each end, so it
    // reaches 0.5 + 0.5 = 1 upward and encloses about 0.785 + 0.524 = 1.309. The cylinder has
    // height 2, and the plane measures 10 by 10, hence the area 100.
    const Case cases[] = {
        {"Sphere", {0.5f, 0.5f, 0.5f}, 4.0f / 3.0f * kPi * r * r * r, 0.0f, {}},
        {"Capsule", {0.5f, 1.0f, 0.5f}, kPi * r * r * 1.0f + 4.0f / 3.0f * kPi * r * r * r, 0.0f, {}},
        {"Cylinder", {0.5f, 1.0f, 0.5f}, kPi * r * r * 2.0f, 0.0f, {}},
        {"Cube", {0.5f, 0.5f, 0.5f}, 1.0f, 0.0f, {}},
        {"Plane", {5.0f, 0.0f, 5.0f}, 0.0f, 100.0f, {0.0f, 1.0f, 0.0f}},
        {"Quad", {0.5f, 0.5f, 0.0f}, 0.0f, 1.0f, {0.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ObjMesh mesh;
        ASSERT_TRUE(GeneratePrimitiveMesh(c.name, mesh));
        ASSERT_EQ(mesh.subMeshes.size(), 1u);
        ASSERT_TRUE(mesh.hasNormals && mesh.hasUV);
        ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
        ASSERT_EQ(mesh.uv.size(), mesh.positions.size() * 2);
        ASSERT_LE(mesh.positions.size(), size_t(Mesh::kMaxVertexCount));

        // Centred on the origin with the extent the colliders' defaults expect.
        Vector3f low = mesh.positions[0], high = mesh.positions[0];
        for (const Vector3f& p : mesh.positions)
        {
            low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
        EXPECT_NEAR(high.x, c.extent.x, 1e-5f);
        EXPECT_NEAR(high.y, c.extent.y, 1e-5f);
        EXPECT_NEAR(high.z, c.extent.z, 1e-5f);
        EXPECT_NEAR(low.x, -c.extent.x, 1e-5f);
        EXPECT_NEAR(low.y, -c.extent.y, 1e-5f);
        EXPECT_NEAR(low.z, -c.extent.z, 1e-5f);

        // Every triangle is a real one and faces the way its corners' normals do.
        const std::vector<uint32_t>& triangles = mesh.subMeshes[0];
        ASSERT_EQ(triangles.size() % 3, 0u);
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            // Indices are checked before they are used to read positions; a failed assertion
            // leaves the test at once.
            for (size_t k = 0; k < 3; ++k)
                ASSERT_LT(triangles[t + k], mesh.positions.size());
            const Vector3f& a = mesh.positions[triangles[t]];
            const Vector3f face = Cross(mesh.positions[triangles[t + 1]] - a, mesh.positions[triangles[t + 2]] - a);
            // The cross product is twice the triangle's area, so a triangle with two equal
            // corners, as can arise at a sphere's pole, gives 0 and fails.
            ASSERT_GT(Magnitude(face), 1e-6f) << "triangle " << t / 3;
            for (size_t k = 0; k < 3; ++k)
                EXPECT_GT(Dot(face, mesh.normals[triangles[t + k]]), 0.0f) << "triangle " << t / 3;
        }
        for (const Vector3f& n : mesh.normals)
            EXPECT_NEAR(Magnitude(n), 1.0f, 1e-5f);
        for (float uv : mesh.uv)
        {
            EXPECT_GE(uv, 0.0f);
            EXPECT_LE(uv, 1.0f);
        }

        if (c.area == 0.0f)
        {
            // Closed and outward: the volume of the shape, less what the facets cut off.
            const float volume = EnclosedVolume(mesh);
            // Flat facets lie inside a curved surface, so the mesh may hold up to 3 percent less
            // than the ideal shape but not more, apart from rounding.
            EXPECT_LE(volume, c.volume * 1.0001f);
            EXPECT_GE(volume, c.volume * 0.97f);
        }
        else
        {
            // The tolerance scales with the area: 0.001 for the plane's 100.
            EXPECT_NEAR(Area(mesh), c.area, c.area * 1e-5f);
            for (const Vector3f& n : mesh.normals)
                EXPECT_EQ(Dot(n, c.facing), 1.0f);
        }
    }
}

TEST(PrimitiveMeshes, OtherNamesAreRefused)
{
    // Names have to match exactly: "Cube" is generated, while "cube" and "Cube.fbx" are not.
    for (const char* name : {"", "cube", "Torus", "Cube.fbx"})
    {
        ObjMesh mesh;
        EXPECT_FALSE(GeneratePrimitiveMesh(name, mesh)) << name;
    }
}
