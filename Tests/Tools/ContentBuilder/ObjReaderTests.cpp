/*
 * Feeds small OBJ texts to ReadObj and checks the mesh it builds or the error it reports. One test
 * follows how face corners become shared vertices and submeshes; the other pins the message and
 * line of each refusal.
 */
#include "Tools/ContentBuilder/Meshes/ObjReader.h"

#include <gtest/gtest.h>

#include <string>

TEST(ObjReader, OneVertexPerCornerTripleInFirstUseOrder)
{
    const char text[] = "# a quad and a triangle\n"
                        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                        "vt 0 0\nvt 1 1\n"
                        "vn 0 0 1\n"
                        "g first\nusemtl a\n"
                        "f 1/1/1 2/2/1 3//1 4\n"
                        "usemtl b\n"
                        "f -4/1/1 -1 -2\n";
    ObjMesh mesh;
    std::string error;
    ASSERT_TRUE(ReadObj(text, "m.obj", mesh, error)) << error;
    ASSERT_EQ(mesh.subMeshes.size(), 2u);
    // The four-corner face is split as a fan from its first corner: 0 1 2, then 0 2 3.
    EXPECT_EQ(mesh.subMeshes[0], (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // "-4/1/1" is the first corner again; "-1" and "-2" without texture coordinate or normal are
    // new triples only where they differ.
    EXPECT_EQ(mesh.subMeshes[1], (std::vector<uint32_t>{0, 3, 4}));
    ASSERT_EQ(mesh.positions.size(), 5u);
    // With four positions defined, -2 means vertex 3 at (1, 1, 0). It was first used as "3//1", so
    // without a normal it becomes a new vertex, number 4.
    EXPECT_EQ(mesh.positions[4].x, 1.0f);
    EXPECT_TRUE(mesh.hasUV);
    EXPECT_TRUE(mesh.hasNormals);
    // Texture coordinates are stored flat, two per vertex, so uv[3] is the second coordinate of
    // vertex 1.
    EXPECT_EQ(mesh.uv[3], 1.0f);
    // The corner "4" names no normal and gets a zero one.
    EXPECT_EQ(mesh.normals[3].z, 0.0f);
}

TEST(ObjReader, RefusesWithFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"v 0 0 0\nf 1 1 2\n", "m.obj:2: the face names vertex 2, but 1 are defined"},
        {"v 0 0 0\nv 0 0 1\nf 1 2\n", "m.obj:3: a face needs at least three corners"},
        {"v 0 0\n", "m.obj:1: expected 3 numbers"},
        {"v 0 0 0\nf 0 1 1\n", "m.obj:2: the face names vertex 0"},
        {"v 0 0 0\nvt 1 1\nf 1/2 1/1 1/1\n", "m.obj:3: the face names texture coordinate 2"},
        {"v 0 0 0\nf 1/1/1/1 1 1\n", "m.obj:2: a face corner has at most three parts"},
        {"v 0 0 0\n", "m.obj:1: no faces"},
        {"v 0 0 0\nf 99999999999999999999 1 1\n", "m.obj:2: a face corner needs a vertex index"},
    };
    for (const Case& c : cases)
    {
        ObjMesh mesh;
        std::string error;
        EXPECT_FALSE(ReadObj(c.text, "m.obj", mesh, error));
        // Only the start is compared, so a message may go on after the expected text.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
}
