/*
 * Draws a debug toggle that reads and writes the static BridgeJoint::freeBuild, so the switch acts
 * on joints as a whole and not on one instance.
 */
#include "Game/Bridge/Input/FreeBuildToggle.h"

#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/Utilities/DebugOverlay.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/IMGUI/GUI.h"

namespace Game
{
namespace ME = MirelEngine;

Ref<Tarnwell::DependencySet> FreeBuildToggle::DeclareDependencies()
{
    return Inject<LevelStateMachine>(Ref<FreeBuildToggle>(this), levelStateMachine);
}

ME::Rect FreeBuildToggle::ToggleRect(int32_t screenWidth, int32_t screenHeight)
{
    // On a 1024 by 768 screen the left edge is at 768 and the width is 200 * 768 / 1024 = 150; the
    // height is 40 on any screen.
    return ME::RectCtor(float(screenWidth) * 0.75f, 0.0f, 200.0f * float(screenHeight) / 1024.0f, 40.0f);
}

void FreeBuildToggle::OnGUI()
{
    // Before its injection the toggle has no level to ask, and draws nothing.
    if (!DebugOverlay::IsOptionOn() || !ME::EngineObjectIsAlive(Ref<ME::Object>(levelStateMachine.Get())) ||
        levelStateMachine->GetState() != static_cast<int32_t>(LevelState::Building))
        return;
    BridgeJoint::freeBuild =
        ME::GUI::Toggle(ToggleRect(ME::Screen::get_width(), ME::Screen::get_height()), BridgeJoint::freeBuild,
                        Ref<System::String>(System::String::New(kLabel)));
}

} // namespace Game
