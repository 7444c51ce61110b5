#include "Game/Registration/GameClassAreas.h"

#include "Game/UI/Scaling/DeviceOverrides.h"
#include "Game/UI/Scaling/UiScaleSetters.h"
#include "Game/Vehicles/SetAirDrag.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameSetterClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // Per-device overrides and their entries.
    RegisterClass<Tarnwell::DeviceMaterialEntry>(image);
    RegisterClass<Tarnwell::DeviceVectorEntry>(image);
    RegisterClass<Tarnwell::DeviceScaleEntry>(image);
    RegisterClass<Tarnwell::AspectScaleEntry>(image);
    RegisterClass<Tarnwell::DevicePositionEntry>(image);
    RegisterClass<Tarnwell::AspectPositionEntry>(image);
    RegisterClass<Tarnwell::ScreenAnchorEntry>(image);
    RegisterClass<Tarnwell::DeviceFontEntry>(image);
    RegisterClass<Tarnwell::DeviceTextEntry>(image);
    RegisterClass<Tarnwell::DeviceOverrides>(image);
    // The setters of air drag and of the UI scale.
    RegisterClass<Tarnwell::SetAirDrag>(image);
    RegisterClass<Tarnwell::UiScaleSetterBase>(image);
    RegisterClass<Tarnwell::SetCanvasReferenceHeight>(image);
    RegisterClass<Tarnwell::SetUiScale>(image);
}
} // namespace Game
