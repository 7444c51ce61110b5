#include "Game/Vehicles/Controls/VehicleInputRelay.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> RelayStart(Ref<VehicleInputRelay> relay)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    co_yield Behaviour::AsRoutineStep(
        Behaviour::Combine1(Behaviour::Inject<InputSettingsHolder>(Ref<Behaviour>(relay.Get()), relay->inputSettings)));
    relay->SelectSource();
}
} // namespace

Ref<Tarnwell::DependencySet> VehicleInputRelay::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&RelayStart>(Ref<VehicleInputRelay>(this)).GetObject());
}

void VehicleInputRelay::SelectSource()
{
    // A missing settings holder is reported by the injection.
    source = inputSettings.IsNull() ? Ref<IDriveInput>() : inputSettings->SelectInputSource();
}

float VehicleInputRelay::Read(float (IDriveInput::*member)())
{
    // The settings log a kind without a source; the vehicle then stands still.
    if (source.IsNull())
        return 0.0f;
    return (source.Get()->*member)();
}

} // namespace Game
