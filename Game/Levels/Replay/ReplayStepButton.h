#pragma once

#include "Game/Framework/UI/SliderStepButton.h"

// The replay screens' step buttons: the framework's slider-step button under the game's name; no
// members of its own.
namespace Game
{

class ReplayStepButton final : public Tarnwell::SliderStepButton
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayStepButton, Tarnwell::SliderStepButton, "Game", "ReplayStepButton")
    ReplayStepButton() : SliderStepButton() {}
};

} // namespace Game
