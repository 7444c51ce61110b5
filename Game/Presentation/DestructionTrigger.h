#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"

// A vehicle's destruction trigger, one per vehicle on its body or above it: whether it has
// exploded, and its two explosion events (the start, at once, and the explosion after its delay).
// Main thread.
namespace Game
{

using ExplosionHandler = Mirel::ScriptRuntime::Delegate<void()>;
using ExplosionEvent = Mirel::ScriptRuntime::Event<void()>;

class DestructionTrigger : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DestructionTrigger, MirelEngine::MonoBehaviour, "Game", "DestructionTrigger")

    MIREL_FIELD(bool, exploded) = false;

    bool get_exploded() const { return exploded; }
    MIREL_METHOD(get_exploded)

    MIREL_FIELD_F(ExplosionEvent, ExplosionStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ExplosionEvent, Exploded, Mirel::ScriptRuntime::kFieldPrivate);
    void add_ExplosionStarted(Mirel::ScriptRuntime::Ref<ExplosionHandler> handler) { ExplosionStarted += handler.Get(); }
    void remove_ExplosionStarted(Mirel::ScriptRuntime::Ref<ExplosionHandler> handler) { ExplosionStarted -= handler.Get(); }
    void add_Exploded(Mirel::ScriptRuntime::Ref<ExplosionHandler> handler) { Exploded += handler.Get(); }
    void remove_Exploded(Mirel::ScriptRuntime::Ref<ExplosionHandler> handler) { Exploded -= handler.Get(); }
    MIREL_METHOD(add_ExplosionStarted)
    MIREL_METHOD(remove_ExplosionStarted)
    MIREL_METHOD(add_Exploded)
    MIREL_METHOD(remove_Exploded)
};

} // namespace Game
