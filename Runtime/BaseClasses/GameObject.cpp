/*
 * Holds a game object's name and component container, and hands hide flags and transfer on to the
 * base class.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Transform/Transform.h"

GameObject::GameObject(MemoryLabel label) : EditorExtension(label), m_Component(label)
{
    // The node points back to its game object, so code that holds only the node can still reach
    // the object.
    m_ActiveNode.owner = this;
}

GameObject::~GameObject() = default;

void GameObject::InitializeAfterLoad(int) {}
void GameObject::CheckConsistency() {}
void GameObject::ResetToDefaults() {}
const char* GameObject::GetName() const
{
    // Callers get an empty string, not null, while the name has no buffer.
    return m_Name.c_str() != nullptr ? m_Name.c_str() : "";
}
void GameObject::SetName(const char* name)
{
    // The text is assigned under the object's own memory label, not a general one.
    m_Name.Assign(name, GetMemoryLabel());
}
void GameObject::SetHideFlags(uint32_t flags)
{
    Object::SetHideFlags(flags);
}
void GameObject::InitializeClass() {}
void GameObject::CleanupClass() {}
void GameObject::SendMessage(const MessageDescriptor&, MessagePayload&) {}
bool GameObject::WillHandleMessage(const MessageDescriptor&) const
{
    return false;
}
void GameObject::RefreshActivation() {}
Transform* GameObject::GetTransformPtr() const
{
    return nullptr;
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(GameObject)
