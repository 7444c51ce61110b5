#pragma once

#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the kit's own shape files into a shape:
//
//   <shape name="..."><spline closed="1"><knot p="0,0,0" invec="..." outvec="..."/></spline></shape>
//
// Shape elements anywhere in the tree; splines and knots in document order. The whole document
// is read into new splines first, so a malformed file leaves the shape's splines as they were.
// Main thread.
namespace Kits::Splines
{

class DavoShapeXmlImporter : public System::Object
{
    MIREL_CLASS(DavoShapeXmlImporter, System::Object, "Kits.Splines", "DavoShapeXmlImporter")
    static constexpr const char* kShapeTag = "shape";
    static constexpr const char* kSplineTag = "spline";
    static constexpr const char* kKnotTag = "knot";
    static constexpr const char* kMalformed = "Shape XML is malformed; the shape keeps its splines";

    // The index Load starts at.
    MIREL_FIELD(int32_t, splineIndex) = 0;

    // Replaces (or, with keepSplines, extends) the shape's splines by the document's, selects
    // startIndex, scales the splines from startIndex on and returns the shape's total length.
    float Import(std::string_view text, const Ref<SplineShape>& shape, bool keepSplines, int32_t startIndex,
                 float scale);
    // The same without scaling or lengths; false (the shape untouched) for a malformed document.
    bool Load(std::string_view text, const Ref<SplineShape>& shape, bool keepSplines, int32_t startIndex);

    // Three numbers separated by commas and/or blanks; false when there are fewer or one is not
    // a number.
    static bool ParseVector(std::string_view text, MirelEngine::Vector3& out);

private:
    using Found = Mirel::ScriptRuntime::TracedVector<Ref<Spline>>;
    bool ParseNode(const DavoXmlNode& node, Found& found);
    bool ParseShapeElement(const DavoXmlNode& node, Found& found);
    bool ParseSpline(const DavoXmlNode& node, Found& found);
    bool ParseKnot(const DavoXmlNode& node, Spline& spline);
};

// A whole float from the text (leading and trailing blanks allowed); false otherwise.
bool ParseFloat(std::string_view text, float& out);

} // namespace Kits::Splines
