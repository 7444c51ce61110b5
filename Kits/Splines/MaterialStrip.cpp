/*
 * Fills in the starting state that field initialisers alone do not give: separate zero curves for
 * a material's four channels, a key object for the object record and empty lists for a strip.
 */
#include "Kits/Splines/MaterialStrip.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Makes a new curve per call, so editing one channel leaves the other three alone.
Ref<ME::AnimationCurve> ZeroCurve()
{
    Ref<ME::AnimationCurve> curve(SR::New<ME::AnimationCurve>());
    curve->AddKey(ME::KeyframeCtor(0.0f, 0.0f));
    curve->AddKey(ME::KeyframeCtor(1.0f, 0.0f));
    return curve;
}
} // namespace

LoftMaterial::LoftMaterial()
{
    colourR = ZeroCurve();
    colourG = ZeroCurve();
    colourB = ZeroCurve();
    colourA = ZeroCurve();
}

DavoObjectRecord::DavoObjectRecord(const Ref<System::Object>& target, int32_t first, int32_t second, float a,
                                   float b, float c, float d)
    : object(target), index(second), value1(a), value2(b), value3(c), value4(d)
{
    key = Mirel::ScriptRuntime::New<DavoObjectKey>(target, first);
}

MaterialStrip::MaterialStrip()
{
    // `heightOffsets` and `lastHeights` get no array here and start out null.
    vertices = PointList::New();
    rawVertices = PointList::New();
    uvs = UVList::New();
    points = PointList::New();
    pointUVs = UVList::New();
    pointColours = ColourList::New();
    colours = ColourList::New();
    pointNormals = PointList::New();
    triangles = IndexList::New();
}

} // namespace Kits::Splines
