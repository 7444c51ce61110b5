/*
 * Registers a mixed set of small components with the script runtime: cloud sync and save files,
 * console preferences, input and scene helpers, monitors and published prefab properties. One
 * function walks through the groups in order and passes the same assembly image to each
 * RegisterClass call. It neither branches nor stores anything, and no call uses a result of an
 * earlier one. The Persistence, Monitors and Published prefixes mark the larger groups, while
 * unprefixed names are found from namespace Game outwards.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/Input/FreeBuildToggle.h"
#include "Game/Levels/Startup/RateButton.h"
#include "Game/Persistence/Cloud/CloudContextSource.h"
#include "Game/Persistence/Cloud/CloudFileRoutines.h"
#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/Persistence/Cloud/LoopbackCloudStore.h"
#include "Game/Levels/Scene/CloudSyncSwitch.h"
#include "Game/Levels/Scene/RaycastOnlyGraphic.h"
#include "Game/Persistence/Cloud/CloudRecords.h"
#include "Game/Persistence/Cloud/CloudStore.h"
#include "Game/Persistence/Cloud/SaveFileChecksums.h"
#include "Game/Persistence/Cloud/SaveFileStore.h"
#include "Game/Persistence/KeyValue/XboxPrefsStore.h"
#include "Game/Presentation/Decorations/DeviceVariantSpawner.h"
#include "Game/Presentation/Decorations/SceneDecorations.h"
#include "Game/UI/Input/BackKeyButton.h"
#include "Game/UI/Input/TouchMarkerOverlay.h"
#include "Game/Utilities/RealTimeStopwatch.h"
#include "Game/Utilities/Monitors/ComponentMonitor.h"
#include "Game/Utilities/Monitors/LogHub.h"
#include "Game/Utilities/Monitors/Monitor.h"
#include "Game/Utilities/Monitors/MonitorComponents.h"
#include "Game/Utilities/Published/MemberPath.h"
#include "Game/Utilities/Published/PrefabBaseScript.h"
#include "Game/Utilities/Published/PublishedItems.h"
#include "Game/UI/Scaling/SizeOverflowToggle.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
// Each class is a template argument and not a string, so renaming or removing one stops this
// function from compiling until its line is changed too. A new type needs its header among the
// includes and one call in the group it belongs to. No type is named twice in this list, so search
// for the name before adding a line. There is no handler here: an exception from one call would
// leave the earlier types registered and the later ones not.
void RegisterGameSmallComponentClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The developers' free-building toggle, the layout's overflow toggle and the rating dialog's
    // rate button.
    Mirel::ScriptRuntime::RegisterClass<FreeBuildToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<SizeOverflowToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<RateButton>(image);
    // The cloud sync's document store, context record and component base, and the context source.
    Mirel::ScriptRuntime::RegisterClass<Persistence::ICloudDocumentStore>(image);
    // The Persistence prefix is relative to namespace Game, which encloses this function, so it
    // needs no leading Game::. The same holds for Monitors and Published further down.
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudContext>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudChange>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudTimeStamps>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudConflictFlag>(image);
    // The interfaces go through the same RegisterClass call as the concrete classes, as
    // IServiceControl does in RegisterGameServiceStateClasses. The other forms in use are
    // RegisterEnum, for AspectRatioKind, and RegisterGenericClass, for RenameEntryDialog and
    // DeleteEntryDialog.
    Mirel::ScriptRuntime::RegisterClass<Persistence::ICloudStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::ICloudOperation>(image);
    // The operation classes are registered one by one after ICloudOperation. Registering the
    // interface does not name them, so a further kind of operation needs its own line.
    Mirel::ScriptRuntime::RegisterClass<Persistence::CompletedCloudOperation>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudValueOperation>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::DocumentReadOperation>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::DocumentListOperation>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudDocumentRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudDocumentsPlugin>(image);
    // The stores are split between two groups: this one is listed with the records and operations,
    // and LoopbackCloudStore comes later with its own operation class. Both follow ICloudStore.
    Mirel::ScriptRuntime::RegisterClass<Persistence::OfflineCloudStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::ViewHiddenReceiver>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudStorageHelper>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudFileRoutines>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudSyncBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudContextSource>(image);
    // The save-file store's root and listing, and the save files' digests.
    Mirel::ScriptRuntime::RegisterClass<Persistence::SaveFileStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::SaveFileChecksums>(image);
    // The loopback provider, the transfer worker and the sync component with its switch.
    Mirel::ScriptRuntime::RegisterClass<Persistence::LoopbackCloudOperation>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::LoopbackCloudStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::LocalFileLister>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudTransferWorker>(image);
    // ConflictChoice is registered as a class, not through the RegisterEnum call that
    // AspectRatioKind gets in RegisterGameScrollClasses.
    Mirel::ScriptRuntime::RegisterClass<Persistence::ConflictChoice>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudSync>(image);
    // This line and the next leave the Persistence namespace, though CloudSync just above is in
    // it. Both classes have their headers under Game/Levels/Scene.
    Mirel::ScriptRuntime::RegisterClass<CloudSyncSwitch>(image);
    Mirel::ScriptRuntime::RegisterClass<RaycastOnlyGraphic>(image);
    // The console variant's key/value preferences: entries, model, serializer, file store, store.
    Mirel::ScriptRuntime::RegisterClass<Persistence::XboxPrefsBoolEntry>(image);
    // Bool, string, int and float entries are four separate classes, so a fifth value type would
    // need its own entry class and its own line here. With the model, serializer, file store and
    // store, the group comes to eight calls.
    Mirel::ScriptRuntime::RegisterClass<Persistence::XboxPrefsStringEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::XboxPrefsIntEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::XboxPrefsFloatEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::XboxPrefsModel>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::XboxPrefsSerializer>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::XboxPrefsFileStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::XboxPrefsStore>(image);
    // The touch marker overlay, the scene decorations, the device-dependent spawner, the real-time
    // stopwatch and the tab-separated table.
    Mirel::ScriptRuntime::RegisterClass<TouchMarkerOverlay>(image);
    // The back key's buttons and the button that ends the game.
    Mirel::ScriptRuntime::RegisterClass<BackKeyButton>(image);
    Mirel::ScriptRuntime::RegisterClass<QuitGameButton>(image);
    // The group that began with TouchMarkerOverlay resumes here, after the two buttons, and runs
    // to RealTimeStopwatch.
    Mirel::ScriptRuntime::RegisterClass<PrefabScatterBobber>(image);
    Mirel::ScriptRuntime::RegisterClass<RandomSpinner>(image);
    Mirel::ScriptRuntime::RegisterClass<EnabledFlagComponent>(image);
    Mirel::ScriptRuntime::RegisterClass<DeviceVariantSpawner>(image);
    Mirel::ScriptRuntime::RegisterClass<RealTimeStopwatch>(image);
    // The authoring tools' monitor components, their graphs and the log hub.
    Mirel::ScriptRuntime::RegisterClass<Monitors::MonitorEvent>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::MonitorChannel>(image);
    // The class Monitor lives inside the namespace Monitors; the two names differ by one letter,
    // and both are needed to reach it.
    Mirel::ScriptRuntime::RegisterClass<Monitors::Monitor>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::MonitorRegistry>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::LogHub>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::MonitorQuantity>(image);
    // Five specific monitors follow, from AudioSourceMonitor to TransformMonitor. Rigidbody and
    // Rigidbody2D have a class each, so a change to one registration leaves the other as it is.
    Mirel::ScriptRuntime::RegisterClass<Monitors::AudioSourceMonitor>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::LogMonitor>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::RigidbodyMonitor>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::Rigidbody2DMonitor>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::TransformMonitor>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::MonitorEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<Monitors::MonitorMemberCatalogue>(image);
    // ComponentMonitor comes after MonitorEntry and MonitorMemberCatalogue and is a separate class
    // from the five specific monitors.
    Mirel::ScriptRuntime::RegisterClass<Monitors::ComponentMonitor>(image);
    // Published prefab properties, their member paths and the prefab root scripts.
    Mirel::ScriptRuntime::RegisterClass<Published::ActiveStateProxy>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::MemberPathStep>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::MemberPath>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::PublishedItem>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::PublishedProperty>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::PublishedGroup>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::PublishedItemSet>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::ObjectLink>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::ObjectLinkTable>(image);
    // Overrides of objects, components and values are three classes, and PrefabOverrideSet is a
    // fourth with its own call. A new kind of override has to be added beside them, since
    // registering the set names none of the three.
    Mirel::ScriptRuntime::RegisterClass<Published::PrefabObjectOverride>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::PrefabComponentOverride>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::PrefabValueOverride>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::PrefabOverrideSet>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::HideFlagBits>(image);
    // The base script, the root script and the base state are registered separately, and they end
    // the list.
    Mirel::ScriptRuntime::RegisterClass<Published::PrefabBaseScript>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::PrefabRootScript>(image);
    Mirel::ScriptRuntime::RegisterClass<Published::PrefabBaseState>(image);
}
} // namespace Game
