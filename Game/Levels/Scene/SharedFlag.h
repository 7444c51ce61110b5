#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// One boolean of the scene that option switches set and that hiders, the replay flow and views
// read. Every Set tells the change listeners, the same value included, so a dependant refreshes
// whenever a switch speaks. Main thread.
namespace Game
{

class SharedFlag : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SharedFlag, Tarnwell::InjectableBehaviour, "Game", "SharedFlag")
    SharedFlag() : InjectableBehaviour() {}

    MIREL_FIELD(bool, value) = false;

    bool Get() const { return value; }
    void Set(bool newValue)
    {
        value = newValue;
        NotifyChanged();
    }
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    Mirel::ScriptRuntime::Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
