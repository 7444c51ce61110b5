/*
 * Keeps one set of rendering counters, an estimate of screen memory and an interval timer. Draw
 * code adds to the public fields directly; the methods here clear them, copy them to or from
 * another instance, and turn index counts into primitive counts. The estimate depends on stored
 * screen settings, so it is refreshed through SetScreenParams. BeginTimer must come before
 * EndTimer, which adds the elapsed time to a running total.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Platform/Host/TimeSinceStartup.h"

#include <algorithm>
#include <iterator>
#include <limits>

GfxDeviceStats::GfxDeviceStats()
{
    // The -1 arguments keep the default formats, so the estimate starts at 64 * 64 * (4 + 1 * (4 +
    // 4)) = 49152 bytes. Called from a constructor, this runs this class's version, not an
    // override.
    SetScreenParams(screenWidth, screenHeight, -1, -1, -1, -1);
}

void GfxDeviceStats::SetScreenParams(int32_t width, int32_t height, int32_t backBufferBytes,
                                     int32_t frontBufferBytes, int32_t depthBytes, int32_t samples)
{
    screenWidth = width;
    screenHeight = height;
    if (backBufferBytes >= 0)
        backBufferBytesPerPixel = backBufferBytes;
    if (frontBufferBytes >= 0)
        frontBufferBytesPerPixel = frontBufferBytes;
    if (depthBytes >= 0)
        depthBytesPerPixel = depthBytes;
    if (samples >= 0)
        antiAliasingSamples = samples;
    // In 64 bits: a large multisampled screen overflows 32. The estimate saturates instead.
    const int64_t perPixel = int64_t{frontBufferBytesPerPixel} +
                             int64_t{std::max(antiAliasingSamples, 1)} *
                                 (int64_t{backBufferBytesPerPixel} + int64_t{depthBytesPerPixel});
    // Samples multiply the back buffer and depth but not the front buffer. At 4 bytes each, 7680 x
    // 4320 with 8 samples gives 68 bytes per pixel, or 2256076800, which the clamp cuts to
    // 2147483647.
    const int64_t bytes = int64_t{width} * int64_t{height} * perPixel;
    screenBytes = static_cast<int32_t>(std::clamp<int64_t>(bytes, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
}

void GfxDeviceStats::ResetFrameCounters()
{
    renderTargetChanges = 0;
    std::fill(std::begin(extraCounters), std::end(extraCounters), 0);
    drawCalls = batches = triangles = primitives = vertices = 0;
    shadowCasters = 0;
    dynamicBatch = GfxBatchStats();
    staticBatch = GfxBatchStats();
    setPassCalls = 0;
    frameCounterA = 0;
    dynamicBatchTime = 0;
    extraValue64 = 0;
    extraValue32 = 0;
    frameCounterB = frameCounterC = 0;
    std::fill(std::begin(extraGroups), std::end(extraGroups), GfxBatchStats());
}

// Covers what ResetFrameCounters clears, plus persistentValue, timerTotal and timerValue.
// timerStart and timerRunning stay, so a copy doesn't move the start of an interval in progress.
void GfxDeviceStats::CopySavedFields(const GfxDeviceStats& other)
{
    renderTargetChanges = other.renderTargetChanges;
    std::copy(std::begin(other.extraCounters), std::end(other.extraCounters), extraCounters);
    shadowCasters = other.shadowCasters;
    drawCalls = other.drawCalls;
    batches = other.batches;
    triangles = other.triangles;
    primitives = other.primitives;
    vertices = other.vertices;
    dynamicBatch = other.dynamicBatch;
    staticBatch = other.staticBatch;
    setPassCalls = other.setPassCalls;
    frameCounterA = other.frameCounterA;
    dynamicBatchTime = other.dynamicBatchTime;
    extraValue64 = other.extraValue64;
    extraValue32 = other.extraValue32;
    persistentValue = other.persistentValue;
    frameCounterB = other.frameCounterB;
    frameCounterC = other.frameCounterC;
    std::copy(std::begin(other.extraGroups), std::end(other.extraGroups), extraGroups);
    timerTotal = other.timerTotal;
    timerValue = other.timerValue;
}

void GfxDeviceStats::BeginTimer()
{
    timerRunning = true;
    // A second call before EndTimer moves the start, dropping the time measured so far.
    timerStart = Mirel::Host::GetTimeSinceStartup();
}

void GfxDeviceStats::EndTimer()
{
    timerRunning = false;
    timerTotal = static_cast<float>(double{timerTotal} + (Mirel::Host::GetTimeSinceStartup() - timerStart));
}

int32_t GfxDeviceStats::PrimitiveCountForTopology(int32_t topology, int32_t indexCount)
{
    switch (topology)
    {
    case 0:
        return indexCount / 3;
    case 1:
        return indexCount - 2;
    case 2:
        // Dividing first drops an incomplete quad: 10 indices give 2 quads, so 4 triangles, not 5.
        return indexCount / 4 * 2;
    case 3:
        return indexCount / 2;
    case 4:
        return indexCount - 1;
    case 5:
        return indexCount;
    default:
        return 0;
    }
}
