#pragma once

#include "Game/Framework/Utilities/Diagnostics/Assert.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/System/ManagedThreading.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

// One component for the whole program, made on demand on a new game object that survives scene
// loads. One component class serves: asking for another while the first lives fails. Nothing is
// made once the application quits. The creation is under a monitor and the quitting flag is read
// with a full barrier, but the engine calls inside must still come from the main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class PersistentSingleton final : public System::Object
{
    MIREL_CLASS(PersistentSingleton, System::Object, "Tarnwell", "PersistentSingleton")

    // Appended to the component class's simple name to name the game object.
    static constexpr const char* kNameSuffix = " (Persistent)";

    MIREL_STATIC_FIELD_F(Ref<MirelEngine::Object>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<System::Type>, lookupType, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, quitting, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<System::Object>, lockObject, Mirel::ScriptRuntime::kFieldPrivate);

    // The component, made when there is none live; null once quitting. A live component of another
    // class raises InvalidCastException.
    template <class T>
    static Ref<T> Instance()
    {
        if (IsQuitting())
            return nullptr;
        if (MirelEngine::EngineObjectIsAlive(instance))
            return Cast<T>(instance);
        const Ref<System::Type> type = Mirel::ScriptRuntime::TypeOf<T>();
        {
            System::Threading::MonitorScope scope(LockObject());
            CheckLookupType(type);
            if (!MirelEngine::EngineObjectIsAlive(instance))
            {
                lookupType = type;
                Ref<MirelEngine::GameObject> host(Mirel::ScriptRuntime::New<MirelEngine::GameObject>());
                instance = Ref<MirelEngine::Object>(host->AddComponent(type).Get());
                NameAndKeep(host, type);
            }
        }
        return Cast<T>(instance);
    }

    static bool IsQuitting() { return __atomic_load_n(&quitting, __ATOMIC_SEQ_CST); }
    // Set when the application quits; cleared only when the program starts.
    static void SetQuitting() { __atomic_store_n(&quitting, true, __ATOMIC_SEQ_CST); }
    MIREL_METHOD(IsQuitting)
    MIREL_METHOD(SetQuitting)

private:
    static Ref<System::Object> LockObject();
    static void CheckLookupType(Ref<System::Type> type);
    static void NameAndKeep(Ref<MirelEngine::GameObject> host, Ref<System::Type> type);

    template <class T>
    static Ref<T> Cast(const Ref<MirelEngine::Object>& object)
    {
        Ref<T> typed = Mirel::ScriptRuntime::RefCast<T>(object);
        if (typed.IsNull())
            Mirel::ScriptRuntime::Raise<System::InvalidCastException>();
        return typed;
    }
};

} // namespace Tarnwell
