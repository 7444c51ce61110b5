/*
 * Draws scene gizmos and immediate-mode GUI controls and flips another behaviour's enabled state.
 * The behaviours are independent of each other and keep no state between calls: positions, time
 * and screen size are read afresh each time. DebugOnlyToggle alone asks DebugOverlay for
 * permission.
 */
#include "Game/Utilities/DebugTools/DebugBehaviours.h"

#include "Game/Utilities/DebugOverlay.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector3.h"


namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
ME::Vector3 Plus(ME::Vector3 a, ME::Vector3 b)
{
    return ME::Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
ME::Vector3 Minus(ME::Vector3 a, ME::Vector3 b)
{
    return ME::Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
} // namespace

void CrossMarkerGizmo::OnDrawGizmos()
{
    // The gizmo colour is shared by whatever draws next, so it is saved here and put back at the
    // end.
    const ME::Color kept = ME::Gizmos::get_color();
    ME::Gizmos::set_color(kColour);
    const ME::Vector3 p = get_transform()->get_position();
    // Offsets are along world axes, so the marker ignores the object's rotation. At the origin the
    // spheres sit at z = -1.2 and 1.2, and the two short bars are 1.0 long.
    const ME::Vector3 v{0.0f, 0.0f, 1.2f};
    const ME::Vector3 up{0.0f, 0.5f, 0.0f};
    const ME::Vector3 side{0.5f, 0.0f, 0.0f};
    ME::Gizmos::DrawSphere(Minus(p, v), 0.1f);
    ME::Gizmos::DrawSphere(Plus(p, v), 0.1f);
    ME::Gizmos::DrawLine(Minus(p, v), Plus(p, v));
    ME::Gizmos::DrawLine(Minus(p, up), Plus(p, up));
    ME::Gizmos::DrawLine(Minus(p, side), Plus(p, side));
    ME::Gizmos::set_color(kept);
}

void DebugOnlyToggle::Toggle()
{
    // Covers a target that was never set as well as one already destroyed.
    if (!ME::IsAlive(target))
        return;
    if (target->get_enabled())
        target->set_enabled(false);
    else
        target->set_enabled(DebugOverlay::IsEnabled());
}

void ErrorLogTest::OnGUI()
{
    Ref<SR::ObjectArray> arguments = SR::ObjectArray::New(1);
    // Boxing takes an address, so the time needs a local variable. With F1 a time of 12.34 reads
    // "12.3".
    const float time = ME::Time::get_time();
    (*arguments)[0] = SR::RuntimeApiObjectBox(SR::GetCoreClasses().single, &time);
    ME::GUI::Label(ME::RectCtor(10.0f, 10.0f, 100.0f, 30.0f),
                   SR::FormatComposite(System::String::New(kTimeFormat), arguments.Get()));
    if (ME::GUI::Button(ME::RectCtor(10.0f, 100.0f, 200.0f, 100.0f), System::String::New(kButtonCaption)))
        ME::Debug::DebugLogErrorMessage(System::String::New(kErrorText));
}

void PrefabSpawnPanel::OnGUI()
{
    const int32_t n = prefabs.IsNull() ? 0 : prefabs->GetLength();
    // Rounds down, so the right column takes the odd one: five prefabs give two on the left and
    // three on the right. Index 3 is then the second on the right, at y = 10 + 30 * 1 = 40.
    const int32_t half = n / 2;
    // At a width of 800 the right column starts at 680 and its buttons end at 780.
    const float right = float(ME::Screen::get_width()) - kRightInset;
    for (int32_t i = 0; i < n; ++i)
    {
        const bool left = i < half;
        const float x = left ? kLeft : right;
        const float y = kTop + kStep * float(left ? i : i - half);
        ME::GUI::set_color(kTint);
        Ref<ME::GameObject> prefab = (*prefabs)[i];
        // An empty slot ends the pass with an exception; the buttons before it have been drawn by
        // then.
        if (prefab.IsNull())
            SR::ThrowNullReference();
        if (ME::GUI::Button(ME::RectCtor(x, y, kButtonWidth, kButtonHeight), prefab->get_name()))
            ME::Object::ObjectInstantiateAt(Ref<ME::Object>(prefab.Get()), ME::Vector3{0.0f, 2.0f, 0.0f},
                                            ME::QuaternionIdentity());
    }
}

} // namespace Game
