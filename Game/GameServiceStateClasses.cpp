#include "Game/GameClassAreas.h"

#include "Game/Levels/Records/ProgressFigures.h"
#include "Game/UI/GestureRecords.h"
#include "Game/UI/ResultFormatters.h"
#include "Game/UI/ServiceRunState.h"
#include "Game/UI/SmallSceneComponents.h"
#include "Game/UI/TimeScalePause.h"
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
}
} // namespace Game
