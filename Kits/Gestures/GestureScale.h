#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The gesture kit's one global scale of pixel distances: recognizers compare and report distances
// multiplied by it, so that thresholds can follow the screen's density. 1 until set. The singleton
// (ZavodeRereriva) reads and sets it through its own PixelDistanceScale. Main thread.
namespace Kits::Gestures
{

class GestureScale final : public System::Object
{
    MIREL_CLASS(GestureScale, System::Object, "Kits.Gestures", "GestureScale")

    MIREL_STATIC_FIELD(float, pixelDistanceScale) = 1.0f;

    static float get_PixelDistanceScale() { return pixelDistanceScale; }
    static void set_PixelDistanceScale(float value) { pixelDistanceScale = value; }
    // pixels times the scale.
    static float GetAdjustedPixelDistance(float pixels) { return pixels * pixelDistanceScale; }
    MIREL_METHOD(get_PixelDistanceScale)
    MIREL_METHOD(set_PixelDistanceScale)
    MIREL_METHOD(GetAdjustedPixelDistance)
};

} // namespace Kits::Gestures
