/*
 * A routine first waits for the injected input and then looks up the vehicle and the particle
 * system; from then on the per-frame update sets the emission rate from them.
 */
#include "Game/Presentation/Effects/ParticleEffectControl.h"

#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> ParticleEffectControlStart(Ref<ParticleEffectControl> control)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    co_yield Behaviour::AsRoutineStep(
        Behaviour::Combine2(Behaviour::Empty(), Behaviour::Inject<VehicleControlInput>(control, control->input)));
    // Both lookups follow the yield, so Update finds no particle system and does nothing until the
    // input is there.
    control->drive = control->GetComponentInParent<VehicleBody>();
    control->particles = control->GetComponent<ME::ParticleSystem>();
}
} // namespace

Ref<Tarnwell::DependencySet> ParticleEffectControl::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&ParticleEffectControlStart>(Ref<ParticleEffectControl>(this)).GetObject());
}

void ParticleEffectControl::Update()
{
    // Before the input is found, or without a system or a vehicle, there is nothing to switch.
    if (!ME::IsAlive(particles.Get()))
        return;
    ME::ParticleSystem::EmissionModule emission = particles->get_emission();
    // Written before the checks below, so their early return leaves the emission off instead of at
    // its last rate.
    emission.set_rate(ME::ParticleSystem::MinMaxCurve(0.0f));
    if (!ME::IsAlive(drive.Get()) || !drive->IsDriving() || !ME::IsAlive(input.Get()))
        return;
    // The buttons do not cancel each other: holding both also gives 15.
    if (input->get_forwardHeld() || input->get_backwardHeld())
        emission.set_rate(ME::ParticleSystem::MinMaxCurve(kActiveRate));
}

} // namespace Game
