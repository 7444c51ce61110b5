#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The user interface's kind service: which of the four interface kinds (0 to 3) the current screen
// set uses. Setting a different kind tells its dependants. The framework's kind setter injects it,
// so the framework registers it. Main thread only.
namespace Tarnwell
{

class InterfaceKindSource : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InterfaceKindSource, InjectableBehaviour, "Tarnwell", "InterfaceKindSource")
    InterfaceKindSource() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, kind) = 0;

    int32_t get_Kind() { return kind; }
    void set_Kind(int32_t value)
    {
        if (value == kind)
            return;
        kind = value;
        NotifyChanged();
    }
    MIREL_METHOD(get_Kind)
    MIREL_METHOD(set_Kind)

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
