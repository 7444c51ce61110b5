#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The seam through which the toolbox reaches the pinch recognizer, which the game builds above
// the kit: the game hands over, at start-up, how to read a pinch gesture's gap change, how to add
// its pinch recognizer to an object and how to tell one. Without them the toolbox reads no
// change, adds nothing and finds no pinch recognizer. Set once from the game's class registration;
// read on the main thread.
namespace MirelEngine
{
class GameObject;
} // namespace MirelEngine

namespace Kits::Gestures
{
using Mirel::ScriptRuntime::Ref;

class ContinuousGesture;
class GestureRecognizer;

struct ToolboxPinchHooks
{
    // The gap change since the previous update, positive apart.
    float (*deltaOf)(ContinuousGesture* gesture) = nullptr;
    GestureRecognizer* (*addTo)(MirelEngine::GameObject* gameObject) = nullptr;
    bool (*isPinch)(GestureRecognizer* recognizer) = nullptr;
};

void SetToolboxPinchHooks(const ToolboxPinchHooks& hooks);
// 0 for a null gesture or without hooks.
float PinchDeltaOf(const Ref<ContinuousGesture>& gesture);
// The pinch recognizer added to the object with its defaults; none without hooks.
Ref<GestureRecognizer> AddPinchRecognizer(const Ref<MirelEngine::GameObject>& gameObject);
bool IsPinchRecognizer(const Ref<GestureRecognizer>& recognizer);

} // namespace Kits::Gestures
