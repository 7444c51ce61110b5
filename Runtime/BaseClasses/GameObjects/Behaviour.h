#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"

#include <cstdint>

// The component that can be switched on and off. It is registered with whatever drives its kind
// (the update lists for scripts, the render manager for cameras, ...) exactly while it is enabled
// and its game object is active in the hierarchy; every concrete behaviour says how through the
// two registration hooks. Main thread.
class Behaviour : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(Behaviour, Component, 8)

public:
    explicit Behaviour(MemoryLabel label) : Component(label) {}

    // Slots 27 to 29: the per-frame calls of the update lists; empty here.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Slot 30: stores the flag and brings the registration in line with it.
    virtual void SetEnabled(bool enabled);
    // Slots 31 and 32: join and leave whatever drives this kind of behaviour.
    virtual void RegisterWithManager() = 0;
    virtual void UnregisterFromManager() = 0;

    // Registers a loaded, cloned, added or re-activated behaviour when the rule says so.
    void InitializeAfterLoad(int awakeMode) override;
    // Unregisters it when its game object becomes inactive; the enabled flag stays.
    void DeactivateComponent(uint32_t deactivationMode) override;

    bool GetEnabled() const { return m_Enabled != 0; }
    // True exactly while registered.
    bool IsAddedToManager() const { return m_IsAdded; }

    // Registered exactly while active and enabled. The flag changes before the hook runs.
    void SyncRegistration(bool gameObjectActive);

    // The class's initialisation and clean-up: the four update-list managers.
    static void InitializeClass();
    static void CleanupClass();

private:
    bool IsGameObjectActive() const;

    uint8_t m_Enabled = 1;
    bool m_IsAdded = false;
};
