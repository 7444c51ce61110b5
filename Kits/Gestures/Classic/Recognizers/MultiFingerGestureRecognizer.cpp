/*
 * Keeps start and current positions per finger in two parallel arrays, which Start allocates and
 * StoreFingerPositions fills for a pair.
 */
#include "Kits/Gestures/Classic/Recognizers/MultiFingerGestureRecognizer.h"

namespace ClassicGestures
{

void MultiFingerGestureRecognizer::AllocatePositions(int32_t count)
{
    StartPositions = Vector2Array::New(count);
    Positions = Vector2Array::New(count);
}

void MultiFingerGestureRecognizer::Start()
{
    GestureRecognizer::Start();
    // Sized once from the required count, so a later change of that count does not resize the
    // arrays. Storing a pair needs a count of at least two.
    AllocatePositions(get_RequiredFingerCount());
}

bool MultiFingerGestureRecognizer::BothMoving(const Ref<Finger>& f0, const Ref<Finger>& f1)
{
    // The two-finger case of the singleton's every-finger-moving test, without an array per update.
    return f0->get_Phase() == FingerPhase::Moved && f1->get_Phase() == FingerPhase::Moved;
}

void MultiFingerGestureRecognizer::StoreFingerPositions(const Ref<Finger>& f0, const Ref<Finger>& f1)
{
    (*StartPositions)[0] = f0->get_StartPosition();
    (*StartPositions)[1] = f1->get_StartPosition();
    (*Positions)[0] = f0->get_Position();
    (*Positions)[1] = f1->get_Position();
}

} // namespace ClassicGestures
