/*
 * Makes the five setting records on the first access through an accessor; this gives each record
 * its key only, and the record's own Get reads the stored value later.
 */
#include "Game/Framework/Persistence/FrameworkSwitches.h"

namespace Tarnwell
{
namespace
{
Ref<System::String> Key(const char* key)
{
    return Ref<System::String>(System::String::New(key));
}
} // namespace

void FrameworkSwitches::EnsureInitialized()
{
    if (initialized)
        return;
    ReservedFlag1 = SavedBool(Key(kReservedFlag1Key));
    ReservedText = SavedString(Key(kReservedTextKey));
    PoolingEnabled = SavedBool(Key(kPoolingEnabledKey));
    RoutineDiagnostics = SavedBool(Key(kRoutineDiagnosticsKey));
    ReservedFlag2 = SavedBool(Key(kReservedFlag2Key));
    initialized = true;
}

} // namespace Tarnwell
