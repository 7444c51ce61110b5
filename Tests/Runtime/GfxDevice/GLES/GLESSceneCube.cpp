/*
 * Builds a cube of 24 vertices and 36 indices: corners are not shared between faces, so each face
 * has its own flat normal and a full 0 to 1 UV square.
 */
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include "Runtime/Filters/Mesh/Mesh.h"

#include <array>

// Apart from the scene support itself: only the suites that draw meshes link the mesh.

Mesh& HeadlessGLESScene::MakeCube(float halfExtent, CubeWinding winding)
{
    auto& cube = Produce<Mesh>();
    std::vector<Vector3f> positions, normals;
    std::vector<float> uv;
    std::vector<int32_t> triangles;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int32_t a = 0; a < 3; ++a)
        for (float sign : {-1.0f, 1.0f})
        {
            const Vector3f n = axes[a] * sign;
            // Taking the next two axes in cyclic order makes u cross v point along +axis: for a =
            // 1, u is z and v is x.
            const Vector3f u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            const int32_t first = int32_t(positions.size());
            for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
            {
                positions.push_back(n * halfExtent + u * (halfExtent * c[0]) + v * (halfExtent * c[1]));
                normals.push_back(n);
                uv.push_back(0.5f + 0.5f * c[0]);
                uv.push_back(0.5f + 0.5f * c[1]);
            }
            const int32_t quad[6] = {0, 1, 2, 0, 2, 3};
            const int32_t flipped[6] = {0, 2, 1, 0, 3, 2};
            // On a negative side the same corner order runs the other way round seen from outside,
            // so outward winding swaps two corners of each triangle there.
            for (int32_t i : (sign < 0 && winding == kWoundOutward ? flipped : quad))
                triangles.push_back(first + i);
        }
    cube.SetVertices(positions.data(), uint32_t(positions.size()));
    cube.SetNormals(normals.data(), uint32_t(normals.size()));
    cube.SetUV(0, uv.data(), uint32_t(positions.size()));
    EXPECT_TRUE(cube.SetTrianglesFromScript(triangles.data(), uint32_t(triangles.size()), 0));
    return cube;
}
