#pragma once

// Atlas packing: readable 2D textures packed into one atlas texture, each with the rectangle it
// occupies in normalised atlas coordinates. Main thread.
#include "Runtime/Math/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Texture2D;

// A binary tree of rectangles over the atlas: leaves are free or occupied; inserting splits a
// free leaf around the new rectangle.
class PackTextureTree
{
public:
    struct Node
    {
        int32_t left = -1;
        int32_t right = -1;
        Rectf rect;
        bool occupied = false;
    };

    // One free leaf covering (0, 0, width, height).
    void Reset(float width, float height);
    // The leaf (an index into Nodes) that takes a width x height rectangle with padding, or -1.
    // alignToBlocks keeps cuts on 4-texel boundaries.
    int32_t Insert(int32_t node, bool alignToBlocks, int32_t width, int32_t height, int32_t padding);
    int32_t Root() const { return 0; }
    const Node& GetNode(int32_t index) const { return m_Nodes[size_t(index)]; }
    size_t NodeCount() const { return m_Nodes.size(); }

private:
    std::vector<Node> m_Nodes;
};

// Chooses the atlas size, places the distinct textures, resizes the atlas and copies their
// texels (blocks when every input is DXT1/DXT5 and they agree about mip maps). rects gets one
// rectangle per texture. False, with the atlas and rects untouched, when the atlas cannot be made
// or the textures do not fit after 100 shrinks.
bool BuildTextureAtlas(Texture2D& atlas, int32_t maxSize, const std::vector<Texture2D*>& textures,
                       std::vector<Rectf>& rects, int32_t padding, uint32_t extraFlags);
