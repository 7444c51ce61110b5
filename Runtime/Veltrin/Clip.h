#pragma once

// The curves of an animation clip as one blob record, and their sampling. Streamed curves are
// piecewise cubics in one time-ordered key stream read forward through a per-player cache; dense
// curves are sampled at a fixed rate and interpolated linearly; constant curves hold one value.
// Global curve indices run through the streamed, then the dense, then the constant curves.
//
// Key stream, 32-bit words per frame: time (float), key count n, then per key the streamed curve
// index and the cubic's coefficients a, b, c, d; a key says the curve follows
// ((a dt + b) dt + c) dt + d from the frame's time on. The stream ends with a frame at +infinity.

#include "Runtime/Veltrin/Blob.h"
#include "Runtime/Veltrin/ValueArray.h"

#include <cstdint>

namespace veltrin::animation
{
struct StreamedClip
{
    uint32_t m_DataCount = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    static constexpr uint64_t kMinimumStoredSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleCount = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    static constexpr uint64_t kMinimumStoredSize = 20;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ConstantClip
{
    uint32_t m_Count = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    static constexpr uint64_t kMinimumStoredSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    static constexpr uint64_t kMinimumStoredSize = 36;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The layout of the key stream.
constexpr uint32_t kStreamedFrameHeaderWords = 2;
constexpr uint32_t kStreamedKeyWords = 5;

struct StreamedCacheEntry
{
    float time = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

struct StreamedClipCache
{
    StreamedCacheEntry* entries = nullptr;
    uint32_t entryCount = 0;
    float lastTime = 0.0f;
    // Byte offset of the next unread frame within the key stream.
    int32_t position = 0;
};

struct ClipSamplingState
{
    StreamedClipCache cache;
    int32_t constantCount = 0;
};

struct ClipCurveValues
{
    float* values = nullptr;
};

// The curve count of the three groups together.
uint32_t GetClipCurveCount(const Clip& clip);
// What sampling takes from the stored counts, whatever the key stream holds (its seek stays inside
// "data" on its own): no more streamed curves than the stream has keys for, dense samples for every
// frame and curve, the constant values present. False with the reason.
bool ValidateClipCounts(const Clip& clip, const char*& error);
// Checked once after a load: the counts above; every frame and key inside the stream, key curve
// indices below the streamed count, frame times ascending and a final frame at +infinity; the
// binding's values numbered within their kinds. False with the reason.
bool ValidateClip(const Clip& clip, const char*& error);
// The same, reporting a refusal as an error naming the asset.
bool CheckClip(const Clip& clip, const char* assetName);

ClipSamplingState* CreateClipSamplingState(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
void DestroyClipSamplingState(ClipSamplingState* state, memory::Allocator& allocator);
ClipCurveValues* CreateClipCurveValues(const Clip& clip, memory::Allocator& allocator);
ClipCurveValues* CreateClipCurveValues(uint32_t count, memory::Allocator& allocator);
void DestroyClipCurveValues(ClipCurveValues* values, memory::Allocator& allocator);

void SampleClipCurves(const Clip& clip, float time, ClipSamplingState& state, ClipCurveValues& values);
float SampleClipCurve(const Clip& clip, float time, ClipSamplingState& state, uint32_t curveIndex);

// Brings the cache to the time: forward from the last position, from the start after a jump back.
// Every read of the stream stays inside "data", also on a damaged stream.
void SeekStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float time);
void SampleStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float* output, float time);
float SampleStreamedCurve(const StreamedClip& clip, StreamedClipCache& cache, uint32_t index, float time);

struct DenseFrames
{
    const float* lower;
    const float* upper;
    float fraction;
};
DenseFrames FindDenseFrames(const DenseClip& clip, float time);
void SampleDenseClip(const DenseClip& clip, float* output, float time);
float SampleDenseCurve(const DenseClip& clip, uint32_t index, float time);
void CopyConstantClip(const ConstantClip& clip, uint32_t count, float* output);
float GetConstantCurve(const ConstantClip& clip, uint32_t index);
} // namespace veltrin::animation
