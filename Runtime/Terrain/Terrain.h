#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The terrain component: a game object's terrain and its height-field asset.

class TerrainData;

// The terrain component (class id 218): the game object's terrain, drawn from its height-field
// asset. Only its reference to the asset so far; it joins no manager and draws nothing yet. Main
// thread.
class Terrain : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(Terrain, Behaviour, 218)

public:
    explicit Terrain(MemoryLabel label) : Behaviour(label) {}

    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}

    // The asset, or null when none is set or it no longer resolves to terrain data.
    TerrainData* GetTerrainData() const;
    void SetTerrainData(TerrainData* data);

    // Its terrain data changed: the flags wait for the next frame (a renderer reset acts at once).
    void HandleDataChanged(uint32_t flags);
    uint32_t GetPendingChangeFlags() const { return m_PendingChangeFlags; }

private:
    PPtr<TerrainData> m_TerrainData;
    uint32_t m_PendingChangeFlags = 0;
};
