#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"

// The object that carries a wheel's breakable joint: the engine's joint-break message becomes
// AxleBroken with the break force. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using AxleBrokenHandler = Mirel::ScriptRuntime::Delegate<void(float)>;
using AxleBrokenEvent = Mirel::ScriptRuntime::Event<void(float)>;

class VehicleAxle : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleAxle, MirelEngine::MonoBehaviour, "Game", "VehicleAxle")
    VehicleAxle() = default;

    MIREL_FIELD_F(AxleBrokenEvent, AxleBroken, Mirel::ScriptRuntime::kFieldPrivate);

    void add_AxleBroken(Ref<AxleBrokenHandler> handler) { AxleBroken += handler.Get(); }
    void remove_AxleBroken(Ref<AxleBrokenHandler> handler) { AxleBroken -= handler.Get(); }
    MIREL_METHOD(add_AxleBroken)
    MIREL_METHOD(remove_AxleBroken)

    void OnJointBreak(float breakForce) { AxleBroken.Raise(breakForce); }
    MIREL_METHOD(OnJointBreak)
};

} // namespace Game
