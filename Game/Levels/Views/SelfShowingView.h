#pragma once

#include "Game/Utilities/GameBases.h"

// A view that shows itself when asked to: its show operation makes it visible, with nothing else
// deciding. Main thread.
namespace Game
{

class SelfShowingView : public GameView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SelfShowingView, GameView, "Game", "SelfShowingView")
    SelfShowingView() : GameView() {}

    void Show() { SetVisible(Tarnwell::OptionalBool::Of(true)); }
    MIREL_METHOD(Show)
};

} // namespace Game
