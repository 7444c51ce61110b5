#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <map>
#include <vector>

// The flare layer camera behaviour and the manager that fades and draws the lights' lens flares.

namespace Mirel
{
class Material;
}
class Camera;
class Flare;
struct FlareElement;
struct ShaderPassContext;

// The camera behaviour that makes its camera draw lens flares (class id 124): while enabled its
// camera has a brightness per flare in the flare manager. No stored fields beyond the behaviour's.
class FlareLayer : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, 124)

public:
    explicit FlareLayer(MemoryLabel label) : Behaviour(label) {}

    void RegisterWithManager() override;
    void UnregisterFromManager() override;
};

// The lens flares of lights, one record per flare; a record's index is its handle, and a deleted
// record is handed out again by the next AddFlare. Lights are the only clients. For every camera
// with an enabled flare layer the manager keeps how bright each flare is there, moved towards
// its visibility at each render of that camera by the visibility jobs, and draws the flares
// after the camera's scene: geometry jobs of at most 64 elements write one chunk, drawn in one
// call per run of flares sharing a texture. Made on first use by GetFlareManager, freed at
// shut-down. Main thread.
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

    static constexpr uint32_t kFlaresPerVisibilityJob = 10;
    static constexpr uint32_t kElementsPerGeometryJob = 64;
    static constexpr uint32_t kVertexStride = 24;

    // What the geometry jobs need of one element.
    struct ElementJob
    {
        const FlareElement* element;
        float brightness;
        ColorRGBAf recordColor;
        int32_t textureLayout;
        Vector3f viewPosition;
        float halfTexelX, halfTexelY;
    };
    // One geometry job's elements, from job-temporary memory.
    struct GeometryBatch
    {
        uint32_t count = 0;
        bool linear = false;
        ElementJob elements[kElementsPerGeometryJob];
    };
    // A drawn flare: its texture and how many elements it wrote.
    struct DrawnFlare
    {
        InstanceID texture;
        uint32_t elementCount;
    };
    // One draw call: the elements of a run of consecutive flares with the same texture.
    struct FlareRun
    {
        InstanceID texture;
        uint32_t firstElement;
        uint32_t elementCount;
    };

    FlareManager();
    // Destroys the flare material it made.
    ~FlareManager();
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    // The first free record, or a new one; a reused record keeps its values until UpdateFlare but
    // starts at brightness 0 in every camera.
    int32_t AddFlare();
    // Stores everything but the source layer mask, which nothing reads. A handle that names no
    // record changes nothing.
    void UpdateFlare(int32_t handle, InstanceID flare, const Vector3f& position, bool directional,
                     const ColorRGBAf& color, uint32_t sourceLayerMask, uint32_t ignoreLayers, float brightness,
                     float fadeSpeed);
    // Marks the record free; a handle that names no record changes nothing.
    void DeleteFlare(int32_t handle);

    // Every flare starts at 0 in the camera again; a camera never added is left alone by Remove.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    // The camera's brightness per record, or null when it has none.
    const std::vector<float>* GetBrightness(const Camera& camera) const;

    // Moves the camera's brightness of every used flare towards its visibility by fade speed x dt
    // (dt the frame's delta time in play, else 1), fading out at half the speed.
    void UpdateVisibility(const Camera& camera);
    // The flares of the current camera: visibility first, then the geometry and the runs.
    void RenderFlares();

    // Fills the jobs for the camera's visible flares (each flare's elements split over jobs when
    // they do not fit one), their batches from job-temporary memory, and the drawn list; returns
    // the total element count. FreeGeometryJobs frees batches of jobs that did not run.
    uint32_t PrepareGeometryJobs(const Camera& camera, bool linear, GeometryJobFence fence,
                                 std::vector<GeometryJobData>& jobs, std::vector<DrawnFlare>& drawn) const;
    static void FreeGeometryJobs(std::vector<GeometryJobData>& jobs);
    // Consecutive drawn flares with the same texture make one run; a flare without elements still
    // splits the run it falls into.
    static std::vector<FlareRun> MakeRuns(const std::vector<DrawnFlare>& drawn);

    const std::vector<FlareRecord>& GetFlares() const { return m_Flares; }

private:
    std::vector<FlareRecord> m_Flares;
    std::map<const Camera*, std::vector<float>> m_Brightness;
    InstanceID m_Material = 0;
};

// A geometry job: four view-space vertices per element of its GeometryBatch (userData), then
// frees the batch.
void FlareGeometryJob(GeometryJobData* data);
// The atlas cell (uMin, vMin, uMax, vMax) of an image for a texture layout, shrunk by half a texel.
void GetFlareAtlasCell(int32_t layout, int32_t image, float halfTexelX, float halfTexelY, float out[4]);
// 1 when a flare at that viewport point (x, y, depth) is seen: inside the viewport (edges
// excluded), before the far plane unless directional, and not hidden; else 0.
float GetFlareVisibilityTarget(const Vector3f& viewport, bool directional, float farClip, bool occluded);
// One step of a flare's brightness towards its target (0 or 1).
float StepFlareBrightness(float brightness, float target, float step);

// The manager, made on the first call.
FlareManager& GetFlareManager();
// Frees it (shut-down).
void DestroyFlareManager();
