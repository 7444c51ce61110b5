/*
 * Keeps the set of screen GUI elements and answers two questions over it: which element lies under
 * a point, and in what order to draw them. Elements queue their own ids on joining and leaving,
 * and the set changes only when the queue is applied, so both answers reflect the last apply. The
 * set holds ids and not pointers; they are resolved again for each question, so an element that
 * has since been destroyed is left out.
 */
#include "Runtime/Camera/GUIElement.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <limits>

namespace
{
GUIElement* ResolveElement(int32_t instanceID)
{
    Object* object = DereferenceInstanceID(instanceID);
    // The class test guards the static_cast, which checks nothing itself.
    return object != nullptr && IsDerivedFrom(*object, GUIElement::kClassID) ? static_cast<GUIElement*>(object)
                                                                             : nullptr;
}

float LocalZ(const GUIElement& element)
{
    return element.GetGameObject().GetTransform().GetLocalPosition().z;
}
} // namespace

void GUIElement::RegisterWithManager()
{
    if (GUIElementRegistry* registry = GetGUIElementRegistry())
        registry->QueueChange(true, GetInstanceID());
}

void GUIElement::UnregisterFromManager()
{
    if (GUIElementRegistry* registry = GetGUIElementRegistry())
        registry->QueueChange(false, GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& p, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // With x 10 and width 20, a point at 10 is inside and one at 30 is not, so of two rectangles
    // sharing an edge only one claims a point on it. A zero or negative size holds no point.
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

template <class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(GUIElement)

void GUIElementRegistry::ApplyPendingChanges()
{
    // Order matters for an id queued twice: add then remove leaves it out, remove then add leaves
    // it in.
    for (const Change& change : m_Pending)
    {
        if (change.add != 0)
            m_Elements.insert(change.instanceID);
        else
            m_Elements.erase(change.instanceID);
    }
    m_Pending.clear();
}

GUIElement* GUIElementRegistry::HitTest(const Vector2f& point, const Rectf& cameraRect, uint32_t layerMask) const
{
    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int32_t id : m_Elements)
    {
        // An id that no longer resolves (destroyed without leaving) is skipped.
        GUIElement* element = ResolveElement(id);
        // The & 31 keeps the shift below the 32 bits of the mask, beyond which it would be
        // undefined.
        if (element == nullptr || (layerMask & (1u << (element->GetGameObject().GetLayer() & 31u))) == 0)
            continue;
        if (!element->HitTest(point, cameraRect))
            continue;
        const float z = LocalZ(*element);
        // Strictly greater: among equal z the smallest id, visited first, stays; -inf and NaN never win.
        if (z > bestZ)
        {
            bestZ = z;
            best = element;
        }
    }
    return best;
}

std::vector<GUIElement*> GUIElementRegistry::GetSortedElements() const
{
    std::vector<GUIElement*> elements;
    elements.reserve(m_Elements.size());
    for (int32_t id : m_Elements)
    {
        if (GUIElement* element = ResolveElement(id))
            elements.push_back(element);
    }
    // A NaN z would break the ordering the sort needs: such elements go first.
    std::sort(elements.begin(), elements.end(), [](const GUIElement* a, const GUIElement* b) {
        const float za = LocalZ(*a), zb = LocalZ(*b);
        // Only a NaN differs from itself. Two NaNs count as equal, so z values 2, NaN, 1 sort to
        // NaN, 1, 2.
        if (za != za || zb != zb)
            return za != za && zb == zb;
        return za < zb;
    });
    return elements;
}
