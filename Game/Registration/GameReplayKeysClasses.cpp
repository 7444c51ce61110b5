#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Replay/Playback/ReplayAudioLibrary.h"
#include "Game/Replay/Recording/ReplayComponentRecorders.h"
#include "Game/Replay/Recording/ReplayObjectRecorder.h"
#include "Game/Replay/Recording/ReplaySettings.h"
#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "Game/Replay/ReplayKeys.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Bridge/Parts/StressDisplay.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Vehicles/VehicleDamage.h"

namespace Game
{
void RegisterGameReplayKeysClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // The replay's keyframe helpers, its settings and the audio clips its playback finds by name.
    RegisterClass<ReplayKeys>(image);
    RegisterClass<ReplaySettings>(image);
    RegisterClass<ReplayAudioEntry>(image);
    RegisterClass<ReplayAudioLibrary>(image);
    // The toggle the toggle recorder reads and drives.
    RegisterClass<ReplayToggleCondition>(image);
    RegisterClass<ReplayToggleBehaviour>(image);
    // The component recorders in their order (their generic base is the framework's) and the set of
    // one object.
    RegisterClass<IReplayComponentRecorder>(image);
    RegisterClass<ReplayGameObjectRecorder>(image);
    RegisterClass<ReplayTransformRecorder>(image);
    RegisterClass<ReplayBridgePartRecorder>(image);
    RegisterClass<ReplayRendererRecorder>(image);
    RegisterClass<ReplayUITextRecorder>(image);
    RegisterClass<ReplayBlendShapeRecorder>(image);
    RegisterClass<ReplayParticleSystemRecorder>(image);
    RegisterClass<ReplayVehicleDamageRecorder>(image);
    RegisterClass<ReplayToggleRecorder>(image);
    RegisterClass<ReplayAudioSourceRecorder>(image);
    RegisterClass<ReplayObjectRecorder>(image);
}
} // namespace Game
