#pragma once

// A linear project for the tests that render or convert colours: the stored player settings field
// that chooses the colour space, and the fixture part that installs such settings.
#include "Runtime/BaseClasses/Managers/GameManager.h"

#include <cstdint>

class PlayerSettings;

// The player settings field that chooses the colour space, as the build pipeline writes it.
class StoredColorSpace : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(StoredColorSpace, GlobalGameManager, 129)

public:
    explicit StoredColorSpace(MemoryLabel label) : GlobalGameManager(label) {}
    int32_t colorSpace = 1;
};

// Linear: player settings read from a stored linear colour space, installed as the player
// settings, on a device that supports it. Gamma (and the destructor): those settings gone and the
// device's support as it was before. Main thread; one at a time.
class LinearColorSpace
{
public:
    LinearColorSpace() = default;
    LinearColorSpace(const LinearColorSpace&) = delete;
    LinearColorSpace& operator=(const LinearColorSpace&) = delete;
    ~LinearColorSpace() { Use(false); }

    // Fails the test when the active colour space does not become linear.
    void Use(bool linear);

private:
    PlayerSettings* m_Settings = nullptr;
    bool m_CapsBefore = false;
};
