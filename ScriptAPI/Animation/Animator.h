#pragma once

#include "Platform/ScriptRuntime/Bindings/AnimatorBindingTypes.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

#include <cstring>
#include <limits>

// MirelEngine.Animator: the state-machine animation component, whose parameters scripts set by
// name and whose states they ask to play. A parameter that does not exist, has another type or is
// driven by a curve is left alone and a warning names it. Main thread.
namespace MirelEngine
{

// The state an animator layer plays, as the state's stored constant names it, with the layer's
// time in it.
struct AnimatorStateInfo
{
    MIREL_VALUE_TYPE(AnimatorStateInfo, "MirelEngine", "AnimatorStateInfo")
    MIREL_FIELD(int32_t, m_Name) = 0;
    MIREL_FIELD(int32_t, m_Path) = 0;
    MIREL_FIELD(int32_t, m_FullPath) = 0;
    MIREL_FIELD(float, m_NormalizedTime) = 0.0f;
    MIREL_FIELD(float, m_Length) = 0.0f;
    MIREL_FIELD(float, m_Speed) = 0.0f;
    MIREL_FIELD(float, m_SpeedMultiplier) = 0.0f;
    MIREL_FIELD(int32_t, m_Tag) = 0;
    MIREL_FIELD(int32_t, m_Loop) = 0;

    // The name's hash against the full path, the short name and the path, in that order.
    bool IsName(Ref<System::String> name);
    bool IsTag(Ref<System::String> tag);
    int32_t get_fullPathHash() { return m_FullPath; }
    int32_t get_nameHash() { return m_Path; }
    int32_t get_shortNameHash() { return m_Name; }
    float get_normalizedTime() { return m_NormalizedTime; }
    float get_length() { return m_Length; }
    float get_speed() { return m_Speed; }
    float get_speedMultiplier() { return m_SpeedMultiplier; }
    int32_t get_tagHash() { return m_Tag; }
    bool get_loop() { return m_Loop != 0; }
    MIREL_METHOD(IsName)
    MIREL_METHOD(IsTag)
    MIREL_METHOD(get_fullPathHash)
    MIREL_METHOD(get_nameHash)
    MIREL_METHOD(get_shortNameHash)
    MIREL_METHOD(get_normalizedTime)
    MIREL_METHOD(get_length)
    MIREL_METHOD(get_speed)
    MIREL_METHOD(get_speedMultiplier)
    MIREL_METHOD(get_tagHash)
    MIREL_METHOD(get_loop)
};
static_assert(sizeof(AnimatorStateInfo) == 36, "nine four-byte fields");
MIREL_BINDING_SAME_SIZE(AnimatorStateInfo, Mirel::ScriptRuntime::BindingAnimatorStateInfo);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, m_Name, Mirel::ScriptRuntime::BindingAnimatorStateInfo, nameHash);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, m_FullPath, Mirel::ScriptRuntime::BindingAnimatorStateInfo, fullPathHash);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, m_Loop, Mirel::ScriptRuntime::BindingAnimatorStateInfo, loop);

// A clip an animator layer plays and its weight.
struct AnimatorClipInfo
{
    MIREL_VALUE_TYPE(AnimatorClipInfo, "MirelEngine", "AnimatorClipInfo")
    MIREL_FIELD(int32_t, m_ClipInstanceID) = 0;
    MIREL_FIELD(float, m_Weight) = 0.0f;

    float get_weight() { return m_Weight; }
    MIREL_METHOD(get_weight)
};

// A transition an animator layer is in: its hashes, how far it has come, whether it leaves from
// any state, and its kind as a bit set.
struct AnimatorTransitionInfo
{
    MIREL_VALUE_TYPE(AnimatorTransitionInfo, "MirelEngine", "AnimatorTransitionInfo")
    static constexpr int32_t kTransitionEntry = 2;
    static constexpr int32_t kTransitionExit = 4;

    MIREL_FIELD_F(int32_t, m_FullPath, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, m_UserName, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, m_Name, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(float, m_NormalizedTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    // A 32-bit word on the native side.
    MIREL_FIELD_F(bool, m_AnyState, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(int32_t, m_TransitionType, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    // The name's hash against the transition's name, then its full path.
    bool IsName(Ref<System::String> name);
    bool IsUserName(Ref<System::String> name);
    int32_t get_fullPathHash() const { return m_FullPath; }
    int32_t get_nameHash() const { return m_Name; }
    int32_t get_userNameHash() const { return m_UserName; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    bool get_anyState() const { return m_AnyState; }
    bool get_entry() const { return (m_TransitionType & kTransitionEntry) != 0; }
    bool get_exit() const { return (m_TransitionType & kTransitionExit) != 0; }
    MIREL_METHOD(IsName)
    MIREL_METHOD(IsUserName)
    MIREL_METHOD(get_fullPathHash)
    MIREL_METHOD(get_nameHash)
    MIREL_METHOD(get_userNameHash)
    MIREL_METHOD(get_normalizedTime)
    MIREL_METHOD(get_anyState)
    MIREL_METHOD(get_entry)
    MIREL_METHOD(get_exit)
};
static_assert(sizeof(AnimatorTransitionInfo) == 24);

// The controller asset an animator plays; scripts only hold and compare it.
class RuntimeAnimatorController : public Object
{
    MIREL_CLASS(RuntimeAnimatorController, Object, "MirelEngine", "RuntimeAnimatorController")
};

class Animator : public Behaviour
{
    MIREL_CLASS(Animator, Behaviour, "MirelEngine", "Animator")

    // A play request's defaults: the layer that has the state, and no jump in time.
    static constexpr int32_t kDefaultLayer = -1;
    static constexpr float kDefaultNormalizedTime = -std::numeric_limits<float>::infinity();

    void SetFloat(Ref<System::String> name, float value) { s_SetFloatString(this, name.Get(), value); }
    void SetInteger(Ref<System::String> name, int32_t value) { s_SetIntegerString(this, name.Get(), value); }
    // The layer's current state; all fields zero without a controller playing or for a layer
    // the controller does not have.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer)
    {
        const Mirel::ScriptRuntime::BindingAnimatorStateInfo raw = s_GetCurrentAnimatorStateInfo(this, layer);
        AnimatorStateInfo info;
        std::memcpy(static_cast<void*>(&info), &raw, sizeof(raw));
        return info;
    }
    // The controller asset, or null.
    Ref<RuntimeAnimatorController> get_runtimeAnimatorController()
    {
        return Ref<RuntimeAnimatorController>::FromObject(s_GetRuntimeAnimatorController(this));
    }
    // Plays the state, named or by the hash of its name, on the layer from the normalised time.
    void Play(Ref<System::String> stateName, int32_t layer = kDefaultLayer,
              float normalizedTime = kDefaultNormalizedTime)
    {
        Play(StringToHash(stateName), layer, normalizedTime);
    }
    void Play(int32_t stateNameHash, int32_t layer = kDefaultLayer, float normalizedTime = kDefaultNormalizedTime)
    {
        s_Play(this, stateNameHash, layer, normalizedTime);
    }
    // 0 for null or empty; else the standard CRC-32 of the UTF-8 bytes, the hash that names
    // parameters, states and tags.
    static int32_t StringToHash(Ref<System::String> name) { return s_StringToHash(name.Get()); }
    // Raises or lowers a trigger parameter by name.
    void SetTrigger(Ref<System::String> name) { s_SetTriggerString(this, name.Get()); }
    void ResetTrigger(Ref<System::String> name) { s_ResetTriggerString(this, name.Get()); }
    MIREL_METHOD(SetFloat)
    MIREL_METHOD(SetInteger)
    MIREL_METHOD(GetCurrentAnimatorStateInfo)
    MIREL_METHOD(get_runtimeAnimatorController)
    MIREL_METHOD_SIG(Play, void (Animator::*)(Ref<System::String>, int32_t, float))
    MIREL_METHOD_SIG(Play, void (Animator::*)(int32_t, int32_t, float))
    MIREL_METHOD(SetTrigger)
    MIREL_METHOD(ResetTrigger)
    MIREL_METHOD(StringToHash)

    MIREL_BOUND_MEMBER(s_SetFloatString, void(System::Object*, System::String*, float),
                       "MirelEngine.Animator::SetFloatString(System.String,System.Single)");
    MIREL_BOUND_MEMBER(s_SetIntegerString, void(System::Object*, System::String*, int32_t),
                       "MirelEngine.Animator::SetIntegerString(System.String,System.Int32)");
    MIREL_BOUND_MEMBER(s_GetCurrentAnimatorStateInfo,
                       Mirel::ScriptRuntime::BindingAnimatorStateInfo(System::Object*, int32_t),
                       "MirelEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetRuntimeAnimatorController, System::Object*(System::Object*),
                       "MirelEngine.Animator::get_runtimeAnimatorController()");
    MIREL_BOUND_MEMBER(s_Play, void(System::Object*, int32_t, int32_t, float),
                       "MirelEngine.Animator::Play(System.Int32,System.Int32,System.Single)");
    MIREL_BOUND_MEMBER(s_SetTriggerString, void(System::Object*, System::String*),
                       "MirelEngine.Animator::SetTriggerString(System.String)");
    MIREL_BOUND_MEMBER(s_ResetTriggerString, void(System::Object*, System::String*),
                       "MirelEngine.Animator::ResetTriggerString(System.String)");
    MIREL_BOUND_MEMBER(s_StringToHash, int32_t(System::String*), "MirelEngine.Animator::StringToHash(System.String)");
};

} // namespace MirelEngine
