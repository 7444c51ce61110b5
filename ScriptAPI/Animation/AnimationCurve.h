#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/BoundMember.h"

// MirelEngine.AnimationCurve: a curve of keys over time that scripts evaluate; the script side of
// one native curve that it owns from construction until it is finalised. Main thread.
namespace MirelEngine
{

// A curve key as scripts pass it: time, value and the slopes into and out of it.
struct Keyframe
{
    MIREL_VALUE_TYPE(Keyframe, "MirelEngine", "Keyframe")
    MIREL_FIELD(float, time);
    MIREL_FIELD(float, value);
    MIREL_FIELD(float, inSlope);
    MIREL_FIELD(float, outSlope);
};
static_assert(sizeof(Keyframe) == 16);

class AnimationCurve final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnimationCurve, System::Object, "MirelEngine", "AnimationCurve")

    using KeyframeArray = Mirel::ScriptRuntime::ManagedArray<Keyframe>;

    // A curve without keys, or with the given keys: those with a time or value that is not finite
    // are dropped, the rest sorted by time.
    AnimationCurve() { s_Init(this, nullptr); }
    explicit AnimationCurve(Ref<KeyframeArray> keys) { s_Init(this, keys.Get()); }

    // Releases the native curve, then always the base finaliser.
    void Finalize() override
    {
        try
        {
            s_Cleanup(this);
        }
        catch (...)
        {
            System::Object::Finalize();
            throw;
        }
        System::Object::Finalize();
    }

    // The curve's value at the time; 0 without keys.
    float Evaluate(float time) { return s_Evaluate(this, time); }
    int32_t get_length() { return s_GetLength(this); }
    // A copy of the keys, in time order.
    Ref<KeyframeArray> get_keys() { return Ref<KeyframeArray>::FromObject(s_GetKeys(this)); }
    MIREL_METHOD(Evaluate)
    MIREL_METHOD(get_length)
    MIREL_METHOD(get_keys)

    // Null until the constructor made the native curve, and again after the release.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_Init, void(System::Object*, System::Array*),
                       "MirelEngine.AnimationCurve::Init(MirelEngine.Keyframe[])");
    MIREL_BOUND_MEMBER(s_Cleanup, void(System::Object*), "MirelEngine.AnimationCurve::Cleanup()");
    MIREL_BOUND_MEMBER(s_Evaluate, float(System::Object*, float),
                       "MirelEngine.AnimationCurve::Evaluate(System.Single)");
    MIREL_BOUND_MEMBER(s_GetLength, int32_t(System::Object*), "MirelEngine.AnimationCurve::get_length()");
    MIREL_BOUND_MEMBER(s_GetKeys, System::Array*(System::Object*), "MirelEngine.AnimationCurve::GetKeys()");
};

} // namespace MirelEngine
