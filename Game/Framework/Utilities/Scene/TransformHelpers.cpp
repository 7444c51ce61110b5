/*
 * Searches the hierarchy downwards for a transform, walks it upwards to build a name path, and
 * moves a transform without changing its local scale. The search by name only wraps the name in a
 * test for the general search, so both share one order and give null when nothing matches.
 */
#include "Game/Framework/Utilities/Scene/TransformHelpers.h"

#include "ScriptAPI/Core/Transform.h"

namespace Tarnwell
{
using MirelEngine::Transform;
using System::String;

Ref<Transform> TransformHelpers::FindChild(Ref<Transform> root, Ref<TransformTest> test, bool recursive)
{
    // Checked ahead of the loop, so a null test raises even when the root has no children.
    if (test.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    for (int32_t i = 0; i < root->get_childCount(); ++i)
    {
        Ref<Transform> child = root->GetChild(i);
        if (test->Invoke(child))
            return child;
        // A child's whole subtree is searched before its next sibling: with A holding A1, and B
        // beside A, the order is A, A1, B.
        if (recursive)
            if (Ref<Transform> found = FindChild(child, test, true); !(found == nullptr))
                return found;
    }
    return nullptr;
}

Ref<Transform> TransformHelpers::FindChildByName(Ref<Transform> root, Ref<String> name, bool recursive)
{
    Ref<TransformTest> test(TransformTest::FromLambda(
        [name](Ref<Transform> candidate) { return String::Equals(candidate->get_name(), name); }));
    return FindChild(root, test, recursive);
}

void TransformHelpers::SetParentKeepScale(Ref<Transform> transform, Ref<Transform> parent)
{
    // SetParent, told to keep the world pose, recomputes the local scale, so the scale is read
    // before the move and written back after it. A local scale of 1 moved under a parent of scale
    // 2 would otherwise become 0.5.
    const MirelEngine::Vector3 scale = transform->get_localScale();
    transform->SetParent(parent, true);
    transform->set_localScale(scale);
}

Ref<String> TransformHelpers::NamePath(Ref<Transform> transform)
{
    Ref<String> path = transform->get_name();
    const Ref<String> separator(String::New(kNamePathSeparator));
    // The walk goes upwards, so each name is put in front: C, then B > C, then A > B > C.
    for (Ref<Transform> parent = transform->get_parent(); !(parent == nullptr); parent = parent->get_parent())
        path = String::Concat(parent->get_name(), separator, path);
    return path;
}

} // namespace Tarnwell
