/*
 * Keeps a component's link to its game object consistent and passes on through it what belongs to
 * the game object: name, messages and reachability. A detached component, whose link is null,
 * answers for itself or does nothing. The link is stored as an instance id and turned back into a
 * pointer on reading; CheckConsistency then makes both sides agree, since the game object's
 * component list is loaded separately from this link.
 */
#include "Runtime/BaseClasses/GameObjects/Component.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Serialize/ReachableObjectMarker.h"

#include <cstdio>

void Component::CheckConsistency()
{
    // A game object left out of the load (its stored data was damaged) is missing to its
    // components as well: the link goes without reaching into it.
    if (m_GameObject != nullptr && !IsObjectAvailable(m_GameObject->GetInstanceID()))
        m_GameObject = nullptr;
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    char text[512];
    std::snprintf(text, sizeof(text), "CheckConsistency: GameObject does not reference component %s. Fixing.",
                  GetClassNameOfObject(*this));
    LogMessage(text, 0, __FILE__, __LINE__, kLogError, m_GameObject->GetInstanceID(), 0, 0);
    // Appends the component at the end of the list, initializes it and recomputes the
    // supported-message bits, so a repaired component counts like one added in the normal way.
    m_GameObject->AddComponentInternal(*this);
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassNameOfObject(*this);
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::MarkGameObjectReachable(ReachableObjectMarker& marker) const
{
    MarkInstanceIdReachable(m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0, marker);
}

void Component::SendMessageToGameObject(const MessageDescriptor& message, MessagePayload& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

namespace
{
constexpr uint32_t kGameObjectReferenceMetaFlags = 0x10041;

// Null for an id that names no game object.
GameObject* AsGameObject(Object* object)
{
    // The id comes from stored data and may name an object of another class; the cast below is
    // valid just for GameObject and classes derived from it.
    if (object == nullptr || !IsDerivedFrom(*object, GameObject::kClassID))
        return nullptr;
    return static_cast<GameObject*>(object);
}
}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    // Memory round trips copy a component without its game object link.
    if (transfer.HasOption(kMemoryRoundTrip))
        return;

    PPtr<GameObject> gameObject(m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0);
    transfer.Transfer(gameObject, "m_GameObject", kGameObjectReferenceMetaFlags);

    if constexpr (TransferFunction::IsReading())
    {
        const bool loadingThread =
            transfer.HasOption(kReadWriteFromSerializedFile) && transfer.HasOption(kLoadPathRead);
        m_GameObject = AsGameObject(ResolveLoadedReference(gameObject.GetInstanceID(), loadingThread));
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Without write-back a remap leaves the pointer alone; with it the id, which may have been
        // replaced, is resolved to a pointer again.
        if (transfer.IsWritingBack())
            m_GameObject = AsGameObject(DereferenceInstanceID(gameObject.GetInstanceID()));
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Component)
