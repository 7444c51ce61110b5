#include "Game/Persistence/FrameworkSwitches.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

Ref<SavedBool> FrameworkSwitches::get_RoutineDiagnostics()
{
    if (routineDiagnostics.IsNull())
        routineDiagnostics =
            SR::New<SavedBool>(Ref<System::String>(System::String::New(kRoutineDiagnosticsKey)), false);
    return routineDiagnostics;
}

Ref<SavedBool> FrameworkSwitches::get_PoolingEnabled()
{
    if (poolingEnabled.IsNull())
        poolingEnabled = SR::New<SavedBool>(Ref<System::String>(System::String::New(kPoolingEnabledKey)), true);
    return poolingEnabled;
}

} // namespace Tarnwell
