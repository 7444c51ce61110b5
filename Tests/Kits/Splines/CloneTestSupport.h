#pragma once

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <string>
#include <vector>

// What the clone and scatter suites share: a flat road loft to follow, small source meshes and
// objects, and the class of a raised script error.
namespace spline_test
{

// A straight curve from a to b whose handles sit at the thirds, so that its points move evenly.
Ref<Kits::Splines::Spline> EvenCurve(Vector3 a, Vector3 b);

// `count` vertices (at least 3) spread along z from 0 to `length`, at x = 0.5 and y = 0.25 in
// turn; one triangle list per sub-mesh, each (0, 1, 2) shifted by the sub-mesh index.
Ref<MirelEngine::Mesh> LineMesh(int32_t count, float length, int32_t subMeshes = 1);

// The runtime class name of the script error the call raises; empty when none.
template <class Call>
std::string RaisedClass(Call call)
{
    try
    {
        call();
    }
    catch (const Mirel::ScriptRuntime::ManagedException& raised)
    {
        return raised.GetException()->GetRuntimeClass()->name;
    }
    return "";
}

std::vector<int32_t> Indices(const Ref<Kits::Splines::LoftLayerBase::IndexArray>& indices);

class CloneTest : public SplineTest
{
protected:
    // A built loft "Road" whose layer 0 is a flat 2-unit wide road along +z, `length` long.
    Ref<Kits::Splines::LoftObject> Road(float length = 10.0f);
    // An object with the mesh and one material per sub-mesh.
    Ref<MirelEngine::GameObject> SourceObject(const Ref<MirelEngine::Mesh>& mesh);
};

} // namespace spline_test
