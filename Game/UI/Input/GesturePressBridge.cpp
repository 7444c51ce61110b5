#include "Game/UI/Input/GesturePressBridge.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"

namespace Game
{
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;

Ref<Tarnwell::DependencySet> GesturePressBridge::DeclareDependencies()
{
    control = GetComponent<ME::UI::Selectable>();
    listeners = GetComponents<IPressListener>();
    return Empty();
}

void GesturePressBridge::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    Ref<GesturePressBridge> self(this);
    if (onFingerDown.IsNull())
    {
        onFingerDown = ClassicGestures::FingerDownEventHandler::Bind<&GesturePressBridge::OnFingerDown>(self);
        onFingerUp = ClassicGestures::FingerUpEventHandler::Bind<&GesturePressBridge::OnFingerUp>(self);
    }
    ClassicGestures::ZavodeRereriva::add_OnFingerDown(onFingerDown);
    ClassicGestures::ZavodeRereriva::add_OnFingerUp(onFingerUp);
}

void GesturePressBridge::OnDisableEx()
{
    InjectableBehaviour::OnDisableEx();
    ClassicGestures::ZavodeRereriva::remove_OnFingerDown(onFingerDown);
    ClassicGestures::ZavodeRereriva::remove_OnFingerUp(onFingerUp);
    // A press the bridge can no longer hear the end of is forgotten; the button is not released.
    trackedFinger = -1;
    pointerData = nullptr;
}

void GesturePressBridge::OnFingerDown(int32_t finger, ME::Vector2 position)
{
    if (trackedFinger >= 0)
        return;
    Ref<ES::EventSystem> system = ES::EventSystem::get_current();
    pointerData = ES::PointerEventData::New(system);
    pointerData->set_position(position);
    if (system.IsNull() || !IsHit(system))
        return;
    if (control.IsNull() || !control->IsInteractable())
        return;
    control->OnPointerDown(pointerData);
    for (int32_t i = 0; listeners && i < listeners->GetLength(); ++i)
        (*listeners)[i]->OnPress();
    trackedFinger = finger;
}

void GesturePressBridge::OnFingerUp(int32_t finger, ME::Vector2, float)
{
    if (finger != trackedFinger)
        return;
    if (!control.IsNull())
        control->OnPointerUp(pointerData);
    for (int32_t i = 0; listeners && i < listeners->GetLength(); ++i)
        (*listeners)[i]->OnRelease();
    trackedFinger = -1;
    pointerData = nullptr;
}

bool GesturePressBridge::IsHit(Ref<ES::EventSystem> system)
{
    Ref<ResultList> results = ResultList::New();
    system->RaycastAll(pointerData, results);
    if (results->get_Count() == 0)
        return false;
    Ref<ME::GameObject> hit = results->get_Item(0).get_gameObject();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(hit.Get())))
        return false;
    return hit.Get() == get_gameObject().Get() || hit->GetComponentInParent<GesturePressBridge>().Get() == this;
}

} // namespace Game
