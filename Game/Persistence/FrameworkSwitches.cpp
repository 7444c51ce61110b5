/*
 * Reads and writes five saved settings, each through a wrapper bound to its own key. Every getter
 * and setter runs EnsureInitialized first, so the wrappers are built on first use, whichever call
 * comes first.
 */
#include "Game/Persistence/FrameworkSwitches.h"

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
    // Set last, so the flag is true only once every wrapper has been built.
    initialized = true;
}

bool FrameworkSwitches::get_ReservedFlag1()
{
    EnsureInitialized();
    return ReservedFlag1.Get(false);
}

void FrameworkSwitches::set_ReservedFlag1(bool value)
{
    // Needed in setters too, since a write may come before any read.
    EnsureInitialized();
    ReservedFlag1.Set(value);
}

Ref<System::String> FrameworkSwitches::get_ReservedText()
{
    EnsureInitialized();
    // Unsaved text reads as empty rather than null.
    return ReservedText.Get(System::String::Empty());
}

void FrameworkSwitches::set_ReservedText(Ref<System::String> value)
{
    EnsureInitialized();
    ReservedText.Set(value);
}

bool FrameworkSwitches::get_PoolingEnabled()
{
    EnsureInitialized();
    // Falls back to true, so pooling stays on until false is saved.
    return PoolingEnabled.Get(true);
}

void FrameworkSwitches::set_PoolingEnabled(bool value)
{
    EnsureInitialized();
    PoolingEnabled.Set(value);
}

bool FrameworkSwitches::get_RoutineDiagnostics()
{
    EnsureInitialized();
    return RoutineDiagnostics.Get(false);
}

void FrameworkSwitches::set_RoutineDiagnostics(bool value)
{
    EnsureInitialized();
    RoutineDiagnostics.Set(value);
}

bool FrameworkSwitches::get_ReservedFlag2()
{
    EnsureInitialized();
    // Falls back to true, unlike ReservedFlag1.
    return ReservedFlag2.Get(true);
}

void FrameworkSwitches::set_ReservedFlag2(bool value)
{
    EnsureInitialized();
    ReservedFlag2.Set(value);
}

} // namespace Tarnwell
