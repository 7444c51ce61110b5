/*
 * Loading and toggling the enabled flag both go through SyncRegistration, while deactivation
 * unregisters directly; m_IsAdded keeps either hook from running twice in a row.
 */
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"

#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

namespace
{
// "m_Enabled" carries these meta flags in stored type trees.
constexpr uint32_t kEnabledMetaFlags = 0x101;
} // namespace

bool Behaviour::IsGameObjectActive() const
{
    // A behaviour without a game object counts as inactive and so is not registered.
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Behaviour::SyncRegistration(bool gameObjectActive)
{
    const bool shouldBeAdded = gameObjectActive && m_Enabled != 0;
    if (shouldBeAdded && !m_IsAdded)
    {
        // Set before the hook, so a call that leads back here finds nothing left to do.
        m_IsAdded = true;
        RegisterWithManager();
    }
    else if (!shouldBeAdded && m_IsAdded)
    {
        m_IsAdded = false;
        UnregisterFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == (m_Enabled != 0))
        return;
    m_Enabled = enabled ? 1 : 0;
    SyncRegistration(IsGameObjectActive());
}

void Behaviour::InitializeAfterLoad(int awakeMode)
{
    Component::InitializeAfterLoad(awakeMode);
    SyncRegistration(IsGameObjectActive());
}

void Behaviour::DeactivateComponent(uint32_t)
{
    // Goes by m_IsAdded alone, whatever the game object reports during deactivation.
    if (!m_IsAdded)
        return;
    m_IsAdded = false;
    UnregisterFromManager();
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    // The flag is a single byte, so the stream is aligned again before a derived class's fields
    // follow.
    transfer.Align();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Behaviour)
