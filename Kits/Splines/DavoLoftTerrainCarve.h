#pragma once

#include "Kits/Splines/Spline.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// The component that carves a terrain along a loft. Only the outline construction that the
// shapes share lives here so far; the carving grows around it. Main thread.
namespace Kits::Splines
{

class DavoLoftTerrainCarve : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DavoLoftTerrainCarve, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoLoftTerrainCarve")

    // Fills target with a spline beside source in the x-z plane: knots pushed sideways by half
    // the offset (mitred at corners; no offset unless halve is set), handles scaled with the
    // length of the moved segment halves. The closed flag follows source.
    static void BuildOutlineSpline(const Ref<Spline>& source, const Ref<Spline>& target, bool halve, float offset);
};

} // namespace Kits::Splines
