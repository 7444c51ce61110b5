#include "Game/Registration/GameClassAreas.h"

#include "Game/UI/Lists/ScrollPaging.h"
#include "Game/UI/Lists/SequenceDecoration.h"
#include "Game/UI/Scaling/ScreenAspect.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameScrollClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The level screens' scroll paging, centring and stop on show, and their looping decoration.
    Mirel::ScriptRuntime::RegisterClass<ScrollPaging>(image);
    Mirel::ScriptRuntime::RegisterClass<ScrollToEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<ScrollStopOnShow>(image);
    Mirel::ScriptRuntime::RegisterClass<SequenceDecoration>(image);
    // The screen's aspect and the backdrop stretched to the camera's.
    Mirel::ScriptRuntime::RegisterEnum<AspectRatioKind>(image);
    Mirel::ScriptRuntime::RegisterClass<ScreenAspect>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraAspectScaler>(image);
}
} // namespace Game
