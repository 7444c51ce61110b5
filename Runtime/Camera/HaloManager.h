#pragma once

#include "Runtime/Camera/Renderers/Renderable.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <vector>

// The halo manager: the glow sprites of lights, kept by handle and drawn in one strip per camera.

namespace Mirel
{
class Material;
}

// The glow sprites of lights, one record per halo, in creation order and so sorted by handle: a new
// handle is the last record's plus one (1 for none), and deleting keeps the order, so a handle may
// come back after the highest one was deleted. Lights are the only clients; they push their
// position, colour, size and layer whenever they refresh their halo. One manager exists from the
// graphics settings' class initialisation to their clean-up, registered with the camera manager
// at queue 3000, where the render loops draw every halo of a camera in one strip. Main thread;
// the vertices are written by geometry jobs, each on its own copy of up to 64 halos.
class HaloManager final : public Renderable
{
public:
    struct Halo
    {
        Vector3f position {0.0f, 0.0f, 0.0f};
        Vector3f viewPosition {0.0f, 0.0f, 0.0f}; // camera space, rewritten by every render
        ColorRGBA32 color {0, 0, 0, 255};
        float size = 1.0f;
        int32_t handle = 0;
        uint32_t layerMask = 1;
    };

    static constexpr int32_t kRenderQueue = 3000;
    static constexpr uint32_t kHalosPerJob = 64;
    static constexpr uint32_t kVerticesPerHalo = 21;
    static constexpr uint32_t kVertexStride = 24;

    // One geometry job's own copy of the halos it writes, with the colour space it converts to.
    struct HaloBatch
    {
        uint32_t count = 0;
        bool linear = false;
        Halo halos[kHalosPerJob];
    };

    HaloManager() = default;
    // Destroys the halo material it made.
    ~HaloManager();
    HaloManager(const HaloManager&) = delete;
    HaloManager& operator=(const HaloManager&) = delete;

    // Appends a halo at the origin, colour (0, 0, 0, 255), size 1, layer mask 1.
    int32_t AddHalo();
    // Stores the values in the halo with the handle; an absent handle changes nothing.
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, uint32_t layerMask, float size);
    // Removes the first halo with the handle; an absent handle changes nothing.
    void DeleteHalo(int32_t handle);

    // The halo with the handle, or null.
    const Halo* FindHalo(int32_t handle) const;
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

    // Stores each halo's camera-space centre and appends one job per 64 halos that the camera
    // sees (in front by more than their size, sharing a layer bit with the mask), each with its
    // batch from job-temporary memory (freed by WriteHaloVertices, or by FreeHaloJobs for jobs
    // that never ran). Returns the vertices of all jobs.
    uint32_t PrepareJobs(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool linear, GeometryJobFence fence,
                         std::vector<GeometryJobData>& jobs);

    // Every halo the current camera sees, in one strip; nothing for a replacement-shader render.
    void RenderRenderable(const CullResults& cullResults, ShaderPassContext& context) override;

private:
    std::vector<Halo> m_Halos;
    // Made from "Hidden/Internal-Halo" on the first render that finds the shader.
    InstanceID m_Material = 0;
};

// A geometry job: the 21 strip vertices of each halo of its HaloBatch (userData), faded when
// the camera is within twice its size, then frees the batch.
void WriteHaloVertices(GeometryJobData* data);
// Frees the batches of jobs that were not run.
void FreeHaloJobs(std::vector<GeometryJobData>& jobs);

// The manager, or null outside the graphics settings' class lifetime.
HaloManager* GetHaloManager();
// Makes the manager and registers it with the camera manager (queue 3000).
void CreateHaloManager();
// Unregisters and frees it.
void DestroyHaloManager();
