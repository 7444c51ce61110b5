#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Math/Vector2.h"

// The GUI layer camera behaviour: draws the GUI elements over its camera and finds the one under a point.

class GUIElement;

// The camera behaviour that draws the registered GUI elements over its camera's image and finds
// the element under a screen position (class id 92). It holds nothing: any number of cameras may
// carry one, each drawing the same elements filtered by its own culling mask. Main thread.
class GUILayer : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(GUILayer, Behaviour, 92)

public:
    explicit GUILayer(MemoryLabel label) : Behaviour(label) {}

    // The element registry's lifetime.
    static void InitializeClass();
    static void CleanupClass();

    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}

    // Applies the registry's queue, then draws the elements the camera's culling mask shows in
    // ascending local z with sRGB writes off, the device's sRGB state put back afterwards.
    void RenderGUILayer();
    // The element under the screen position (pixels) with the greatest local z, or null; elements
    // on layer 2 are never hit, and a position outside the camera's viewport hits nothing.
    GUIElement* HitTest(const Vector2f& screenPosition);
};
