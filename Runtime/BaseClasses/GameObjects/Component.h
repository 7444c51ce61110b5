#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"

#include <cstdint>

// The component base: everything attached to a game object.

class GameObject;
class ReachableObjectMarker;

// The base of everything attached to a game object. Holds the link to its game object and the
// four operations through which the game object informs its components. A component is detached
// when created; GameObject::AddComponentInternal (or loading) attaches it and
// GameObject::RemoveComponentAtIndex detaches it before it is destroyed. Main thread.
class Component : public EditorExtension
{
    MIREL_DECLARE_OBJECT_CLASS(Component, EditorExtension, 2)

public:
    explicit Component(MemoryLabel label) : EditorExtension(label) {}

    // Slot 23: the kinds of notification the component needs; the game object ORs them into its
    // supported-message bits.
    virtual uint32_t GetMessageInterestBits() const { return 0; }
    // Slot 24: the game object's new supported-message bits.
    virtual void OnGameObjectChanged(uint32_t supportedMessages) { (void)supportedMessages; }
    // Slot 25: the game object is being destroyed.
    virtual void WillDestroyComponent() {}
    // Slot 26: the game object became inactive.
    virtual void DeactivateComponent(uint32_t deactivationMode) { (void)deactivationMode; }

    void InitializeAfterLoad(int awakeMode) override { (void)awakeMode; }
    // Re-attaches a loaded component that its game object does not list.
    void CheckConsistency() override;
    // The game object's name when attached, else the class name.
    const char* GetName() const override;
    // Renames the game object when attached; nothing when detached.
    void SetName(const char* name) override;

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    // The component must be attached.
    GameObject& GetGameObject() const { return *m_GameObject; }
    bool IsAttached() const { return m_GameObject != nullptr; }
    // Only the game object's component list and loading set the link.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // GameObject::SendMessage on the game object when attached, else nothing.
    void SendMessageToGameObject(const MessageDescriptor& message, MessagePayload& data);
    void SendMessageToGameObject(const MessageDescriptor& message)
    {
        MessagePayload none;
        SendMessageToGameObject(message, none);
    }

    // Marks the game object (id 0 when detached) for the collection of unused assets.
    void MarkGameObjectReachable(ReachableObjectMarker& marker) const;

private:
    GameObject* m_GameObject = nullptr;
};
