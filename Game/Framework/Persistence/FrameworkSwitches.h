#pragma once

#include "Game/Framework/Persistence/SavedBool.h"
#include "Game/Framework/Persistence/SavedString.h"

// The framework's five saved settings, each read from the player preferences once and written
// through when it changes (SavedBool, SavedString). The framework reads two of them: the pooling
// switch (on unless cleared; off, spawning makes plain instances instead of pooled ones) and the
// routine diagnostics flag (off unless set; on, the deferred calls record a diagnostic label for
// each target type they run). Nothing reads the reserved three. Main thread.
namespace Tarnwell
{

class FrameworkSwitches final : public System::Object
{
    MIREL_CLASS(FrameworkSwitches, System::Object, "Tarnwell", "FrameworkSwitches")

    static constexpr const char* kReservedFlag1Key = "Tarnwell.ReservedFlag1";
    static constexpr const char* kReservedTextKey = "Tarnwell.ReservedText";
    static constexpr const char* kPoolingEnabledKey = "Tarnwell.PoolingEnabled";
    static constexpr const char* kRoutineDiagnosticsKey = "Tarnwell.RoutineDiagnostics";
    static constexpr const char* kReservedFlag2Key = "Tarnwell.ReservedFlag2";

    static bool get_ReservedFlag1() { return Made(ReservedFlag1).Get(false); }
    static void set_ReservedFlag1(bool value) { Made(ReservedFlag1).Set(value); }
    static Ref<System::String> get_ReservedText() { return Made(ReservedText).Get(System::String::Empty()); }
    static void set_ReservedText(Ref<System::String> value) { Made(ReservedText).Set(value); }
    static bool get_PoolingEnabled() { return Made(PoolingEnabled).Get(true); }
    static void set_PoolingEnabled(bool value) { Made(PoolingEnabled).Set(value); }
    static bool get_RoutineDiagnostics() { return Made(RoutineDiagnostics).Get(false); }
    static void set_RoutineDiagnostics(bool value) { Made(RoutineDiagnostics).Set(value); }
    static bool get_ReservedFlag2() { return Made(ReservedFlag2).Get(true); }
    static void set_ReservedFlag2(bool value) { Made(ReservedFlag2).Set(value); }
    MIREL_METHOD(get_ReservedFlag1)
    MIREL_METHOD(set_ReservedFlag1)
    MIREL_METHOD(get_ReservedText)
    MIREL_METHOD(set_ReservedText)
    MIREL_METHOD(get_PoolingEnabled)
    MIREL_METHOD(set_PoolingEnabled)
    MIREL_METHOD(get_RoutineDiagnostics)
    MIREL_METHOD(set_RoutineDiagnostics)
    MIREL_METHOD(get_ReservedFlag2)
    MIREL_METHOD(set_ReservedFlag2)

    // The class's static initialiser: makes the five records, in the order below, before the first
    // access. Clearing `initialized` makes them anew, as a restart would.
    static void EnsureInitialized();

    MIREL_STATIC_FIELD_F(SavedBool, ReservedFlag1, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(SavedString, ReservedText, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(SavedBool, PoolingEnabled, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(SavedBool, RoutineDiagnostics, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(SavedBool, ReservedFlag2, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, initialized, Mirel::ScriptRuntime::kFieldPrivate) = false;

private:
    template <class Record>
    static Record& Made(Record& record)
    {
        EnsureInitialized();
        return record;
    }
};

} // namespace Tarnwell
