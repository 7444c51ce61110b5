#pragma once

#include "Kits/MeshCombining/Components/MeshMergeComponents.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"

// Two components placed by hand in test scenes to exercise the mesh merge components at run
// time: one hides merged objects at frame 100 and shows them again at frame 200, the other
// refreshes merged objects every frame and scrolls one object's uvs with the sine of the time.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class VisibilityToggleTestComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(VisibilityToggleTestComponent, MirelEngine::MonoBehaviour, "Kits.MeshCombining",
                "VisibilityToggleTestComponent")
    using GameObjectArray = MeshMergeComponentBase::GameObjectArray;
    MIREL_FIELD(Ref<SingleMeshMergeComponent>, mergeComponent);
    MIREL_FIELD(Ref<GameObjectArray>, testObjects);

    void OnFrame();
    MIREL_METHOD(OnFrame)
    MIREL_METHOD_AS(Update, OnFrame)

    static constexpr int32_t kHideFrame = 100;
    static constexpr int32_t kShowFrame = 200;
};

class UvScrollTestComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(UvScrollTestComponent, MirelEngine::MonoBehaviour, "Kits.MeshCombining", "UvScrollTestComponent")
    using GameObjectArray = MeshMergeComponentBase::GameObjectArray;
    using Vector2Array = MirelEngine::Mesh::Vector2Array;
    MIREL_FIELD(Ref<MeshMergeComponentBase>, mergeComponent);
    MIREL_FIELD(Ref<GameObjectArray>, testObjects);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, animatedObject);
    MIREL_FIELD(Ref<Vector2Array>, startUvs);
    MIREL_FIELD(Ref<MirelEngine::Mesh>, animatedMesh);

    // Merges the test objects and the animated one, and keeps the animated mesh's first uvs.
    void StartUp();
    void OnFrame();
    MIREL_METHOD(StartUp)
    MIREL_METHOD(OnFrame)
    MIREL_METHOD_AS(Start, StartUp)
    MIREL_METHOD_AS(Update, OnFrame)
};

} // namespace Kits::MeshCombining
