#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/Collider.h"

// The building plane: the collider that pointer rays are cast against, and the grid mode that
// chooses the snapping step of the building input, mode 0 a step of 0.5 grid units and mode 1 a
// step of 1.0. Setting the mode shows it: the plane's renderer gets that mode's material. Main
// thread only.
namespace Tarnwell
{

class GridPlane : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GridPlane, InjectableBehaviour, "Tarnwell", "GridPlane")
    GridPlane() : InjectableBehaviour() {}

    static constexpr const char* kUnknownMode = "The grid mode must be 0 or 1.";

    MIREL_FIELD(Ref<MirelEngine::Collider>, planeCollider);
    MIREL_FIELD(int32_t, gridMode) = 0;
    // The plane's look in mode 0 and in mode 1.
    MIREL_FIELD(Ref<MirelEngine::Material>, halfStepMaterial);
    MIREL_FIELD(Ref<MirelEngine::Material>, fullStepMaterial);
    MIREL_FIELD(Ref<MirelEngine::Renderer>, planeRenderer);

    Ref<MirelEngine::Collider> GetCollider() { return planeCollider; }
    int32_t GetGridMode() const { return gridMode; }
    // Stores any value; the renderer, when there is one, gets mode 1's material for 1 and mode 0's
    // for every other value.
    void SetGridMode(int32_t mode);
    // 0.5 for mode 0, 1.0 for mode 1; InvalidOperationException for any other mode.
    float GetGridStep() const;
    MIREL_METHOD(GetCollider)
    MIREL_METHOD(GetGridMode)
    MIREL_METHOD(SetGridMode)
    MIREL_METHOD(GetGridStep)

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
