#pragma once

#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the circle, ellipse, rect, polygon and path elements of an SVG document into a shape's
// splines (one per element or sub-path), in the plane of the shape's `axis`, and writes a shape's
// splines back as SVG paths. Path data is tokenized by hand: a command letter starts a token and
// numbers may be separated by commas, blanks, signs or a second decimal point. The whole document
// is read into new splines first, so a malformed one (a bad number, a short group) leaves the
// shape as it was; input above 16 MB is refused. Main thread.
namespace Kits::Splines
{

class DavoSvgConverter : public System::Object
{
    MIREL_CLASS(DavoSvgConverter, System::Object, "Kits.Splines", "DavoSvgConverter")
    static constexpr const char* kMalformed = "SVG data is malformed; the shape keeps its splines";
    static constexpr const char* kRoundedRectangle = "SVG rectangle corner radii are not imported";

    // The index of the next spline to fill.
    MIREL_FIELD(int32_t, splineIndex) = 0;

    // Fills splines from startIndex on, flags their winding, mirrors the first axis and scales
    // them; returns the shape's total length.
    float Import(std::string_view text, const Ref<SplineShape>& shape, bool keepSplines, int32_t startIndex,
                 float scale);
    // The splines as an SVG document; each point written as (component axisX, -component axisY).
    static std::string Export(const Ref<SplineShape>& shape, int32_t axisX, int32_t axisY, float strokeWidth, float r,
                              float g, float b, float a);

    // The numbers of an SVG list; false at anything that is not one.
    static bool ParseNumbers(std::string_view text, std::vector<float>& out);
    // The document's splines in document order, in the plane of `axis`, not yet mirrored or
    // scaled; false for a malformed document. `roundedCorners` tells whether a rect had radii.
    static bool Parse(std::string_view text, int32_t axis, Mirel::ScriptRuntime::TracedVector<Ref<Spline>>& splines, bool& roundedCorners);

private:
    struct Pending;
    static bool ReadNode(const DavoXmlNode& node, Pending& pending);
    static bool ReadElement(const DavoXmlNode& node, Pending& pending);
    static bool ReadPath(std::string_view data, Pending& pending);
};

} // namespace Kits::Splines
