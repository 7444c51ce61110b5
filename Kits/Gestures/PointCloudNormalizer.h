#pragma once

#include "Kits/Gestures/PointCloudTemplate.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// Turns a drawn path into a cloud of comparable points: resampled to a fixed count spaced evenly
// along the path (the gaps between strokes carry none), scaled so that its larger side is 1 and
// moved so that its centroid is the origin. Stroke ids pass through. Owned by one recognizer; main
// thread only.
namespace Kits::Gestures
{

class PointCloudNormalizer : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PointCloudNormalizer, System::Object, "Kits.Gestures", "PointCloudNormalizer")

    PointCloudNormalizer() { result = PointCloudPointList::New(); }

    // Reused by every call: the answer of Apply.
    MIREL_FIELD_F(Ref<PointCloudPointList>, result, Mirel::ScriptRuntime::kFieldPrivate);

    // The normalised cloud of count points, in this normaliser's own buffer, which the next call
    // overwrites. A path of zero length resamples to its first point alone and has no extent to
    // scale by: callers check PathLength first.
    Ref<PointCloudPointList> Apply(Ref<PointCloudPointList> points, int32_t count);
    MIREL_METHOD(Apply)

    // The sum of the distances between consecutive points of the same stroke.
    static float PathLength(Ref<PointCloudPointList> points);
    MIREL_METHOD(PathLength)

private:
    void Resample(Ref<PointCloudPointList> points, int32_t count);
    void Scale();
    void TranslateToOrigin();
};

} // namespace Kits::Gestures
