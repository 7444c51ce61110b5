#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

// Animation curves: keyed cubic curves of floats, vectors or rotations, with their wrap modes.

template <bool kSwap>
class StreamedBinaryRead;
class BinaryWriteTransfer;
class TypeTreeBuildTransfer;
class TypeTreeConvertingRead;

// Curve values are 1, 3 or 4 consecutive floats; these give the generic code its components.
template <class T>
struct CurveValueTraits;

template <>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static constexpr float Zero() { return 0.0f; }
    static float& Component(float& v, int) { return v; }
    static float Component(const float& v, int) { return v; }
};

template <>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr Vector3f Zero() { return {0.0f, 0.0f, 0.0f}; }
    static float& Component(Vector3f& v, int i) { return v[i]; }
    static float Component(const Vector3f& v, int i) { return v[i]; }
};

template <>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr Quaternionf Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static float& Component(Quaternionf& v, int i) { return v[i]; }
    static float Component(const Quaternionf& v, int i) { return v[i]; }
};

// One key of a curve: the value at a time and the derivatives arriving and leaving. A slope
// component of positive infinity makes the segment on that side hold the left key's value.
// Stored as "Keyframe" with "time", "value", "inSlope", "outSlope".
template <class T>
struct KeyframeTpl
{
    MIREL_DECLARE_SERIALIZE(Keyframe)
    static constexpr size_t kMinimumStoredSize = sizeof(float) * (1 + 3 * CurveValueTraits<T>::kComponents);

    float time = 0.0f;
    T value = CurveValueTraits<T>::Zero();
    T inSlope = CurveValueTraits<T>::Zero();
    T outSlope = CurveValueTraits<T>::Zero();

    constexpr KeyframeTpl() = default;
    constexpr KeyframeTpl(float inTime, const T& inValue) : time(inTime), value(inValue) {}

    // The layout of a float key in the open node: "time", "value", "inSlope", "outSlope".
    static void TransferTypeTree(TypeTreeBuildTransfer& transfer)
        requires std::is_same_v<T, float>;
};

using Keyframe = KeyframeTpl<float>;

// Wrap modes as a curve stores them.
enum CurveWrapMode : int32_t
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
    // Loops like kCurveWrapRepeat, but every evaluation goes through EvaluateWithoutCache.
    kCurveWrapRepeatWithoutCache = 3,
};

// The stored wrap mode for a script-facing one; unknown values clamp.
int32_t ConvertScriptWrapMode(int scriptWrapMode);

// One cubic segment in (t - time), valid for time <= t < timeEnd. The index is the segment's left
// key and doubles as the search hint of the next lookup.
template <class T>
struct AnimationCurveCache
{
    int32_t index = 0;
    float time = std::numeric_limits<float>::infinity();
    float timeEnd = std::numeric_limits<float>::infinity();
    // Cubic, quadratic, linear, constant.
    T coeff[4] = {CurveValueTraits<T>::Zero(), CurveValueTraits<T>::Zero(), CurveValueTraits<T>::Zero(),
                  CurveValueTraits<T>::Zero()};

    // No finite time lies inside a reset cache.
    void Reset()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
    }
};

// A keyed curve of cubic Hermite segments with a wrap mode on each side. A plain value owned by its
// holder; copying copies the keys. Evaluate and EvaluateClamp write the caches, so one curve must
// not be evaluated from two threads at once. Stored as "AnimationCurve", version 2.
template <class T>
class AnimationCurveTpl
{
public:
    using Keyframe = KeyframeTpl<T>;
    using KeyframeContainer = dynamic_array<Keyframe>;
    static constexpr bool kIsFloat = std::is_same_v<T, float>;

    MIREL_DECLARE_SERIALIZE(AnimationCurve)

    AnimationCurveTpl() : m_Curve(kMemAnimation) {}

    // The binary read of the stored form: the key count, the keys as one block of 16 bytes each,
    // the two wrap modes and the rotation order; the caches are reset. A key count the data cannot
    // hold keeps the keys that are there and flags the reader.
    void TransferRead(StreamedBinaryRead<false>& transfer)
        requires std::is_same_v<T, float>;
    // The byte-swapped read of the same stored form: every key value by itself.
    void TransferSwappedRead(StreamedBinaryRead<true>& transfer)
        requires std::is_same_v<T, float>;
    // The same stored form read by name from the open node, which is expected at version 2: the
    // keys ("m_Curve"), each key's values and the three modes, each converted when stored with
    // another type; absent ones keep their values. The caches are reset whatever was found.
    void TransferConvertingRead(TypeTreeConvertingRead& transfer)
        requires std::is_same_v<T, float>;
    // The binary write of the same stored form; the keys are written one value at a time.
    void TransferWrite(BinaryWriteTransfer& transfer) const
        requires std::is_same_v<T, float>;
    // The layout of the same stored form in the open node, which gets version 2; the keys are
    // described once, whatever their count.
    void TransferTypeTree(TypeTreeBuildTransfer& transfer) const
        requires std::is_same_v<T, float>;

    // With the wrap modes; the stored modes 0 and 3 are evaluated without the cache.
    float Evaluate(float time)
        requires std::is_same_v<T, float>;
    float EvaluateWithoutCache(float time) const
        requires std::is_same_v<T, float>;
    // Holds the end values outside the key range. Quaternions come back as interpolated, not
    // normalised.
    T EvaluateClamp(float time);

    // The index of the new key, or -1 (nothing changed) when a key with exactly that time exists.
    int AddKey(const Keyframe& key);
    // Moves keys[index] to the key given; a time that nearly meets another key keeps the old time.
    int MoveKey(int index, const Keyframe& key)
        requires std::is_same_v<T, float>;
    // Removes the keys in [first, last).
    void RemoveKeys(int first, int last)
        requires std::is_same_v<T, float>;
    // Removes keys whose time or value is infinite or NaN; slopes may be infinite.
    void StripInvalidKeys();
    // Times multiplied by factor, slopes divided by it.
    void ScaleTime(float factor)
        requires std::is_same_v<T, float>;
    // Replaces the keys; the caller keeps them sorted.
    void Assign(const Keyframe* first, const Keyframe* last);
    // Exactly the one key, or none when its time or value is not finite; the caches are reset.
    void SetSingleKey(const Keyframe& key)
    {
        Assign(&key, &key + 1);
        StripInvalidKeys();
    }

    // (first key time, last key time), or (+infinity, -infinity) with no keys.
    std::pair<float, float> GetRange() const;
    // The cubic of keys (i, j) in local time from key i's time: cubic, quadratic, linear and
    // constant coefficients, the segment at least 0.0001 long; a stepped side gives the constant
    // alone.
    void GetSegmentCoefficients(int i, int j, float out[4]) const
        requires std::is_same_v<T, float>;
    // Widens range (min, max) by the curve's values between its first and last key: the first key,
    // each segment's turning points and its end. Wrap modes play no part; no keys leave it.
    void GetValueRange(std::pair<float, float>& range) const
        requires std::is_same_v<T, float>;
    int FindClosestKeyIndex(float time) const;
    // The segment strictly inside the key range that holds time, or -1.
    int FindSegmentIndex(float time) const;

    // Script-facing wrap modes, converted with ConvertScriptWrapMode.
    void SetPreInfinity(int scriptWrapMode);
    void SetPostInfinity(int scriptWrapMode);
    // Stored wrap modes, kept as the numbers they are; the caches are reset.
    void SetStoredPreInfinity(int32_t mode)
    {
        m_PreInfinity = mode;
        ResetCaches();
    }
    void SetStoredPostInfinity(int32_t mode)
    {
        m_PostInfinity = mode;
        ResetCaches();
    }
    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    int32_t GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int32_t order) { m_RotationOrder = order; }

    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[size_t(index)]; }
    // Editing a key in place leaves the caches stale: call ResetCaches afterwards.
    Keyframe& GetKey(int index) { return m_Curve[size_t(index)]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }

    void ResetCaches()
    {
        m_Cache.Reset();
        m_ClampCache.Reset();
    }

private:
    std::pair<int, int> FindIndexForSampling(const AnimationCurveCache<T>& cache, float time) const;
    void CalculateCacheData(AnimationCurveCache<T>& cache, int left, int right, float timeOffset) const;
    void SetConstantCache(AnimationCurveCache<T>& cache, float start, float end, const T& value) const;
    float WrapTime(float time) const
        requires std::is_same_v<T, float>;

    AnimationCurveCache<T> m_Cache;
    AnimationCurveCache<T> m_ClampCache;
    KeyframeContainer m_Curve;
    int32_t m_PreInfinity = kCurveWrapClamp;
    int32_t m_PostInfinity = kCurveWrapClamp;
    int32_t m_RotationOrder = kRotationOrderDefault;
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

// Curves and keys hold no object references, so the remap kind does not walk them.
template <class T>
struct SerializeTraits<KeyframeTpl<T>>
{
    static const char* GetTypeString() { return KeyframeTpl<T>::GetTypeString(); }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return KeyframeTpl<T>::kMinimumStoredSize; }
    template <class TransferFunction>
    static void Transfer(KeyframeTpl<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T>
struct SerializeTraits<AnimationCurveTpl<T>>
{
    static const char* GetTypeString() { return AnimationCurveTpl<T>::GetTypeString(); }
    static constexpr bool kMightContainPPtr = false;
    // The key count and the three modes.
    static constexpr uint64_t MinimumStoredSize() { return 16; }
    template <class TransferFunction>
    static void Transfer(AnimationCurveTpl<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
