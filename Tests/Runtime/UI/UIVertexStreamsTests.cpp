/*
 * Checks that UI vertices can be assembled from separate per-channel arrays through an index list
 * and split back again. One struct owns a small array per channel and lends it out as pointers
 * with counts. The range test shortens one of those counts to see which index is refused, and the
 * round trip uses a second instance of the struct as the destination for the split.
 */
#include "Runtime/UI/UIVertexStreams.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Three vertices whose every channel tells its index apart.
struct Streams
{
    std::vector<Vector3f> positions{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    std::vector<ColorRGBA32> colors{{10, 0, 0, 255}, {11, 0, 0, 255}, {12, 0, 0, 255}};
    std::vector<Vector2f> uv0{{0.0f, 0.5f}, {1.0f, 0.5f}, {2.0f, 0.5f}};
    std::vector<Vector2f> uv1{{0.0f, 0.25f}, {1.0f, 0.25f}, {2.0f, 0.25f}};
    std::vector<Vector3f> normals{{0, 0, -1}, {0, 0, -2}, {0, 0, -3}};
    std::vector<UI::UITangent> tangents{{1, 0, 0, -1}, {2, 0, 0, -1}, {3, 0, 0, -1}};

    // The result borrows the vectors' storage, so it is usable only while this object lives and
    // its vectors are not resized. Splitting writes through the same pointers.
    UI::UIVertexChannels Channels()
    {
        UI::UIVertexChannels c;
        c.positions = positions.data();
        c.positionCount = int32_t(positions.size());
        c.colors = colors.data();
        c.colorCount = int32_t(colors.size());
        c.uv0 = uv0.data();
        c.uv0Count = int32_t(uv0.size());
        c.uv1 = uv1.data();
        c.uv1Count = int32_t(uv1.size());
        c.normals = normals.data();
        c.normalCount = int32_t(normals.size());
        c.tangents = tangents.data();
        c.tangentCount = int32_t(tangents.size());
        return c;
    }
};
} // namespace

// Every index must name an element of every stream; the first one that does not is found before
// anything is assembled (negative ones included, and a stream shorter than the others limits all).
TEST(UIVertexStreams, IndicesPastAnyStreamAreFound)
{
    Streams streams;
    struct Case
    {
        std::vector<int32_t> indices;
        size_t uv1Count;
        int32_t expected;
    };
    // The expected value is a position in the index list, not the index itself: {0, 3} over three
    // vertices fails at position 1. With uv1 cut to two elements, {0, 1, 2} fails at position 2.
    // An empty list gives -1 even when a stream is empty.
    const Case cases[] = {
        {{0, 1, 2, 2, 1, 0}, 3, -1}, {{0, 3}, 3, 1}, {{-1, 0}, 3, 0}, {{0, 1, 2}, 2, 2}, {{}, 0, -1},
        {{0x7fffffff}, 3, 0},
    };
    for (const Case& c : cases)
    {
        UI::UIVertexChannels channels = streams.Channels();
        channels.uv1Count = int32_t(c.uv1Count);
        EXPECT_EQ(UI::FindUIVertexIndexOutOfRange(channels, c.indices.data(), int32_t(c.indices.size())), c.expected);
    }
}

TEST(UIVertexStreams, AssembledVerticesSplitBackIntoTheirStreams)
{
    Streams streams;
    const int32_t indices[4] = {2, 0, 1, 2};
    UI::UIVertex vertices[4];
    UI::AssembleUIVertices(streams.Channels(), indices, 4, vertices);
    EXPECT_EQ(vertices[0].position, Vector3f(2, 0, 0));
    EXPECT_EQ(vertices[1].color, (ColorRGBA32{10, 0, 0, 255}));
    EXPECT_EQ(vertices[2].uv1, Vector2f(1.0f, 0.25f));
    EXPECT_EQ(vertices[3].normal, Vector3f(0, 0, -3));
    EXPECT_EQ(vertices[3].tangent.x, 3.0f);

    Streams split;
    // Only three of the four vertices are split, because the destination vectors hold three
    // elements each. Vertex 1 came from index 0, hence uv0[1] is {0, 0.5}.
    UI::SplitUIVertices(vertices, 3, split.Channels());
    EXPECT_EQ(split.positions[0], Vector3f(2, 0, 0));
    EXPECT_EQ(split.uv0[1], Vector2f(0.0f, 0.5f));
    EXPECT_EQ(split.tangents[2].x, 2.0f);
}
