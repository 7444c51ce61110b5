#include "Game/Registration/GameClassAreas.h"

#include "Game/Progress/ProgressFigures.h"
#include "Game/Replay/Video/PreferenceToggle.h"
#include "Game/Replay/Video/RecordingProviders.h"
#include "Game/Replay/Video/RecordingWrapper.h"
#include "Game/UI/ConfigRecord.h"
#include "Game/UI/FrameRateReadout.h"
#include "Game/UI/Input/BuildDragLog.h"
#include "Game/UI/Input/BuildDragRecognizer.h"
#include "Game/UI/Input/GestureRecords.h"
#include "Game/UI/Input/HoldRecognizer.h"
#include "Game/UI/Input/PointCloudRecognizer.h"
#include "Game/UI/Lists/ImageEntries.h"
#include "Game/UI/ServiceRunState.h"
#include "Game/UI/SmallSceneComponents.h"
#include "Game/UI/Text/ResultFormatters.h"
#include "Game/UI/TimeScalePause.h"
#include "Game/UI/TypeInspection.h"
#include "Game/UI/TypeListHolder.h"
#include "Game/Utilities/TextTable.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameServiceStateClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The service-control interface, the run state over the framework's facade and the null control.
    Mirel::ScriptRuntime::RegisterClass<IServiceControl>(image);
    Mirel::ScriptRuntime::RegisterClass<ServiceRunState>(image);
    Mirel::ScriptRuntime::RegisterClass<NullServiceControl>(image);
    // The pause of game time while the playback is paused.
    Mirel::ScriptRuntime::RegisterClass<TimeScalePause>(image);
    // The result texts with the least of the progress figures they show.
    Mirel::ScriptRuntime::RegisterClass<ProgressTotals>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelProgress>(image);
    Mirel::ScriptRuntime::RegisterClass<Statistic1Formatter>(image);
    Mirel::ScriptRuntime::RegisterClass<Statistic2Formatter>(image);
    Mirel::ScriptRuntime::RegisterClass<Statistic3Formatter>(image);
    Mirel::ScriptRuntime::RegisterClass<Statistic4Formatter>(image);
    Mirel::ScriptRuntime::RegisterClass<Statistic5Formatter>(image);
    Mirel::ScriptRuntime::RegisterClass<ProgressTotalFormatter>(image);
    Mirel::ScriptRuntime::RegisterClass<CompletedLevelsFormatter>(image);
    // The children's activation, the orbiting follower and the duplicate remover.
    Mirel::ScriptRuntime::RegisterClass<ChildActivation>(image);
    Mirel::ScriptRuntime::RegisterClass<OrbitFollower>(image);
    Mirel::ScriptRuntime::RegisterClass<DuplicateRemover>(image);
    // The gesture records.
    Mirel::ScriptRuntime::RegisterClass<PlainGesture>(image);
    Mirel::ScriptRuntime::RegisterClass<ValuePairGesture>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildDragGesture>(image);
    // The game's own recognizers on the gesture kit: the build drag, the hold and drawn shapes.
    Mirel::ScriptRuntime::RegisterClass<BuildDragRecognizer>(image);
    Mirel::ScriptRuntime::RegisterClass<HoldGesture>(image);
    Mirel::ScriptRuntime::RegisterClass<HoldRecognizer>(image);
    Mirel::ScriptRuntime::RegisterClass<PointCloudGesture>(image);
    Mirel::ScriptRuntime::RegisterClass<PointCloudRecognizer>(image);
    // The test level's log of the build drag's events.
    Mirel::ScriptRuntime::RegisterClass<BuildDragLog>(image);
    // The frames-per-second label of the developers' tools.
    Mirel::ScriptRuntime::RegisterClass<FrameRateReadout>(image);
    // The recording back end's switch: the toggle of the preference, the chooser, and the least of
    // the recording object and its provider components that they drive.
    Mirel::ScriptRuntime::RegisterClass<RecordingProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<DefaultRecordingProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<FirstAlternativeProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<SecondAlternativeProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<RecordingWrapper>(image);
    Mirel::ScriptRuntime::RegisterClass<PreferenceToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<ProviderChooser>(image);
    // The picture entries, the configuration record with the key-table read under it, and the
    // list of component types kept in stripped builds; the type queries of generic code.
    Mirel::ScriptRuntime::RegisterClass<ImageEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<ImageEntrySelector>(image);
    Mirel::ScriptRuntime::RegisterClass<TextTable>(image);
    Mirel::ScriptRuntime::RegisterClass<ConfigRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<TypeListHolder>(image);
    Mirel::ScriptRuntime::RegisterClass<TypeInspection>(image);
}
} // namespace Game
