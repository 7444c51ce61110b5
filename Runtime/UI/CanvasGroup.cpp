/*
 * Turns changes to a canvas group into a kOnCanvasGroupChanged message for its subtree, and works
 * out the alpha a transform inherits from the groups above it. The alpha and interactable setters,
 * loading and the hierarchy messages end in Notify, whose message carries no values. Receivers
 * therefore have to read the new state themselves, for alpha through ComputeInheritedGroupAlpha,
 * which walks the groups afresh at each call.
 */
#include "Runtime/UI/CanvasGroup.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

namespace UI
{
namespace
{
// The meta flags of the four stored settings.
constexpr uint32_t kSettingMetaFlags = 0x800;

// Load-mode bits under which a loaded group tells nobody: both set means the subtree is being
// woken as a whole, and every element reads its inherited alpha then anyway.
constexpr int kQuietLoadModeBits = 1 | 4;

float Clamp01(float value)
{
    // NaN compares false both ways and becomes 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}
} // namespace

void CanvasGroup::InitializeClass()
{
    // Programs that make objects but send no messages (the content builder) have no handler.
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnTransformParentChanged, &CanvasGroup::OnHierarchyChanged, 0);
    RegisterClassMessageHandler(kClassID, kOnTransformChildrenChanged, &CanvasGroup::OnHierarchyChanged, 0);
}

void CanvasGroup::OnHierarchyChanged(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<CanvasGroup&>(receiver).Notify();
}

void CanvasGroup::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    if ((awakeMode & kQuietLoadModeBits) != kQuietLoadModeBits)
        Notify();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer writes m_Alpha without the clamp in SetAlpha, so a stored 3 is brought back to 1
    // here.
    m_Alpha = Clamp01(m_Alpha);
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = Clamp01(alpha);
    Notify();
}

void CanvasGroup::SetInteractable(bool interactable)
{
    if (interactable == m_Interactable)
        return;
    m_Interactable = interactable;
    Notify();
}

void CanvasGroup::Notify()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Transform* transform = gameObject->GetTransformPtr();
    MessagePayload none;
    // Without a transform there are no descendants to reach, so the game object alone is told.
    if (transform != nullptr)
        transform->SendMessageToHierarchy(kOnCanvasGroupChanged, none);
    else
        gameObject->SendMessage(kOnCanvasGroupChanged, none);
}

// Multiplies on the way up: a group of 0.5 below one of 0.8 gives 0.4, or 0.5 if the lower one
// ignores its parent groups. With no group on the way the result is 1.
float ComputeInheritedGroupAlpha(const Transform& from, const Transform* stop, bool* ignoredParents)
{
    if (ignoredParents != nullptr)
        *ignoredParents = false;
    float alpha = 1.0f;
    for (const Transform* transform = &from; transform != nullptr && transform != stop; transform = transform->GetParent())
    {
        const GameObject* gameObject = transform->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        const auto* group = static_cast<const CanvasGroup*>(gameObject->QueryComponentByClassId(CanvasGroup::kClassID));
        // A disabled group neither fades nor ends the walk, even when it is set to ignore its
        // parents.
        if (group == nullptr || !group->GetEnabled())
            continue;
        alpha *= group->GetAlpha();
        // Tested after the multiplication, so the ignoring group's own alpha still counts.
        if (group->GetIgnoreParentGroups())
        {
            if (ignoredParents != nullptr)
                *ignoredParents = true;
            break;
        }
    }
    return alpha;
}

template <class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha", kSettingMetaFlags);
    transfer.Transfer(m_Interactable, "m_Interactable", kSettingMetaFlags);
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", kSettingMetaFlags);
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", kSettingMetaFlags);
    // Pads after the three flags; it belongs to the stored layout, as the order of the fields
    // does.
    transfer.Align();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(CanvasGroup)
} // namespace UI
