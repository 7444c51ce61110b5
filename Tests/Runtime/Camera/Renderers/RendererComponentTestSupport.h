#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Camera/Renderers/Renderer.h"

#include <functional>

// Test doubles for the renderer component suites: a settable drawable and a callback behaviour.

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

// Stands in for a script behaviour: hands the render road's messages ("OnWillRenderObject",
// "OnBecameVisible", "OnBecameInvisible", "OnPreRender", "OnPostRender") by name to the test's hook.
class CallbackBehaviour : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(CallbackBehaviour, Behaviour, 325)

public:
    explicit CallbackBehaviour(MemoryLabel label) : Behaviour(label) {}
    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}
    // Bit 4, as a script with "OnWillRenderObject" asks for it.
    uint32_t GetMessageInterestBits() const override { return 1u << 4; }

    static void RegisterClass();
    // Registers the message handlers; before the message tables are built.
    static void InitializeClass();

    std::function<void(const char* message)> onMessage;
};
} // namespace RendererTesting
