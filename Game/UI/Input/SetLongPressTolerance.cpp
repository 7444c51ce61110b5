/*
 * Copies two values from the settings to the recognizer in Start, so a later change to the
 * settings does not reach it.
 */
#include "Game/UI/Input/SetLongPressTolerance.h"

#include "Game/UI/Input/BuildInputSettings.h"
#include "Kits/Gestures/Classic/Recognizers/LongPressGestureRecognizer.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{

void SetLongPressTolerance::Start()
{
    Ref<BuildInputSettings> settings = MirelEngine::Object::FindObjectOfType<BuildInputSettings>();
    Ref<ClassicGestures::LongPressGestureRecognizer> recognizer =
        GetComponent<ClassicGestures::LongPressGestureRecognizer>();
    recognizer->moveTolerance = settings->GetMoveTolerance().inPixels;
    // GetJointMovementValue supplies the press duration here, whatever its name suggests.
    recognizer->duration = settings->GetJointMovementValue();
}

} // namespace Game
