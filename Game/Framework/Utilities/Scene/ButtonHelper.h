#pragma once

#include "Game/Framework/UI/ButtonHelperBase.h"

// The plain button helper: the game's button helper base as it stands, for buttons that need
// nothing more. Main thread only.
namespace Tarnwell
{

class ButtonHelper : public ButtonHelperBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ButtonHelper, ButtonHelperBase, "Tarnwell", "ButtonHelper")
    ButtonHelper() : ButtonHelperBase() {}

    Ref<DependencySet> DeclareDependencies() override { return ButtonHelperBase::DeclareDependencies(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
