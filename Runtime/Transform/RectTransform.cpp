#include "Runtime/Transform/RectTransform.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Transform/SpriteRendererQuery.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
constexpr ClassID kSpriteRendererClassID = 212;
// Carried by each stored vector's own node only, not by its components.
constexpr uint32_t kStoredVectorNodeFlag = 0x200000;
// The game object's supported-message bit of "OnRectTransformDimensionsChange": set while one of
// its components takes the message. A bit of its own, above those the other components use.
constexpr uint32_t kDimensionsChangeInterest = 0x10000;
// A position change that came from the rectangle layout (0x40) or a sibling move (0x80) is not a
// move of the anchored position.
constexpr uint32_t kLayoutOrSiblingMask = kSetupAfterLoad | kSiblingOrderChanged;

ReapplyDrivenPropertiesFunction s_ReapplyDrivenProperties = nullptr;

bool ApproximatelyEqual(float a, float b)
{
    const float largest = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) < std::max(1e-6f * largest, 8e-5f);
}

// Loaded values that are infinite or NaN become 0, as the transform's own do.
void ZeroNonFinite(Vector2f& value)
{
    if (!std::isfinite(value.x))
        value.x = 0.0f;
    if (!std::isfinite(value.y))
        value.y = 0.0f;
}
} // namespace

void SetReapplyDrivenPropertiesFunction(ReapplyDrivenPropertiesFunction function)
{
    s_ReapplyDrivenProperties = function;
}

RectTransform::RectTransform(MemoryLabel label)
    : Transform(label), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f), m_SizeDelta(100.0f, 100.0f),
      m_Pivot(0.5f, 0.5f)
{
    // Every change of a rect transform must reach its own handler.
    m_SendTransformChangedMessages = 1;
}

RectTransform::~RectTransform() = default;

void RectTransform::InitializeClass()
{
    // Programs that make objects but send no messages (the content builder) have no handler.
    if (GetMessageHandler() != nullptr)
        RegisterClassMessageHandler(kClassID, kOnTransformChanged, &RectTransform::OnTransformChanged,
                                    kMessageParamInt);
}

void RectTransform::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    UpdateRectTransformAndNotify();
    SendReapplyDrivenProperties();
}

void RectTransform::CheckConsistency()
{
    Super::CheckConsistency();
    ZeroNonFinite(m_AnchorMin);
    ZeroNonFinite(m_AnchorMax);
    ZeroNonFinite(m_AnchoredPosition);
    ZeroNonFinite(m_SizeDelta);
    ZeroNonFinite(m_Pivot);
}

void RectTransform::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::Reset()
{
    Super::Reset();
    const GameObject* gameObject = GetGameObjectPtr();
    const Component* renderer =
        gameObject != nullptr ? gameObject->QueryComponentByClassId(kSpriteRendererClassID) : nullptr;
    if (renderer == nullptr)
        return;
    SpriteRendererSprite sprite;
    if (!QuerySpriteRendererSprite(*renderer, sprite))
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    // The size is the pixel size over the pixels per unit: without a usable divisor the defaults stay.
    const float pixelsPerUnit = sprite.pixelsPerUnit;
    if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 0.0f)
        return;
    const Vector2f size(sprite.rectWidth / pixelsPerUnit, sprite.rectHeight / pixelsPerUnit);
    SetSizeDelta(size);
    if (size.x != 0.0f && size.y != 0.0f)
    {
        SetPivot(Vector2f((sprite.boundsExtent.x - sprite.boundsCenter.x) / size.x,
                          (sprite.boundsExtent.y - sprite.boundsCenter.y) / size.y));
    }
}

uint32_t RectTransform::GetMessageInterestBits() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const bool dimensions = gameObject != nullptr && gameObject->WillHandleMessage(kOnRectTransformDimensionsChange);
    return Super::GetMessageInterestBits() | (dimensions ? kDimensionsChangeInterest : 0u);
}

void RectTransform::OnGameObjectChanged(uint32_t supportedMessages)
{
    m_SendTransformChangedMessages = 1;
    m_SendDimensionsChanged = (supportedMessages & kDimensionsChangeInterest) != 0 ? 1 : 0;
}

void RectTransform::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    // Mode 1: the component itself is being removed.
    if (deactivationMode == 1)
    {
        MessagePayload none;
        SendMessageToHierarchy(kOnRectTransformRemoved, none);
    }
    SendReapplyDrivenProperties();
}

Rectf RectTransform::GetRect()
{
    if (m_Rect.x == 0.0f && m_Rect.y == 0.0f && m_Rect.width == 0.0f && m_Rect.height == 0.0f)
        UpdateRectTransform();
    return m_Rect;
}

void RectTransform::CalculateRect(Rectf& rect, Vector3f& pivotPosition)
{
    PlaceInParent(GetParentRect(), rect, pivotPosition);
}

Rectf RectTransform::GetParentRect()
{
    if (m_Father != nullptr && IsDerivedFrom(*m_Father, kClassID))
        return static_cast<RectTransform*>(m_Father)->GetRect();
    return Rectf();
}

inline void RectTransform::PlaceInParent(const Rectf& parent, Rectf& rect, Vector3f& pivotPosition) const
{
    rect.x = parent.x + parent.width * m_AnchorMin.x + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    rect.y = parent.y + parent.height * m_AnchorMin.y + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    rect.width = parent.width * (m_AnchorMax.x - m_AnchorMin.x) + m_SizeDelta.x;
    rect.height = parent.height * (m_AnchorMax.y - m_AnchorMin.y) + m_SizeDelta.y;
    pivotPosition = Vector3f(rect.x + rect.width * m_Pivot.x, rect.y + rect.height * m_Pivot.y, m_LocalPosition.z);
}

bool RectTransform::ApproximatelyEqual(const Vector2f& a, const Vector2f& b)
{
    return UI::ApproximatelyEqual(a.x, b.x) && UI::ApproximatelyEqual(a.y, b.y);
}

void RectTransform::SetAndNotify(Vector2f& field, const Vector2f& value)
{
    if (ApproximatelyEqual(field, value))
        return;
    field = value;
    UpdateRectTransformAndNotify();
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetAndNotify(m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetAndNotify(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetAndNotify(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetAndNotify(m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetAndNotify(m_Pivot, value);
}

uint32_t RectTransform::UpdateRectTransform()
{
    return UpdateRectTransformInParent(GetParentRect());
}

inline uint32_t RectTransform::UpdateRectTransformInParent(const Rectf& parent)
{
    Rectf rect;
    Vector3f pivotPosition;
    PlaceInParent(parent, rect, pivotPosition);

    uint32_t result = 0;
    if (!(pivotPosition == m_LocalPosition))
    {
        m_LocalPosition = pivotPosition;
        m_PendingChangeMask |= kPositionChanged;
        // A detached rect transform has nobody to tell; the pending bit goes with the next send.
        if (IsAttached())
            SendTransformChanged(kPositionChanged | kSetupAfterLoad);
        result |= kLocalPositionUpdated;
    }
    const Rectf local(-rect.width * m_Pivot.x, -rect.height * m_Pivot.y, rect.width, rect.height);
    if (!(local == m_Rect))
    {
        m_Rect = local;
        result |= kRectUpdated;
    }
    return result;
}

void RectTransform::UpdateRectTransformAndNotify()
{
    if ((UpdateRectTransform() & kRectUpdated) == 0)
        return;
    UpdateChildRects();
    SendDimensionsChanged();
}

void RectTransform::UpdateChildRects()
{
    // Indexed, with the size re-read: a receiver may edit the hierarchy while the change spreads.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (!IsDerivedFrom(*child, kClassID))
            continue;
        RectTransform& rect = static_cast<RectTransform&>(*child);
        // This rectangle is the child's parent rectangle, and it is current.
        if ((rect.UpdateRectTransformInParent(m_Rect) & kRectUpdated) == 0)
            continue;
        rect.UpdateChildRects();
        rect.SendDimensionsChanged();
    }
}

inline void RectTransform::SendDimensionsChanged()
{
    if (m_SendDimensionsChanged)
        SendMessageToGameObject(kOnRectTransformDimensionsChange);
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (s_ReapplyDrivenProperties != nullptr && GetGlobalManager(kManagerMonoManager) != nullptr)
        s_ReapplyDrivenProperties(*this);
}

void RectTransform::RememberRect(KeptRect& kept)
{
    const Rectf rect = GetRect();
    kept.x = rect.x;
    kept.y = rect.y;
    kept.width = rect.width;
    kept.height = rect.height;
    kept.worldPosition = GetPosition();
}

void RectTransform::RestoreRect(const KeptRect& kept)
{
    UpdateRectTransform();
    m_SizeDelta.x += kept.width - m_Rect.width;
    m_SizeDelta.y += kept.height - m_Rect.height;
    UpdateRectTransform();

    // The world offset taken into the parent's space as a direction. A root's anchored position is
    // its local position, which is its world position: the offset applies as it is.
    const Vector3f d = kept.worldPosition - GetPosition();
    Matrix4x4f toParent;
    toParent.SetIdentity();
    if (m_Father != nullptr)
        toParent = m_Father->GetWorldToLocalMatrix();
    m_AnchoredPosition.x += toParent.Get(0, 0) * d.x + toParent.Get(0, 1) * d.y + toParent.Get(0, 2) * d.z;
    m_AnchoredPosition.y += toParent.Get(1, 0) * d.x + toParent.Get(1, 1) * d.y + toParent.Get(1, 2) * d.z;
    UpdateRectTransformAndNotify();
}

void RectTransform::OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    RectTransform& rect = static_cast<RectTransform&>(receiver);
    const uint32_t mask = uint32_t(data.value.intValue);
    if ((mask & kParentChanged) != 0)
    {
        rect.UpdateRectTransformAndNotify();
        return;
    }
    if ((mask & (kPositionChanged | kLayoutOrSiblingMask)) != kPositionChanged)
        return;
    // The anchored position takes up the local position's move away from where the layout put it.
    Rectf unused;
    Vector3f pivotPosition;
    rect.CalculateRect(unused, pivotPosition);
    rect.SetAnchoredPosition(Vector2f(rect.m_LocalPosition.x + rect.m_AnchoredPosition.x - pivotPosition.x,
                                      rect.m_LocalPosition.y + rect.m_AnchoredPosition.y - pivotPosition.y));
}

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredVector2f<kStoredVectorNodeFlag> anchorMin{&m_AnchorMin};
    StoredVector2f<kStoredVectorNodeFlag> anchorMax{&m_AnchorMax};
    StoredVector2f<kStoredVectorNodeFlag> anchoredPosition{&m_AnchoredPosition};
    StoredVector2f<kStoredVectorNodeFlag> sizeDelta{&m_SizeDelta};
    StoredVector2f<kStoredVectorNodeFlag> pivot{&m_Pivot};
    transfer.Transfer(anchorMin, "m_AnchorMin");
    transfer.Transfer(anchorMax, "m_AnchorMax");
    transfer.Transfer(anchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(sizeDelta, "m_SizeDelta");
    transfer.Transfer(pivot, "m_Pivot");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(RectTransform)
} // namespace UI
