#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

#include <cstdint>

// The date and time the saved-entry lists show: UTC ticks (100 ns since 0001-01-01) as the
// player's local date and time, in the order of the game's language: day first with dots in
// German ("01.03.2027 10:16:08"), else the invariant general form ("03/01/2027 10:16:08"). A
// service the list items find by type; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;
class LocalizationService;

class TimeFormatter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TimeFormatter, Tarnwell::InjectableBehaviour, "Game", "TimeFormatter")
    TimeFormatter() : InjectableBehaviour() {}

    // Optional: without one the invariant form.
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);

    // Ticks from a damaged profile that lie outside the calendar are read as its nearest end.
    Ref<System::String> Format(int64_t ticks);
    MIREL_METHOD(Format)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
