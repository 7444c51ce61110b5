#pragma once

// The imposter atlas of one tree renderer: every tree prototype drawn side by side into a render
// texture by an orthographic "Imposter Camera" from the viewing angles of the camera being
// rendered. Redrawn into a plain texture while the camera turns; after 16 calm updates drawn once
// into a mip-mapped one, kept until the next turn. Main thread.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Terrain/Vegetation/KeptObject.h"

#include <cstdint>
#include <vector>

class Camera;
class GameObject;
class RenderTexture;
class TreeDatabase;

class TreeImposterAtlas
{
public:
    // The layout height of a prototype of aspect 1 or more, and the atlas height.
    static constexpr int32_t kPrototypeWidth = 256;
    static constexpr int32_t kMaximumWidth = 2048;
    // Calm updates before the mip-mapped redraw.
    static constexpr int32_t kStableFramesForMipMaps = 16;

    explicit TreeImposterAtlas(TreeDatabase& database);
    ~TreeImposterAtlas();
    TreeImposterAtlas(const TreeImposterAtlas&) = delete;
    TreeImposterAtlas& operator=(const TreeImposterAtlas&) = delete;

    // The atlas width for the prototypes' aspect ratios (each takes 256 * min(aspect, 1) + 1,
    // the sum rounded to the nearer power of two, ties up, at most 2048), and each prototype's
    // rectangle in texture space with a one-pixel margin either side.
    static int32_t ComputeLayout(const std::vector<float>& aspects, std::vector<Rectf>& rects);

    // Redraws when the camera turned by 0.1 degrees or more, or once after 16 calm updates;
    // true when the current texture was switched.
    bool Update(Camera& camera);
    bool Update(const Quaternionf& cameraRotation);

    // (1 - cos pitch, squash factor): the factor is 0.1 looking nearly level, 1 looking down.
    void GetSquash(float& oneMinusCosPitch, float& squash) const;

    RenderTexture* GetCurrentTexture() const;
    bool IsUsingMipMappedTexture() const { return m_UsingB; }
    const std::vector<Rectf>& GetRects() const { return m_Rects; }
    int32_t GetWidth() const { return m_Width; }
    const Matrix4x4f& GetCameraToWorld() const { return m_CameraToWorld; }
    bool IsSupported() const { return m_Supported; }
    // How many times the prototypes were drawn.
    uint32_t GetRedrawCount() const { return m_Redraws; }

private:
    void Redraw();
    void RenderPrototype(const Rectf& rect, size_t record);

    TreeDatabase& m_Database;
    std::vector<Rectf> m_Rects;
    Camera* m_Camera = nullptr;
    KeptObject<GameObject> m_CameraObject;
    KeptObject<RenderTexture> m_TextureA;
    KeptObject<RenderTexture> m_TextureB;
    bool m_Supported = true;
    float m_LastAngleX;
    float m_LastAngleY;
    bool m_UsingB = true;
    int32_t m_StableFrames = 0;
    int32_t m_Width = 0;
    Matrix4x4f m_CameraToWorld;
    uint32_t m_Redraws = 0;
};
