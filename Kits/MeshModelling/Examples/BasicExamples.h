#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// Three of the modelling kit's run-time examples: a camera that turns about the world origin by
// pointer drag (or drifts slowly when left alone) and zooms by scrolling; a cube whose corners
// each take a hue of their own; and a bare component with nothing of its own.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class OrbitCameraExample final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(OrbitCameraExample, MirelEngine::MonoBehaviour, "Kits.MeshModelling", "OrbitCameraExample")

    static constexpr const char* kPointerXAxis = "Mouse X";
    static constexpr const char* kPointerYAxis = "Mouse Y";
    static constexpr const char* kScrollAxis = "Mouse ScrollWheel";
    static constexpr float kMinDistance = 10.0f;
    static constexpr float kMaxDistance = 40.0f;

    MIREL_FIELD(float, orbitSpeed) = 6.0f;
    MIREL_FIELD(float, zoomSpeed) = 0.8f;
    MIREL_FIELD(float, orbitDistance) = 0.0f;
    MIREL_FIELD(float, idleSpeed) = 1.0f;
    MIREL_FIELD(MirelEngine::Vector2, idleDirection) = MirelEngine::Vector2{0.8f, 0.2f};

    void Start();
    void Update();
};

class RainbowCubeExample final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RainbowCubeExample, MirelEngine::MonoBehaviour, "Kits.MeshModelling", "RainbowCubeExample")

    MIREL_FIELD(Ref<EditableMesh>, cube);

    void Start();
};

class BareExampleComponent final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BareExampleComponent, MirelEngine::MonoBehaviour, "Kits.MeshModelling", "BareExampleComponent")
};
} // namespace Kits::MeshModelling
