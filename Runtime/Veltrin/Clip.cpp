/*
 * Stores and loads a clip's curve data, checks it, and evaluates its curves at a given time. The
 * checks come first, because sampling indexes the arrays by the stored counts. A sampling state
 * and a value array are then created for the clip, and the sampling calls write streamed, dense
 * and constant values into that array in this order. The sampling state carries the streamed cache
 * from call to call, so it belongs to one player and one clip. Dense and constant curves keep no
 * state between calls.
 */
#include "Runtime/Veltrin/Clip.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Serialize/TransferKinds.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace veltrin::animation
{
template <class TransferFunction>
void StreamedClip::Transfer(TransferFunction& transfer)
{
    // The record holds plain numbers and no object references, so a pass that remaps references
    // has nothing to visit.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    TransferBlobArray(transfer, m_DataCount, data, "data", 4);
    TRANSFER(curveCount);
}

template <class TransferFunction>
void DenseClip::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    TRANSFER(m_FrameCount);
    TRANSFER(m_CurveCount);
    TRANSFER(m_SampleRate);
    TRANSFER(m_BeginTime);
    TransferBlobArray(transfer, m_SampleCount, m_SampleArray, "m_SampleArray", 4);
}

template <class TransferFunction>
void ConstantClip::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    TransferBlobArray(transfer, m_Count, data, "data", 4);
}

template <class TransferFunction>
void Clip::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    TRANSFER(m_StreamedClip);
    TRANSFER(m_DenseClip);
    TRANSFER(m_ConstantClip);
    TRANSFER(m_Binding);
}
MIREL_INSTANTIATE_TRANSFERS(StreamedClip)
MIREL_INSTANTIATE_TRANSFERS(DenseClip)
MIREL_INSTANTIATE_TRANSFERS(ConstantClip)
MIREL_INSTANTIATE_TRANSFERS(Clip)

namespace
{
// Copies the bits, since reading the word through a float pointer would break C++ aliasing rules.
// The word 0x3F800000 becomes 1.0f.
float WordAsFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}
}

// With 3 streamed, 2 dense and 4 constant curves the result is 9, and valid global indices run
// from 0 to 8.
uint32_t GetClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.m_Count;
}

bool ValidateClipCounts(const Clip& clip, const char*& error)
{
    const StreamedClip& streamed = clip.m_StreamedClip;
    if (streamed.m_DataCount != 0 && streamed.data.IsNull())
    {
        error = "its key stream is missing";
        return false;
    }
    // Each streamed curve takes at least its first key in the stream: a stored curve count beyond
    // that would only size the players' caches.
    if (streamed.curveCount > streamed.m_DataCount / kStreamedKeyWords)
    {
        // The division ignores the frame headers, so this is an upper bound: 12 words allow 12 / 5
        // = 2 curves.
        error = "it counts more streamed curves than its key stream holds";
        return false;
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount != 0)
    {
        // The product is formed in 64 bits because two 32-bit counts can wrap: 65536 frames of
        // 65536 curves would come out as 0. For 30 frames of 4 curves at least 120 samples are
        // needed.
        if (dense.m_FrameCount < 1 || uint64_t(dense.m_FrameCount) * dense.m_CurveCount > dense.m_SampleCount ||
            dense.m_SampleArray.IsNull())
        {
            error = "its dense samples do not cover every frame";
            return false;
        }
    }
    if (clip.m_ConstantClip.m_Count != 0 && clip.m_ConstantClip.data.IsNull())
    {
        error = "its constant values are missing";
        return false;
    }
    return true;
}

// Walks the key stream once, frame by frame. The counts are checked first, so the walk never
// starts on a null stream with a nonzero word count.
bool ValidateClip(const Clip& clip, const char*& error)
{
    if (!ValidateClipCounts(clip, error))
        return false;
    const StreamedClip& streamed = clip.m_StreamedClip;
    const uint32_t* words = streamed.data.Get();
    const uint64_t wordCount = streamed.m_DataCount;
    uint64_t position = 0;
    // Starting below every finite time lets the first frame begin anywhere, including before 0.
    float previous = -std::numeric_limits<float>::infinity();
    // A clip without streamed curves has no stream and needs no final frame.
    bool ended = wordCount == 0 && streamed.curveCount == 0;
    while (position < wordCount)
    {
        if (position + kStreamedFrameHeaderWords > wordCount)
        {
            error = "its key stream ends inside a frame";
            return false;
        }
        const float time = WordAsFloat(words[position]);
        const int32_t keyCount = int32_t(words[position + 1]);
        // Written as a negated comparison so that a NaN time is refused too. Frames with equal
        // times pass.
        if (!(time >= previous))
        {
            error = "its key stream's frames are not in time order";
            return false;
        }
        // The sign is tested before the count is widened, and the sum is 64-bit so a large count
        // cannot wrap. A frame at word 0 with 2 keys ends at word 2 + 2 * 5 = 12.
        if (keyCount < 0 || position + kStreamedFrameHeaderWords + uint64_t(keyCount) * kStreamedKeyWords > wordCount)
        {
            error = "a key stream frame holds more keys than the stream";
            return false;
        }
        for (int32_t k = 0; k < keyCount; ++k)
        {
            const uint32_t curve = words[position + kStreamedFrameHeaderWords + uint64_t(k) * kStreamedKeyWords];
            if (curve >= streamed.curveCount)
            {
                error = "a key names a curve outside the streamed curves";
                return false;
            }
        }
        position += kStreamedFrameHeaderWords + uint64_t(keyCount) * kStreamedKeyWords;
        previous = time;
        // The frame at infinity ends the stream, so the walk stops here even if more words follow.
        // Its own keys have been checked by now.
        if (time == std::numeric_limits<float>::infinity())
        {
            ended = true;
            break;
        }
    }
    if (!ended)
    {
        error = "its key stream has no final frame";
        return false;
    }
    if (!clip.m_Binding.IsNull() && !ValidateValueArrayConstant(*clip.m_Binding, error))
        return false;
    return true;
}

bool CheckClip(const Clip& clip, const char* assetName)
{
    const char* error = "";
    if (ValidateClip(clip, error))
        return true;
    MIREL_LOG_ERROR("The animation clip '%s' cannot be used: %s.", assetName != nullptr ? assetName : "", error);
    return false;
}

// Returns null if either allocation fails, with nothing left allocated. The result must go back to
// DestroyClipSamplingState with the same allocator.
ClipSamplingState* CreateClipSamplingState(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    ClipSamplingState* state = memory::New<ClipSamplingState>(allocator, 8);
    if (state == nullptr)
        return nullptr;
    const uint32_t streamedCount = clip.m_StreamedClip.curveCount;
    bool ok;
    StreamedCacheEntry* entries = memory::NewArray<StreamedCacheEntry>(allocator, streamedCount, ok, 4);
    if (!ok)
    {
        memory::Delete(allocator, state);
        return nullptr;
    }
    state->cache.entries = entries;
    state->cache.entryCount = streamedCount;
    // Forces the first seek to read the stream. With the field's default of 0, a first sample at
    // time 0 would look already done and leave the entries unfilled.
    state->cache.lastTime = -std::numeric_limits<float>::infinity();
    state->cache.position = 0;
    // Never more constant values than the clip holds, whatever total the caller gives.
    const int64_t constants = int64_t(totalCurveCount) - streamedCount - clip.m_DenseClip.m_CurveCount;
    // The constants get what the total leaves after the other groups, in signed 64 bits so that a
    // small total goes negative instead of wrapping. A total of 10 with 6 streamed and 3 dense
    // curves leaves 1; a total of 5 gives -4 and so 0.
    state->constantCount = constants <= 0 ? 0 : int32_t(constants < clip.m_ConstantClip.m_Count ? constants : clip.m_ConstantClip.m_Count);
    return state;
}

void DestroyClipSamplingState(ClipSamplingState* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    // The entries go first, since their pointer lives in the state.
    memory::Delete(allocator, state->cache.entries);
    memory::Delete(allocator, state);
}

ClipCurveValues* CreateClipCurveValues(const Clip& clip, memory::Allocator& allocator)
{
    return CreateClipCurveValues(GetClipCurveCount(clip), allocator);
}

// SampleClipCurves does not know this count, so it must cover the streamed and dense curves plus
// the state's constantCount.
ClipCurveValues* CreateClipCurveValues(uint32_t count, memory::Allocator& allocator)
{
    ClipCurveValues* values = memory::New<ClipCurveValues>(allocator, 8);
    if (values == nullptr)
        return nullptr;
    bool ok;
    values->values = memory::NewArray<float>(allocator, count, ok, 4);
    if (!ok)
    {
        memory::Delete(allocator, values);
        return nullptr;
    }
    return values;
}

void DestroyClipCurveValues(ClipCurveValues* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    allocator.Deallocate(values->values);
    memory::Delete(allocator, values);
}

// Each key read overwrites its curve's entry, so the latest key at or before the time wins. A
// repeated call with the same time returns at once, which keeps sampling curve by curve at one
// time cheap.
void SeekStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float time)
{
    if (time == cache.lastTime)
        return;
    // An entry remembers one key and no earlier ones, so going from 2.0 back to 0.5 means
    // replaying the stream from its first frame.
    if (cache.lastTime > time)
    {
        cache.lastTime = -std::numeric_limits<float>::infinity();
        cache.position = 0;
    }
    const uint32_t* words = clip.data.Get();
    const uint32_t wordCount = clip.m_DataCount;
    // The cache counts bytes while the loop counts words: after one frame with 2 keys the position
    // is 12 words, stored as 48.
    uint32_t position = uint32_t(cache.position) / 4;
    StreamedCacheEntry* entries = cache.entries;
    const uint32_t entryCount = cache.entryCount;
    // Frames are read while they start at or before the time and lie wholly inside the stream.
    while (position + kStreamedFrameHeaderWords <= wordCount)
    {
        const uint32_t* frame = words + position;
        const float frameTime = WordAsFloat(frame[0]);
        // The frame stays unread and the next seek resumes at it. For a finite time this also
        // stops at the final frame, and a NaN frame time stops here as well.
        if (!(frameTime <= time))
            break;
        const uint32_t keyCount = frame[1];
        // Dividing the words that are left avoids a product that could overflow; the loop
        // condition keeps the subtraction from going below 0. With 14 words at position 0, (14 - 0
        // - 2) / 5 allows 2 keys.
        if (keyCount > (wordCount - position - kStreamedFrameHeaderWords) / kStreamedKeyWords)
            break;
        const uint32_t* key = frame + kStreamedFrameHeaderWords;
        for (uint32_t k = 0; k < keyCount; ++k, key += kStreamedKeyWords)
        {
            const uint32_t curve = key[0];
            // ValidateClipCounts does not look at key indices, so this test keeps the write inside
            // the entries.
            if (curve >= entryCount)
                continue;
            StreamedCacheEntry& entry = entries[curve];
            entry.time = frameTime;
            entry.a = WordAsFloat(key[1]);
            entry.b = WordAsFloat(key[2]);
            entry.c = WordAsFloat(key[3]);
            entry.d = WordAsFloat(key[4]);
        }
        position += kStreamedFrameHeaderWords + keyCount * kStreamedKeyWords;
    }
    cache.lastTime = time;
    cache.position = int32_t(position * 4);
}

namespace
{
// Time is measured from the key's own frame. With a and b 0, c 2 and d 1, half a second after the
// frame gives 2.
inline float Evaluate(const StreamedCacheEntry& e, float time)
{
    const float dt = time - e.time;
    return ((e.a * dt + e.b) * dt + e.c) * dt + e.d;
}
}

void SampleStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float* output, float time)
{
    SeekStreamedClip(clip, cache, time);
    const StreamedCacheEntry* entries = cache.entries;
    const uint32_t count = cache.entryCount;
    uint32_t i = 0;
    // Ten curves take two rounds of four here and two single steps below.
    for (; i + 4 <= count; i += 4)
    {
        output[i] = Evaluate(entries[i], time);
        output[i + 1] = Evaluate(entries[i + 1], time);
        output[i + 2] = Evaluate(entries[i + 2], time);
        output[i + 3] = Evaluate(entries[i + 3], time);
    }
    for (; i < count; ++i)
        output[i] = Evaluate(entries[i], time);
}

// The index is not checked and must be below the cache's entryCount.
float SampleStreamedCurve(const StreamedClip& clip, StreamedClipCache& cache, uint32_t index, float time)
{
    SeekStreamedClip(clip, cache, time);
    return Evaluate(cache.entries[index], time);
}

// Finds the two sample rows around the time and the weight between them. With begin time 0 and
// rate 30, time 0.55 gives p = 16.5: rows 16 and 17, fraction 0.5.
DenseFrames FindDenseFrames(const DenseClip& clip, float time)
{
    const int32_t frameCount = clip.m_FrameCount;
    const float p = (time - clip.m_BeginTime) * clip.m_SampleRate;
    // The integer part toward zero, kept inside what an int holds before conversion.
    float whole = std::trunc(p);
    float fraction = p - whole;
    // True for NaN alone, which then samples the first frame.
    if (!(whole == whole))
    {
        whole = 0.0f;
        fraction = 0.0f;
    }
    // Converting a float outside int's range is undefined, so the value is bounded first. The
    // bounds lie outside the clip, so the clamps below still pick an end frame: with 10 frames, 25
    // becomes 11 and both rows become 9, where the fraction no longer matters.
    const float limit = float(frameCount) + 1.0f;
    if (whole > limit)
        whole = limit;
    if (whole < -2.0f)
        whole = -2.0f;
    const int32_t k = int32_t(whole);
    int32_t lower = k > 0 ? k : 0;
    int32_t upper = k + 1 <= 0 ? 0 : k + 1;
    const int32_t last = frameCount > 0 ? frameCount - 1 : 0;
    if (lower > last)
        lower = last;
    if (upper > last)
        upper = last;
    const float* samples = clip.m_SampleArray.Get();
    // Samples are stored frame by frame with one value per curve, so with 4 curves row 16 starts
    // at sample 64.
    return DenseFrames{samples + size_t(lower) * clip.m_CurveCount, samples + size_t(upper) * clip.m_CurveCount, fraction};
}

void SampleDenseClip(const DenseClip& clip, float* output, float time)
{
    const DenseFrames frames = FindDenseFrames(clip, time);
    const uint32_t count = clip.m_CurveCount;
    uint32_t c = 0;
#if VELTRIN_SSE2
    const __m128 f = _mm_set1_ps(frames.fraction);
    for (; c + 4 <= count; c += 4)
    {
        // A row can start at any multiple of the curve count, hence the unaligned loads.
        const __m128 lower = _mm_loadu_ps(frames.lower + c);
        const __m128 upper = _mm_loadu_ps(frames.upper + c);
        _mm_storeu_ps(output + c, _mm_add_ps(lower, _mm_mul_ps(_mm_sub_ps(upper, lower), f)));
    }
#endif
    // Takes the last one to three curves, or all of them where the SSE2 block is not built.
    for (; c < count; ++c)
        output[c] = frames.lower[c] + (frames.upper[c] - frames.lower[c]) * frames.fraction;
}

float SampleDenseCurve(const DenseClip& clip, uint32_t index, float time)
{
    const DenseFrames frames = FindDenseFrames(clip, time);
    return frames.lower[index] + (frames.upper[index] - frames.lower[index]) * frames.fraction;
}

// The count must not exceed the clip's m_Count. It is tested for 0 because the data may then be
// null, which memcpy does not permit.
void CopyConstantClip(const ConstantClip& clip, uint32_t count, float* output)
{
    if (count != 0)
        std::memcpy(output, clip.data.Get(), size_t(count) * sizeof(float));
}

float GetConstantCurve(const ConstantClip& clip, uint32_t index)
{
    return clip.data[index];
}

// The state must have been created for this clip: the streamed part writes the cache's entryCount
// values, while the output advances by the clip's curveCount.
void SampleClipCurves(const Clip& clip, float time, ClipSamplingState& state, ClipCurveValues& values)
{
    float* output = values.values;
    if (clip.m_StreamedClip.curveCount != 0)
    {
        SampleStreamedClip(clip.m_StreamedClip, state.cache, output, time);
        output += clip.m_StreamedClip.curveCount;
    }
    if (clip.m_DenseClip.m_CurveCount != 0)
    {
        SampleDenseClip(clip.m_DenseClip, output, time);
        output += clip.m_DenseClip.m_CurveCount;
    }
    // The state's count is used, not the clip's, so constants beyond the total given at creation
    // are not written.
    if (state.constantCount != 0)
        CopyConstantClip(clip.m_ConstantClip, uint32_t(state.constantCount), output);
}

// Rebases the index group by group; each test passes before the next subtraction, so none wraps.
// With 3 streamed and 2 dense curves, index 6 becomes 3, then constant 1. The index must be below
// GetClipCurveCount.
float SampleClipCurve(const Clip& clip, float time, ClipSamplingState& state, uint32_t curveIndex)
{
    if (curveIndex < clip.m_StreamedClip.curveCount)
        return SampleStreamedCurve(clip.m_StreamedClip, state.cache, curveIndex, time);
    const uint32_t dense = curveIndex - clip.m_StreamedClip.curveCount;
    if (dense < clip.m_DenseClip.m_CurveCount)
        return SampleDenseCurve(clip.m_DenseClip, dense, time);
    return GetConstantCurve(clip.m_ConstantClip, dense - clip.m_DenseClip.m_CurveCount);
}
} // namespace veltrin::animation
