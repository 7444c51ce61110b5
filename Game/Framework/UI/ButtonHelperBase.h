#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The base of the game's button helpers: an injectable behaviour with nothing to wait for. The
// framework's plain button variant derives from it, so the framework registers it ahead of that
// variant. Main thread only.
namespace Tarnwell
{

class ButtonHelperBase : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ButtonHelperBase, InjectableBehaviour, "Tarnwell", "ButtonHelperBase")
    ButtonHelperBase() : InjectableBehaviour() {}

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
