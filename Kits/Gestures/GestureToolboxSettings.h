#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// The gesture toolbox's two tuning values, kept on one scene component that the toolbox reads: how
// far a finger must travel before a press becomes a drag, in centimetres, and the longest pause
// between the taps of a double tap, in seconds. Plain settings; main thread.
namespace Kits::Gestures
{

class GestureToolboxSettings : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(GestureToolboxSettings, MirelEngine::MonoBehaviour, "Kits.Gestures", "GestureToolboxSettings")

    MIREL_FIELD(float, dragDistance) = 0.25f;
    MIREL_FIELD(float, doubleTapInterval) = 0.3f;

    float get_DragDistance() const { return dragDistance; }
    void set_DragDistance(float value) { dragDistance = value; }
    float get_DoubleTapInterval() const { return doubleTapInterval; }
    void set_DoubleTapInterval(float value) { doubleTapInterval = value; }
    MIREL_METHOD(get_DragDistance)
    MIREL_METHOD(set_DragDistance)
    MIREL_METHOD(get_DoubleTapInterval)
    MIREL_METHOD(set_DoubleTapInterval)
};

} // namespace Kits::Gestures
