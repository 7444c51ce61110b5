#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// One integer of a scene object that designers set and components read. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ValueHolder : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ValueHolder, Tarnwell::InjectableBehaviour, "Game", "ValueHolder")
    ValueHolder() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, value) = 0;

    int32_t get_Value() const { return value; }
    MIREL_METHOD(get_Value)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
