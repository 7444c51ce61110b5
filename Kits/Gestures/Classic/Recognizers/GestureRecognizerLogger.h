#pragma once

#include "Kits/Gestures/Classic/Recognizers/GestureRecognizer.h"

// A diagnostic component: logs every state change of one recognizer, by default the one on its own
// game object. Main thread only.
namespace ClassicGestures
{

class GestureRecognizerLogger : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(GestureRecognizerLogger, MirelEngine::MonoBehaviour, "ClassicGestures", "GestureRecognizerLogger")

    // May be left unset in the scene; Awake then takes the recognizer on the same object.
    MIREL_FIELD(Ref<GestureRecognizer>, recognizer);

    void Awake();
    void OnEnable();
    void OnDisable();
    void StateChanged(Ref<GestureRecognizer> sender);
    MIREL_METHOD(StateChanged)
};

} // namespace ClassicGestures
