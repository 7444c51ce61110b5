#pragma once

#include <cstdint>

// One group of batching counters.
struct GfxBatchStats
{
    int32_t draws = 0;
    int32_t objects = 0;
    int32_t triangles = 0;
    int32_t vertices = 0;

    void Add(int32_t addDraws, int32_t addObjects, int32_t addTriangles, int32_t addVertices)
    {
        draws += addDraws;
        objects += addObjects;
        triangles += addTriangles;
        vertices += addVertices;
    }
};

// The counters every device carries twice: those of the running frame and a saved copy. Draw
// paths add to them, the player loop resets the frame's counters once per frame, the shell's
// present reads some of them. It also estimates the memory the screen's buffers take and keeps a
// simple interval timer. Written only by the thread that drives the device.
//
// Which fields a reset clears and which a save copies are fixed sets (ResetFrameCounters,
// CopySavedFields); keep them in step when adding fields.
class GfxDeviceStats
{
public:
    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;
    GfxDeviceStats(const GfxDeviceStats&) = default;
    GfxDeviceStats& operator=(const GfxDeviceStats&) = default;

    // Stores the screen size and, for each of the last four not negative, its per-pixel size or
    // sample count, then re-estimates screenBytes (saturated at the int32 maximum).
    virtual void SetScreenParams(int32_t width, int32_t height, int32_t backBufferBytes, int32_t frontBufferBytes,
                                 int32_t depthBytes, int32_t samples);

    // Zeroes the frame's counters; the screen estimate, the timer and the values kept across
    // frames stay.
    void ResetFrameCounters();
    // Copies the saved set from `other` (SaveStats / RestoreStats); other fields stay.
    void CopySavedFields(const GfxDeviceStats& other);

    void BeginTimer();
    void EndTimer();

    // Primitives drawn from an index (or vertex) count by topology (0 triangles, 1 strip, 2 quads,
    // 3 lines, 4 line strip, 5 points).
    static int32_t PrimitiveCountForTopology(int32_t topology, int32_t indexCount);

    int32_t renderTargetChanges = 0;
    // Maintained by other subsystems.
    int32_t extraCounters[4] = {};
    // Shadow-caster draws handed to the shadow maps.
    int32_t shadowCasters = 0;
    int32_t drawCalls = 0;
    int32_t batches = 0;
    int32_t triangles = 0;
    int32_t primitives = 0;
    int32_t vertices = 0;
    GfxBatchStats dynamicBatch;
    GfxBatchStats staticBatch;
    int32_t setPassCalls = 0;
    uint64_t frameCounterA = 0;
    // Host clock ticks spent in dynamic batching.
    uint64_t dynamicBatchTime = 0;
    uint64_t extraValue64 = 0;
    int32_t extraValue32 = 0;
    // Kept across frames, but saved and restored.
    int32_t persistentValue = 0;
    uint64_t frameCounterB = 0;
    uint64_t frameCounterC = 0;

    int32_t screenWidth = 64;
    int32_t screenHeight = 64;
    int32_t frontBufferBytesPerPixel = 4;
    int32_t backBufferBytesPerPixel = 4;
    int32_t depthBytesPerPixel = 4;
    int32_t antiAliasingSamples = 0;
    int32_t screenBytes = 0;
    // The estimated bytes of every created render texture; kept across frames, never reset. 64 bits:
    // a few large multisampled textures pass 2^31.
    int64_t renderTextureBytes = 0;
    uint64_t screenValue64 = 0;

    // Maintained by other subsystems.
    GfxBatchStats extraGroups[4];

    double timerStart = 0.0;
    float timerTotal = 0.0f;
    int32_t timerValue = 0;
    bool timerRunning = false;
};
