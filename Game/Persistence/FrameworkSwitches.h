#pragma once

#include "Game/Persistence/SavedBool.h"

// The saved switches the framework reads: the routine diagnostics flag (off unless set) and the
// pooling switch (on unless cleared).
namespace Tarnwell
{

class FrameworkSwitches final : public System::Object
{
    MIREL_CLASS(FrameworkSwitches, System::Object, "Tarnwell", "FrameworkSwitches")

    static constexpr const char* kRoutineDiagnosticsKey = "Tarnwell.RoutineDiagnostics";
    static constexpr const char* kPoolingEnabledKey = "Tarnwell.PoolingEnabled";

    static Ref<SavedBool> get_RoutineDiagnostics();
    static Ref<SavedBool> get_PoolingEnabled();
    MIREL_METHOD(get_RoutineDiagnostics)
    MIREL_METHOD(get_PoolingEnabled)

    MIREL_STATIC_FIELD_F(Ref<SavedBool>, routineDiagnostics, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<SavedBool>, poolingEnabled, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Tarnwell
