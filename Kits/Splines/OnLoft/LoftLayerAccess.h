#pragma once

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// How the components that stand on a loft reach the layer they follow: the layer at an index of
// the loft's array as the path-following kind, and the length of its path curve. Main thread.
namespace Kits::Splines::OnLoft
{

// The layer at index of the loft's layers: the array's index error past its end, the
// invalid-cast error for a layer of another kind.
Ref<SweptSectionLayer> PathLayerAt(const Ref<LoftObject>& loft, int32_t index);
// The length of the layer's path curve.
float PathCurveLength(const Ref<SweptSectionLayer>& layer);

} // namespace Kits::Splines::OnLoft
