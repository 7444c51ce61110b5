#pragma once

#include "Runtime/UI/CanvasBatch.h"

#include <cstdint>
#include <limits>

// The inside of a canvas build, shared by its jobs (CanvasBatch.cpp) and the depth sort
// (CanvasBatchBuilder.cpp). Each record is touched by one job at a time.

// The part of a sub-mesh record a build reads.
struct CanvasSubMeshRange
{
    // Byte offset of the first index in the mesh's 16-bit index data.
    uint32_t firstByte;
    uint32_t indexCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

// One sub-mesh of one entry: a flat, fixed-size record in the build's job memory.
struct alignas(16) CanvasInstruction
{
    InstanceID materialId;
    TextureId textureId;
    float texelWidth;
    float texelHeight;
    float textureWidth;
    float textureHeight;
    // Holds one reference of its own while the instruction is drawn.
    SharedMeshData* meshData;
    CanvasSubMeshRange subMesh;
    // Its position in the compacted instruction array.
    int32_t instructionIndex;
    Matrix4x4f matrix;
    float rectLow[4];
    float rectHigh[4];
    BoundsMinMax canvasBounds;
    ColorRGBAf color;
    float inheritedAlpha;
    Rectf clipRect;
    uint8_t alphaTexture;
    uint8_t clip;
    uint8_t nestedCanvas;
    uint8_t flat;
    uint8_t cull;
    uint8_t rendered;
};

// The sort key of an instruction: by depth, then material (signed), then texture (unsigned), then
// instruction index, a total order. Each field is held as an unsigned number that orders as the
// field does: the depth (never negative), the material id with its sign bit flipped, the texture id.
struct CanvasBatchKey
{
    uint32_t fields[3];
    uint32_t instructionIndex;
};

// One sorted instruction as the geometry job writes it.
struct CanvasGeometryItem
{
    SharedMeshData* meshData;
    CanvasSubMeshRange subMesh;
    Matrix4x4f matrix;
    // The final colour: the canvas's times the element's, alpha times the inherited alpha.
    ColorRGBAf color;
    // The base vertex of the draw call the item belongs to.
    int32_t baseVertex;
    uint8_t enabled;
};

// The vertex as the canvas's buffer holds it.
struct CanvasVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(CanvasVertex) == kCanvasVertexStride, "the canvas vertex is 60 bytes");

// Writes an item's vertices (from out on) and its indices, each rebased by indexOffset (the item's
// first vertex in its draw call). The sub-mesh must lie inside the mesh data. Any thread.
void WriteCanvasGeometryItem(const CanvasGeometryItem& item, bool linear, CanvasVertex* out, uint16_t* indicesOut,
                             uint32_t indexOffset);

// Writes the enabled items one after the other from the start of both arrays, each rebased to its
// draw call's base vertex; stops at the first item that does not fit the room left (in vertices
// and indices). Any thread.
void WriteCanvasGeometryItems(const CanvasGeometryItem* items, uint32_t count, bool linear, CanvasVertex* vertices,
                              uint32_t vertexRoom, uint16_t* indices, uint32_t indexRoom);

// Whether two instructions may share a draw call: same material, clip state, texture and
// alpha-texture flag, and with clipping on clip rects within 1e-6.
bool CanvasInstructionsBatch(const CanvasInstruction& a, const CanvasInstruction& b);

// What the depth walk sizes its lookup grid by: the sizes and bounds of the flat instructions with
// rects in range (those it may store), gathered by whoever already walks the instructions.
struct CanvasLookupExtents
{
    // The sum of width + height.
    double extentSum = 0.0;
    uint32_t count = 0;
    float minX = std::numeric_limits<float>::infinity();
    float minY = std::numeric_limits<float>::infinity();
    float maxX = -std::numeric_limits<float>::infinity();
    float maxY = -std::numeric_limits<float>::infinity();

    void Add(const CanvasInstruction& n);
    void Merge(const CanvasLookupExtents& other);
};

// Gives every instruction its depth on a grid of cellSize (>= 1) square cells, then writes into
// order (room for count) the instruction indices in key order. outDepths (optional, room for count)
// receives each instruction's depth by instruction index; extents (optional) are the instructions'
// extents, measured here when not given. Any thread; touches only its arguments.
void CanvasBatchOrder(const CanvasInstruction* instructions, uint32_t count, uint32_t* order, int32_t cellSize,
                      int32_t* outDepths = nullptr, const CanvasLookupExtents* extents = nullptr);
// The same walk and sort, with the instructions themselves written into sorted (room for count) in
// key order.
void CanvasBatchBuilder(const CanvasInstruction* instructions, uint32_t count, CanvasInstruction* sorted,
                        int32_t cellSize, int32_t* outDepths = nullptr);
