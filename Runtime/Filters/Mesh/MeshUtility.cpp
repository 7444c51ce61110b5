#include "Runtime/Filters/Mesh/MeshUtility.h"

#include "Runtime/Filters/Mesh/Stripifier.h"

#include <cstring>

namespace
{
template <class Index>
void WriteStripTriangles(const uint16_t* strip, uint32_t count, Index* out)
{
    // Unsigned counts below three would wrap the loop bound.
    if (count < 3)
        return;
    for (uint32_t k = 0; k + 2 < count; ++k)
    {
        const uint16_t a = strip[k];
        const uint16_t b = strip[k + 1];
        const uint16_t c = strip[k + 2];
        if (a == b || a == c || b == c)
            continue;
        // Every other strip triangle is wound the other way; swapping its first two corners keeps
        // all of them facing as the first does.
        if ((k & 1) == 0)
        {
            *out++ = a;
            *out++ = b;
        }
        else
        {
            *out++ = b;
            *out++ = a;
        }
        *out++ = c;
    }
}

template <class Index>
void AppendStrip(const uint16_t* strip, uint32_t count, dynamic_array<Index>& indices)
{
    const size_t first = indices.size();
    const size_t added = size_t(CountStripTriangles(strip, count)) * 3;
    if (added == 0)
        return;
    indices.resize(first + added);
    WriteStripTriangles(strip, count, indices.data() + first);
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
} // namespace

int CountStripTriangles(const uint16_t* strip, uint32_t count)
{
    if (count < 3)
        return 0;
    int triangles = 0;
    for (uint32_t k = 0; k + 2 < count; ++k)
    {
        const uint16_t a = strip[k];
        const uint16_t b = strip[k + 1];
        const uint16_t c = strip[k + 2];
        if (a != b && a != c && b != c)
            ++triangles;
    }
    return triangles;
}

void StripToTriangles16(const uint16_t* strip, uint32_t count, uint16_t* out)
{
    WriteStripTriangles(strip, count, out);
}

void StripToTriangles32(const uint16_t* strip, uint32_t count, uint32_t* out)
{
    WriteStripTriangles(strip, count, out);
}

void AppendStripAsTriangles16(const uint16_t* strip, uint32_t count, dynamic_array<uint16_t>& indices)
{
    AppendStrip(strip, count, indices);
}

void AppendStripAsTriangles32(const uint16_t* strip, uint32_t count, dynamic_array<uint32_t>& indices)
{
    AppendStrip(strip, count, indices);
}

bool StripifyTriangleList(dynamic_array<uint32_t>& indices, uint32_t count)
{
    if (count == 0 || count > indices.size())
        return false;
    Stripifier stripifier;
    StripifierResult result;
    if (!stripifier.Init(count / 3, indices.data(), nullptr) || !stripifier.Compute(result) || result.stripCount != 1)
        return false;
    dynamic_array<uint32_t> strip(kMemTempAlloc);
    strip.assign(result.stripVertices, result.stripVertices + result.stripLengths[0]);
    indices.assign(strip.begin(), strip.end());
    return true;
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<int>& remap)
{
    const uint32_t vertexCount = uint32_t(positions.size());
    // An index that names no vertex would read past the remap table: refuse before changing anything.
    for (uint16_t index : indices)
    {
        if (index >= vertexCount)
            return false;
    }
    uint32_t bucketCount = 1;
    while (bucketCount < vertexCount)
        bucketCount <<= 1;
    // One block: the bucket heads, then each kept vertex's chain link.
    dynamic_array<int> table(kMemTempAlloc);
    table.resize(size_t(bucketCount) + vertexCount, -1);
    int* heads = table.data();
    int* links = heads + bucketCount;
    remap.resize(vertexCount);

    // Kept vertices are compacted into the front of the array as they are found; a kept vertex
    // never moves again, so the chains can point at compacted positions.
    Vector3f* p = positions.data();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f v = p[i];
        const uint32_t h = (Bits(v.x) + 11u * Bits(v.y) - 17u * Bits(v.z)) & 0x7fffffffu;
        const uint32_t bucket = ((h >> 12) ^ h ^ (h >> 22)) & (bucketCount - 1);
        int found = -1;
        for (int j = heads[bucket]; j != -1; j = links[j])
        {
            if (p[j].x == v.x && p[j].y == v.y && p[j].z == v.z)
            {
                found = j;
                break;
            }
        }
        if (found >= 0)
        {
            remap[i] = found;
            continue;
        }
        if (kept != i)
        {
            // The first merge: from here on the array changes, so keep what is overwritten.
            p[kept] = v;
        }
        remap[i] = int(kept);
        links[kept] = heads[bucket];
        heads[bucket] = int(kept);
        ++kept;
    }
    if (kept == vertexCount)
        return false;
    positions.resize(kept);
    for (uint16_t& index : indices)
        index = uint16_t(remap[index]);
    return true;
}
