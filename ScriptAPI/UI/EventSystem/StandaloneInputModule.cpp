/*
 * Drives the selection and the pointers from the Input class once per Process call. Navigation
 * comes first: an update event, then a move, then submit and cancel, with a used event stopping
 * the later navigation steps. Pointer input follows whatever navigation did, through the touch,
 * press, move and drag steps inherited from PointerInputModule. UpdateModule must run before
 * ShouldActivateModule, which compares the two mouse positions it records. The move repeat relies
 * on the time, direction and count left by earlier moves.
 */
#include "ScriptAPI/UI/EventSystem/StandaloneInputModule.h"

#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/UI/EventSystem/EventDispatch.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"

namespace MirelEngine::EventSystems
{

namespace
{
// The move direction's dead zone of navigation.
constexpr float kNavigationDeadZone = 0.6f;

// Uses the engine's own alive test on the object rather than a plain null check of the reference.
bool Alive(const Ref<GameObject>& gameObject)
{
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(gameObject.Get()));
}

Vector2 MousePosition()
{
    const Vector3 position = Input::get_mousePosition();
    return Vector2{position.x, position.y};
}
} // namespace

void StandaloneInputModule::UpdateModule()
{
    // The old position must be saved before it is overwritten, or the movement would be 0 in every
    // frame.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = MousePosition();
}

bool StandaloneInputModule::IsModuleSupported()
{
    return m_ForceModuleActive || Input::get_mousePresent() || Input::InputTouchSupported();
}

bool StandaloneInputModule::ShouldActivateModule()
{
    if (!InputModule::ShouldActivateModule())
        return false;
    // Each test below runs whatever the earlier ones gave, since |= does not short-circuit.
    bool shouldActivate = m_ForceModuleActive;
    shouldActivate |= Input::GetButtonDown(m_SubmitButton);
    shouldActivate |= Input::GetButtonDown(m_CancelButton);
    shouldActivate |= !MathfApproximately(Input::GetAxisRaw(m_HorizontalAxis), 0.0f);
    shouldActivate |= !MathfApproximately(Input::GetAxisRaw(m_VerticalAxis), 0.0f);
    const float dx = m_MousePosition.x - m_LastMousePosition.x;
    const float dy = m_MousePosition.y - m_LastMousePosition.y;
    // Compares the squared length, which needs no root: a move by (3, 4) gives 25, and even the
    // smallest recorded movement counts.
    shouldActivate |= dx * dx + dy * dy > 0.0f;
    shouldActivate |= Input::GetMouseButtonDown(0);
    shouldActivate |= Input::get_touchCount() > 0;
    return shouldActivate;
}

void StandaloneInputModule::ActivateModule()
{
    InputModule::ActivateModule();
    // Both positions start out equal, so a jump of the mouse while the module was inactive does
    // not count as movement.
    m_MousePosition = MousePosition();
    m_LastMousePosition = m_MousePosition;
    // A selection that is still alive is kept; otherwise the event system's first selected object
    // takes its place.
    Ref<GameObject> toSelect = get_eventSystem()->get_currentSelectedGameObject();
    if (!Alive(toSelect))
        toSelect = get_eventSystem()->get_firstSelectedGameObject();
    get_eventSystem()->SetSelectedGameObject(toSelect, GetBaseEventData());
}

void StandaloneInputModule::DeactivateModule()
{
    InputModule::DeactivateModule();
    ClearSelection();
}

void StandaloneInputModule::Process()
{
    bool usedEvent = SendUpdateEventToSelectedObject();
    if (get_eventSystem()->get_sendNavigationEvents())
    {
        if (!usedEvent)
            usedEvent |= SendMoveEventToSelectedObject();
        if (!usedEvent)
            SendSubmitEventToSelectedObject();
    }
    // The touch pass runs even when navigation used its event. The mouse is read only if that pass
    // found no touches, so one finger is not handled twice on platforms that also report touches
    // as a mouse.
    if (!ProcessTouchEvents() && Input::get_mousePresent())
        ProcessMouseEvent();
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    Ref<GameObject> selected = get_eventSystem()->get_currentSelectedGameObject();
    if (!Alive(selected))
        return false;
    Ref<SystemEventData> data = GetBaseEventData();
    EventDispatch::Execute<IUpdateSelectedHandler>(selected, data, &EventDispatch::UpdateSelectedFunctor);
    return data->get_used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    if (!Alive(get_eventSystem()->get_currentSelectedGameObject()))
        return false;
    Ref<SystemEventData> data = GetBaseEventData();
    if (Input::GetButtonDown(m_SubmitButton))
        EventDispatch::Execute<ISubmitHandler>(get_eventSystem()->get_currentSelectedGameObject(), data,
                                               &EventDispatch::SubmitFunctor);
    // The selection is read again because the submit handler may have changed it; cancel then goes
    // to the new one. Both events share one data object, so the result is true if either was used.
    if (Input::GetButtonDown(m_CancelButton))
        EventDispatch::Execute<ICancelHandler>(get_eventSystem()->get_currentSelectedGameObject(), data,
                                               &EventDispatch::CancelFunctor);
    return data->get_used();
}

Vector2 StandaloneInputModule::GetRawMoveVector()
{
    Vector2 move{Input::GetAxisRaw(m_HorizontalAxis), Input::GetAxisRaw(m_VerticalAxis)};
    // On the frame the button goes down, a partial value is snapped to full strength, -0.2 to -1
    // for instance, so a fresh press is not lost in the 0.6 dead zone. Exactly 0 stays 0.
    if (Input::GetButtonDown(m_HorizontalAxis))
    {
        if (move.x < 0.0f)
            move.x = -1.0f;
        if (move.x > 0.0f)
            move.x = 1.0f;
    }
    if (Input::GetButtonDown(m_VerticalAxis))
    {
        if (move.y < 0.0f)
            move.y = -1.0f;
        if (move.y > 0.0f)
            move.y = 1.0f;
    }
    return move;
}

bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    // Unscaled time keeps the repeat running when the game's time scale is 0.
    const float time = Time::get_unscaledTime();
    const Vector2 movement = GetRawMoveVector();
    if (MathfApproximately(movement.x, 0.0f) && MathfApproximately(movement.y, 0.0f))
    {
        // Back at neutral the series ends, so the next held direction waits out the full repeat
        // delay again.
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    bool allow = Input::GetButtonDown(m_HorizontalAxis) || Input::GetButtonDown(m_VerticalAxis);
    // A positive dot product means less than 90 degrees apart: right then up-right gives 1 and is
    // similar, right then up gives 0 and is not.
    const bool similarDir = Vector2Dot(movement, m_LastMoveVector) > 0.0f;
    // A new press passes at once. With the defaults, a direction pressed at 0 s and held sends its
    // second move after 0.5 s, while the count is 1, and later ones more than 0.1 s apart. A
    // changed direction waits only the short interval.
    if (!allow)
    {
        if (similarDir && m_ConsecutiveMoveCount == 1)
            allow = time > m_PrevActionTime + m_RepeatDelay;
        else
            allow = time > m_PrevActionTime + 1.0f / m_InputActionsPerSecond;
    }
    if (!allow)
        return false;
    Ref<MoveEventData> axisEventData = GetAxisEventData(movement.x, movement.y, kNavigationDeadZone);
    if (axisEventData->get_moveDir() != MoveDirection::None)
    {
        EventDispatch::Execute<IMoveHandler>(get_eventSystem()->get_currentSelectedGameObject(), axisEventData,
                                             &EventDispatch::MoveFunctor);
        // A turn restarts the series; the increment then makes this move number 1, so the long
        // delay applies to its first repeat.
        if (!similarDir)
            m_ConsecutiveMoveCount = 0;
        ++m_ConsecutiveMoveCount;
        m_PrevActionTime = time;
        m_LastMoveVector = movement;
    }
    else
        m_ConsecutiveMoveCount = 0;
    return axisEventData->get_used();
}

void StandaloneInputModule::ProcessMouseEvent(int32_t id)
{
    Ref<MouseFrameState> mouseData = GetMousePointerEventData(id);
    Ref<ButtonEventData> leftButtonData = mouseData->GetButtonState(PointerButton::Left)->get_eventData();
    // The press is handled before the move and drag, so a drag in the same frame sees the press
    // state already set. Hover follows the left button's record alone, which is why right and
    // middle have no ProcessMove.
    ProcessMousePress(leftButtonData);
    ProcessMove(leftButtonData->buttonData);
    ProcessDrag(leftButtonData->buttonData);
    Ref<ButtonEventData> right = mouseData->GetButtonState(PointerButton::Right)->get_eventData();
    ProcessMousePress(right);
    ProcessDrag(right->buttonData);
    Ref<ButtonEventData> middle = mouseData->GetButtonState(PointerButton::Middle)->get_eventData();
    ProcessMousePress(middle);
    ProcessDrag(middle->buttonData);
    const Vector2 scroll = leftButtonData->buttonData->scrollDelta;
    if (!MathfApproximately(scroll.x * scroll.x + scroll.y * scroll.y, 0.0f))
    {
        // The scroll goes to the nearest handler at or above the object under the pointer, taken
        // from the left button's record.
        Ref<GameObject> scrollHandler = EventDispatch::FindHandlerUpward<IScrollHandler>(
            leftButtonData->buttonData->pointerCurrentRaycast.m_GameObject);
        EventDispatch::ExecuteHierarchy<IScrollHandler>(scrollHandler, leftButtonData->buttonData,
                                                        &EventDispatch::ScrollFunctor);
    }
}

void StandaloneInputModule::ProcessMousePress(Ref<ButtonEventData> data)
{
    Ref<PointerEventData> pointerEvent = data->buttonData;
    Ref<GameObject> currentOverGo = pointerEvent->pointerCurrentRaycast.m_GameObject;
    // False leaves enter and exit out of the press, since ProcessMove handles them for the mouse.
    if (data->PressedThisFrame())
        ProcessPressSteps(pointerEvent, currentOverGo, false);
    if (data->ReleasedThisFrame())
    {
        ProcessReleaseSteps(pointerEvent, currentOverGo);
        // If the object under the pointer is no longer the one recorded as entered, the pointer
        // first leaves to nothing and then enters the current object, which gives a full exit and
        // a new enter.
        if (currentOverGo.Get() != pointerEvent->pointerEnter.Get())
        {
            HandlePointerExitAndEnter(pointerEvent, nullptr);
            HandlePointerExitAndEnter(pointerEvent, currentOverGo);
        }
    }
}

} // namespace MirelEngine::EventSystems
