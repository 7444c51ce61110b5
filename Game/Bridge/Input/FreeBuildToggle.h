#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "ScriptAPI/Math/Rect.h"

// The developers' free-building switch: an immediate-mode toggle, drawn only while the debug
// overlay's option is on and the level is building, that shows and sets the joints' static free
// building switch (a drag may start away from joints; joints hold still in the simulation step).
// Main thread only.
namespace Game
{

class FreeBuildToggle : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(FreeBuildToggle, Tarnwell::InjectableBehaviour, "Game", "FreeBuildToggle")

    static constexpr const char* kLabel = "Free build";

    MIREL_FIELD(Ref<LevelStateMachine>, levelStateMachine);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnGUI();

    // The toggle's rectangle on a screen of the size, in pixels: a quarter from the right edge, at
    // the top, its width following the screen's height.
    static MirelEngine::Rect ToggleRect(int32_t screenWidth, int32_t screenHeight);
};

} // namespace Game
