/*
 * Asks the injection for the control input that the schemes' axis queries read.
 */
#include "Game/Vehicles/Controls/VehicleControlSchemes.h"

namespace Game
{

Ref<Tarnwell::DependencySet> VehicleControlSchemeBase::DeclareDependencies()
{
    return Inject<VehicleControlInput>(Ref<VehicleControlSchemeBase>(this), controlInput);
}

} // namespace Game
