#pragma once

// A small "MirelEngine.dll" for the script component's tests: the engine classes that script
// components and their services name, the script API's own managed helpers that the engine calls
// by name (SetupCoroutine, AttributeHelperEngine) with its yield classes, and game scripts that
// record what the engine calls on them.
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Attributes/AttributeHelperEngine.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/SetupCoroutine.h"

#include <string>
#include <vector>

namespace ScriptComponentTests
{
using Mirel::ScriptRuntime::Ref;
using Enumerator = System::Collections::IEnumerator;

// What the scripts were called with, in order ("Awake", "Take 3", ...).
std::vector<std::string>& Calls();
// The calls so far, cleared.
std::vector<std::string> TakeCalls();
void RecordCall(const std::string& call);

class EngineObject : public Mirel::ScriptRuntime::EngineObjectWrapper
{
    MIREL_CLASS(EngineObject, Mirel::ScriptRuntime::EngineObjectWrapper, "MirelEngine", "Object")
};
class Component : public EngineObject
{
    MIREL_CLASS(Component, EngineObject, "MirelEngine", "Component")
};
class Transform : public Component
{
    MIREL_CLASS(Transform, Component, "MirelEngine", "Transform")
};
class GameObject : public EngineObject
{
    MIREL_CLASS(GameObject, EngineObject, "MirelEngine", "GameObject")
};
class TextAsset : public EngineObject
{
    MIREL_CLASS(TextAsset, EngineObject, "MirelEngine", "TextAsset")
};
class Sprite : public EngineObject
{
    MIREL_CLASS(Sprite, EngineObject, "MirelEngine", "Sprite")
};
class Behaviour : public Component
{
    MIREL_CLASS(Behaviour, Component, "MirelEngine", "Behaviour")
};
class MonoBehaviour : public Behaviour
{
    MIREL_CLASS(MonoBehaviour, Behaviour, "MirelEngine", "MonoBehaviour")
};
class ScriptableObject : public EngineObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScriptableObject, EngineObject, "MirelEngine", "ScriptableObject")
    // As the engine API's constructor does: a scriptable object made with new gets its native object.
    ScriptableObject();
};

using MirelEngine::AttributeHelperEngine;
using MirelEngine::Coroutine;
using MirelEngine::SetupCoroutine;
using MirelEngine::WaitForEndOfFrame;
using MirelEngine::WaitForFixedUpdate;
using MirelEngine::WaitForSeconds;

// An asynchronous operation's managed handle: its first field holds the native operation.
class AsyncOperation : public MirelEngine::WaitInstruction
{
    MIREL_CLASS(AsyncOperation, MirelEngine::WaitInstruction, "MirelEngine", "AsyncOperation")
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);
};

// --- Game scripts ---

// Records its life cycle; Awake throws while s_ThrowInAwake is set, Update while s_ThrowInUpdate is.
// The next Update of another component destroys the object of the id in s_DestroyInUpdate.
class LifeCycle : public MonoBehaviour
{
    MIREL_CLASS(LifeCycle, MonoBehaviour, "Game", "LifeCycle")
    static inline bool s_ThrowInAwake = false;
    static inline bool s_ThrowInUpdate = false;
    static inline int32_t s_DestroyInUpdate = 0;
    void Awake();
    void OnEnable() { RecordCall("OnEnable"); }
    void Start() { RecordCall("Start"); }
    void Update();
    void OnDisable() { RecordCall("OnDisable"); }
    void OnDestroy() { RecordCall("OnDestroy"); }
};

// Methods called by name with arguments.
class Receiver : public MonoBehaviour
{
    MIREL_CLASS(Receiver, MonoBehaviour, "Game", "Receiver")
    void TakeInt(int32_t value) { RecordCall("TakeInt " + std::to_string(value)); }
    void TakeFloat(float value) { RecordCall("TakeFloat " + std::to_string(value)); }
    void TakeTwo(int32_t, int32_t) { RecordCall("TakeTwo"); }
    void Ping();
    void Echo() { RecordCall("Echo " + std::to_string(m_InstanceID)); }
    void OnBecameVisible() { RecordCall("OnBecameVisible"); }
    void OnWillRenderObject() { RecordCall("OnWillRenderObject"); }
    void OnControllerColliderHit(Ref<Receiver> other) { RecordCall("Hit " + std::to_string(other->m_InstanceID)); }
    MIREL_METHOD(TakeInt)
    MIREL_METHOD(TakeFloat)
    MIREL_METHOD(TakeTwo)
    MIREL_METHOD(Ping)
    MIREL_METHOD(Echo)
    // Ping records the component's instance id, then destroys the object of this id when set.
    static inline int32_t s_DestroyOnPing = 0;
    // Ping of the component of the first id broadcasts "Echo" from the game object of the second,
    // once.
    static inline int32_t s_EchoOnPingAt = 0;
    static inline int32_t s_EchoFrom = 0;
};

// Records each changed layout rectangle of its game object's rect transform.
class Resized : public MonoBehaviour
{
    MIREL_CLASS(Resized, MonoBehaviour, "Game", "Resized")
    void OnRectTransformDimensionsChange() { RecordCall("OnRectTransformDimensionsChange"); }
};

class UsesGUI : public MonoBehaviour
{
    MIREL_CLASS(UsesGUI, MonoBehaviour, "Game", "UsesGUI")
    void OnGUI() { ++s_Calls; }
    static inline int32_t s_Calls = 0;
};

class RenderTexture : public EngineObject
{
    MIREL_CLASS(RenderTexture, EngineObject, "MirelEngine", "RenderTexture")
};
// A camera's image effect: records each call.
class ImageEffect : public MonoBehaviour
{
    MIREL_CLASS(ImageEffect, MonoBehaviour, "Game", "ImageEffect")
    void OnRenderImage(Ref<RenderTexture>, Ref<RenderTexture>) { RecordCall("OnRenderImage"); }
};

// Coroutines of every kind of wait.
class Waiter : public MonoBehaviour
{
    MIREL_CLASS(Waiter, MonoBehaviour, "Game", "Waiter")
    void Update() { RecordCall("Update"); }
    Ref<Enumerator> YieldNull();
    Ref<Enumerator> WaitHalfSecond();
    Ref<Enumerator> WaitLong();
    Ref<Enumerator> WaitFor(Ref<Coroutine> other);
    Ref<Enumerator> Nothing();
    // Yields null once, then throws.
    Ref<Enumerator> FailAfterOneFrame();
    Ref<Enumerator> WaitOperation(Ref<AsyncOperation> operation);
    // Yields null once, recording the innermost managed method of each step.
    Ref<Enumerator> RecordFrames();
    void Tick() { RecordCall("Tick"); }
    MIREL_METHOD(YieldNull)
    MIREL_METHOD(WaitHalfSecond)
    MIREL_METHOD(WaitLong)
    MIREL_METHOD(WaitFor)
    MIREL_METHOD(Nothing)
    MIREL_METHOD(FailAfterOneFrame)
    MIREL_METHOD(WaitOperation)
    MIREL_METHOD(RecordFrames)
    MIREL_METHOD(Tick)
};

// The managed method the innermost managed frame belongs to, "" outside script code.
std::string InnermostManagedMethod();

// A hand-written enumerator, not a script coroutine: started as a coroutine, its steps take the
// invocation road of any IEnumerator. Yields null twice, recording the innermost managed method
// of each step.
class Countdown final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_CLASS(Countdown, System::Object, "Game", "Countdown")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return nullptr; }
    void Reset() override {}
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_FIELD(int32_t, m_Steps) = 0;
};

// Keeps an engine object alive from a static field, as scripts keep assets between scenes.
class AssetKeeper : public System::Object
{
    MIREL_CLASS(AssetKeeper, System::Object, "Game", "AssetKeeper")
    MIREL_STATIC_FIELD(Ref<EngineObject>, s_Kept);
};

// The benchmark's script: one field updated per frame. Virtual, so that the benchmark's reference
// can call the same method directly through the C++ table.
class Spinner : public MonoBehaviour
{
    MIREL_CLASS(Spinner, MonoBehaviour, "Game", "Spinner")
    virtual void Update() { m_Angle = m_Angle * 0.999f + 1.0f; }
    MIREL_FIELD(float, m_Angle) = 0.0f;
};

// Fields an animation binds by name, and the call after it wrote them.
class Animated : public MonoBehaviour
{
    MIREL_CLASS(Animated, MonoBehaviour, "Game", "Animated")
    void OnDidApplyAnimationProperties() { RecordCall("Applied"); }
    MIREL_METHOD(OnDidApplyAnimationProperties)

public:
    MIREL_FIELD(float, m_Speed) = 1.0f;
    MIREL_FIELD(bool, m_On) = false;
    MIREL_FIELD(Ref<Transform>, m_Target);
    MIREL_FIELD(Ref<Receiver>, m_Peer);
};

// A scriptable object.
class Settings : public ScriptableObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Settings, ScriptableObject, "Game", "Settings")
    Settings() = default;
    void Awake() { RecordCall("Settings.Awake"); }
    void OnEnable() { RecordCall("Settings.OnEnable"); }
};

// A scriptable object without messages: made with new, its native object is set up inside the
// managed constructor, where no method of the class may run yet.
class PlainSettings : public ScriptableObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlainSettings, ScriptableObject, "Game", "PlainSettings")
    PlainSettings() = default;
};

// Remote calls of the network views: two scripts that both take "Hit" (the first may throw), one
// whose "Hit" lacks the RPC attribute.
class CallTakerA : public MonoBehaviour
{
    MIREL_CLASS(CallTakerA, MonoBehaviour, "Game", "CallTakerA")
    static inline bool s_Throw = false;
    void Hit(int32_t amount, float scale, bool flag, Ref<System::String> label);
    MIREL_METHOD_ATTRIBUTES(Hit, MirelEngine::RPC)
};
// Array and byte parameters of remote calls.
class CallTakerArrays : public MonoBehaviour
{
    MIREL_CLASS(CallTakerArrays, MonoBehaviour, "Game", "CallTakerArrays")
    void Ints(Ref<Mirel::ScriptRuntime::ManagedArray<int32_t>> values);
    void Bytes(Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> values);
    void OneByte(uint8_t) { RecordCall("OneByte"); }
    MIREL_METHOD_ATTRIBUTES(Ints, MirelEngine::RPC)
    MIREL_METHOD_ATTRIBUTES(Bytes, MirelEngine::RPC)
    MIREL_METHOD_ATTRIBUTES(OneByte, MirelEngine::RPC)
};
class CallTakerB : public MonoBehaviour
{
    MIREL_CLASS(CallTakerB, MonoBehaviour, "Game", "CallTakerB")
    void Hit(int32_t amount, float scale, bool flag, Ref<System::String> label);
    MIREL_METHOD_ATTRIBUTES(Hit, MirelEngine::RPC)
};
class CallTakerPlain : public MonoBehaviour
{
    MIREL_CLASS(CallTakerPlain, MonoBehaviour, "Game", "CallTakerPlain")
    void Hit(int32_t) { RecordCall("CallTakerPlain.Hit"); }
    MIREL_METHOD(Hit)
};

void RegisterScriptComponentTestAssembly(Mirel::ScriptRuntime::AssemblyImage* image);

// Starts the runtime over the assembly (as "MirelEngine.dll") once per process and installs the
// class-id lookups of the engine classes above.
void EnsureScriptComponentTestRuntime();
// The engine's classes and messages in the player's start-up order, then the runtime above.
void StartScriptComponentTestEngine();

} // namespace ScriptComponentTests
