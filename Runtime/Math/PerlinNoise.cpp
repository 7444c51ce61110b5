/*
 * Computes 2D gradient noise from a fixed table of hashes. PerlinNoise2D folds the coordinates to
 * non-negative, splits each into a cell number and a fraction, and hashes the four cell corners
 * through the table. Gradient turns each hash into that corner's contribution, and Lerp blends the
 * four with weights from Fade. The table is constant, so calls do not affect each other.
 */
#include "Runtime/Math/PerlinNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// The reference permutation of improved gradient noise.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225,
    140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148,
    247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
    57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
    74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122,
    60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54,
    65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169,
    200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64,
    52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212,
    207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213,
    119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9,
    129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104,
    218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241,
    81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157,
    184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,
    222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
};

// The permutation twice in a row, so that an index up to 511 needs no wrap.
struct DoubledPermutation
{
    int values[512];
    constexpr DoubledPermutation() : values()
    {
        for (int i = 0; i < 512; ++i)
            values[i] = kPermutation[i & 255];
    }
};
constexpr DoubledPermutation kTable;

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope and curvature at both ends, so neighbouring
// cells join smoothly.
float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// The low four bits pick two signed terms from dx, dy and a z offset of zero. Hash 2 gives dx -
// dy; hash 5 gives -dx, its second term being the zero.
float Gradient(int hash, float dx, float dy)
{
    const int k = hash & 15;
    const float a = k < 8 ? dx : dy;
    const float b = k < 4 ? dy : (k == 12 || k == 14 ? dx : 0.0f);
    return ((hash & 1) == 0 ? a : -a) + ((hash & 2) == 0 ? b : -b);
}
} // namespace

float PerlinNoise2D(float x, float y)
{
    // A non-finite coordinate has no cell; it must not pick table entries.
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::numeric_limits<float>::quiet_NaN();
    x = std::fabs(x);
    y = std::fabs(y);
    const float cellX = std::trunc(x);
    const float cellY = std::trunc(y);
    const float fx = x - cellX;
    const float fy = y - cellY;
    const float u = Fade(std::min(fx, 1.0f));
    const float v = Fade(std::min(fy, 1.0f));

    // Cells beyond the int range wrap like any other: only the low eight bits pick the hashes.
    const int X = int(std::fmod(cellX, 256.0f));
    const int Y = int(std::fmod(cellY, 256.0f));
    const int* p = kTable.values;
    // X and Y are at most 255, so A + 1 and B + 1 reach at most 255 + 255 + 1 = 511, the last
    // table entry.
    const int A = p[X] + Y;
    const int B = p[X + 1] + Y;
    // Offsets run from each corner to the point, hence the - 1 for far corners. On a lattice point
    // fx, fy, u and v are 0, which leaves g00 = 0.
    const float g00 = Gradient(p[p[A]], fx, fy);
    const float g10 = Gradient(p[p[B]], fx - 1.0f, fy);
    const float g01 = Gradient(p[p[A + 1]], fx, fy - 1.0f);
    const float g11 = Gradient(p[p[B + 1]], fx - 1.0f, fy - 1.0f);
    return Lerp(v, Lerp(u, g00, g10), Lerp(u, g01, g11));
}
