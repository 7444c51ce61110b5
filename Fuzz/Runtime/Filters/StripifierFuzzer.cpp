// Reads the input as a triangle list (the first byte picks the indices: 0 one byte each, so that
// triangles share edges often; 1 16-bit; 2 32-bit) and strips it. Either the stripifier refuses
// the list, or it gives one strip whose non-degenerate triangles, wound as their positions say,
// are exactly the list's non-degenerate triangles; the list seam answers the same.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Filters/Mesh/Stripifier.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using Triangle = std::array<uint32_t, 3>;

void AddTriangle(std::vector<Triangle>& out, uint32_t a, uint32_t b, uint32_t c)
{
    if (a == b || a == c || b == c)
        return;
    // Started from the smallest corner, winding kept.
    if (b < a && b < c)
        out.push_back({b, c, a});
    else if (c < a && c < b)
        out.push_back({c, a, b});
    else
        out.push_back({a, b, c});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const int width = selector % 3 == 0 ? 1 : selector % 3 == 1 ? 2 : 4;
    const uint32_t triangleCount = uint32_t(size / size_t(width) / 3);
    std::vector<uint32_t> wide(size_t(triangleCount) * 3);
    std::vector<uint16_t> narrow;
    for (size_t i = 0; i < wide.size(); ++i)
    {
        uint32_t value = 0;
        std::memcpy(&value, data + i * size_t(width), size_t(width));
        wide[i] = value;
    }
    if (width == 2)
        narrow.assign(wide.begin(), wide.end());

    Stripifier stripifier;
    StripifierResult result;
    const bool linked =
        stripifier.Init(triangleCount, width == 2 ? nullptr : wide.data(), width == 2 ? narrow.data() : nullptr);
    const bool computed = stripifier.Compute(result);
    fuzz::Require(linked == computed);
    dynamic_array<uint32_t> list;
    list.assign(wide.data(), wide.data() + wide.size());
    const bool seam = StripifyTriangleList(list, uint32_t(wide.size()));
    fuzz::Require(seam == (linked && !wide.empty()));
    if (!linked)
        return 0;

    fuzz::Require(result.stripCount == 1);
    const uint32_t length = result.stripLengths[0];
    const uint32_t* strip = result.stripVertices;
    if (seam)
        fuzz::Require(list.size() == length && std::memcmp(list.data(), strip, size_t(length) * 4) == 0);
    std::vector<Triangle> expected, stripped;
    for (uint32_t t = 0; t < triangleCount; ++t)
        AddTriangle(expected, wide[t * 3], wide[t * 3 + 1], wide[t * 3 + 2]);
    for (uint32_t j = 0; j + 2 < length; ++j)
    {
        if ((j & 1) == 0)
            AddTriangle(stripped, strip[j], strip[j + 1], strip[j + 2]);
        else
            AddTriangle(stripped, strip[j + 1], strip[j], strip[j + 2]);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(stripped.begin(), stripped.end());
    fuzz::Require(expected == stripped);
    return 0;
}
