#include "Kits/Gestures/Classic/ZavodeRereriva.h"

#include "Kits/Gestures/Classic/GameInput.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"

namespace ClassicGestures
{
namespace ME = MirelEngine;

Ref<ZavodeRereriva> ZavodeRereriva::get_Instance()
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(instance.Get())) ? instance : Ref<ZavodeRereriva>();
}

Ref<FingerList> ZavodeRereriva::get_Touches()
{
    Ref<ZavodeRereriva> current = get_Instance();
    if (current.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    return current->touches;
}

Ref<Finger> ZavodeRereriva::GetFinger(int32_t index)
{
    Ref<ZavodeRereriva> current = get_Instance();
    if (current.IsNull() || current->fingers.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    if (index < 0 || index >= current->fingers->GetLength())
        Mirel::ScriptRuntime::ThrowArgumentOutOfRange("index");
    return (*current->fingers)[index];
}

void ZavodeRereriva::OnEnable()
{
    // A second source stays unregistered and untouched; it builds its fingers at its own Start.
    if (!get_Instance().IsNull())
        return;
    instance = Ref<ZavodeRereriva>(this);
    InitFingers(get_MaxFingers());
}

void ZavodeRereriva::Start()
{
    if (fingers.IsNull())
        InitFingers(get_MaxFingers());
}

void ZavodeRereriva::InitFingers(int32_t count)
{
    if (fingers.IsNull())
    {
        fingers = FingerArray::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*fingers)[i] = Finger::New(i);
    }
    InitDefaultGestures();
}

void ZavodeRereriva::Update()
{
    if (!GameInput::IsInputAllowed())
        return;
    do
    {
        UpdateFingers();
        OnFingersUpdated.Raise();
    } while (RepeatUpdate());
}

void ZavodeRereriva::UpdateFingers()
{
    touches->Clear();
    if (fingers.IsNull())
        return;
    const int32_t count = fingers->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Finger> finger = (*fingers)[i];
        const FingerPhase phase = GetPhase(finger);
        const ME::Vector2 position = phase != FingerPhase::None ? GetPosition(finger) : ME::Vector2{0.0f, 0.0f};
        finger->UpdatePhase(phase, position);
        if (finger->get_IsDown())
            touches->Add(finger);
    }
    // After every finger is new: a down or up handler sees the whole pass.
    for (int32_t i = 0; i < count; ++i)
        (*fingers)[i]->PostUpdate();
}

SwipeDirection ZavodeRereriva::GetSwipeDirection(ME::Vector3 direction, float tolerance)
{
    const float t = ME::MathfClamp01(1.0f - tolerance);
    const float x = direction.x;
    const float y = direction.y;
    if (x >= t)
        return SwipeDirection::Right;
    if (-x >= t)
        return SwipeDirection::Left;
    if (y >= t)
        return SwipeDirection::Up;
    if (-y >= t)
        return SwipeDirection::Down;
    return SwipeDirection::None;
}

bool ZavodeRereriva::AllFingersMoving(Ref<FingerArray> fingers)
{
    if (fingers.IsNull() || fingers->GetLength() == 0)
        return false;
    for (int32_t i = 0; i < fingers->GetLength(); ++i)
    {
        if ((*fingers)[i]->get_Phase() != FingerPhase::Moved)
            return false;
    }
    return true;
}

bool ZavodeRereriva::FingersMovingInOppositeDirections(Ref<Finger> a, Ref<Finger> b, float threshold)
{
    const ME::Vector2 da = a->get_DeltaPosition().Vector2Normalized();
    const ME::Vector2 db = b->get_DeltaPosition().Vector2Normalized();
    return da.x * db.x + da.y * db.y < threshold;
}

float ZavodeRereriva::SignedAngle(ME::Vector2 from, ME::Vector2 to)
{
    return ME::MathfAtan2(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y);
}

} // namespace ClassicGestures
