#pragma once

// Turns an indexed triangle list into one triangle strip that keeps every triangle's winding.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// One input triangle and its neighbours: the vertices in input order, then one link per edge
// (edge 0 is (A, B), edge 1 (A, C), edge 2 (B, C)). A link is kNoLink, or the neighbour's triangle
// number in the low 30 bits with the neighbour's edge number in the top two.
struct AdjacencyTriangle
{
    static constexpr uint32_t kNoLink = 0xFFFFFFFFu;
    static uint32_t LinkedTriangle(uint32_t link) { return link & 0x3FFFFFFFu; }
    static uint32_t LinkedEdge(uint32_t link) { return link >> 30; }

    uint32_t vertices[3];
    uint32_t links[3];
};

// One triangle edge while the links are built: its smaller and larger vertex and its triangle.
struct AdjacencyEdge
{
    uint32_t smaller;
    uint32_t larger;
    uint32_t triangle;
};

// The triangles with their links; the edges only live while the links are made.
struct TriangleAdjacency
{
    uint32_t edgeCount = 0;
    uint32_t triangleCount = 0;
    dynamic_array<AdjacencyTriangle> triangles{kMemGeometry};
    dynamic_array<AdjacencyEdge> edges{kMemGeometry};
};

// An append-only array of 32-bit values in a chain of blocks, the first of 4096 bytes and each
// further one twice the one before, so that appending never moves what is stored.
class ChunkedIntArray
{
public:
    ChunkedIntArray() = default;
    ChunkedIntArray(const ChunkedIntArray&) = delete;
    ChunkedIntArray& operator=(const ChunkedIntArray&) = delete;
    ~ChunkedIntArray() { Clear(); }

    void Append(uint32_t value);
    uint32_t Size() const { return m_Size; }
    // The values in one contiguous copy.
    void Flatten(dynamic_array<uint32_t>& out) const;
    void Clear();

private:
    static constexpr uint32_t kFirstBlockValues = 4096 / 4;
    static constexpr int kMaxBlocks = 24;

    uint32_t* m_Blocks[kMaxBlocks] = {};
    int m_BlockCount = 0;
    // Values the last block still has room for.
    uint32_t m_Room = 0;
    uint32_t m_Size = 0;
};

// What Stripifier::Compute hands back; it points into the stripifier and lives until its next
// Init, Compute or Release.
struct StripifierResult
{
    uint32_t stripCount = 0;
    const uint32_t* stripLengths = nullptr;
    const uint32_t* stripVertices = nullptr;
};

// Links triangles that share an edge, grows strips greedily from the least connected triangles,
// keeps every winding and joins the strips with degenerate triangles into one. Self-contained plain
// arrays; one thread at a time.
class Stripifier
{
public:
    Stripifier() = default;
    Stripifier(const Stripifier&) = delete;
    Stripifier& operator=(const Stripifier&) = delete;
    ~Stripifier() { Release(); }

    // Builds the links from the 16-bit indices when given, else the 32-bit ones (three per
    // triangle). False when an edge is shared by three or more triangles, or the input names no
    // indices or more triangles than a link can number.
    bool Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16);
    // One strip holding every triangle in its winding, joined by degenerate triangles. False when
    // Init did not succeed.
    bool Compute(StripifierResult& result);
    void Release();

private:
    struct Trial;
    uint32_t TrackStrip(uint32_t face, int oldestCorner, int middleCorner, uint32_t parity, uint32_t* strip,
                        uint32_t* faces, uint32_t trialStamp);
    void BuildBestStrip(uint32_t face, Trial* trials);
    void JoinStrips(const dynamic_array<uint32_t>& lengths, const dynamic_array<uint32_t>& vertices);

    TriangleAdjacency m_Adjacency;
    bool m_Linked = false;
    dynamic_array<uint8_t> m_Tags{kMemGeometry};
    // A triangle is tagged within the running trial when its stamp is the trial's: the trials'
    // copies of the tags without copying them.
    dynamic_array<uint32_t> m_TrialStamps{kMemGeometry};
    uint32_t m_TrialStamp = 0;
    uint32_t m_PlacedTriangles = 0;
    ChunkedIntArray m_StripLengths;
    ChunkedIntArray m_StripVertices;
    uint32_t m_JoinedLength = 0;
    ChunkedIntArray m_JoinedVertices;
    dynamic_array<uint32_t> m_Result{kMemGeometry};
};
