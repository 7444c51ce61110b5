/*
 * Reaches into a loft's layer array for a path-following layer and measures that layer's path
 * curve.
 */
#include "Kits/Splines/OnLoft/LoftLayerAccess.h"

#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ManagedException.h"

namespace Kits::Splines::OnLoft
{
namespace SR = Mirel::ScriptRuntime;

Ref<SweptSectionLayer> PathLayerAt(const Ref<LoftObject>& loft, int32_t index)
{
    Ref<LoftLayerBase> base = (*loft->layers)[index];
    Ref<SweptSectionLayer> layer = SR::RefCast<SweptSectionLayer>(base);
    // An empty slot comes back as a null layer; the cast error is kept for a live layer of another
    // kind.
    if (layer.IsNull() && !base.IsNull())
        SR::Raise<System::InvalidCastException>("Specified cast is not valid.");
    return layer;
}

float PathCurveLength(const Ref<SweptSectionLayer>& layer)
{
    return layer->pathShape->Curve(layer->pathCurve)->length;
}

} // namespace Kits::Splines::OnLoft
