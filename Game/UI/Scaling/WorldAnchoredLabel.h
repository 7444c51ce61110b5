#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector3.h"

// Interface elements that stand over a point of the world: the root they are placed in, and the
// label that follows its world point on the screen of a camera. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The interface root that world-anchored elements are placed in; found by type.
class WorldLabelRoot : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WorldLabelRoot, Tarnwell::InjectableBehaviour, "Game", "WorldLabelRoot")
    WorldLabelRoot() {}

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// Keeps its object at the screen point of its world position, seen by its camera, once set up.
class WorldAnchoredLabel : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(WorldAnchoredLabel, MirelEngine::MonoBehaviour, "Game", "WorldAnchoredLabel")

    MIREL_FIELD(Ref<WorldLabelRoot>, m_Root);
    MIREL_FIELD(Ref<MirelEngine::Camera>, m_Camera);
    MIREL_FIELD(MirelEngine::Vector3, m_WorldPosition) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};

    void Setup(Ref<WorldLabelRoot> root, Ref<MirelEngine::Camera> camera);
    void SetWorldPosition(MirelEngine::Vector3 position);
    void LateUpdate();
    MIREL_METHOD(Setup)
    MIREL_METHOD(SetWorldPosition)
    MIREL_METHOD(LateUpdate)
};

} // namespace Game
