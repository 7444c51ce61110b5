#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

#include <cstdint>

// The integer mode of the level flow; setting it tells the component's change listeners.
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelFlowMode final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelFlowMode, Tarnwell::InjectableBehaviour, "Game", "LevelFlowMode")
    LevelFlowMode() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, mode) = 0;

    int32_t get_Mode() { return mode; }
    void set_Mode(int32_t value)
    {
        mode = value;
        NotifyChanged();
    }
    MIREL_METHOD(get_Mode)
    MIREL_METHOD(set_Mode)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
