/*
 * Gives a component the name and message handling of its game object, with a fallback when it has
 * none.
 */
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

void Component::CheckConsistency()
{
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassNameOfObject(*this);
}

void Component::SetName(const char* name)
{
    // The name belongs to the game object, so this renames that object and does nothing without
    // one.
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SendMessageToGameObject(const MessageDescriptor& message, MessagePayload& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Component)
