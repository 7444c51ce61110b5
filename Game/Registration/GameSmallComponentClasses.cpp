#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/Input/FreeBuildToggle.h"
#include "Game/Levels/Startup/RateButton.h"
#include "Game/Persistence/Cloud/CloudContextSource.h"
#include "Game/UI/Scaling/SizeOverflowToggle.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameSmallComponentClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The developers' free-building toggle, the layout's overflow toggle and the rating dialog's
    // rate button.
    Mirel::ScriptRuntime::RegisterClass<FreeBuildToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<SizeOverflowToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<RateButton>(image);
    // The cloud sync's document store, context record and component base, and the context source.
    Mirel::ScriptRuntime::RegisterClass<Persistence::ICloudDocumentStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudContext>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudSyncBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::CloudContextSource>(image);
}
} // namespace Game
