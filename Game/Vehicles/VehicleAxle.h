#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"

// A wheel's axle: sits on the object that carries the wheel's breakable joint and turns the
// engine's joint-break message into AxleBroken with the break force. ImpactExplosion makes the
// object it sits on a free body flung upwards when the axle breaks. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using AxleBrokenHandler = Mirel::ScriptRuntime::Delegate<void(float)>;
using AxleBrokenEvent = Mirel::ScriptRuntime::Event<void(float)>;

class VehicleAxle : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(VehicleAxle, MirelEngine::MonoBehaviour, "Game", "VehicleAxle")

    MIREL_FIELD_F(AxleBrokenEvent, AxleBroken, Mirel::ScriptRuntime::kFieldPrivate);

    void add_AxleBroken(Ref<AxleBrokenHandler> handler) { AxleBroken += handler.Get(); }
    void remove_AxleBroken(Ref<AxleBrokenHandler> handler) { AxleBroken -= handler.Get(); }
    MIREL_METHOD(add_AxleBroken)
    MIREL_METHOD(remove_AxleBroken)

    // The engine's joint-break message.
    void OnJointBreak(float breakForce) { AxleBroken.Raise(breakForce); }
    MIREL_METHOD(OnJointBreak)
};

class ImpactExplosion : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ImpactExplosion, Tarnwell::InjectableBehaviour, "Game", "ImpactExplosion")
    ImpactExplosion() : InjectableBehaviour() {}

    // The push: force, radius and upwards modifier of the explosion at the object's own position.
    static constexpr float kForce = 10.0f;
    static constexpr float kRadius = 5.0f;
    static constexpr float kUpwardsModifier = 3.0f;

    // Looked up by type and axleName.
    MIREL_FIELD(Ref<VehicleAxle>, axle);
    // The name of the object holding the axle; empty: the first axle found.
    MIREL_FIELD(Ref<System::String>, axleName);

    // After injection Explode listens to the axle.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void Subscribe();
    MIREL_METHOD(Subscribe)
    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)

    // A convex mesh collider and a body for the object, pushed by an explosion at its position.
    void Explode(float breakForce);
    MIREL_METHOD(Explode)
};

} // namespace Game
