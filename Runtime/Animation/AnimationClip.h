#pragma once

// Motions and the keyframed clip asset: curves for transforms and properties, object-reference
// curves, timed events, the runtime allocator and the bindings that name what runtime curves drive.
// Users linked to a motion hear "OnDidModifyMotion" after every change and "OnDidDeleteMotion"
// before it is destroyed; legacy animation states playing a clip are told through the module-wide
// clip-changed hook. Owned by the object system; main thread, except that a loading thread fills
// clips it has not yet handed over.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectUserList.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Veltrin/Memory.h"
#include "Runtime/Veltrin/MuscleClip.h"

#include <cstdint>
#include <utility>
#include <vector>

// Names the script asset's type in stored references without depending on the script runtime.
struct MonoScriptReferenceType
{
    static const char* GetClassStringStatic() { return "MonoScript"; }
};

struct QuaternionCurve
{
    AnimationCurveQuat curve;
    core::string path;
    uint32_t hash = 0;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Vector3Curve
{
    AnimationCurveVec3 curve;
    core::string path;
    uint32_t hash = 0;
    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct FloatCurve
{
    AnimationCurve curve;
    core::string attribute;
    core::string path;
    int32_t classID = 0;
    PPtr<MonoScriptReferenceType> script;
    uint32_t hash = 0;
    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;
    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrCurve
{
    std::vector<PPtrKeyframe> curve;
    core::string attribute;
    core::string path;
    int32_t classID = 0;
    PPtr<MonoScriptReferenceType> script;
    static const char* GetTypeString() { return "PPtrCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimationEvent
{
    float time = 0.0f;
    core::string functionName;
    core::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Anything an animation system plays. Abstract.
class Motion : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Motion, NamedObject, 207)

public:
    explicit Motion(MemoryLabel label);
    ~Motion() override;

    void CleanupBeforeDestroy() override;

    virtual float GetDuration() const = 0;
    virtual float GetAngularSpeed() const = 0;
    virtual Vector3f GetLinearVelocity() const = 0;
    virtual float GetPerceivedSpeed() const = 0;
    virtual bool HasHumanCurves() const = 0;
    virtual bool IsTimeLooped() const = 0;
    virtual bool IsLegacyClip() const = 0;
    // Links this motion's users and the other object's list both ways.
    void LinkUser(ObjectUserList& other) { m_Users.AddUser(other); }

    ObjectUserList& GetUsers() { return m_Users; }

protected:
    ObjectUserList m_Users;
};

// One node of a clip's list of legacy states playing it; the state embeds it.
struct ClipStateListNode
{
    ClipStateListNode* previous = nullptr;
    ClipStateListNode* next = nullptr;
};

class AnimationClip;
// Called with the clip and its state list after a change, and with null and the list before the
// clip is destroyed.
using ClipChangedHook = void (*)(AnimationClip* clip, ClipStateListNode& states);
void SetClipChangedHook(ClipChangedHook hook);

// Whatever receives a clip's events; the animator supplies it. Answering false ends the walk: the
// receiver or the clip may be gone.
using FireClipEventFunction = bool (*)(const AnimationEvent& event, void* receiver);

class AnimationClip : public Motion
{
    MIREL_DECLARE_OBJECT_CLASS(AnimationClip, Motion, 74)

public:
    using QuaternionCurves = std::vector<QuaternionCurve>;
    using Vector3Curves = std::vector<Vector3Curve>;
    using FloatCurves = std::vector<FloatCurve>;
    using PPtrCurves = std::vector<PPtrCurve>;
    using Events = std::vector<AnimationEvent>;

    explicit AnimationClip(MemoryLabel label);
    ~AnimationClip() override;

    void InitializeAfterLoad(int awakeMode) override;
    void CleanupBeforeDestroy() override;
    void SetName(const char* name) override;

    // From the muscle clip; 0, zero and false without one.
    float GetDuration() const override;
    float GetAngularSpeed() const override;
    Vector3f GetLinearVelocity() const override;
    float GetPerceivedSpeed() const override;
    bool HasHumanCurves() const override;
    bool IsTimeLooped() const override;
    bool IsLegacyClip() const override { return m_Legacy; }
    // A new array holding the clip's own instance id.
    dynamic_array<int32_t> CollectClipIds() const;

    // {start, stop} of every curve and event, cached until the next change; {0, 1} for a clip
    // with nothing in it.
    std::pair<float, float> GetClipTimeRange();
    // Removes every curve (events stay) and the runtime data, and tells users and states.
    void ClearClipCurves();
    void ReleaseClipRuntimeData();
    // Fires the events between the two clip times (see the .cpp for the wrap rules).
    void FireClipEvents(void* receiver, FireClipEventFunction fire, bool reverse, float from, float to);

    // One compressed record per rotation curve; logs once when a curve starts before 0.
    void CompressRotationCurvesForWrite(std::vector<CompressedAnimationCurve>& out) const;
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& in);

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    dynamic_array<GenericBinding>& GetGenericBindings() { return m_GenericBindings; }
    dynamic_array<PPtr<Object>>& GetPPtrCurveMapping() { return m_PPtrCurveMapping; }
    ClipStateListNode& GetStateList() { return m_StateList; }
    veltrin::memory::ChainedAllocator& GetRuntimeAllocator() { return m_RuntimeAllocator; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    // The bytes a read of the stored clip reserves for the muscle clip; 0 counts it as absent.
    void SetMuscleClipSize(uint32_t size) { m_MuscleClipSize = size; }
    // The runtime form read with the clip; null when there is none, its stored size is 0 or the
    // read refused it (an index that leaves its arrays).
    veltrin::animation::ClipMuscleConstant* GetMuscleClip() const
    {
        return m_MuscleClipSize != 0 && !m_MuscleClipRefused ? m_MuscleClip : nullptr;
    }
    veltrin::animation::ClipMuscleConstant* GetMuscleClipPointer() const { return m_MuscleClip; }
    // For builders that make the runtime form in code; the clip does not own it.
    void SetMuscleClip(veltrin::animation::ClipMuscleConstant* clip)
    {
        m_MuscleClip = clip;
        m_MuscleClipRefused = false;
    }
    // Marks the cached range for recomputation.
    void InvalidateTimeRange();

private:
    void NotifyChanged();
    // The muscle clip in the runtime allocator, made with its defaults when the clip has none.
    // The reservation asks for the stored size, but never for more than remaining stored bytes
    // could describe.
    veltrin::animation::ClipMuscleConstant& AttachMuscleClip(uint64_t remainingStoredBytes);
    template <class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    // Older stored data: animator root-motion curves under their old names, the legacy flag from
    // the old animation type; and, for every read through the converting read, one binding per
    // binding group of the muscle clip's value constant.
    template <class TransferFunction>
    void ConvertOldCurves(TransferFunction& transfer);
    void AppendBindingsFromMuscleClip();

    veltrin::memory::ChainedAllocator m_RuntimeAllocator;
    ClipStateListNode m_StateList;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy = false;
    veltrin::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    // Set by a read whose muscle clip fails its checks; the stored form is kept and written as read.
    bool m_MuscleClipRefused = false;
    dynamic_array<GenericBinding> m_GenericBindings;
    dynamic_array<PPtr<Object>> m_PPtrCurveMapping;
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    AABB m_Bounds;
};
