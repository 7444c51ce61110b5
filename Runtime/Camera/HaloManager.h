#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

// The glow sprites of lights, one record per halo, in creation order and so sorted by handle: a new
// handle is the last record's plus one (1 for none), and deleting keeps the order, so a handle may
// come back after the highest one was deleted. Lights are the only clients; they push their
// position, colour, size and layer whenever they refresh their halo. One manager exists from the
// graphics settings' class initialisation to their clean-up. Main thread.
class HaloManager
{
public:
    struct Halo
    {
        int32_t handle = 0;
        Vector3f position {0.0f, 0.0f, 0.0f};
        ColorRGBA32 color {0, 0, 0, 255};
        float size = 1.0f;
        uint32_t layerMask = 1;
    };

    // Appends a halo at the origin, colour (0, 0, 0, 255), size 1, layer mask 1.
    int32_t AddHalo();
    // Stores the values in the halo with the handle; an absent handle changes nothing.
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, uint32_t layerMask, float size);
    // Removes the first halo with the handle; an absent handle changes nothing.
    void DeleteHalo(int32_t handle);

    // The halo with the handle, or null.
    const Halo* FindHalo(int32_t handle) const;
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

private:
    std::vector<Halo> m_Halos;
};

// The manager, or null outside the graphics settings' class lifetime.
HaloManager* GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();
