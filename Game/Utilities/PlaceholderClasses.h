#pragma once

#include "ScriptAPI/Core/Component.h"

// Two classes without behaviour. SceneAnchor is a component without fields or operations that a
// scene puts on an object only to mark it (an empty object that groups others, say); nothing in
// the code creates it or derives from it. EmptyRecord is a plain class with nothing in it, created
// by nothing in the code. The rest are types that scenes or old call sites may name but that do
// nothing on this platform: a native service's six calls, a service object, a set of ten
// operations and three script components. Main thread only.
namespace Game
{

class SceneAnchor final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SceneAnchor, MirelEngine::MonoBehaviour, "Game", "SceneAnchor")
    SceneAnchor() : MirelEngine::MonoBehaviour() {}
};

class EmptyRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EmptyRecord, System::Object, "Game", "EmptyRecord")
    EmptyRecord() = default;
};

// The native calls of a service this platform lacks: each answers as if nothing were there.
class InertNativeCalls final : public System::Object
{
    MIREL_CLASS(InertNativeCalls, System::Object, "Game", "InertNativeCalls")
    static int32_t GetPendingCount() { return 0; }
    static System::IntPtr GetContext() { return System::IntPtr{}; }
    static System::IntPtr GetHandle() { return System::IntPtr{}; }
    static void Start() {}
    static void Stop() {}
    static void Clear() {}
    MIREL_METHOD(GetPendingCount)
    MIREL_METHOD(GetContext)
    MIREL_METHOD(GetHandle)
    MIREL_METHOD(Start)
    MIREL_METHOD(Stop)
    MIREL_METHOD(Clear)
};

class InertServiceObject final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InertServiceObject, System::Object, "Game", "InertServiceObject")
    InertServiceObject() = default;
    void Run() {}
    MIREL_METHOD(Run)
};

class EmptyOperationSet final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EmptyOperationSet, System::Object, "Game", "EmptyOperationSet")
    EmptyOperationSet() = default;
    void Operation0() {}
    void Operation1() {}
    void Operation2() {}
    void Operation3() {}
    void Operation4() {}
    void Operation5() {}
    void Operation6() {}
    void Operation7() {}
    void Operation8() {}
    void Operation9() {}
    MIREL_METHOD(Operation0)
    MIREL_METHOD(Operation1)
    MIREL_METHOD(Operation2)
    MIREL_METHOD(Operation3)
    MIREL_METHOD(Operation4)
    MIREL_METHOD(Operation5)
    MIREL_METHOD(Operation6)
    MIREL_METHOD(Operation7)
    MIREL_METHOD(Operation8)
    MIREL_METHOD(Operation9)
};

class EmptyScriptComponent final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EmptyScriptComponent, MirelEngine::MonoBehaviour, "Game", "EmptyScriptComponent")
    EmptyScriptComponent() : MirelEngine::MonoBehaviour() {}
};

class EmptyScriptComponentB final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EmptyScriptComponentB, MirelEngine::MonoBehaviour, "Game", "EmptyScriptComponentB")
    EmptyScriptComponentB() : MirelEngine::MonoBehaviour() {}
};

class EmptyScriptComponentC final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EmptyScriptComponentC, MirelEngine::MonoBehaviour, "Game", "EmptyScriptComponentC")
    EmptyScriptComponentC() : MirelEngine::MonoBehaviour() {}
};

} // namespace Game
