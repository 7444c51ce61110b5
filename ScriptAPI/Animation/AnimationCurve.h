#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

// MirelEngine.AnimationCurve: a curve of keys over time that scripts evaluate; the script side of
// one native curve that it owns from construction until it is finalised. Main thread.
namespace MirelEngine
{

// A curve key as scripts pass it: time, value and the slopes into and out of it. Native code
// copies it as these four floats.
struct Keyframe
{
    MIREL_VALUE_TYPE(Keyframe, "MirelEngine", "Keyframe")
    MIREL_FIELD(float, time);
    MIREL_FIELD(float, value);
    MIREL_FIELD(float, inSlope);
    MIREL_FIELD(float, outSlope);

    float get_time() const { return time; }
    void set_time(float v) { time = v; }
    float get_value() const { return value; }
    void set_value(float v) { value = v; }
    float get_inSlope() const { return inSlope; }
    void set_inSlope(float v) { inSlope = v; }
    float get_outSlope() const { return outSlope; }
    void set_outSlope(float v) { outSlope = v; }
    // The record keeps no tangent mode.
    int32_t get_tangentMode() const { return 0; }
};
static_assert(sizeof(Keyframe) == 16);
MIREL_BINDING_SAME_FIELD(Keyframe, time, Mirel::ScriptRuntime::BindingKeyframe, time);
MIREL_BINDING_SAME_FIELD(Keyframe, value, Mirel::ScriptRuntime::BindingKeyframe, value);
MIREL_BINDING_SAME_FIELD(Keyframe, inSlope, Mirel::ScriptRuntime::BindingKeyframe, inSlope);
MIREL_BINDING_SAME_FIELD(Keyframe, outSlope, Mirel::ScriptRuntime::BindingKeyframe, outSlope);

// A key with flat slopes, and one with its own.
inline Keyframe KeyframeCtor(float time, float value) { return Keyframe{time, value, 0.0f, 0.0f}; }
inline Keyframe KeyframeCtor2(float time, float value, float inSlope, float outSlope)
{
    return Keyframe{time, value, inSlope, outSlope};
}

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
    // Inserts the key in time order: the index it took, or -1 when a key already has its time.
    int32_t AddKey(Keyframe key) { return s_AddKey(this, BindingOf<Mirel::ScriptRuntime::BindingKeyframe>(key)); }
    // Replaces the key at the index and returns the index it moved to. An index outside the keys
    // raises IndexOutOfRangeException ("MoveKey", "RemoveKey", "GetKey").
    int32_t MoveKey(int32_t index, Keyframe key)
    {
        return s_MoveKey(this, index, BindingOf<Mirel::ScriptRuntime::BindingKeyframe>(key));
    }
    void RemoveKey(int32_t index) { s_RemoveKey(this, index); }
    // A copy of the key at the index.
    Keyframe get_Item(int32_t index)
    {
        Keyframe key{};
        s_GetKey(this, index, BindingOf<Mirel::ScriptRuntime::BindingKeyframe>(key));
        return key;
    }
    MIREL_METHOD(Evaluate)
    MIREL_METHOD(get_length)
    MIREL_METHOD(get_keys)
    MIREL_METHOD(AddKey)
    MIREL_METHOD(MoveKey)
    MIREL_METHOD(RemoveKey)
    MIREL_METHOD(get_Item)

    // Null until the constructor made the native curve, and again after the release.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_Init, void(System::Object*, System::Array*),
                       "MirelEngine.AnimationCurve::Init(MirelEngine.Keyframe[])");
    MIREL_BOUND_MEMBER(s_Cleanup, void(System::Object*), "MirelEngine.AnimationCurve::Cleanup()");
    MIREL_BOUND_MEMBER(s_Evaluate, float(System::Object*, float),
                       "MirelEngine.AnimationCurve::Evaluate(System.Single)");
    MIREL_BOUND_MEMBER(s_GetLength, int32_t(System::Object*), "MirelEngine.AnimationCurve::get_length()");
    MIREL_BOUND_MEMBER(s_GetKeys, System::Array*(System::Object*), "MirelEngine.AnimationCurve::GetKeys()");
    MIREL_BOUND_MEMBER(s_AddKey, int32_t(System::Object*, const Mirel::ScriptRuntime::BindingKeyframe*),
                       "MirelEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal(MirelEngine.AnimationCurve,"
                       "MirelEngine.Keyframe&)");
    MIREL_BOUND_MEMBER(s_MoveKey, int32_t(System::Object*, int32_t, const Mirel::ScriptRuntime::BindingKeyframe*),
                       "MirelEngine.AnimationCurve::INTERNAL_CALL_MoveKey(MirelEngine.AnimationCurve,System.Int32,"
                       "MirelEngine.Keyframe&)");
    MIREL_BOUND_MEMBER(s_RemoveKey, void(System::Object*, int32_t), "MirelEngine.AnimationCurve::RemoveKey(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetKey, void(System::Object*, int32_t, Mirel::ScriptRuntime::BindingKeyframe*),
                       "MirelEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal(MirelEngine.AnimationCurve,"
                       "System.Int32,MirelEngine.Keyframe&)");
};

} // namespace MirelEngine
