#pragma once

// The cars in a frame the player captured: how many pixels show the world levels' car body, for the
// suites that look for cars on screen (or for none).
#include "Tests/TestSupport/DecodedFrame.h"

#include <algorithm>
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

// The longest stretch of car red along one row, across gaps of up to maxGap pixels (a wheel arch's
// shade): about a car body's length on screen while a car drives level.
inline int32_t LongestCarRow(const test::DecodedFrame& frame, int32_t maxGap = 3)
{
    int32_t longest = 0;
    for (int32_t y = 0; y < frame.height; ++y)
    {
        int32_t start = -1, last = -1;
        for (int32_t x = 0; x < frame.width; ++x)
        {
            if (!IsCarRed(frame.At(x, y)))
                continue;
            if (start < 0 || x - last > maxGap + 1)
                start = x;
            last = x;
            longest = std::max(longest, last - start + 1);
        }
    }
    return longest;
}

} // namespace car_pixels
