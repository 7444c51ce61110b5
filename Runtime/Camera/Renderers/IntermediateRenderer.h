#pragma once

#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Graphics/IntermediateUsers.h"

#include <cstddef>
#include <cstdint>

// Intermediate renderers: things drawn for one frame without a game object, and the lists that hold them.

class Camera;
class IntermediateRendererList;
class Mesh;
class PoolAllocator;
class RuntimeCallbackRegistry;

// A renderer that belongs to no game object: code that wants something drawn for one frame makes
// one with a matrix, bounds, material and layer and adds it to a camera's intermediate renderers
// (drawn by that camera's next render) or to the scene's shared list (drawn by every camera this
// frame); the list destroys it when it is cleared. The transform is set once, by Initialize, and
// never refreshed. Subclasses come from fixed-block pools (IntermediateRendererPool), and reach
// the resource they draw (a mesh, a canvas's batches) through their user node, by which the
// resource tells them when it goes. Main thread.
class IntermediateRenderer : public BaseRenderer, public IIntermediateUser
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    // A layer outside 0-31 becomes 0. The world bounds are the local bounds through the matrix.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Mirel::Material> material, int32_t layer,
                    uint8_t castShadows, bool receiveShadows);
    // The sheet's properties, copied into the renderer's own sheet unless that already holds the
    // same (equal hashes), become the renderer's custom properties. A copy that nodes still hold
    // is left to them and a fresh one is made.
    void SetPropertyBlock(const ShaderPropertySheet& sheet);

    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    PPtr<Mirel::Material> GetMaterial(int32_t /*index*/) const override { return m_Material; }
    // The transform info is final once initialised.
    void UpdateTransformInfo() override {}

    virtual uint32_t GetLayerMask() const { return 1u << uint32_t(m_Layer); }
    virtual Mesh* GetMesh() const { return nullptr; }
    void OnResourceDestroyed() override = 0;
    void OnResourceBoundsChanged() override {}

    // The renderer's place in the list of the resource it draws.
    IntermediateUserNode& GetUserNode() { return m_UserNode; }

protected:
    IntermediateUserNode m_UserNode {this};
    PPtr<Mirel::Material> m_Material;
    int32_t m_Layer = 0;
    // Made on the first property block, under the renderer label; one reference is the renderer's.
    ShaderPropertySheet* m_Properties = nullptr;
};

// The list a new renderer joins: the camera's own when one is given, else the scene's shared one.
IntermediateRendererList& GetIntermediateRendererListFor(Camera* camera);

// One intermediate renderer class's fixed-block pool. The runtime start-up callback makes it and
// the shut-down callback destroys it; a pool that still has renderers out at shut-down is kept
// (and reported), since their lists would otherwise free them into freed pages. Constant-
// initialised, so a class can hold one as a static. Main thread.
class IntermediateRendererPool
{
public:
    constexpr IntermediateRendererPool(const char* name, uint32_t blockSize) : m_Name(name), m_BlockSize(blockSize) {}
    IntermediateRendererPool(const IntermediateRendererPool&) = delete;
    IntermediateRendererPool& operator=(const IntermediateRendererPool&) = delete;

    // Null when the pool is not running, or (reported) when size exceeds its block size.
    void* Allocate(size_t size);
    void Deallocate(void* block);

    // False before the start-up and after the shut-down; the Create functions report it.
    bool IsRunning() const { return m_Pool != nullptr; }
    uint32_t GetLiveCount() const { return m_Live; }
    const char* GetName() const { return m_Name; }
    // The pool's start-up and shut-down pair (order 0).
    void Register(RuntimeCallbackRegistry& registry);
    void Start();
    void Stop();

private:
    const char* m_Name;
    uint32_t m_BlockSize;
    PoolAllocator* m_Pool = nullptr;
    uint32_t m_Live = 0;
};
