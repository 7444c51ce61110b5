#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/Transform.h"

#include <cstdint>

// The rect transform: the transform of canvas UI elements, a rectangle placed inside its parent's.

namespace UI
{
class RectTransform;

// How the scripting layer re-applies the values that the canvas layout drives on a rect transform.
// Installed by the scripting bridge when it starts; called only while the script manager exists.
using ReapplyDrivenPropertiesFunction = void (*)(RectTransform& rectTransform);
void SetReapplyDrivenPropertiesFunction(ReapplyDrivenPropertiesFunction function);

// The transform of canvas user-interface elements. Besides everything a Transform does it places a
// rectangle inside its parent's rectangle: two anchors as fractions of the parent rectangle, a size
// difference to the anchored span, an anchored position of the pivot and a pivot as a fraction of
// its own rectangle. The local position follows from those; the local rectangle (relative to the
// pivot) is cached. Changed rectangles are announced with "OnRectTransformDimensionsChange",
// descendants before their ancestors. Main thread only, as Transform.
//
//   rect.SetSizeDelta(Vector2f(200.0f, 100.0f)); // children are updated and told, then rect
//   const Rectf local = rect.GetRect();             // (-100, -50, 200, 100) with pivot (0.5, 0.5)
class RectTransform : public Transform
{
    MIREL_DECLARE_OBJECT_CLASS(RectTransform, Transform, 224)

public:
    // UpdateRectTransform's result bits.
    enum UpdateResult : uint32_t
    {
        kLocalPositionUpdated = 1,
        kRectUpdated = 2,
    };

    explicit RectTransform(MemoryLabel label);
    ~RectTransform() override;

    // The "OnTransformChanged" handler. Class start-up callback.
    static void InitializeClass();

    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Sized (and pivoted) after the sprite of a sprite renderer on the same game object.
    void Reset() override;
    // Besides the transform's interest: whether a component of the game object takes
    // "OnRectTransformDimensionsChange", so that a game object where none does is not walked for it.
    uint32_t GetMessageInterestBits() const override;
    void OnGameObjectChanged(uint32_t supportedMessages) override;
    void DeactivateComponent(uint32_t deactivationMode) override;

    // The local rectangle relative to the pivot; computed first while it was never computed.
    Rectf GetRect();
    // The rectangle in the parent's space and the pivot position it implies, from the parent's
    // rectangle (none for a parent that is not a rect transform). Changes nothing of this one; a
    // parent whose rectangle was never computed computes it first.
    void CalculateRect(Rectf& rect, Vector3f& pivotPosition);

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Each stores the value and updates and notifies, unless it equals the current one within the
    // tolerance of ApproximatelyEqual.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);

    // Recomputes the local position and the cached rectangle; a moved local position is sent as a
    // layout change (0x41). Returns UpdateResult bits.
    uint32_t UpdateRectTransform();
    // UpdateRectTransform, and when the rectangle changed the rect-transform descendants are
    // updated and every changed one is told, before this one.
    void UpdateRectTransformAndNotify();
    // Asks the scripting layer to re-apply the driven values, while the script manager exists.
    void SendReapplyDrivenProperties();

    // |a - b| < max(1e-6 * max(|a|, |b|), 8e-5) in both components.
    static bool ApproximatelyEqual(const Vector2f& a, const Vector2f& b);

protected:
    void RememberRect(KeptRect& kept) override;
    void RestoreRect(const KeptRect& kept) override;

private:
    void SetAndNotify(Vector2f& field, const Vector2f& value);
    // The parent's rectangle; none for a parent that is not a rect transform.
    Rectf GetParentRect();
    void PlaceInParent(const Rectf& parent, Rectf& rect, Vector3f& pivotPosition) const;
    uint32_t UpdateRectTransformInParent(const Rectf& parent);
    void SendDimensionsChanged();
    // The children's share of UpdateRectTransformAndNotify, depth first.
    void UpdateChildRects();
    static void OnTransformChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);

    // All zero until first computed.
    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    // Cleared once the game object reports that none of its components takes the message.
    uint8_t m_SendDimensionsChanged = 1;
};
} // namespace UI
