#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <map>

// A camera's shadow maps by light, kept for the rest of its render so the loops can reuse them.

class RenderTexture;

// The shadow data a render loop produced for one light while a camera rendered; copied in and out
// whole. The texture comes first; the loops own the meaning of the rest.
struct CachedShadowData
{
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f shadowMatrices[4]{};
    float splitDistances[5]{};
    float splitSphereRadii[4]{};
    float shadowStrength = 0.0f;
    Matrix4x4f worldToShadow;
    uint32_t flags = 0;
};

// A camera's shadow maps by light instance id, reused by the render loops for the rest of that
// camera's render; the first insertion for a light wins. Emptied after each render of the camera,
// which gives the textures back. Main thread.
class ShadowMapCache
{
public:
    // Gives a shadow map back to the temporary render-texture pool.
    using ReleaseTexture = void (*)(RenderTexture* texture);

    static ShadowMapCache* Create();
    // Frees the entries and the cache; gives no texture back.
    static void Destroy(ShadowMapCache* cache);

    // In key order, each non-null shadow map goes to release; then the cache is empty.
    void Clear(ReleaseTexture release);
    // The stored data, null when the light has none.
    const CachedShadowData* Find(int32_t lightInstanceID) const;
    // Keeps the stored entry when the light already has one.
    void Insert(const CachedShadowData& data, int32_t lightInstanceID);
    size_t GetCount() const { return m_Entries.size(); }

private:
    ShadowMapCache() = default;

    std::map<int32_t, CachedShadowData> m_Entries;
};
