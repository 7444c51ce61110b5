#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <vector>

// The lens flares of lights, one record per flare; a record's index is its handle, and a deleted
// record is handed out again by the next AddFlare. Lights are the only clients. Made on first use
// by GetFlareManager, freed at shut-down. Main thread.
class FlareManager
{
public:
    struct FlareRecord
    {
        ColorRGBAf color {0.0f, 0.0f, 0.0f, 0.0f}; // linear, may exceed 1
        Vector3f position {0.0f, 0.0f, 0.0f}; // the source, or the direction it shines along
        InstanceID flare = 0;
        uint32_t ignoreLayers = 0xFFFFFFFFu; // layers whose colliders do not hide the flare
        float brightness = 0.0f;
        float fadeSpeed = 3.0f;
        bool directional = false;
        bool used = true;
    };

    // The first free record, or a new one; a reused record keeps its values until UpdateFlare.
    int32_t AddFlare();
    // Stores everything but the source layer mask, which nothing reads yet. A handle that names no
    // record changes nothing.
    void UpdateFlare(int32_t handle, InstanceID flare, const Vector3f& position, bool directional,
                     const ColorRGBAf& color, uint32_t sourceLayerMask, uint32_t ignoreLayers, float brightness,
                     float fadeSpeed);
    // Marks the record free; a handle that names no record changes nothing.
    void DeleteFlare(int32_t handle);

    const std::vector<FlareRecord>& GetFlares() const { return m_Flares; }

private:
    std::vector<FlareRecord> m_Flares;
};

// The manager, made on the first call.
FlareManager& GetFlareManager();
// Frees it (shut-down).
void DestroyFlareManager();
