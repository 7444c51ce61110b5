#pragma once

#include "Runtime/Camera/Renderer.h"

#include <functional>

namespace RendererTesting
{
// The least concrete renderer: a settable local box, counts of its local-bounds updates and of the
// visibility messages its game object receives, and a hook run on each membership update.
class TestDrawable : public Renderer
{
    MIREL_DECLARE_OBJECT_CLASS(TestDrawable, Renderer, 326)

public:
    explicit TestDrawable(MemoryLabel label) : Renderer(label, kRendererMesh) {}

    void Render(int32_t, const ShaderChannelBindings&) override {}
    void UpdateLocalBounds() override
    {
        ++localBoundsUpdates;
        m_TransformInfo.localAABB = localBounds;
    }
    void UpdateSceneMembership() override
    {
        if (onUpdate)
            onUpdate();
        Renderer::UpdateSceneMembership();
    }

    static void RegisterClass();
    // Registers the visibility message counters; before the message tables are built.
    static void InitializeClass();

    AABB localBounds {Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    int localBoundsUpdates = 0;
    int becameVisibleMessages = 0;
    int becameInvisibleMessages = 0;
    std::function<void()> onUpdate;
};
} // namespace RendererTesting
