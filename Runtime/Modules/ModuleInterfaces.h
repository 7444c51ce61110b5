#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>
#include <new>
#include <vector>

// The engine's optional modules (physics, 2D physics, audio, animation, particles, terrain, text
// rendering, immediate-mode GUI, realtime global illumination) are reached through one global slot
// each. A module installs its interface object when it starts and clears the slot when it shuts
// down; a null slot means the module is absent, and every caller takes its path without it.
//
// The slots are written only by the modules' start-up and shut-down callbacks on the main thread,
// and read without a lock by anyone in between. Each interface is declared by its module.

struct AABB;
class Camera;
struct CullingParameters;
class InitializeAfterLoadQueue;
class Mesh;
class Object;
struct SceneNode;
namespace Mirel
{
class Material;
}

class IAnimationStateNetworkProvider;
class IAnimation;
class IEnlighten;
class GIChangeListener;
class IIMGUI;
class IPhysics2D;
class IPhysics;
namespace TextRendering
{
class ITextRendering;
}
class IRaycast;
class IAudio;
class IParticleSystem;

IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IAnimation* GetAnimationModule();
void SetAnimationModule(IAnimation* module);
IEnlighten* GetEnlightenModule();
void SetEnlightenModule(IEnlighten* module);
// The listener told when the realtime GI outputs change; null while none is registered.
GIChangeListener* GetGIChangeListener();
void SetGIChangeListener(GIChangeListener* listener);
IIMGUI* GetIMGUIModule();
void SetIMGUIModule(IIMGUI* module);
IPhysics2D* GetPhysics2DModule();
void SetPhysics2DModule(IPhysics2D* module);
IPhysics* GetPhysicsModule();
void SetPhysicsModule(IPhysics* module);
TextRendering::ITextRendering* GetTextRenderingModule();
void SetTextRenderingModule(TextRendering::ITextRendering* module);
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);
// What camera culling, the lighting, light-probe and global-illumination code ask of the terrain
// module; the terrain module fills the slot at engine start-up (Runtime/Terrain/TerrainManager.h),
// and every caller takes its path without terrain while it is null.
class ITerrainManager
{
public:
    // Camera culling, once per camera with a non-zero culling mask before its renderer lists are
    // taken: every terrain the camera draws queues its patches into the camera's intermediate
    // renderers.
    virtual void CullAllTerrains(Camera& camera, const CullingParameters& parameters) = 0;
    // Right after CullAllTerrains: appends the scene node and culling bounds of every mesh tree the
    // camera's terrains keep drawn, the camera's terrain node list.
    virtual void CollectTreeRenderers(Camera& camera, std::vector<SceneNode>& nodes, std::vector<AABB>& bounds) = 0;
    // The world bounds of a terrain (class 218).
    virtual void GetTerrainWorldBounds(const Object& terrain, AABB& bounds) const = 0;
    // The material the global illumination renders a terrain's albedo with, and the id of the
    // terrain texture property whose scale it sets.
    virtual Mirel::Material* GetTerrainGIMaterial(const Object& terrain, int32_t& scaledTexturePropertyID) const = 0;
    // The quad a terrain is drawn with for the global illumination, made on first use.
    virtual Mesh* GetTerrainGIMesh() = 0;
    // Scale x, y and offset z, w of a terrain's baked and of its realtime lightmap.
    virtual void GetLightmapScaleOffset(const Object& terrain, float scaleOffset[4]) const = 0;
    virtual void GetDynamicLightmapScaleOffset(const Object& terrain, float scaleOffset[4]) const = 0;
    // The terrain's own scale-offset of its chunks' realtime lightmap coordinates ("m_ChunkDynamicUVST").
    virtual void GetChunkDynamicUVST(const Object& terrain, float scaleOffset[4]) const = 0;
    // Every terrain loaded through the queue (its eighth bucket) gets lightmapOffset added to a
    // lightmap index below 65534 and atlasOffset to a dynamic lightmap index below 65534.
    virtual void OffsetLoadedTerrainLightmapIndices(InitializeAfterLoadQueue& queue, int32_t lightmapOffset,
                                                    int32_t atlasOffset) = 0;
    // Both shift records ({threshold, delta} packed into 64 bits) applied to every terrain as to
    // renderers: an index at least the threshold and below 65534 gets the delta added.
    virtual void ApplyLightmapIndexShifts(uint64_t lightmapShift, uint64_t atlasShift) = 0;

protected:
    ~ITerrainManager() = default;
};

ITerrainManager* GetTerrainManager();
void SetTerrainManager(ITerrainManager* manager);
// The terrain module's heightmaps for the scripts (Runtime/Modules/ITerrain.h).
class ITerrain;
ITerrain* GetTerrainModule();
void SetTerrainModule(ITerrain* module);
IAudio* GetAudioModule();
void SetAudioModule(IAudio* module);
IParticleSystem* GetParticleSystemModule();
void SetParticleSystemModule(IParticleSystem* module);

// Slots that no module of this player fills: they always hold null, and their callers (audio pause
// and global-illumination update, terrain creation, culling, frame pacing, stereo display) always
// take the path without them.
class IPauseHook;
class Matrix4x4f;
class ITerrainPhysics;
class ICulling;
class IFrameTiming;

// A stereo display: it may take over pausing, and cameras render each eye through it (eye 0 left,
// 1 right). None exists on this platform; the stereo paths run only where one is installed.
class IVRDisplay
{
public:
    virtual bool IsActive() const = 0;
    virtual bool HandlesPause() const = 0;
    // True while the display must keep running even though the application asked to pause.
    virtual bool MustKeepRunning() const = 0;
    virtual void Pause() = 0;

    // A headset is attached and shows the frames.
    virtual bool IsPresent() const = 0;
    virtual void BeginStereoFrame() = 0;
    virtual void EndStereoFrame() = 0;
    virtual void SelectEye(int eye) = 0;
    virtual void EyeDone(int eye) = 0;
    // False when the display has no matrix for the eye.
    virtual bool GetEyeViewMatrix(int eye, Matrix4x4f& out) const = 0;
    virtual bool GetEyeProjectionMatrix(int eye, Matrix4x4f& out) const = 0;
    // One view and projection that enclose both eyes' frustums, for culling once.
    virtual void GetCullingMatrices(Matrix4x4f& view, Matrix4x4f& projection) const = 0;
    virtual float GetFieldOfView() const = 0;
    virtual float GetAspect() const = 0;

protected:
    ~IVRDisplay() = default;
};

IPauseHook* GetPauseHookInterface();
ITerrainPhysics* GetTerrainPhysicsInterface();
ICulling* GetCullingInterface();
IFrameTiming* GetFrameTimingInterface();
IVRDisplay* GetVRDisplayInterface();
// Nothing installs one on this platform; tests install a display of their own.
void SetVRDisplayInterface(IVRDisplay* display);

// The pause state the player loop applies for a requested one: the request itself unless an
// active stereo display handles pausing.
int FilterPauseThroughVRDisplay(int requestedPause);

// The start-up half of the install protocol: the module's interface object (no data of its own
// beyond its table pointer) under the module's label, aligned to 16, stored in the slot.
template <class Implementation, class Interface>
void InstallModuleInterface(void (*setter)(Interface*), MemoryLabel label)
{
    void* memory = MallocWithLabel(sizeof(Implementation), label, 16, __FILE__, __LINE__);
    setter(new (memory) Implementation());
}

// The shut-down half: frees what the slot holds under the same label and clears the slot.
template <class Implementation, class Interface>
void UninstallModuleInterface(Interface* (*getter)(), void (*setter)(Interface*), MemoryLabel label)
{
    if (Interface* installed = getter())
    {
        Implementation* object = static_cast<Implementation*>(installed);
        object->~Implementation();
        FreeWithLabel(object, label);
    }
    setter(nullptr);
}
