#include "Game/UI/Input/HoldRecognizer.h"

namespace Game
{
using S = Kits::Gestures::GestureRecognitionState;

Ref<System::String> HoldRecognizer::GetDefaultEventMessageName()
{
    return Ref<System::String>(System::String::New(kEventMessageName));
}

void HoldRecognizer::OnBegin(Ref<HoldGesture> hold, Ref<IFingerList> touches)
{
    hold->position = touches->GetAveragePosition();
    hold->startPosition = hold->position;
}

S HoldRecognizer::OnRecognize(Ref<HoldGesture> hold, Ref<IFingerList> touches)
{
    if (touches->get_Count() != get_RequiredFingerCount())
        return S::Failed;
    if (hold->get_ElapsedTime() >= Duration)
        return S::Ended;
    return touches->GetAverageDistanceFromStart() > MoveTolerance ? S::Failed : S::InProgress;
}

} // namespace Game
