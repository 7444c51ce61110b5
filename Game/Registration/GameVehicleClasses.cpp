#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Levels/Run/Stunts.h"
#include "Game/Online/Json.h"
#include "Game/Presentation/Destruction/VehicleCrashSensor.h"
#include "Game/Progress/SelectedLevel.h"
#include "Game/Vehicles/AirDrag.h"
#include "Game/Vehicles/Controls/FullThrottleInput.h"
#include "Game/Vehicles/Controls/VehicleInputRelay.h"
#include "Game/Vehicles/DestructionTrigger.h"
#include "Game/Vehicles/GroundSnapper.h"
#include "Game/Vehicles/SpeedAnimatorParameter.h"
#include "Game/Vehicles/VehicleAirControl.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleDamage.h"
#include "Game/Vehicles/VehicleMassExclusion.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleSmallParts.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Game/Vehicles/VehiclesSpawnedSource.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Online/AnalyticsEventReporter.h"

namespace Game
{
void RegisterGameVehicleClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Vehicles (the driving input is registered with the building input above): the destruction
    // trigger with the crash sensor and the placeholder, the mass-exclusion marker, air control, the vehicle body, and
    // the axle with the part it flings.
    Mirel::ScriptRuntime::RegisterClass<DestructionTrigger>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleCrashSensor>(image);
    Mirel::ScriptRuntime::RegisterClass<PlaceholderBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleMassExclusion>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleAirControl>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleBody>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleAxle>(image);
    Mirel::ScriptRuntime::RegisterClass<ImpactExplosion>(image);
    // The online services' JSON reader.
    Mirel::ScriptRuntime::RegisterClass<Online::JsonParser>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::Json>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::JsonWriter>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PluginJsonCodec>(image);

    // Vehicles: the wheels' contact and traction with the traction settings they read, the driving
    // input's relay, the input held at full throttle and the small vehicle parts.
    Mirel::ScriptRuntime::RegisterClass<IVehiclesSpawnedSource>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleRegistry>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleWheel>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleInputRelay>(image);
    Mirel::ScriptRuntime::RegisterClass<FullThrottleInput>(image);
    Mirel::ScriptRuntime::RegisterClass<GroundSnapper>(image);
    Mirel::ScriptRuntime::RegisterClass<SpeedAnimatorParameter>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleTuningValue>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleButton>(image);
    // Vehicles: the registry's vehicle sets and what it reads of the selected level.
    Mirel::ScriptRuntime::RegisterClass<VehicleSpawnEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<ISelectedLevel>(image);
    // Vehicles: the damage colour and the damage morpher.
    Mirel::ScriptRuntime::RegisterClass<VehicleDamageColor>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleDamageMorpher>(image);
    // The run's destruction score and stunt ledger: what they read of the vehicle registry, the
    // stunt records, the two components.
    Mirel::ScriptRuntime::RegisterClass<DestructionScore>(image);
    Mirel::ScriptRuntime::RegisterClass<Stunt>(image);
    Mirel::ScriptRuntime::RegisterClass<AirTimeStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<FlipStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<FrontFlipStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<BackFlipStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<TriggerStunt>(image);
    Mirel::ScriptRuntime::RegisterClass<StuntLedger>(image);
    // Vehicles: air drag on one body and on a whole vehicle.
    Mirel::ScriptRuntime::RegisterClass<AirDrag>(image);
    Mirel::ScriptRuntime::RegisterClass<AirDragGroup>(image);
}
} // namespace Game
