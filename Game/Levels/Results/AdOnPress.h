#pragma once

#include "Game/Utilities/GameBases.h"

// The results flow's advertisement button: a press asks the scheduler for an advertisement of type
// 5, which does nothing while the game has no scheduler. Main thread.
namespace Game
{

class AdOnPress : public GameButton
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdOnPress, GameButton, "Game", "AdOnPress")
    AdOnPress() : GameButton() {}

    static constexpr int32_t kAdType = 5;

    void OnClick() override;
    MIREL_METHOD(OnClick)
};

} // namespace Game
