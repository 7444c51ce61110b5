/*
 * Registers the types that replay playback uses with the script runtime, going from what it leans
 * on, through the sources and places of the copies, to the playback itself. Each type is
 * registered with the same image the caller passes, and nothing is returned. ReplayPlaybackState
 * is the one enum here and goes through RegisterEnum; the rest go through RegisterClass.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/Replay/Playback/ReplayKeptTypesProvider.h"
#include "Game/Replay/Playback/ReplayObjectPlayer.h"
#include "Game/Replay/Playback/ReplayPlaybackEngine.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Playback/ReplayPrefabLibrary.h"
#include "Game/Replay/Playback/ReplayRoots.h"
#include "Game/Replay/Recording/ReplayTarget.h"
#include "Game/Utilities/ListMigration.h"
#include "Game/Utilities/PlacementSettings.h"
#include "Game/Utilities/PrefabPlaceholder.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Replay/Playback/ReplayAudioLibrary.h"
#include "Game/Replay/Recording/ReplayObjectRecorder.h"

namespace Game
{
void RegisterGameReplayPlayerClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // What playback leans on: the game's pause flag and the prefabs nested in others.
    RegisterClass<GamePauseState>(image);
    RegisterClass<PrefabPlaceholder>(image);
    RegisterClass<ListMigration>(image);
    RegisterClass<PlacementSettings>(image);
    RegisterClass<DefaultEntryLookup>(image);
    // Where copies come from, where they go and what they keep.
    RegisterClass<ReplayPrefabEntry>(image);
    RegisterClass<ReplayPrefabLibrary>(image);
    RegisterClass<ReplayKeptTypesProvider>(image);
    RegisterClass<ReplaySceneAnchor>(image);
    RegisterClass<ReplayRoots>(image);
    // The playback itself.
    RegisterClass<ReplayObjectPlayer>(image);
    // The using-declaration above brings in RegisterClass alone, so the enum's registration has to
    // be written with its full namespace.
    Mirel::ScriptRuntime::RegisterEnum<ReplayPlaybackState>(image);
    RegisterClass<ReplayPlaybackEngine>(image);
    RegisterClass<ReplayPlayer>(image);
}
} // namespace Game
