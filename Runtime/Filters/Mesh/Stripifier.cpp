#include "Runtime/Filters/Mesh/Stripifier.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/RadixSorter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Links number triangles in 30 bits.
constexpr uint32_t kMaxTriangles = 1u << 30;

// Edge e of a triangle joins corners (0, 1), (0, 2) or (1, 2): the corner sum minus one.
inline int EdgeBetween(int cornerA, int cornerB)
{
    return cornerA + cornerB - 1;
}

// Each edge walked in the triangle's winding: A -> B, C -> A, B -> C.
constexpr int kWoundFrom[3] = {0, 2, 1};
constexpr int kWoundTo[3] = {1, 0, 2};

// The corners each of the three trials starts from: the edges (A, B), (C, A) and (B, C).
constexpr int kTrialStart[3][2] = {{0, 1}, {2, 0}, {1, 2}};
} // namespace

void ChunkedIntArray::Append(uint32_t value)
{
    if (m_Room == 0)
    {
        // Past 24 doubling blocks the array would hold more values than a 32-bit size counts.
        MIREL_ASSERT(m_BlockCount < kMaxBlocks);
        const uint32_t values = kFirstBlockValues << m_BlockCount;
        m_Blocks[m_BlockCount++] =
            static_cast<uint32_t*>(MallocWithLabel(size_t(values) * 4, kMemGeometry, 4, __FILE__, __LINE__));
        m_Room = values;
    }
    const uint32_t blockValues = kFirstBlockValues << (m_BlockCount - 1);
    m_Blocks[m_BlockCount - 1][blockValues - m_Room] = value;
    --m_Room;
    ++m_Size;
}

void ChunkedIntArray::Flatten(dynamic_array<uint32_t>& out) const
{
    out.resize_uninitialized(m_Size);
    uint32_t copied = 0;
    for (int b = 0; b < m_BlockCount && copied < m_Size; ++b)
    {
        const uint32_t count = std::min(kFirstBlockValues << b, m_Size - copied);
        std::memcpy(out.data() + copied, m_Blocks[b], size_t(count) * 4);
        copied += count;
    }
}

void ChunkedIntArray::Clear()
{
    for (int b = 0; b < m_BlockCount; ++b)
        FreeWithLabel(m_Blocks[b], kMemGeometry);
    m_BlockCount = 0;
    m_Room = 0;
    m_Size = 0;
}

struct Stripifier::Trial
{
    dynamic_array<uint32_t> strip{kMemGeometry};
    dynamic_array<uint32_t> faces{kMemGeometry};
    uint32_t forwardLength = 0;
    uint32_t length = 0;
};

void Stripifier::Release()
{
    m_Adjacency.edgeCount = 0;
    m_Adjacency.triangleCount = 0;
    m_Adjacency.triangles.clear();
    m_Adjacency.edges.clear();
    m_Linked = false;
    m_Tags.clear();
    m_TrialStamps.clear();
    m_StripLengths.Clear();
    m_StripVertices.Clear();
    m_JoinedLength = 0;
    m_JoinedVertices.Clear();
    m_Result.clear();
}

bool Stripifier::Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16)
{
    Release();
    if (triangleCount >= kMaxTriangles || (triangleCount > 0 && indices32 == nullptr && indices16 == nullptr))
        return false;

    TriangleAdjacency& adjacency = m_Adjacency;
    adjacency.triangleCount = triangleCount;
    adjacency.edgeCount = triangleCount * 3;
    adjacency.triangles.resize_uninitialized(triangleCount);
    adjacency.edges.resize_uninitialized(adjacency.edgeCount);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        uint32_t v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = indices16 != nullptr ? indices16[size_t(t) * 3 + k] : indices32[size_t(t) * 3 + k];
        AdjacencyTriangle& triangle = adjacency.triangles[t];
        for (int k = 0; k < 3; ++k)
        {
            triangle.vertices[k] = v[k];
            triangle.links[k] = AdjacencyTriangle::kNoLink;
        }
        // Edge e of triangle t sits at 3t + e, so a sorted edge names its own edge number.
        adjacency.edges[size_t(t) * 3 + 0] = {std::min(v[0], v[1]), std::max(v[0], v[1]), t};
        adjacency.edges[size_t(t) * 3 + 1] = {std::min(v[0], v[2]), std::max(v[0], v[2]), t};
        adjacency.edges[size_t(t) * 3 + 2] = {std::min(v[1], v[2]), std::max(v[1], v[2]), t};
    }

    // By triangle, then smaller vertex, then larger vertex: ordered by (larger, smaller, triangle).
    const uint32_t edgeCount = adjacency.edgeCount;
    dynamic_array<uint32_t> keys(kMemTempAlloc);
    keys.resize_uninitialized(edgeCount);
    RadixSorter sorter;
    for (uint32_t e = 0; e < edgeCount; ++e)
        keys[e] = adjacency.edges[e].triangle;
    sorter.Sort(keys.data(), edgeCount, false);
    for (uint32_t e = 0; e < edgeCount; ++e)
        keys[e] = adjacency.edges[e].smaller;
    sorter.Sort(keys.data(), edgeCount, false);
    for (uint32_t e = 0; e < edgeCount; ++e)
        keys[e] = adjacency.edges[e].larger;
    const uint32_t* ranks = sorter.Sort(keys.data(), edgeCount, false);

    bool linked = true;
    for (uint32_t i = 0; i < edgeCount && linked;)
    {
        const AdjacencyEdge& first = adjacency.edges[ranks[i]];
        uint32_t end = i + 1;
        while (end < edgeCount && adjacency.edges[ranks[end]].smaller == first.smaller &&
               adjacency.edges[ranks[end]].larger == first.larger)
            ++end;
        if (end - i >= 3)
        {
            linked = false;
        }
        else if (end - i == 2)
        {
            const uint32_t a = ranks[i];
            const uint32_t b = ranks[i + 1];
            adjacency.triangles[a / 3].links[a % 3] = (b / 3) | ((b % 3) << 30);
            adjacency.triangles[b / 3].links[b % 3] = (a / 3) | ((a % 3) << 30);
        }
        i = end;
    }
    adjacency.edges.clear();
    if (!linked)
    {
        Release();
        return false;
    }
    m_Linked = true;
    return true;
}

uint32_t Stripifier::TrackStrip(uint32_t face, int oldestCorner, int middleCorner, uint32_t parity, uint32_t* strip,
                                uint32_t* faces, uint32_t trialStamp)
{
    const AdjacencyTriangle* triangles = m_Adjacency.triangles.data();
    strip[0] = triangles[face].vertices[oldestCorner];
    strip[1] = triangles[face].vertices[middleCorner];
    uint32_t length = 2;
    for (;;)
    {
        const AdjacencyTriangle& triangle = triangles[face];
        const int newestCorner = 3 - oldestCorner - middleCorner;
        strip[length] = triangle.vertices[newestCorner];
        faces[length - 2] = face;
        ++length;
        m_TrialStamps[face] = trialStamp;

        const uint32_t link = triangle.links[EdgeBetween(middleCorner, newestCorner)];
        if (link == AdjacencyTriangle::kNoLink)
            break;
        const uint32_t next = AdjacencyTriangle::LinkedTriangle(link);
        if (m_Tags[next] != 0 || m_TrialStamps[next] == trialStamp)
            break;
        // The neighbour continues the strip only when its shared edge runs the way this position
        // of the strip winds: against the last two vertices after an even step, along them after an
        // odd one.
        const uint32_t secondLast = triangle.vertices[middleCorner];
        const uint32_t last = triangle.vertices[newestCorner];
        const int edge = int(AdjacencyTriangle::LinkedEdge(link));
        const int from = kWoundFrom[edge];
        const int to = kWoundTo[edge];
        const uint32_t* v = triangles[next].vertices;
        if (parity == 0)
        {
            if (v[from] != last || v[to] != secondLast)
                break;
            oldestCorner = to;
            middleCorner = from;
        }
        else
        {
            if (v[from] != secondLast || v[to] != last)
                break;
            oldestCorner = from;
            middleCorner = to;
        }
        face = next;
        parity ^= 1;
    }
    return length;
}

void Stripifier::BuildBestStrip(uint32_t face, Trial* trials)
{
    int best = 0;
    for (int t = 0; t < 3; ++t)
    {
        Trial& trial = trials[t];
        // A fresh stamp per trial: what an earlier trial tagged is untagged here.
        const uint32_t stamp = ++m_TrialStamp;
        uint32_t* strip = trial.strip.data();
        uint32_t* faces = trial.faces.data();
        const int start = kTrialStart[t][0];
        const int second = kTrialStart[t][1];
        const uint32_t forward = TrackStrip(face, start, second, 0, strip, faces, stamp);
        std::reverse(strip, strip + forward);
        std::reverse(faces, faces + (forward - 2));
        // Back from the first triangle, over the reversed strip from its third-last vertex on.
        const uint32_t backward =
            TrackStrip(face, 3 - start - second, second, 1, strip + (forward - 3), faces + (forward - 3), stamp);
        trial.forwardLength = forward;
        trial.length = forward - 3 + backward;
        if (trial.length > trials[best].length)
            best = t;
    }

    Trial& chosen = trials[best];
    const uint32_t triangleCount = chosen.length - 2;
    for (uint32_t i = 0; i < triangleCount; ++i)
        m_Tags[chosen.faces[i]] = 1;
    m_PlacedTriangles += triangleCount;

    uint32_t* strip = chosen.strip.data();
    uint32_t length = chosen.length;
    // An odd forward run leaves the first triangle at an even position: every triangle of the
    // strip is wound the wrong way until the strip is turned.
    if ((chosen.forwardLength & 1) != 0)
    {
        if (length <= 4)
        {
            std::swap(strip[1], strip[2]);
        }
        else
        {
            std::reverse(strip, strip + length);
            if (((length - chosen.forwardLength) & 1) != 0)
            {
                std::memmove(strip + 1, strip, size_t(length) * 4);
                ++length;
            }
        }
    }
    m_StripLengths.Append(length);
    for (uint32_t i = 0; i < length; ++i)
        m_StripVertices.Append(strip[i]);
}

void Stripifier::JoinStrips(const dynamic_array<uint32_t>& lengths, const dynamic_array<uint32_t>& vertices)
{
    uint32_t joined = 0;
    uint32_t previousLast = 0;
    const uint32_t* strip = vertices.data();
    for (size_t s = 0; s < lengths.size(); ++s)
    {
        const uint32_t length = lengths[s];
        uint32_t first = 0;
        if (s > 0)
        {
            // Degenerate triangles from the last strip's end to this one's start; each strip's own
            // triangles keep the parity of their positions, so they keep their windings.
            const bool odd = (joined & 1) != 0;
            const uint32_t a = strip[0];
            m_JoinedVertices.Append(previousLast);
            m_JoinedVertices.Append(a);
            joined += 2;
            if (odd)
            {
                if (length > 1 && strip[1] == a)
                {
                    first = 1;
                }
                else
                {
                    m_JoinedVertices.Append(a);
                    joined += 1;
                }
            }
        }
        for (uint32_t i = first; i < length; ++i)
            m_JoinedVertices.Append(strip[i]);
        joined += length - first;
        if (length > 0)
            previousLast = strip[length - 1];
        strip += length;
    }
    m_JoinedLength = joined;
}

bool Stripifier::Compute(StripifierResult& result)
{
    result = StripifierResult();
    if (!m_Linked)
        return false;
    m_StripLengths.Clear();
    m_StripVertices.Clear();
    m_JoinedVertices.Clear();
    m_JoinedLength = 0;

    const uint32_t triangleCount = m_Adjacency.triangleCount;
    dynamic_array<uint32_t> linkCounts(kMemTempAlloc);
    linkCounts.resize_uninitialized(triangleCount);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t* links = m_Adjacency.triangles[t].links;
        linkCounts[t] = uint32_t(links[0] != AdjacencyTriangle::kNoLink) +
                        uint32_t(links[1] != AdjacencyTriangle::kNoLink) +
                        uint32_t(links[2] != AdjacencyTriangle::kNoLink);
    }
    RadixSorter sorter;
    const uint32_t* order = sorter.Sort(linkCounts.data(), triangleCount, false);

    m_Tags.clear();
    m_Tags.resize(triangleCount, 0);
    m_TrialStamps.clear();
    m_TrialStamps.resize(triangleCount, 0);
    m_TrialStamp = 0;
    m_PlacedTriangles = 0;
    Trial trials[3];
    for (Trial& trial : trials)
    {
        // A strip holds each triangle once, plus its first two vertices and one doubled vertex.
        trial.strip.resize_uninitialized(size_t(triangleCount) + 3);
        trial.faces.resize_uninitialized(size_t(triangleCount) + 1);
    }
    // The scan goes on where the last strip began. Placed triangles are counted from the strips'
    // triangle lists: a strip whose first vertex was doubled has one vertex more than two plus its
    // triangles.
    for (uint32_t scan = 0; scan < triangleCount && m_PlacedTriangles < triangleCount; ++scan)
    {
        const uint32_t face = order[scan];
        if (m_Tags[face] == 0)
            BuildBestStrip(face, trials);
    }

    dynamic_array<uint32_t> lengths(kMemTempAlloc);
    dynamic_array<uint32_t> vertices(kMemTempAlloc);
    m_StripLengths.Flatten(lengths);
    m_StripVertices.Flatten(vertices);
    JoinStrips(lengths, vertices);
    m_JoinedVertices.Flatten(m_Result);
    result.stripCount = 1;
    result.stripLengths = &m_JoinedLength;
    result.stripVertices = m_Result.data();
    return true;
}
