#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"

#include <cstdint>

// The canvas group component that fades a UI subtree and switches its input, and the inherited alpha.

class Transform;

namespace UI
{
// The canvas group (class 225): fades a UI subtree as a whole and tells the managed UI library
// whether the subtree takes input and blocks raycasts. The native side keeps the four settings,
// holds the alpha in 0..1 and tells the subtree ("OnCanvasGroupChanged", the game object first,
// then its descendants depth first) whenever anything changes while the game object is active;
// the canvas reads the alphas when it computes inherited alphas. Main thread only.
class CanvasGroup : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour, 225)

public:
    explicit CanvasGroup(MemoryLabel label) : Behaviour(label) {}

    // The "OnTransformParentChanged" and "OnTransformChildrenChanged" handlers. Class start-up.
    static void InitializeClass();

    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void RegisterWithManager() override { Notify(); }
    void UnregisterFromManager() override { Notify(); }

    float GetAlpha() const { return m_Alpha; }
    // A value that differs from the stored one is stored clamped to 0..1 and notified, so 1.5 over
    // a stored 1 notifies again; NaN differs from everything and is stored as 0.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool interactable);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) { m_BlocksRaycasts = blocks; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool ignore) { m_IgnoreParentGroups = ignore; }

    // "OnCanvasGroupChanged" to the game object and its descendants while it is active.
    void Notify();

private:
    static void OnHierarchyChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);

    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

// The product of the alphas of the enabled canvas groups (the first one of each game object) from
// the transform up to, not including, stop (null: to the root). The walk ends after a group that
// ignores its parent groups; ignoredParents then tells so, when given.
float ComputeInheritedGroupAlpha(const Transform& from, const Transform* stop, bool* ignoredParents = nullptr);
} // namespace UI
