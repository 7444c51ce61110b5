#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Gizmos: the scene editor's gizmo drawing. The player draws no editor gizmos, so the
// calls that scripts make from their gizmo messages do nothing here and reach no native side.
namespace MirelEngine
{
using Mirel::ScriptRuntime::Ref;

class Gizmos : public System::Object
{
    MIREL_CLASS(Gizmos, System::Object, "MirelEngine", "Gizmos")

public:
    // The named icon at the world position, scaled with the view's distance when allowed.
    static void DrawIcon(Vector3 /*center*/, Ref<System::String> /*name*/, bool /*allowScaling*/) {}
    MIREL_METHOD(DrawIcon)
    // A line between two world points in the gizmo colour.
    static void DrawLine(Vector3 /*from*/, Vector3 /*to*/) {}
    MIREL_METHOD(DrawLine)
};

} // namespace MirelEngine
