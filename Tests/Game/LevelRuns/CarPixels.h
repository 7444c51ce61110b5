#pragma once

// The cars in a frame the player captured: how many pixels show the world levels' car body, for the
// suites that look for cars on screen (or for none).
#include "Tests/TestSupport/DecodedFrame.h"

#include <cstdint>

namespace car_pixels
{

// The car material's red under the level's light, some (115, 21, 14): a dark red that neither the
// sky, the ground, the bridge nor a screen's controls have (the Stop button's red is far lighter
// in green and blue).
inline bool IsCarRed(const uint8_t* pixel)
{
    return pixel[0] > 90 && pixel[1] < 45 && pixel[2] < 45;
}

inline int64_t CountCarPixels(const test::DecodedFrame& frame)
{
    int64_t count = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            count += IsCarRed(frame.At(x, y));
    return count;
}

} // namespace car_pixels
