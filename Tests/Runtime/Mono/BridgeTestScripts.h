#pragma once

// Managed engine classes of a small "MirelEngine.dll", declared the way the engine API declares
// them, and the script manager's lookups over them: enough for the scripting bridge's tests.
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <string>

namespace BridgeTests
{
using Mirel::ScriptRuntime::Ref;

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

class Behaviour : public Component
{
    MIREL_CLASS(Behaviour, Component, "MirelEngine", "Behaviour")
};

class Camera : public Behaviour
{
    MIREL_CLASS(Camera, Behaviour, "MirelEngine", "Camera")
};

class MonoBehaviour : public Behaviour
{
    MIREL_CLASS(MonoBehaviour, Behaviour, "MirelEngine", "MonoBehaviour")
};

class ScriptableObject : public EngineObject
{
    MIREL_CLASS(ScriptableObject, EngineObject, "MirelEngine", "ScriptableObject")
};

// What the managed stack-trace helpers do in the current test.
struct StackTraceBehaviour
{
    bool extractThrows = false;
    bool postprocessThrows = false;
    std::string stackTrace = "Game.Mover:Update ()\n";
    int setProjectFolderCalls = 0;
};
StackTraceBehaviour& GetStackTraceBehaviour();

class StackTraceUtility : public System::Object
{
    MIREL_CLASS(StackTraceUtility, System::Object, "MirelEngine", "StackTraceUtility")

    static Ref<System::String> ExtractStackTrace();
    static Ref<System::String> PostprocessStacktrace(Ref<System::String> trace, bool stripEngineInternalInformation);
    static void ExtractStringFromExceptionInternal(Ref<System::Object> exception, Ref<System::String>& message,
                                                   Ref<System::String>& stackTrace);
    static void SetProjectFolder(Ref<System::String> folder);
    MIREL_METHOD(ExtractStackTrace)
    MIREL_METHOD(PostprocessStacktrace)
    MIREL_METHOD(ExtractStringFromExceptionInternal)
    MIREL_METHOD(SetProjectFolder)
};

class IScore
{
    MIREL_INTERFACE(IScore, "Game", "IScore")
    virtual int32_t Score() = 0;
    MIREL_METHOD(Score)

protected:
    ~IScore() = default;
};

// A script whose methods the invocation tests call.
class Mover : public MonoBehaviour, public IScore
{
    MIREL_CLASS(Mover, MonoBehaviour, "Game", "Mover")
    MIREL_IMPLEMENTS(IScore)

    int32_t Score() override { return 7; }
    void Explode(int32_t code);
    float Sum(float a, int32_t b) { return a + float(b); }
    bool IsPositive(int32_t value) { return value > 0; }
    MIREL_METHOD(Score)
    MIREL_METHOD(Explode)
    MIREL_METHOD(Sum)
    MIREL_METHOD(IsPositive)
    // More parameters than an argument set holds.
    static int32_t Eleven(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t);
    MIREL_METHOD(Eleven)
    static inline int s_ElevenCalls = 0;
};

class FastMover : public Mover
{
    MIREL_CLASS(FastMover, Mover, "Game", "FastMover")
};

// A script that happens to share an engine class's name.
class ScriptCamera : public MonoBehaviour
{
    MIREL_CLASS(ScriptCamera, MonoBehaviour, "Game", "Camera")
};

// A list of bytes whose enumerator gives more elements than its count says (extra of them): the
// conversions of notification values must trust neither alone.
class OverlongByteList final : public System::Object, public System::Collections::IList
{
    MIREL_CLASS(OverlongByteList, System::Object, "Game", "OverlongByteList")
    MIREL_IMPLEMENTS(System::Collections::IList)
    MIREL_FIELD_F(Ref<System::Collections::ArrayList>, m_Items, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_Count, Mirel::ScriptRuntime::kFieldPrivate);

    // count elements are reported; the enumerator gives count + extra bytes 1, 2, 3, ...
    static OverlongByteList* Make(int32_t count, int32_t extra);

    int32_t get_Count() override { return m_Count; }
    int32_t Add(Ref<System::Object>) override { return -1; }
    Ref<System::Object> get_Item(int32_t index) override { return m_Items->get_Item(index); }
    void set_Item(int32_t, Ref<System::Object>) override {}
    bool Contains(Ref<System::Object>) override { return false; }
    int32_t IndexOf(Ref<System::Object>) override { return -1; }
    void Insert(int32_t, Ref<System::Object>) override {}
    void Remove(Ref<System::Object>) override {}
    void RemoveAt(int32_t) override {}
    void Clear() override {}
    Ref<System::Collections::IEnumerator> GetEnumerator() override { return m_Items->GetEnumerator(); }
    MIREL_METHOD(get_Count)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(GetEnumerator)
};

// Starts the runtime and opens the test engine assembly once per process, and installs the script
// manager's lookups: class ids 1, 2, 4, 8, 20 and 114 have managed classes.
void EnsureBridgeTestRuntime();

} // namespace BridgeTests
