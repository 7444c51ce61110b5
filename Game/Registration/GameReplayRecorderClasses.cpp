#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Replay/Recording/ReplayRecorder.h"
#include "Game/Replay/Recording/ReplayRecordingEngine.h"
#include "Game/Replay/Recording/ReplayTarget.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Persistence/ReplayMessages.h"
#include "Game/Replay/Recording/ReplayObjectRecorder.h"
#include "Game/Replay/ReplayClip.h"

namespace Game
{
void RegisterGameReplayRecorderClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    using Mirel::ScriptRuntime::RegisterEnum;
    // What the game's components implement to take part in replays.
    RegisterEnum<ReplayParentKind>(image);
    RegisterClass<IReplayTarget>(image);
    RegisterClass<IReplayable>(image);
    // The recording: its engine with one recorded object per game object, and the controller.
    RegisterEnum<ReplayRecordingState>(image);
    RegisterClass<ReplayRecordedObject>(image);
    RegisterClass<ReplayRecordingEngine>(image);
    RegisterClass<ReplayRecorder>(image);
}
} // namespace Game
