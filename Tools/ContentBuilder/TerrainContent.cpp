/*
 * Checks a JSON description of terrain heights and fills a terrain's heightmap with summed octaves
 * of Perlin noise. Small helpers read typed values and fail with a message that starts with
 * `where`. The whole description is read before the terrain is changed, so a bad one leaves it as
 * it was. Then the resolution and size are set, the side length is read back, and all samples are
 * computed and handed over in one call.
 */
#include "Tools/ContentBuilder/TerrainContent.h"

#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/ContentBuilder/ContentError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace
{
bool IsFloat(const ContentJson& value)
{
    // The range is tested as a double because a value such as 1e39 is finite there but does not
    // fit a float. Integers pass too.
    return value.is_number() && std::isfinite(value.get<double>()) &&
           std::fabs(value.get<double>()) <= double(std::numeric_limits<float>::max());
}

float FloatAt(const ContentJson& object, const char* key, const std::string& where)
{
    // The key is tested first because operator[] on a const JSON object is undefined for a missing
    // key.
    if (!object.contains(key) || !IsFloat(object[key]))
        Fail(where + ": needs a finite number '" + key + "'");
    return object[key].get<float>();
}

int64_t IntegerAt(const ContentJson& object, const char* key, const std::string& where)
{
    if (!object.contains(key) || !object[key].is_number_integer())
        Fail(where + ": needs an integer '" + key + "'");
    return object[key].get<int64_t>();
}

void RequireOnly(const ContentJson& object, std::initializer_list<const char*> keys, const std::string& where)
{
    for (const auto& item : object.items())
    {
        const std::string& key = item.key();
        if (std::none_of(keys.begin(), keys.end(), [&](const char* known) { return key == known; }))
            Fail(where + ": unknown key '" + key + "'");
    }
}
} // namespace

void ApplyTerrainHeights(TerrainData& data, const ContentJson& heights, const std::string& where)
{
    if (!heights.is_object())
        Fail(where + ": must be an object");
    RequireOnly(heights, {"resolution", "size", "noise"}, where);

    const int64_t resolution = IntegerAt(heights, "resolution", where);
    int32_t levels = -1;
    // 129 is 16 * 8 + 1 and gives levels 3; 100 matches nothing and leaves -1.
    for (int32_t l = 0; l <= Heightmap::kMaxLevels; ++l)
        if (resolution == 16 * (int64_t(1) << l) + 1)
            levels = l;
    if (levels < 0)
        Fail(where + ": 'resolution' must be 16 * 2^levels + 1 with levels 0 to " +
             std::to_string(Heightmap::kMaxLevels) + ", not " + std::to_string(resolution));

    if (!heights.contains("size") || !heights["size"].is_array() || heights["size"].size() != 3)
        Fail(where + ": 'size' must be [x, height, z]");
    float size[3];
    for (size_t i = 0; i < 3; ++i)
    {
        const ContentJson& value = heights["size"][i];
        if (!IsFloat(value) || !(value.get<double>() > 0.0))
            Fail(where + ": every 'size' value must be a finite number above 0");
        size[i] = value.get<float>();
    }

    if (!heights.contains("noise") || !heights["noise"].is_object())
        Fail(where + ": needs an object 'noise'");
    const ContentJson& noise = heights["noise"];
    const std::string noiseWhere = where + ": 'noise'";
    RequireOnly(noise, {"seed", "frequency", "octaves", "base", "amplitude"}, noiseWhere);
    const int64_t seed = IntegerAt(noise, "seed", noiseWhere);
    const float frequency = FloatAt(noise, "frequency", noiseWhere);
    const int64_t octaves = IntegerAt(noise, "octaves", noiseWhere);
    if (octaves < 1 || octaves > 8)
        Fail(noiseWhere + ": 'octaves' must be 1 to 8");
    const float base = FloatAt(noise, "base", noiseWhere);
    const float amplitude = FloatAt(noise, "amplitude", noiseWhere);

    // The noise repeats every 256 units: the seed picks a start within one repeat, off the
    // lattice points where every octave is 0.
    const uint64_t bits = uint64_t(seed) * 0x9E3779B97F4A7C15ull;
    // The product wraps modulo 2^64, so negative seeds work too. Seed 1 gives 10368889 in the top
    // 24 bits, 889 after the modulo, and so a startX of 8.89 + 0.37 = 9.26.
    const float startX = float((bits >> 40) % 25600u) / 100.0f + 0.37f;
    const float startZ = float((bits >> 16) % 25600u) / 100.0f + 0.71f;

    data.GetHeightmap().SetResolution(levels);
    data.SetSize(Vector3f(size[0], size[1], size[2]));
    // Read back after the resolution is set, so the buffer matches the side that SetHeights is
    // told.
    const int32_t side = data.GetHeightmapWidth();
    std::vector<float> samples(size_t(side) * size_t(side));
    for (int32_t z = 0; z < side; ++z)
        for (int32_t x = 0; x < side; ++x)
        {
            float sum = 0.0f, weight = 1.0f, scale = frequency;
            // Only the offset is scaled, so every octave starts at the same point. At frequency
            // 0.045, x = 100 lies 4.5 units from it in the first octave and 9 in the second.
            for (int64_t o = 0; o < octaves; ++o, weight *= 0.5f, scale *= 2.0f)
                sum += weight * PerlinNoise2D(startX + float(x) * scale, startZ + float(z) * scale);
            // Rows run along x, one after another in z. With base 0.45 and amplitude 0.5, a sum of
            // 1.2 gives 1.05 and is clamped to 1.
            samples[size_t(z) * size_t(side) + size_t(x)] = std::clamp(base + amplitude * sum, 0.0f, 1.0f);
        }
    if (!data.SetHeights(0, 0, side, side, samples.data()))
        Fail(where + ": the heightmap refused its samples");
}
