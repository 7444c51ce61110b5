#pragma once

#include <vector>

// The cube of half-size 0.5 the lit-cube tests draw: six faces of two triangles, each vertex its
// position, normal and uv (eight floats), faces in axis order, the negative side first.
inline std::vector<float> CubeVertices()
{
    std::vector<float> vertices;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            float n[3] = {0, 0, 0};
            n[axis] = sign;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners)
            {
                float p[3];
                p[axis] = 0.5f * sign;
                p[u] = 0.5f * corner[0];
                p[v] = 0.5f * corner[1];
                vertices.insert(vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2], 0.5f * corner[0] + 0.5f,
                                                 0.5f * corner[1] + 0.5f});
            }
        }
    return vertices;
}
