#include "ScriptAPI/UI/EventSystem/PointerInputModule.h"

#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/UI/EventSystem/EventDispatch.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/Controls/Selectable.h"

#include <string>

namespace MirelEngine::EventSystems
{

namespace
{
bool Alive(const Ref<GameObject>& gameObject)
{
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(gameObject.Get()));
}

bool Same(const Ref<GameObject>& a, const Ref<GameObject>& b)
{
    return EngineObjectEquals(Ref<MirelEngine::Object>(a.Get()), Ref<MirelEngine::Object>(b.Get()));
}

// Presses on the same object closer than this count as one more click.
constexpr float kDoubleClickTime = 0.3f;

Vector2 MousePosition()
{
    const Vector3 position = Input::get_mousePosition();
    return Vector2{position.x, position.y};
}
} // namespace

// --- MouseFrameState ---

bool MouseFrameState::AnyPressesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->Count(); ++i)
        if ((*m_TrackedButtons)[i]->get_eventData()->PressedThisFrame())
            return true;
    return false;
}

bool MouseFrameState::AnyReleasesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->Count(); ++i)
        if ((*m_TrackedButtons)[i]->get_eventData()->ReleasedThisFrame())
            return true;
    return false;
}

Ref<TrackedButton> MouseFrameState::GetButtonState(PointerButton button)
{
    for (int32_t i = 0; i < m_TrackedButtons->Count(); ++i)
        if ((*m_TrackedButtons)[i]->get_button() == button)
            return (*m_TrackedButtons)[i];
    Ref<TrackedButton> tracked = Mirel::ScriptRuntime::New<TrackedButton>();
    tracked->set_button(button);
    tracked->set_eventData(Mirel::ScriptRuntime::New<ButtonEventData>());
    m_TrackedButtons->Add(tracked);
    return tracked;
}

void MouseFrameState::SetButtonState(PointerButton button, ButtonFrameState stateForMouseButton, Ref<PointerEventData> data)
{
    Ref<ButtonEventData> eventData = GetButtonState(button)->get_eventData();
    eventData->buttonState = stateForMouseButton;
    eventData->buttonData = data;
}

// --- PointerInputModule ---

bool PointerInputModule::GetPointerData(int32_t id, Ref<PointerEventData>& data, bool create)
{
    if (m_PointerData->TryGetValue(id, data) || !create)
        return false;
    data = PointerEventData::New(get_eventSystem());
    data->pointerId = id;
    m_PointerData->Add(id, data);
    return true;
}

void PointerInputModule::RemovePointerData(Ref<PointerEventData> data)
{
    m_PointerData->Remove(data->pointerId);
    m_TouchSeenPass->Remove(data->pointerId);
}

Ref<PointerEventData> PointerInputModule::GetLastPointerEventData(int32_t id)
{
    Ref<PointerEventData> data;
    GetPointerData(id, data, false);
    return data;
}

Ref<PointerEventData> PointerInputModule::GetTouchPointerEventData(Touch input, bool& pressed, bool& released)
{
    Ref<PointerEventData> pointerData;
    const bool created = GetPointerData(input.TouchGetFingerId(), pointerData, true);
    if (input.TouchGetFingerId() >= 0)
        m_TouchSeenPass->Set(input.TouchGetFingerId(), m_TouchPass);
    pointerData->Reset();
    const TouchPhase phase = input.TouchGetPhase();
    pressed = created || phase == TouchPhase::Began;
    released = phase == TouchPhase::Canceled || phase == TouchPhase::Ended;
    const Vector2 position = input.TouchGetPosition();
    if (created)
        pointerData->set_position(position);
    if (pressed)
        pointerData->delta = Vector2{0.0f, 0.0f};
    else
    {
        const Vector2 previous = pointerData->get_position();
        pointerData->delta = Vector2{position.x - previous.x, position.y - previous.y};
    }
    pointerData->set_position(position);
    pointerData->button = PointerButton::Left;
    get_eventSystem()->RaycastAll(pointerData, m_RaycastResultCache);
    pointerData->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    m_RaycastResultCache->Clear();
    return pointerData;
}

void PointerInputModule::EndTouchPass()
{
    m_StaleTouchIds->Clear();
    const int32_t pass = m_TouchPass;
    Ref<IdList> stale = m_StaleTouchIds;
    m_PointerData->ForEach([&stale, pass, this](const int32_t& id, const Ref<PointerEventData>&) {
        int32_t seen = 0;
        if (id >= 0 && (!m_TouchSeenPass->TryGetValue(id, seen) || seen != pass))
            stale->Add(id);
    });
    for (int32_t i = 0; i < stale->Count(); ++i)
    {
        Ref<PointerEventData> record = GetLastPointerEventData((*stale)[i]);
        if (!record.IsNull())
        {
            HandlePointerExitAndEnter(record, nullptr);
            RemovePointerData(record);
        }
    }
    stale->Clear();
}

void PointerInputModule::CopyFromTo(Ref<PointerEventData> from, Ref<PointerEventData> to)
{
    to->set_position(from->get_position());
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->pointerEnter = from->pointerEnter;
}

ButtonFrameState PointerInputModule::StateForMouseButton(int32_t buttonId)
{
    const bool pressed = Input::GetMouseButtonDown(buttonId);
    const bool released = Input::GetMouseButtonUp(buttonId);
    if (pressed && released)
        return ButtonFrameState::PressedAndReleased;
    if (pressed)
        return ButtonFrameState::Pressed;
    if (released)
        return ButtonFrameState::Released;
    return ButtonFrameState::NotChanged;
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    const float dx = pressPos.x - currentPos.x;
    const float dy = pressPos.y - currentPos.y;
    return dx * dx + dy * dy >= threshold * threshold;
}

Ref<MouseFrameState> PointerInputModule::GetMousePointerEventData(int32_t id)
{
    (void)id;
    Ref<PointerEventData> left;
    const bool created = GetPointerData(kMouseLeftId, left, true);
    left->Reset();
    const Vector2 position = MousePosition();
    if (created)
        left->set_position(position);
    const Vector2 previous = left->get_position();
    left->delta = Vector2{position.x - previous.x, position.y - previous.y};
    left->set_position(position);
    left->scrollDelta = Input::get_mouseScrollDelta();
    left->button = PointerButton::Left;
    get_eventSystem()->RaycastAll(left, m_RaycastResultCache);
    left->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    m_RaycastResultCache->Clear();

    Ref<PointerEventData> right;
    GetPointerData(kMouseRightId, right, true);
    CopyFromTo(left, right);
    right->button = PointerButton::Right;
    Ref<PointerEventData> middle;
    GetPointerData(kMouseMiddleId, middle, true);
    CopyFromTo(left, middle);
    middle->button = PointerButton::Middle;

    m_MouseState->SetButtonState(PointerButton::Left, StateForMouseButton(0), left);
    m_MouseState->SetButtonState(PointerButton::Right, StateForMouseButton(1), right);
    m_MouseState->SetButtonState(PointerButton::Middle, StateForMouseButton(2), middle);
    return m_MouseState;
}

void PointerInputModule::ProcessMove(Ref<PointerEventData> pointerEvent)
{
    HandlePointerExitAndEnter(pointerEvent, pointerEvent->pointerCurrentRaycast.m_GameObject);
}

void PointerInputModule::ProcessDrag(Ref<PointerEventData> pointerEvent)
{
    if (!pointerEvent->IsPointerMoving())
        return;
    if (Alive(pointerEvent->pointerDrag) && !pointerEvent->dragging &&
        ShouldStartDrag(pointerEvent->pressPosition, pointerEvent->get_position(),
                        float(get_eventSystem()->get_pixelDragThreshold()), pointerEvent->useDragThreshold))
    {
        EventDispatch::Execute<IBeginDragHandler>(pointerEvent->pointerDrag, pointerEvent, &EventDispatch::BeginDragFunctor);
        pointerEvent->dragging = true;
    }
    if (pointerEvent->dragging && Alive(pointerEvent->pointerDrag))
    {
        if (pointerEvent->get_pointerPress().Get() != pointerEvent->pointerDrag.Get())
        {
            EventDispatch::Execute<IPointerUpHandler>(pointerEvent->get_pointerPress(), pointerEvent,
                                                      &EventDispatch::PointerUpFunctor);
            pointerEvent->eligibleForClick = false;
            pointerEvent->set_pointerPress(nullptr);
            pointerEvent->rawPointerPress = nullptr;
        }
        EventDispatch::Execute<IDragHandler>(pointerEvent->pointerDrag, pointerEvent, &EventDispatch::DragFunctor);
    }
}

bool PointerInputModule::IsPointerOverGameObject(int32_t pointerId)
{
    Ref<PointerEventData> data = GetLastPointerEventData(pointerId);
    return !data.IsNull() && Alive(data->pointerEnter);
}

void PointerInputModule::ClearSelection()
{
    Ref<SystemEventData> data = GetBaseEventData();
    m_PointerData->ForEach([this](const int32_t&, const Ref<PointerEventData>& record) {
        HandlePointerExitAndEnter(record, nullptr);
    });
    m_PointerData->Clear();
    m_TouchSeenPass->Clear();
    get_eventSystem()->SetSelectedGameObject(nullptr, data);
}

void PointerInputModule::DeselectIfSelectionChanged(Ref<GameObject> currentOverGo, Ref<EventDataBase> pointerEvent)
{
    Ref<GameObject> selectHandler = EventDispatch::FindHandlerUpward<ISelectHandler>(currentOverGo);
    // A dimmed control takes no selection, so a press on it leaves the selection as it is: a
    // focused text field keeps what is typed next.
    if (!selectHandler.IsNull())
    {
        Ref<UI::Selectable> control = selectHandler->GetComponent<UI::Selectable>();
        if (EngineObjectIsAlive(Ref<MirelEngine::Object>(control.Get())) && !control->IsInteractable())
            return;
    }
    if (!EngineObjectEquals(Ref<MirelEngine::Object>(selectHandler.Get()),
                            Ref<MirelEngine::Object>(get_eventSystem()->get_currentSelectedGameObject().Get())))
        get_eventSystem()->SetSelectedGameObject(nullptr, Mirel::ScriptRuntime::RefCast<SystemEventData>(pointerEvent));
}

Ref<System::String> PointerInputModule::ToString()
{
    std::string text = std::string("<b>Pointer Input Module of type: </b>") +
                       Mirel::ScriptRuntime::RuntimeApiClassGetName(GetRuntimeClass()) + "\n\n";
    m_PointerData->ForEach([&text](const int32_t& id, const Ref<PointerEventData>& record) {
        if (record.IsNull())
            return;
        text += "<B>Pointer:</b> " + std::to_string(id) + "\n" + record->ToString()->ToUTF8() + "\n";
    });
    return System::String::New(text.c_str());
}

// --- Touches ---

bool PointerInputModule::ProcessTouchEvents()
{
    BeginTouchPass();
    const int32_t count = Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const Touch touch = Input::GetTouch(i);
        if (touch.TouchGetType() == TouchType(1))
            continue;
        bool released = false;
        bool pressed = false;
        Ref<PointerEventData> pointer = GetTouchPointerEventData(touch, pressed, released);
        ProcessTouchPress(pointer, pressed, released);
        if (!released)
        {
            ProcessMove(pointer);
            ProcessDrag(pointer);
        }
        else
            RemovePointerData(pointer);
    }
    EndTouchPass();
    return count > 0;
}

void PointerInputModule::ProcessPressSteps(Ref<PointerEventData> pointerEvent, Ref<GameObject> currentOverGo,
                                           bool handleEnter)
{
    pointerEvent->eligibleForClick = true;
    pointerEvent->delta = Vector2{0.0f, 0.0f};
    pointerEvent->dragging = false;
    pointerEvent->useDragThreshold = true;
    pointerEvent->pressPosition = pointerEvent->get_position();
    pointerEvent->pointerPressRaycast = pointerEvent->pointerCurrentRaycast;
    DeselectIfSelectionChanged(currentOverGo, pointerEvent);
    if (handleEnter && pointerEvent->pointerEnter.Get() != currentOverGo.Get())
    {
        HandlePointerExitAndEnter(pointerEvent, currentOverGo);
        pointerEvent->pointerEnter = currentOverGo;
    }
    Ref<GameObject> newPressed =
        EventDispatch::ExecuteHierarchy<IPointerDownHandler>(currentOverGo, pointerEvent, &EventDispatch::PointerDownFunctor);
    if (!Alive(newPressed))
        newPressed = EventDispatch::FindHandlerUpward<IPointerClickHandler>(currentOverGo);
    const float time = Time::get_unscaledTime();
    if (Same(newPressed, pointerEvent->lastPress))
        pointerEvent->clickCount = time - pointerEvent->clickTime < kDoubleClickTime ? pointerEvent->clickCount + 1 : 1;
    else
        pointerEvent->clickCount = 1;
    pointerEvent->set_pointerPress(newPressed);
    pointerEvent->rawPointerPress = currentOverGo;
    pointerEvent->clickTime = time;
    pointerEvent->pointerDrag = EventDispatch::FindHandlerUpward<IDragHandler>(currentOverGo);
    if (Alive(pointerEvent->pointerDrag))
        EventDispatch::Execute<IPotentialDragHandler>(pointerEvent->pointerDrag, pointerEvent,
                                                      &EventDispatch::PotentialDragFunctor);
}

void PointerInputModule::ProcessReleaseSteps(Ref<PointerEventData> pointerEvent, Ref<GameObject> currentOverGo)
{
    EventDispatch::Execute<IPointerUpHandler>(pointerEvent->get_pointerPress(), pointerEvent, &EventDispatch::PointerUpFunctor);
    Ref<GameObject> clickHandler = EventDispatch::FindHandlerUpward<IPointerClickHandler>(currentOverGo);
    if (Same(pointerEvent->get_pointerPress(), clickHandler) && pointerEvent->eligibleForClick)
        EventDispatch::Execute<IPointerClickHandler>(pointerEvent->get_pointerPress(), pointerEvent,
                                                     &EventDispatch::PointerClickFunctor);
    else if (Alive(pointerEvent->pointerDrag) && pointerEvent->dragging)
        EventDispatch::ExecuteHierarchy<IDropHandler>(currentOverGo, pointerEvent, &EventDispatch::DropFunctor);
    pointerEvent->eligibleForClick = false;
    pointerEvent->set_pointerPress(nullptr);
    pointerEvent->rawPointerPress = nullptr;
    if (Alive(pointerEvent->pointerDrag) && pointerEvent->dragging)
        EventDispatch::Execute<IEndDragHandler>(pointerEvent->pointerDrag, pointerEvent, &EventDispatch::EndDragFunctor);
    pointerEvent->dragging = false;
    pointerEvent->pointerDrag = nullptr;
}

void PointerInputModule::ProcessTouchPress(Ref<PointerEventData> pointerEvent, bool pressed, bool released)
{
    Ref<GameObject> currentOverGo = pointerEvent->pointerCurrentRaycast.m_GameObject;
    if (pressed)
        ProcessPressSteps(pointerEvent, currentOverGo, true);
    if (released)
    {
        ProcessReleaseSteps(pointerEvent, currentOverGo);
        EventDispatch::ExecuteHierarchy<IPointerExitHandler>(pointerEvent->pointerEnter, pointerEvent,
                                                             &EventDispatch::PointerExitFunctor);
        pointerEvent->pointerEnter = nullptr;
    }
}

} // namespace MirelEngine::EventSystems
