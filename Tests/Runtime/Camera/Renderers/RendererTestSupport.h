#pragma once

#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Serialize/PPtr.h"

#include <vector>

// Test doubles for the renderer scene suites: a renderer driven by the test.

namespace RendererTesting
{
// A renderer driven by the test: its materials, layer and world data are set from outside; it
// counts its visibility calls, transform refreshes and the handles the scene gives it.
class TestRenderer : public BaseRenderer
{
public:
    explicit TestRenderer(uint8_t type = kRendererMesh, int* destroyed = nullptr)
        : BaseRenderer(type), m_Destroyed(destroyed)
    {
        worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        matrix.SetIdentity();
    }
    ~TestRenderer() override
    {
        if (m_Destroyed != nullptr)
            ++*m_Destroyed;
    }

    void Render(int32_t, const ShaderChannelBindings&) override {}
    bool CanBatch() const override { return canBatch; }
    int32_t GetLayer() const override { return layer; }
    int32_t GetMaterialCount() const override { return int32_t(materials.size()); }
    PPtr<Mirel::Material> GetMaterial(int32_t index) const override
    {
        return PPtr<Mirel::Material>(materials[size_t(index)]);
    }
    int32_t GetSubsetIndex(int32_t index) const override { return index + subsetBase; }
    void UpdateTransformInfo() override
    {
        ++transformUpdates;
        m_TransformInfo.worldMatrix = matrix;
        m_TransformInfo.worldAABB = worldBounds;
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), worldBounds.m_Extent);
        m_TransformInfo.transformType = transformType;
    }
    void BecameVisible() override
    {
        BaseRenderer::BecameVisible();
        ++becameVisible;
    }
    void BecameInvisible() override
    {
        BaseRenderer::BecameInvisible();
        ++becameInvisible;
    }
    void SetSceneHandle(int32_t value) override { handle = value; }

    std::vector<InstanceID> materials;
    int32_t layer = 0;
    int32_t subsetBase = 0;
    bool canBatch = false;
    Matrix4x4f matrix;
    AABB worldBounds;
    int32_t transformType = 0;
    int transformUpdates = 0;
    int becameVisible = 0;
    int becameInvisible = 0;
    int32_t handle = -2;

private:
    int* m_Destroyed;
};
} // namespace RendererTesting
