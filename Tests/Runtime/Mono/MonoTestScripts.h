#pragma once

// Script classes of a test assembly "MonoTests.dll": the engine classes the script manager looks
// for by name (in the managed namespace "MirelEngine") and game scripts that exercise the method
// table rules.
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <string>
#include <vector>

namespace MonoTestEngine
{
using Mirel::ScriptRuntime::Ref;
using Enumerator = System::Collections::IEnumerator;

class Object : public Mirel::ScriptRuntime::EngineObjectWrapper
{
    MIREL_CLASS(Object, Mirel::ScriptRuntime::EngineObjectWrapper, "MirelEngine", "Object")
};
class Component : public Object
{
    MIREL_CLASS(Component, Object, "MirelEngine", "Component")
};
class Behaviour : public Component
{
    MIREL_CLASS(Behaviour, Component, "MirelEngine", "Behaviour")
};
class Transform : public Component
{
    MIREL_CLASS(Transform, Component, "MirelEngine", "Transform")
};
// Records the twins that the engine asks to re-apply their driven values.
class RectTransform : public Transform
{
    MIREL_CLASS(RectTransform, Transform, "MirelEngine", "RectTransform")
    static std::vector<void*>& Reapplied()
    {
        static std::vector<void*> twins;
        return twins;
    }
    static void SendReapplyDrivenProperties(Ref<RectTransform> rect) { Reapplied().push_back(rect.GetObject()); }
    MIREL_METHOD(SendReapplyDrivenProperties)
};
class TestGizmo : public Component
{
    MIREL_CLASS(TestGizmo, Component, "MirelEngine", "TestGizmo")
};
class GameObject : public Object
{
    MIREL_CLASS(GameObject, Object, "MirelEngine", "GameObject")
};
class TextAsset : public Object
{
    MIREL_CLASS(TextAsset, Object, "MirelEngine", "TextAsset")
};
class Camera : public Behaviour
{
    MIREL_CLASS(Camera, Behaviour, "MirelEngine", "Camera")
};
// Named like an engine class in a later namespace: the first namespace wins.
class AudioCamera : public Behaviour
{
    MIREL_CLASS(AudioCamera, Behaviour, "MirelEngine.Audio", "Camera")
};
class MonoBehaviour : public Behaviour
{
    MIREL_CLASS(MonoBehaviour, Behaviour, "MirelEngine", "MonoBehaviour")
};
class ScriptableObject : public Object
{
    MIREL_CLASS(ScriptableObject, Object, "MirelEngine", "ScriptableObject")
};
class RenderTexture : public Object
{
    MIREL_CLASS(RenderTexture, Object, "MirelEngine", "RenderTexture")
};
class Collision : public System::Object
{
    MIREL_CLASS(Collision, System::Object, "MirelEngine", "Collision")
};
class BitStream : public System::Object
{
    MIREL_CLASS(BitStream, System::Object, "MirelEngine", "BitStream")
};
class NetworkMessageInfo : public System::Object
{
    MIREL_CLASS(NetworkMessageInfo, System::Object, "MirelEngine", "NetworkMessageInfo")
};
// Counts its calls, so that the start of the script manager can be seen to run it once.
class UnhandledExceptionHandler : public System::Object
{
    MIREL_CLASS(UnhandledExceptionHandler, System::Object, "MirelEngine", "UnhandledExceptionHandler")
    static inline int s_Registered = 0;
    static void RegisterUECatcher() { ++s_Registered; }
    MIREL_METHOD(RegisterUECatcher)
};
// A curve key as scripts pass it: time, value, inSlope, outSlope.
struct Keyframe
{
    MIREL_VALUE_TYPE(Keyframe, "MirelEngine", "Keyframe")
    MIREL_FIELD(float, time);
    MIREL_FIELD(float, value);
    MIREL_FIELD(float, inSlope);
    MIREL_FIELD(float, outSlope);
};
// Records what the log forwarder hands the managed log callback, from any thread.
class Application : public System::Object
{
    MIREL_CLASS(Application, System::Object, "MirelEngine", "Application")
public:
    struct LoggedEntry
    {
        std::string message;
        std::string stackTrace;
        int32_t type;
        bool isMainThread;
    };
    static void CallLogCallback(Ref<System::String> message, Ref<System::String> stackTrace, int32_t type,
                                bool isMainThread);
    MIREL_METHOD(CallLogCallback)
    static std::vector<LoggedEntry> TakeLogged();
};
// Records each batch of culling-group events it is sent.
class CullingGroup : public System::Object
{
    MIREL_CLASS(CullingGroup, System::Object, "MirelEngine", "CullingGroup")
public:
    // The native group, as the engine's class holds it.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);
    struct Batch
    {
        void* target;
        std::vector<std::vector<uint8_t>> events;
    };
    static void SendEvents(Ref<CullingGroup> group, System::IntPtr events, int32_t count);
    MIREL_METHOD(SendEvents)
    static std::vector<Batch> TakeSent();
};
} // namespace MonoTestEngine

namespace MonoTestGame
{
using Mirel::ScriptRuntime::Ref;
using MonoTestEngine::Enumerator;
using MonoTestEngine::MonoBehaviour;

// Update() declared before Update(int), and the other way round.
class UpdateFirst : public MonoBehaviour
{
    MIREL_CLASS(UpdateFirst, MonoBehaviour, "Game", "UpdateFirst")
    void Update() {}
    void Update(int32_t) {}
    MIREL_METHOD_SIG(Update, void (UpdateFirst::*)())
    MIREL_METHOD_SIG(Update, void (UpdateFirst::*)(int32_t))
};
class UpdateSecond : public MonoBehaviour
{
    MIREL_CLASS(UpdateSecond, MonoBehaviour, "Game", "UpdateSecond")
    void Update(int32_t) {}
    void Update() {}
    MIREL_METHOD_SIG(Update, void (UpdateSecond::*)(int32_t))
    MIREL_METHOD_SIG(Update, void (UpdateSecond::*)())
};

class BaseMover : public MonoBehaviour
{
    MIREL_CLASS(BaseMover, MonoBehaviour, "Game", "BaseMover")
    void Update() {}
};
class DerivedMover : public BaseMover
{
    MIREL_CLASS(DerivedMover, BaseMover, "Game", "DerivedMover")
    void Update() {}
};
// A static method of the name does not hide the base's instance method.
class StaticUpdater : public BaseMover
{
    MIREL_CLASS(StaticUpdater, BaseMover, "Game", "StaticUpdater")
    static void StaticUpdate() {}
    MIREL_MEMBER_(builder.template Method<&MirelSelf::StaticUpdate>("Update"))
};

class CoroutineStart : public MonoBehaviour
{
    MIREL_CLASS(CoroutineStart, MonoBehaviour, "Game", "CoroutineStart")
    Ref<Enumerator> Start() { return nullptr; }
};
class PlainStart : public MonoBehaviour
{
    MIREL_CLASS(PlainStart, MonoBehaviour, "Game", "PlainStart")
    void Start() {}
};
class CoroutineUpdate : public MonoBehaviour
{
    MIREL_CLASS(CoroutineUpdate, MonoBehaviour, "Game", "CoroutineUpdate")
    Ref<Enumerator> Update() { return nullptr; }
};

class Collides : public MonoBehaviour
{
    MIREL_CLASS(Collides, MonoBehaviour, "Game", "Collides")
    void OnCollisionEnter(Ref<MonoTestEngine::Collision>) {}
    void OnApplicationQuit() {}
};
// Value parameters are checked against their core classes, with or without a script manager.
class Pauses : public MonoBehaviour
{
    MIREL_CLASS(Pauses, MonoBehaviour, "Game", "Pauses")
    void OnApplicationPause(bool) {}
    void OnApplicationFocus(int32_t) {}
};
class CollidesTwice : public MonoBehaviour
{
    MIREL_CLASS(CollidesTwice, MonoBehaviour, "Game", "CollidesTwice")
    void OnCollisionEnter(Ref<MonoTestEngine::Collision>, int32_t) {}
};
// System.Object takes any parameter; a parameter where the message has none is refused.
class TakesObjects : public MonoBehaviour
{
    MIREL_CLASS(TakesObjects, MonoBehaviour, "Game", "TakesObjects")
    void OnCollisionEnter(Ref<System::Object>) {}
    void OnJointBreak(Ref<System::Object>) {}
    void OnApplicationPause(Ref<System::Object>) {}
    void OnApplicationQuit(Ref<System::Object>) {}
};
class RendersOne : public MonoBehaviour
{
    MIREL_CLASS(RendersOne, MonoBehaviour, "Game", "RendersOne")
    void OnRenderImage(Ref<MonoTestEngine::RenderTexture>) {}
    void OnSerializeNetworkView(Ref<MonoTestEngine::BitStream>) {}
};

class AbstractScript : public MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AbstractScript, MonoBehaviour, "Game", "AbstractScript")
    virtual void Act() = 0;
};
class NotAScript : public System::Object
{
    MIREL_CLASS(NotAScript, System::Object, "Game", "NotAScript")
};
class Settings : public MonoTestEngine::ScriptableObject
{
    MIREL_CLASS(Settings, MonoTestEngine::ScriptableObject, "Game", "Settings")
};

// Methods run on load record their calls here.
inline std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
class LoadHooksBase : public System::Object
{
    MIREL_CLASS(LoadHooksBase, System::Object, "Game", "LoadHooksBase")
    static void Inherited() { Calls().push_back("Inherited"); }
    MIREL_METHOD(Inherited)
};
class LoadHooks : public LoadHooksBase
{
    MIREL_CLASS(LoadHooks, LoadHooksBase, "Game", "LoadHooks")
    static void First() { Calls().push_back("First"); }
    static void Second() { Calls().push_back("Second"); }
    static void Throws()
    {
        Calls().push_back("Throws");
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("not now");
    }
    MIREL_METHOD(First)
    MIREL_METHOD(Second)
    MIREL_METHOD(Throws)
};

class Outer : public System::Object
{
    MIREL_CLASS(Outer, System::Object, "Game", "Outer")

public:
    class Inner : public System::Object
    {
        MIREL_NESTED_CLASS(Inner, System::Object, Outer, "Inner")
    };
};

void RegisterMonoTestAssembly(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace MonoTestGame
