#pragma once

// Captured frames held against golden pictures, for the player-run suites that guard what the game
// looks like. A frame differs from its golden picture where more than kGoldenPixelShare of its
// pixels (103 of 960 x 540) differ by more than kGoldenChannelStep in a channel. A run that captures
// is the same picture on every run of one build and GL driver, so on the software renderer the
// tests run on no pixel differs at all; the step absorbs another driver's shading and filtering
// rounding and the share a few of its edge pixels falling the other way. A missing link of a
// bridge is some 170 pixels, a moved button, a line of text or another screen thousands, all
// beyond it. With MIREL_UPDATE_GOLDEN_FRAMES=1 in the environment the captured frames become the
// golden pictures instead.
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageEncoder.h"
#include "Runtime/Image/ImageSize.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"
#include "Tests/TestSupport/DecodedFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace golden_frames
{
constexpr int kGoldenChannelStep = 24;
constexpr double kGoldenPixelShare = 0.0002;

using FrameImage = test::DecodedFrame;

inline FrameImage DecodeFrame(const std::string& bytes)
{
    return test::DecodePngFrame(bytes.data(), bytes.size());
}

// The pixels of two frames of one size that differ by more than the step in a channel, and a
// picture of where: those pixels red over the actual frame dimmed to grey.
inline int64_t CompareFrames(const FrameImage& actual, const FrameImage& golden, FrameImage& diff)
{
    diff = actual;
    int64_t differing = 0;
    for (size_t i = 0; i < actual.rgba.size(); i += 4)
    {
        int step = 0;
        for (size_t c = 0; c < 3; ++c)
            step = std::max(step, std::abs(int(actual.rgba[i + c]) - int(golden.rgba[i + c])));
        const bool differs = step > kGoldenChannelStep;
        differing += differs;
        const uint8_t grey = uint8_t((actual.rgba[i] + actual.rgba[i + 1] + actual.rgba[i + 2]) / 6);
        diff.rgba[i] = differs ? 255 : grey;
        diff.rgba[i + 1] = differs ? 0 : grey;
        diff.rgba[i + 2] = differs ? 0 : grey;
        diff.rgba[i + 3] = 255;
    }
    return differing;
}

inline bool WriteFrame(const FrameImage& frame, const std::filesystem::path& path)
{
    std::vector<uint8_t> pixels = frame.rgba;
    const ImageReference image(kTexFormatRGBA32, frame.width, frame.height, frame.width * 4, pixels.data());
    return WriteImageAsPNGFile(image, path.string().c_str());
}

inline bool Updating()
{
    const char* update = std::getenv("MIREL_UPDATE_GOLDEN_FRAMES");
    return update != nullptr && std::string(update) == "1";
}

// The captured PNG bytes against `goldenDir`/`name`.png: empty when they match (or, updating, once
// written), else the failure, which names the frame written beside the build's test output in
// `outputDir` and a picture of its differences.
inline std::string CheckGoldenFrame(const std::string& png, const std::filesystem::path& goldenDir,
                                    const std::filesystem::path& outputDir, const std::string& name)
{
    const std::filesystem::path goldenPath = goldenDir / (name + ".png");
    if (Updating())
    {
        std::filesystem::create_directories(goldenDir);
        std::ofstream(goldenPath, std::ios::binary) << png;
        std::printf("wrote the golden frame %s\n", goldenPath.c_str());
        return "";
    }
    const FrameImage actual = DecodeFrame(png);
    if (actual.width == 0)
        return "the captured frame of " + name + " is no PNG";
    const FrameImage reference = DecodeFrame(player_process::ReadAll(goldenPath));
    if (reference.width != actual.width || reference.height != actual.height)
        return goldenPath.string() + " is missing or of another size: MIREL_UPDATE_GOLDEN_FRAMES=1 writes it";
    FrameImage diff;
    const int64_t differing = CompareFrames(actual, reference, diff);
    const int64_t allowed = int64_t(kGoldenPixelShare * double(actual.width) * double(actual.height));
    if (differing <= allowed)
        return "";
    std::filesystem::create_directories(outputDir);
    const std::filesystem::path actualPath = outputDir / (name + ".actual.png");
    const std::filesystem::path diffPath = outputDir / (name + ".diff.png");
    std::ofstream(actualPath, std::ios::binary) << png;
    WriteFrame(diff, diffPath);
    return std::to_string(differing) + " pixels differ from " + goldenPath.string() + " (at most " +
           std::to_string(allowed) + " may): the frame is " + actualPath.string() + ", its differences " +
           diffPath.string();
}
} // namespace golden_frames
