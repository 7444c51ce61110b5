/*
 * Drives merge components from the per-frame callback to try out hiding, refreshing and rewriting
 * merged objects. In both components a change goes to the merge component first and a write call
 * follows to put it in the mesh. The uv test depends on StartUp having stored the animated mesh
 * and its first uvs; OnFrame scales from that stored copy.
 */
#include "Kits/MeshCombining/Components/MergeTestComponents.h"

#include "Kits/MeshCombining/MergeLog.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/MeshFilter.h"

#include <cmath>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;

void VisibilityToggleTestComponent::OnFrame()
{
    // The frame number is matched exactly, so a component enabled after frame 100 never hides its
    // objects.
    const int32_t frame = ME::Time::get_frameCount();
    if (frame == kHideFrame)
    {
        mergeComponent->SetObjectsVisible(nullptr, testObjects);
        mergeComponent->WriteVisibleTriangles();
        MergeLog::PlainLog("The test objects are hidden");
    }
    else if (frame == kShowFrame)
    {
        mergeComponent->SetObjectsVisible(testObjects, nullptr);
        mergeComponent->WriteVisibleTriangles();
        MergeLog::PlainLog("The test objects are shown again");
    }
}

void UvScrollTestComponent::StartUp()
{
    mergeComponent->AddAndRemove(testObjects, nullptr, true);
    Ref<GameObjectArray> animated = GameObjectArray::New(1);
    (*animated)[0] = animatedObject;
    mergeComponent->AddAndRemove(animated, nullptr, true);
    const Ref<ME::MeshFilter> filter = animatedObject->GetComponent<ME::MeshFilter>();
    if (!ME::IsAlive(Ref<ME::Object>(filter.Get())))
        return;
    const Ref<ME::Mesh> mesh = filter->get_sharedMesh();
    if (!ME::IsAlive(Ref<ME::Object>(mesh.Get())))
        return;
    animatedMesh = mesh;
    startUvs = mesh->get_uv();
    mergeComponent->WriteMesh(Ref<MeshMergeComponentBase::SecondaryUvGenerator>());
}

void UvScrollTestComponent::OnFrame()
{
    mergeComponent->RefreshObjects(testObjects, false, true, true, true, false, false, false, false, false);
    // Without a mesh the start-up stopped early and there is nothing to animate.
    if (!ME::IsAlive(Ref<ME::Object>(animatedMesh.Get())) || startUvs.IsNull())
        return;
    // Scaling the first uvs rather than the current ones keeps the factor from compounding: at
    // sine 0.5, (0.5, 1) gives (0.25, 0.5).
    const float factor = std::sin(ME::Time::get_time());
    Ref<Vector2Array> uvs = Vector2Array::New(startUvs->GetLength());
    for (int32_t i = 0; i < uvs->GetLength(); ++i)
        (*uvs)[i] = ME::Vector2{(*startUvs)[i].x * factor, (*startUvs)[i].y * factor};
    animatedMesh->set_uv(uvs);
    Ref<GameObjectArray> animated = GameObjectArray::New(1);
    (*animated)[0] = animatedObject;
    // The new uvs must be on the mesh before this refresh, which asks for uvs where the test
    // objects' refresh does not.
    mergeComponent->RefreshObjects(animated, true, true, true, true, true, false, false, false, false);
    mergeComponent->WriteMesh(false, true, true, true, true, false, false, false, false,
                              Ref<MeshMergeComponentBase::SecondaryUvGenerator>());
}

} // namespace Kits::MeshCombining
