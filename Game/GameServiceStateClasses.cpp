#include "Game/GameClassAreas.h"

#include "Game/UI/ServiceRunState.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameServiceStateClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The service-control interface, the run state over the framework's facade and the null control.
    Mirel::ScriptRuntime::RegisterClass<IServiceControl>(image);
    Mirel::ScriptRuntime::RegisterClass<ServiceRunState>(image);
    Mirel::ScriptRuntime::RegisterClass<NullServiceControl>(image);
}
} // namespace Game
