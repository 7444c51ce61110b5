#pragma once

#include "Tools/ContentBuilder/ContentSourceReader.h"

#include <string>

// The content builder's terrain heights: a terrain data asset's heightmap made from smooth noise.

class TerrainData;

// The heights of a "TerrainData" object, given beside its fields as "heights":
//   "heights": {"resolution": 129,               // samples a side: 16 * 2^levels + 1, levels 0 to 11
//               "size": [200, 30, 200],          // world size x, height, z; each above 0
//               "noise": {"seed": 7,             // picks the part of the noise plane sampled
//                         "frequency": 0.045,    // noise units per sample
//                         "octaves": 3,          // 1 to 8; each next one at twice the frequency and
//                                                //   half the amplitude
//                         "base": 0.45,          // normalized height where the noise is 0
//                         "amplitude": 0.5}}     // normalized height per noise unit
// Every sample is base + amplitude * noise, clamped to [0, 1], with the noise from PerlinNoise2D;
// the same description gives the same samples on every build. Set after the fields were read
// back, so that the patch tables follow the samples; throws ContentError with `where`.
void ApplyTerrainHeights(TerrainData& data, const ContentJson& heights, const std::string& where);
