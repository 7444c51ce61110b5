#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/GameObject.h"

// MirelEngine.StaticBatchingUtility: prepares objects that never move for static batching under a
// root object. The engine builds no combined meshes yet and draws the objects one by one as
// before; a combine moves each given object (but those below another given one) under the root,
// keeping its world pose, so the batch lives and dies with the root. Static; main thread.
namespace MirelEngine
{

class StaticBatchingUtility final : public System::Object
{
    MIREL_CLASS(StaticBatchingUtility, System::Object, "MirelEngine", "StaticBatchingUtility")

    // A null array raises ArgumentException; null or destroyed entries are skipped; a null root
    // moves nothing.
    static void Combine(Ref<System::TypeArrayOf<GameObject>> gos, Ref<GameObject> staticBatchRoot)
    {
        s_InternalCombineGameObjects(gos.Get(), staticBatchRoot.Get());
    }
    MIREL_METHOD(Combine)

    MIREL_BOUND_MEMBER(s_InternalCombineGameObjects, void(System::Array*, System::Object*),
                       "MirelEngine.StaticBatchingUtility::InternalCombineGameObjects(MirelEngine.GameObject[],"
                       "MirelEngine.GameObject)");
};

} // namespace MirelEngine
