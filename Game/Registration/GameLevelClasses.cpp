#include "Game/Registration/GameClassAreas.h"

#include "Game/Progress/BridgeEntry.h"
#include "Game/Levels/Flow/GameFlowGate.h"
#include "Game/LevelState/LevelObjectRegistry.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Levels/Records/LevelService.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/LevelState/LevelsBySceneName.h"
#include "Game/LevelState/PendingRequestSource.h"
#include "Game/Progress/ReplayEntry.h"
#include "Game/Progress/WorldRecord.h"
#include "Game/Persistence/SavedEntries.h"
#include "Game/Utilities/Atlas/TexturePacker.h"
#include "Game/Utilities/GameUtility.h"
#include "Game/Utilities/Logging/DebugLog.h"
#include "Game/Utilities/Logging/LogConsole.h"
#include "Game/Utilities/Logging/LogReport.h"
#include "Game/Utilities/Service/DictionaryMapper.h"
#include "Game/Utilities/Service/JsonText.h"
#include "Game/Utilities/Service/ServiceBridge.h"
#include "Game/Utilities/Service/ServiceBridgeVariants.h"
#include "Game/Utilities/Service/ServiceRecords.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Framework/Localization/LocalizationService.h"

namespace Game
{
void RegisterGameLevelClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Utilities: the service bridge's compact JSON codec, the base of the mappers' records and the
    // service records.
    Mirel::ScriptRuntime::RegisterClass<JsonTextParser>(image);
    Mirel::ScriptRuntime::RegisterClass<JsonTextWriter>(image);
    Mirel::ScriptRuntime::RegisterClass<JsonText>(image);
    Mirel::ScriptRuntime::RegisterClass<DictionaryMapper>(image);
    Mirel::ScriptRuntime::RegisterClass<DetailPair>(image);
    Mirel::ScriptRuntime::RegisterClass<EntryRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<ItemRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<EntriesEvent>(image);
    Mirel::ScriptRuntime::RegisterClass<ItemsEvent>(image);
    Mirel::ScriptRuntime::RegisterClass<DetailEvent>(image);
    Mirel::ScriptRuntime::RegisterClass<ItemEvent>(image);
    Mirel::ScriptRuntime::RegisterClass<PairRequest>(image);
    Mirel::ScriptRuntime::RegisterClass<OperationResult>(image);
    Mirel::ScriptRuntime::RegisterClass<FlagRequest>(image);
    Mirel::ScriptRuntime::RegisterClass<TextRequest>(image);
    Mirel::ScriptRuntime::RegisterClass<TextListRequest>(image);
    Mirel::ScriptRuntime::RegisterClass<TextRecord>(image);
    // Utilities: the platform service bridge, its dispatcher and its three variants.
    Mirel::ScriptRuntime::RegisterClass<ServiceCallback>(image);
    Mirel::ScriptRuntime::RegisterClass<DetailEventAdapter>(image);
    Mirel::ScriptRuntime::RegisterClass<ItemEventAdapter>(image);
    Mirel::ScriptRuntime::RegisterClass<EntriesEventAdapter>(image);
    Mirel::ScriptRuntime::RegisterClass<ItemsEventAdapter>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeLogger>(image);
    Mirel::ScriptRuntime::RegisterClass<NativeTextCallback>(image);
    Mirel::ScriptRuntime::RegisterClass<ServiceDispatcher>(image);
    Mirel::ScriptRuntime::RegisterClass<ServiceBridge>(image);
    Mirel::ScriptRuntime::RegisterClass<StubServiceBridge>(image);
    Mirel::ScriptRuntime::RegisterClass<StubBridgeHolder>(image);
    Mirel::ScriptRuntime::RegisterClass<CallbackServiceBridge>(image);
    Mirel::ScriptRuntime::RegisterClass<SingletonServiceBridge>(image);
    // Utilities: the texture atlas packer.
    Mirel::ScriptRuntime::RegisterEnum<FreeRectChoice>(image);
    Mirel::ScriptRuntime::RegisterClass<PackedTexture>(image);
    Mirel::ScriptRuntime::RegisterClass<TexturePacker>(image);

    // Utilities: the game's own small helpers.
    Mirel::ScriptRuntime::RegisterClass<GameUtility>(image);
    // The debug console's defaults and log processing and the audio toolkit's playlist record.
    Mirel::ScriptRuntime::RegisterClass<LogEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<LogFiles>(image);
    Mirel::ScriptRuntime::RegisterClass<LogStore>(image);
    Mirel::ScriptRuntime::RegisterEnum<LogReportKind>(image);
    Mirel::ScriptRuntime::RegisterClass<LogReport>(image);
    Mirel::ScriptRuntime::RegisterClass<LogConsole>(image);
    Mirel::ScriptRuntime::RegisterClass<DebugLog>(image);
    // Levels and game flow: the gate and the level service (the framework registers the localized
    // text).
    Mirel::ScriptRuntime::RegisterClass<GameFlowGate>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelService>(image);
    // Levels and game flow: the level state machine and what it reads of the loader and registry.
    Mirel::ScriptRuntime::RegisterEnum<LevelState>(image);
    Mirel::ScriptRuntime::RegisterClass<IPendingRequestSource>(image);
    Mirel::ScriptRuntime::RegisterClass<ILevelsBySceneName>(image);
    Mirel::ScriptRuntime::RegisterClass<StateTransitionListener>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelStateMachine>(image);
    // Levels and game flow: the level's objects of one component type.
    Mirel::ScriptRuntime::RegisterClass<LevelObjectRegistry>(image);
    // Levels and game flow: the saved bridge and replay entries with what the registry reads of
    // their file stores, the world record and the level registry (the level record and its goals
    // are registered with the goal views below); the saved entries' and their stores' bases first.
    Mirel::ScriptRuntime::RegisterGenericClass<SavedEntry>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SavedEntryStore>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<IBridgeEntryFiles>(image);
    Mirel::ScriptRuntime::RegisterClass<ReplayEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<IReplayEntryFiles>(image);
    Mirel::ScriptRuntime::RegisterClass<WorldRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelRegistry>(image);
}
} // namespace Game
