/*
 * Stores animation clips: transfers a clip's curves, events, bindings and muscle constant to and
 * from a stream, upgrades older data, and answers queries about time range, speed and events.
 * AnimationClip::Transfer drives the storage part, passing through staging structs where the
 * stored form differs from the one in memory. The muscle constant lives in the clip's own
 * allocator, so ReleaseClipRuntimeData drops the pointer, the bindings and that memory together.
 * Changes go through NotifyChanged, which tells the motion's users, discards the cached time range
 * and calls the global hook with the list of states linked to the clip.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Veltrin/ValueNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{
constexpr uint32_t kArrayFieldFlag = 1;
constexpr uint32_t kHiddenFlag = 0x10;
// With this option a compressed clip's record has no compressed rotation curves at all.
constexpr uint32_t kOmitCompressedCurvesOption = 0x2000000;
// Transfer stamps this version. ConvertOldCurves upgrades data in two steps, one for version 4 or
// lower and one for version 5 or lower, so version 6 data needs neither.
constexpr int kClipVersion = 6;
constexpr uint32_t kPlainLogMode = 4;
constexpr int kNegativeTimeLine = 2323;
// Lets rounding noise pass: a first key at -0.000001 gives no warning, one at -0.5 does.
constexpr float kNegativeTimeTolerance = -0.00001f;
constexpr ClassID kAnimatorClass = 95;
constexpr uint16_t kTransformClass = 4;

// One hook for the whole process. It may be null, so each caller tests it first.
ClipChangedHook g_ClipChangedHook = nullptr;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Points at the clip's AABB instead of copying it, so a read lands directly in m_Bounds. The
// wrapper supplies the stored type name and the names of its two fields.
struct StoredBounds
{
    AABB* value;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StoredVector3f<kStoredFloatRunMetaFlag> center{&value->m_Center};
        StoredVector3f<kStoredFloatRunMetaFlag> extent{&value->m_Extent};
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(extent, "m_Extent");
    }
};

// Grows range to cover other. Starting from {infinity, -infinity}, the first real range replaces
// both ends: widening by {0.5, 2} gives {0.5, 2}. An other of {infinity, -infinity} changes
// nothing.
void Widen(std::pair<float, float>& range, std::pair<float, float> other)
{
    range.first = std::min(range.first, other.first);
    range.second = std::max(range.second, other.second);
}

// The list head of an empty list points to itself.
void ResetList(ClipStateListNode& head)
{
    // Changes the head alone. CleanupBeforeDestroy detaches the linked nodes itself before it
    // resets the head.
    head.previous = &head;
    head.next = &head;
}
} // namespace

// The stored binding: the script as a reference, then the three narrow fields.
struct StoredGenericBinding
{
    GenericBinding value;
    static const char* GetTypeString() { return "GenericBinding"; }
    static constexpr uint64_t kMinimumStoredSize = 24;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The binding keeps its script as a bare instance ID. Wrapping it in a PPtr lets the
        // transfer treat it as an object reference, and the ID is copied back at the end so that a
        // read or a remap takes effect.
        PPtr<Object> script(value.script);
        transfer.Transfer(value.path, "path");
        transfer.Transfer(value.attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(value.classID, "classID");
        transfer.Transfer(value.customType, "customType");
        transfer.Transfer(value.isPPtrCurve, "isPPtrCurve");
        value.script = script.GetInstanceID();
    }
};

// "m_ClipBindingConstant": the bindings and the object references of reference curves, staged
// through stored bindings.
struct ClipBindingConstant
{
    dynamic_array<GenericBinding>* bindings;
    dynamic_array<PPtr<Object>>* mapping;
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::vector<StoredGenericBinding> stored;
        // Every transfer that is not a read starts from the current bindings. That includes the
        // remap, which needs the existing script references in order to change them.
        if constexpr (!TransferFunction::IsReading())
        {
            stored.reserve(bindings->size());
            for (const GenericBinding& binding : *bindings)
                stored.push_back(StoredGenericBinding{binding});
        }
        transfer.Transfer(stored, "genericBindings");
        // A remap does not count as reading but changes the staged copies, so it needs the copy
        // back as well. The list is replaced, not extended; a plain write leaves it untouched.
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        {
            bindings->clear();
            for (const StoredGenericBinding& binding : stored)
                bindings->push_back(binding.value);
        }
        transfer.Transfer(*mapping, "pptrCurveMapping");
    }
};

// The curve's hash is not transferred, so it is no part of the stored record.
template <class TransferFunction>
void QuaternionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

template <class TransferFunction>
void Vector3Curve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

// A float curve names its target by path, class, attribute and script together. ConvertOldCurves
// relies on classID and attribute being filled in by the time it runs.
template <class TransferFunction>
void FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

template <class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
}

template <class TransferFunction>
void PPtrCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

// The string, object, float and integer parameters are all transferred for every event, so the
// record's layout does not depend on which of them the named function uses.
template <class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Transfer(data, "data");
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}

// Replaces any earlier hook; null switches the calls off. The hook gets the changed clip, or null
// when the clip is being destroyed, along with the head of its state list.
void SetClipChangedHook(ClipChangedHook hook)
{
    g_ClipChangedHook = hook;
}

Motion::Motion(MemoryLabel label) : NamedObject(label), m_Users(*this, kMemDynamicArray) {}

Motion::~Motion() = default;

void Motion::CleanupBeforeDestroy()
{
    // After this no message reaches the users, so a derived class must send its last one before
    // calling up to here, as AnimationClip does with kOnDidDeleteMotion.
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

template <class TransferFunction>
void Motion::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Motion)

AnimationClip::AnimationClip(MemoryLabel label)
    : Motion(label), m_RuntimeAllocator(4096, kMemAnimation), m_GenericBindings(kMemDynamicArray),
      m_PPtrCurveMapping(kMemDynamicArray)
{
    ResetList(m_StateList);
}

AnimationClip::~AnimationClip()
{
    ReleaseClipRuntimeData();
    ResetList(m_StateList);
}

// Stores an inverted range that no timed content can produce. GetClipTimeRange takes it to mean
// "not computed yet".
void AnimationClip::InvalidateTimeRange()
{
    m_CachedRange = {kInfinity, -kInfinity};
}

void AnimationClip::NotifyChanged()
{
    MessagePayload data;
    m_Users.SendMessage(kOnDidModifyMotion, data);
    InvalidateTimeRange();
    // Comes after the invalidation, so a hook that asks for the time range gets a freshly computed
    // one.
    if (g_ClipChangedHook != nullptr)
        g_ClipChangedHook(this, m_StateList);
}

// Loading may have replaced curves and events, so anything derived from the old ones is discarded.
// The awake mode makes no difference.
void AnimationClip::InitializeAfterLoad(int)
{
    NotifyChanged();
}

void AnimationClip::CleanupBeforeDestroy()
{
    // The hook runs while the states are still linked, so it can walk the list. The null clip
    // tells it that the clip is going away.
    if (g_ClipChangedHook != nullptr)
        g_ClipChangedHook(nullptr, m_StateList);
    ClipStateListNode* node = m_StateList.next;
    while (node != nullptr && node != &m_StateList)
    {
        // The next pointer is saved first because the node's own links are cleared. Cleared links
        // leave no state pointing into the list head of a destroyed clip.
        ClipStateListNode* next = node->next;
        node->previous = nullptr;
        node->next = nullptr;
        node = next;
    }
    ResetList(m_StateList);
    MessagePayload data;
    m_Users.SendMessage(kOnDidDeleteMotion, data);
    Super::CleanupBeforeDestroy();
}

void AnimationClip::SetName(const char* name)
{
    // A copy is needed: Super::SetName replaces the text that GetName returns, and the comparison
    // below needs the old one. Setting the same name again sends no message.
    const core::string previous = GetName();
    Super::SetName(name);
    if (std::strcmp(previous.c_str(), GetName()) != 0)
    {
        MessagePayload data;
        m_Users.SendMessage(kOnDidModifyMotion, data);
    }
}

// Scales the linear speed by one plus the square of half the angular speed, so turning makes a
// moving clip seem faster. Velocity (3, 0, 4) with angular speed 2 gives 5 * (1 + 1) = 10. A clip
// that turns on the spot still gives 0.
float AnimationClip::GetPerceivedSpeed() const
{
    const Vector3f velocity = GetLinearVelocity();
    const double speed = std::sqrt(double(velocity.x) * velocity.x + double(velocity.y) * velocity.y +
                                   double(velocity.z) * velocity.z);
    const float half = GetAngularSpeed() * 0.5f;
    return float(speed * (1.0 + double(half) * double(half)));
}

// Read from the muscle clip alone and 0 without one. The curve lists are not consulted;
// GetClipTimeRange is the method that measures those.
float AnimationClip::GetDuration() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetLinearVelocity() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const veltrin::float4& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

bool AnimationClip::IsTimeLooped() const
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

bool AnimationClip::HasHumanCurves() const
{
    // Muscle float curves are recognised through the runtime's human property table, which this
    // runtime does not have yet; the bindings of a built muscle clip name animator curves.
    if (GetMuscleClip() == nullptr)
        return false;
    for (const GenericBinding& binding : m_GenericBindings)
    {
        if (binding.classID == kAnimatorClass)
            return true;
    }
    return false;
}

dynamic_array<int32_t> AnimationClip::CollectClipIds() const
{
    dynamic_array<int32_t> ids(kMemDynamicArray);
    ids.push_back(GetInstanceID());
    return ids;
}

// Returns the cached range or computes it from all curves and events. Code that changes either
// must invalidate the cache, or the old range keeps being returned.
std::pair<float, float> AnimationClip::GetClipTimeRange()
{
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    std::pair<float, float> range{kInfinity, -kInfinity};
    for (const QuaternionCurve& curve : m_RotationCurves)
        Widen(range, curve.curve.GetRange());
    for (const Vector3Curves* curves : {&m_EulerCurves, &m_PositionCurves, &m_ScaleCurves})
    {
        for (const Vector3Curve& curve : *curves)
            Widen(range, curve.curve.GetRange());
    }
    for (const FloatCurve& curve : m_FloatCurves)
        Widen(range, curve.curve.GetRange());
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        // Reference keys are taken to be in time order, so the first and last bound the curve. The
        // last value is held for one more sample: with a last key at 1.0 and a sample rate of 10
        // the curve ends at 1.1.
        range.first = std::min(range.first, curve.curve.front().time);
        range.second = std::max(range.second, curve.curve.back().time + 1.0f / m_SampleRate);
    }
    if (!m_Events.empty())
    {
        // Relies on the events being sorted by time, as FireClipEvents does.
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    // Nothing timed: the unit range, with no length to divide by anywhere.
    if (range.first == kInfinity && range.second == -kInfinity)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

// Events are kept, so the next time range comes from them, or is 0 to 1 if there are none. The
// runtime data is released before the notification so that listeners do not find a muscle clip
// built from the removed curves.
void AnimationClip::ClearClipCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ReleaseClipRuntimeData();
    NotifyChanged();
}

void AnimationClip::ReleaseClipRuntimeData()
{
    // The constant lies in m_RuntimeAllocator's memory, so the pointer must be gone once the
    // allocator is reset. With a null pointer, the next AttachMuscleClip builds a new constant.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_MuscleClipRefused = false;
    m_RuntimeAllocator.Reset();
    m_GenericBindings.clear();
    m_PPtrCurveMapping.clear();
}

// Fires the events passed when time moves from one point to another, in the order they are met.
// Forward play excludes from and includes to, so consecutive steps do not fire a shared boundary
// twice; reverse play likewise excludes from and includes to. When to lies on the wrong side of
// from for the direction, playback has wrapped and the clip is walked in two parts.
void AnimationClip::FireClipEvents(void* receiver, FireClipEventFunction fire, bool reverse, float from, float to)
{
    if (from == to)
        return;
    // The count is taken once; the storage is re-read after every firing, which may run scripts.
    // Once the receiver says stop, nothing of the clip is read again.
    const size_t n = m_Events.size();
    bool goOn = true;
    auto fireAt = [&](size_t i) {
        if (goOn && i < m_Events.size())
        {
            // A copy, because the receiver may change m_Events while it runs and a reference could
            // then dangle.
            const AnimationEvent event = m_Events[i];
            goOn = fire(event, receiver);
        }
    };
    // Gives infinity once firing has stopped or the list has shrunk below i. That ends the plain
    // forward loop; in the other loops either the comparison fails or fireAt does nothing.
    auto timeAt = [&](size_t i) { return goOn && i < m_Events.size() ? m_Events[i].time : kInfinity; };
    if (!reverse && from < to)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const float t = timeAt(i);
            // Events are sorted by time, so nothing after the first one past to can be due.
            if (t > to)
                break;
            if (t > from)
                fireAt(i);
        }
    }
    else if (!reverse)
    {
        // Wrapped forward: first the tail after from, then the head before to. With events at 0.1,
        // 0.5 and 0.9, going from 0.8 to 0.2 fires 0.9 and then 0.1.
        for (size_t i = 0; i < n; ++i)
            if (timeAt(i) > from)
                fireAt(i);
        for (size_t i = 0; i < n; ++i)
            if (timeAt(i) < to)
                fireAt(i);
    }
    else if (to < from)
    {
        for (size_t i = n; i-- > 0;)
        {
            const float t = timeAt(i);
            if (t >= to && t < from)
                fireAt(i);
            if (t <= to)
                break;
        }
    }
    else
    {
        // Wrapped in reverse: down from from to the start, then from the end down to to. With
        // events at 0.1, 0.5 and 0.9, going from 0.2 to 0.8 fires 0.1 and then 0.9.
        for (size_t i = n; i-- > 0;)
            if (timeAt(i) < from)
                fireAt(i);
        for (size_t i = n; i-- > 0;)
            if (timeAt(i) > to)
                fireAt(i);
    }
}

// Packs the rotation curves into out, one for one and in the same order, and leaves the clip's own
// curves as they are.
void AnimationClip::CompressRotationCurvesForWrite(std::vector<CompressedAnimationCurve>& out) const
{
    out.clear();
    out.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        // Only the first key of each curve is looked at, and one warning is logged per call
        // however many curves qualify. The curve is compressed either way.
        if (!warned && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < kNegativeTimeTolerance)
        {
            warned = true;
            char message[512];
            std::snprintf(message, sizeof(message),
                          "Animation Clip %s contains negative time keys. This may cause your animation to look "
                          "wrong, as negative time keys are not supported in compressed animation clips!",
                          GetName());
            LogMessage(message, 0, "", kNegativeTimeLine, kPlainLogMode, GetInstanceID(), 0, 0);
        }
        CompressRotationCurve(out[i], curve.curve, curve.path);
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& in)
{
    m_RotationCurves.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        DecompressRotationCurve(in[i], m_RotationCurves[i].curve, m_RotationCurves[i].path);
        // Resizing keeps elements that were already there, so an older hash would otherwise stay
        // beside the newly read path.
        m_RotationCurves[i].hash = 0;
    }
}

// Returns the existing constant or creates one in the clip's allocator. The memory reserved is the
// stored size, capped by what the stream could still hold: with 1000 bytes left, a stored size of
// four billion reserves 2000 bytes plus the size of the constant itself.
veltrin::animation::ClipMuscleConstant& AnimationClip::AttachMuscleClip(uint64_t remainingStoredBytes)
{
    if (m_MuscleClip == nullptr)
    {
        // A stored constant takes about as many bytes in memory as in the stream (counts become
        // a count and an offset); a stored size beyond that is not believed.
        const uint64_t bound = remainingStoredBytes * 2 + sizeof(veltrin::animation::ClipMuscleConstant);
        m_RuntimeAllocator.Reserve(size_t(std::min<uint64_t>(m_MuscleClipSize, bound)));
        m_MuscleClip = veltrin::memory::New<veltrin::animation::ClipMuscleConstant>(m_RuntimeAllocator, 16);
        if (m_MuscleClip == nullptr)
            veltrin::FailBlobAllocation();
    }
    return *m_MuscleClip;
}

template <class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        // Describing the layout needs only a constant of the right type, so a temporary serves and
        // the clip gets no muscle clip from it.
        veltrin::animation::ClipMuscleConstant temporary;
        transfer.Transfer(temporary, "m_MuscleClip");
    }
    else
    {
        // Only a read can tell how much is left. Other transfers pass 0, which limits the
        // reservation for a new constant to the size of the constant itself.
        uint64_t remaining = 0;
        if constexpr (TransferFunction::IsReading())
            remaining = transfer.GetRemainingBytes();
        veltrin::animation::ClipMuscleConstant& muscleClip = AttachMuscleClip(remaining);
        // The constant's records and arrays come from the clip's own allocator.
        void* previous = transfer.GetUserData();
        transfer.SetUserData(static_cast<veltrin::memory::Allocator*>(&m_RuntimeAllocator));
        transfer.Transfer(muscleClip, "m_MuscleClip");
        // The caller's user data is put back so that the fields after this one do not see the
        // clip's allocator.
        transfer.SetUserData(previous);
        // Players index the curves and the stored values by the read indices without a check.
        if constexpr (TransferFunction::IsReading())
            m_MuscleClipRefused = m_MuscleClipSize != 0 && !veltrin::animation::CheckClipMuscleConstant(muscleClip, GetName());
    }
}

// Upgrades fields already read from older data, so it must run after the float curves and m_Legacy
// have been transferred.
template <class TransferFunction>
void AnimationClip::ConvertOldCurves(TransferFunction& transfer)
{
    if (transfer.IsVersionAtMost(4) && !HasHumanCurves())
    {
        static const char* const kOldNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x",
                                                "MotionQ.y", "MotionQ.z", "MotionQ.w"};
        static const char* const kNewNames[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
        for (FloatCurve& curve : m_FloatCurves)
        {
            // Other classes may have attributes of the same name; only those on the animator class
            // are renamed, for example "MotionT.x" to "RootT.x".
            if (curve.classID != kAnimatorClass)
                continue;
            for (size_t i = 0; i < std::size(kOldNames); ++i)
            {
                if (std::strcmp(curve.attribute.c_str(), kOldNames[i]) == 0)
                {
                    curve.attribute = kNewNames[i];
                    break;
                }
            }
        }
    }
    if (transfer.IsVersionAtMost(5))
    {
        // Older data gives a type number instead of the legacy flag. Type 1 means legacy, and it
        // is also the starting value if the read supplies none; a type of 2 makes m_Legacy false.
        int32_t animationType = 1;
        transfer.Transfer(animationType, "m_AnimationType");
        m_Legacy = animationType == 1;
    }
}

// Derives bindings from the muscle clip's value list and adds them after those already in
// m_GenericBindings. Does nothing when the constant, its clip or its value list is absent.
void AnimationClip::AppendBindingsFromMuscleClip()
{
    if (m_MuscleClip == nullptr || m_MuscleClip->m_Clip.IsNull() || m_MuscleClip->m_Clip->m_Binding.IsNull())
        return;
    const veltrin::ValueArrayConstant& values = *m_MuscleClip->m_Clip->m_Binding;
    const uint32_t position = veltrin::GetValueNameId(veltrin::kPositionXValueName);
    const uint32_t rotation = veltrin::GetValueNameId(veltrin::kQuaternionXValueName);
    const uint32_t scale = veltrin::GetValueNameId(veltrin::kScaleXValueName);
    const veltrin::ValueConstant* entries = values.m_ValueArray.Get();
    // The loop advances by whole groups: a position or scale takes three entries, a rotation four,
    // anything else one. Entries for a position, a rotation and one float make eight values,
    // visited at 0, 3 and 7, and give three bindings.
    for (uint32_t i = 0; i < values.m_Count;)
    {
        const veltrin::ValueConstant& entry = entries[i];
        GenericBinding binding;
        if (entry.m_TypeID == position || entry.m_TypeID == rotation || entry.m_TypeID == scale)
        {
            // For transform values the entry's ID is the path, and the attribute tells position
            // (1), rotation (2) and scale (3) apart. For all other values the ID is the attribute
            // itself.
            binding.path = entry.m_ID;
            binding.classID = kTransformClass;
            binding.attribute = entry.m_TypeID == position ? 1 : entry.m_TypeID == rotation ? 2 : 3;
            i += entry.m_TypeID == rotation ? 4 : 3;
        }
        else
        {
            binding.attribute = entry.m_ID;
            binding.classID = kAnimatorClass;
            i += 1;
        }
        m_GenericBindings.push_back(binding);
    }
}

template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClipVersion);
    ClipBindingConstant bindings{&m_GenericBindings, &m_PPtrCurveMapping};
    // A remap only has to visit what can hold object references: the scripts of float curves, the
    // keys and scripts of reference curves, the bindings with their mapping, and the events.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", kArrayFieldFlag);
        transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kArrayFieldFlag);
        transfer.Transfer(bindings, "m_ClipBindingConstant");
        transfer.Transfer(m_Events, "m_Events", kArrayFieldFlag);
    }
    else
    {
        transfer.Transfer(m_Legacy, "m_Legacy");
        // Must come before the rotation curves, because the flag decides which of the two curve
        // fields carries the data.
        transfer.Transfer(m_Compressed, "m_Compressed", kHiddenFlag);
        transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kHiddenFlag);
        transfer.Align();
        const bool omitCompressed = m_Compressed && transfer.HasOption(kOmitCompressedCurvesOption);
        QuaternionCurves plainTemporary;
        std::vector<CompressedAnimationCurve> compressed;
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            transfer.Transfer(m_Compressed ? plainTemporary : m_RotationCurves, "m_RotationCurves", kArrayFieldFlag);
            if (!omitCompressed)
                transfer.Transfer(compressed, "m_CompressedRotationCurves", kArrayFieldFlag);
        }
        else if constexpr (TransferFunction::IsWriting())
        {
            if (m_Compressed)
            {
                transfer.Transfer(plainTemporary, "m_RotationCurves", kArrayFieldFlag);
                if (!omitCompressed)
                {
                    CompressRotationCurvesForWrite(compressed);
                    transfer.Transfer(compressed, "m_CompressedRotationCurves", kArrayFieldFlag);
                }
            }
            else
            {
                transfer.Transfer(m_RotationCurves, "m_RotationCurves", kArrayFieldFlag);
                transfer.Transfer(compressed, "m_CompressedRotationCurves", kArrayFieldFlag);
            }
        }
        else
        {
            if (m_Compressed)
            {
                transfer.Transfer(plainTemporary, "m_RotationCurves", kArrayFieldFlag);
                if (!omitCompressed)
                {
                    transfer.Transfer(compressed, "m_CompressedRotationCurves", kArrayFieldFlag);
                    bool found = true;
                    if constexpr (TransferFunction::IsConvertingRead())
                        found = transfer.DidReadLastField();
                    // A converting read may meet data without this field. Decompressing the empty
                    // list would then wipe the clip's rotation curves, so they are left alone.
                    if (found)
                        DecompressRotationCurves(compressed);
                }
            }
            else
            {
                transfer.Transfer(m_RotationCurves, "m_RotationCurves", kArrayFieldFlag);
                transfer.Transfer(compressed, "m_CompressedRotationCurves", kArrayFieldFlag);
            }
        }
        transfer.Transfer(m_EulerCurves, "m_EulerCurves", kArrayFieldFlag);
        transfer.Transfer(m_PositionCurves, "m_PositionCurves", kArrayFieldFlag);
        transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kArrayFieldFlag);
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", kArrayFieldFlag);
        transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kArrayFieldFlag);
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        StoredBounds bounds{&m_Bounds};
        transfer.Transfer(bounds, "m_Bounds");
        if constexpr (TransferFunction::IsConvertingRead())
            ConvertOldCurves(transfer);
        // The size must be known before the muscle clip: AttachMuscleClip reserves memory by it,
        // and a size of 0 means the constant read is not checked.
        transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
        TransferMuscleClip(transfer);
        transfer.Transfer(bindings, "m_ClipBindingConstant");
        // Runs after the bindings are transferred, since that read clears the list and would drop
        // anything appended earlier.
        if constexpr (TransferFunction::IsConvertingRead())
            AppendBindingsFromMuscleClip();
        transfer.Transfer(m_Events, "m_Events", kArrayFieldFlag);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(AnimationClip)
MIREL_INSTANTIATE_TRANSFERS(QuaternionCurve)
MIREL_INSTANTIATE_TRANSFERS(Vector3Curve)
MIREL_INSTANTIATE_TRANSFERS(FloatCurve)
MIREL_INSTANTIATE_TRANSFERS(PPtrKeyframe)
MIREL_INSTANTIATE_TRANSFERS(PPtrCurve)
MIREL_INSTANTIATE_TRANSFERS(AnimationEvent)
