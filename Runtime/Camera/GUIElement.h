#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>
#include <set>
#include <vector>

// The abstract base of the legacy screen GUI's components (class id 133), which draw themselves
// in screen pixels over a camera's image. While active and enabled an element is in the GUI
// element registry, joining and leaving through its queue of changes, which the next GUI layer
// render applies. No stored fields beyond the behaviour's. Main thread.
class GUIElement : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(GUIElement, Behaviour, 133)

public:
    explicit GUIElement(MemoryLabel label) : Behaviour(label) {}

    // Queue an add or a remove of this element's id.
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    // Draws the element for the camera whose pixel viewport rectangle is given.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in screen pixels for that camera.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Half-open: a point on the right or top edge is outside; a NaN is never inside.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);
};

// The live GUI elements by instance id (ascending) and the changes queued since the last GUI
// layer render. One instance, made at the GUI layer's class initialisation and freed at its
// clean-up. Main thread.
class GUIElementRegistry
{
public:
    struct Change
    {
        uint8_t add;
        int32_t instanceID;
    };

    void QueueChange(bool add, int32_t instanceID) { m_Pending.push_back(Change {uint8_t(add ? 1 : 0), instanceID}); }
    // Applies the queue in its order (an add of a present id or a remove of an absent one does
    // nothing) and empties it.
    void ApplyPendingChanges();

    const std::set<int32_t>& GetElements() const { return m_Elements; }
    const std::vector<Change>& GetPending() const { return m_Pending; }

    // The live element on a layer of the mask whose rectangle holds the point, with the greatest
    // local z (the smallest id among equals); null for none. The queue is not applied first.
    GUIElement* HitTest(const Vector2f& point, const Rectf& cameraRect, uint32_t layerMask) const;
    // The live elements in ascending local z (their order among equals undefined).
    std::vector<GUIElement*> GetSortedElements() const;

private:
    std::set<int32_t> m_Elements;
    std::vector<Change> m_Pending;
};

// Null outside the GUI layer's class lifetime.
GUIElementRegistry* GetGUIElementRegistry();
