#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"

// What destroys a vehicle or an object: the destruction trigger, pulled once, raises Triggered at
// once and Exploding after its delay of scaled game time; everything visible is done by the
// components that listen. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using ExplosionHandler = Mirel::ScriptRuntime::Delegate<void()>;
using ExplosionEvent = Mirel::ScriptRuntime::Event<void()>;

class DestructionTrigger : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DestructionTrigger, MirelEngine::MonoBehaviour, "Game", "DestructionTrigger")

    // The delayed call that raises Exploding.
    static constexpr const char* kExplodingMethod = "RaiseExploding";
    static constexpr const char* kExplosionDisabledWarning = "Explosion disabled on this destruction trigger";

    MIREL_FIELD(bool, m_IsTriggered) = false;
    MIREL_FIELD(bool, m_ExplosionDisabled) = false;
    MIREL_FIELD(float, m_Delay) = 2.0f;
    MIREL_FIELD_F(ExplosionEvent, Exploding, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ExplosionEvent, Triggered, Mirel::ScriptRuntime::kFieldPrivate);

    void AddExplodingHandler(Ref<ExplosionHandler> handler) { Exploding += handler.Get(); }
    void RemoveExplodingHandler(Ref<ExplosionHandler> handler) { Exploding -= handler.Get(); }
    void AddTriggeredHandler(Ref<ExplosionHandler> handler) { Triggered += handler.Get(); }
    void RemoveTriggeredHandler(Ref<ExplosionHandler> handler) { Triggered -= handler.Get(); }
    MIREL_METHOD(AddExplodingHandler)
    MIREL_METHOD(RemoveExplodingHandler)
    MIREL_METHOD(AddTriggeredHandler)
    MIREL_METHOD(RemoveTriggeredHandler)

    bool get_IsTriggered() const { return m_IsTriggered; }
    void set_IsTriggered(bool value) { m_IsTriggered = value; }
    MIREL_METHOD(get_IsTriggered)
    MIREL_METHOD(set_IsTriggered)

    // Once: Triggered at once, Exploding after the delay. The explosion is scheduled even while
    // nobody listens to it yet, so that a listener that subscribes before the delay ends hears it.
    void Trigger();
    void RaiseExploding();
    MIREL_METHOD(Trigger)
    MIREL_METHOD(RaiseExploding)
};

} // namespace Game
