#pragma once

// The engine's solver system: it writes its outputs straight into its atlas's textures at its
// offset in the atlas (the scene mapping's), marks them dirty after each step that wrote them, and
// gives up its uses of the atlas record when it is destroyed. Made by HLRTManager from the kit's
// allocator; the kit owns it once added.
#include "Platform/GIKit/Systems.h"

struct AtlasTextures;

class AtlasedSystem : public GIKit::Enlighten::CpuSystem
{
public:
    AtlasedSystem() = default;

    // Output index's texture over its place in the atlas of the module's runtime manager; null
    // when the system has no place there (nothing is written for that output then).
    GIKit::Enlighten::IGpuTexture* CreateOutputTexture(int32_t index, int32_t type) override;
    // Every output the step wrote marks its atlas texture dirty: output 1 slot 1, the rest slot 0.
    void OnPostUpdate() override;

    AtlasTextures* GetAtlasTextures() const { return m_AtlasTextures; }

protected:
    // One use of the record per output texture goes; the textures are released.
    ~AtlasedSystem() override;

private:
    // The record of the system's atlas; null until an output has a place in it. Not owned.
    AtlasTextures* m_AtlasTextures = nullptr;
};
