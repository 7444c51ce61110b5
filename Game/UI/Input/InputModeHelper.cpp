#include "Game/UI/Input/InputModeHelper.h"

#include "Game/UI/Input/InputSources.h"
#include "Kits/Gestures/Classic/Input/ExternalPointerGestures.h"
#include "ScriptAPI/Input/Input.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
constexpr float kPointerTolerance = 0.9f;

ME::Vector3 PointerSourcePosition()
{
    const ME::Vector2 position = MouseInputSource::GetPosition();
    return ME::Vector3{position.x, position.y, 0.0f};
}
} // namespace

void InputModeHelper::EnsureInitialised()
{
    if (initState == -1)
        initState = 0;
}

void InputModeHelper::RememberPointerPosition()
{
    lastPointerPosition = ME::Input::get_mousePosition();
}

bool InputModeHelper::PointerMoved()
{
    const ME::Vector3 pointer = PointerSourcePosition();
    const float dx = pointer.x - lastPointerPosition.x;
    const float dy = pointer.y - lastPointerPosition.y;
    return dx > kPointerTolerance || dy > kPointerTolerance;
}

bool InputModeHelper::HasPointerActivity()
{
    if (ME::Input::get_touchCount() >= 1)
    {
        lastPointerPosition = PointerSourcePosition();
        return false;
    }
    return PointerMoved() || MouseInputSource::GetButton(0) || MouseInputSource::GetButton(1) ||
           ME::Input::GetMouseButtonUp(0) || ME::Input::GetMouseButtonUp(1);
}

bool InputModeHelper::IsRightControlHeld()
{
    return ME::Input::GetKey(kRightControlKey);
}

bool InputModeHelper::IsPointerInUse()
{
    return ME::Input::GetKey(kPointerInUseKey) || HasPointerActivity();
}

bool InputModeHelper::UsesExternalTouchSource()
{
    if (externalSourceState == 0)
    {
        externalSourceState = -1;
        Ref<ClassicGestures::ZavodeRereriva> kit = ClassicGestures::ZavodeRereriva::get_Instance();
        Ref<ClassicGestures::ExternalPointerGestures> source =
            Mirel::ScriptRuntime::RefCast<ClassicGestures::ExternalPointerGestures>(Ref<System::Object>(kit.Get()));
        if (!source.IsNull())
            externalSourceState = source->useExternalPointer ? 1 : -1;
    }
    return externalSourceState == 1;
}

} // namespace Game
