#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.SkeletonBone: one bone of a skeleton's default pose, named as its transform is, with
// its local position, rotation and scale. A plain record; any thread.
namespace MirelEngine
{

struct SkeletonBone
{
    MIREL_VALUE_TYPE(SkeletonBone, "MirelEngine", "SkeletonBone")
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Vector3, position);
    MIREL_FIELD(Quaternion, rotation);
    MIREL_FIELD(Vector3, scale);
};

} // namespace MirelEngine
