/*
 * Turns the kit's shape XML into splines and adds them to a shape. Control runs from Import to
 * Load, then down the tree through ParseNode, ParseShapeElement, ParseSpline and ParseKnot, each
 * returning false at the first malformed value. The new splines gather in a local list, and Load
 * touches the shape only after the whole tree has been read. ParseFloat, also used by the map and
 * SVG readers, decides what counts as a number.
 */
#include "Kits/Splines/Import/DavoShapeXmlImporter.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

// Only blanks are trimmed, and the rest must be used up entirely by strtof. Text over 64
// characters, values out of float range, infinities and NaN are refused. out keeps its old value
// on failure.
bool ParseFloat(std::string_view text, float& out)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty() || text.size() > 64)
        return false;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Two separators in a row give an empty part, which takes no slot, so "1, 2 3" reads as 1, 2, 3.
// Reading stops at the third number and ignores what follows.
bool DavoShapeXmlImporter::ParseVector(std::string_view text, ME::Vector3& out)
{
    float values[3] = {0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    size_t pos = 0;
    while (pos < text.size() && count < 3)
    {
        const size_t next = text.find_first_of(", ", pos);
        const std::string_view part = text.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        if (!part.empty() && !ParseFloat(part, values[count++]))
            return false;
        if (next == std::string_view::npos)
            break;
        pos = next + 1;
    }
    if (count < 3)
        return false;
    out = ME::Vector3{values[0], values[1], values[2]};
    return true;
}

float DavoShapeXmlImporter::Import(std::string_view text, const Ref<SplineShape>& shape, bool keepSplines,
                                   int32_t startIndex, float scale)
{
    if (Load(text, shape, keepSplines, startIndex))
        shape->ScaleSplines(startIndex, scale, ME::Vector3{1.0f, 1.0f, 1.0f});
    // Runs after a failed Load too, so the caller then gets the length of the splines the shape
    // still has.
    return shape->CalcLength();
}

bool DavoShapeXmlImporter::Load(std::string_view text, const Ref<SplineShape>& shape, bool keepSplines,
                                int32_t startIndex)
{
    Found found;
    if (text.size() > DavoXmlReader::kMaxBytes || !ParseNode(*DavoXmlReader::Read(text), found))
    {
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Ref<System::String>(System::String::New(kMalformed))));
        return false;
    }
    if (!keepSplines)
        shape->splines->Clear();
    shape->selectedCurve = startIndex;
    splineIndex = startIndex;
    // Splines are always appended, whatever startIndex is. A document without shape elements
    // succeeds with none, so without keepSplines the shape ends up empty.
    for (const Ref<Spline>& spline : found)
        shape->splines->Add(spline);
    return true;
}

// Tests the children, not the node passed in, and goes on below a shape element, so nested shapes
// are read as well.
bool DavoShapeXmlImporter::ParseNode(const DavoXmlNode& node, Found& found)
{
    for (int32_t i = 0; i < node.children->Count(); ++i)
    {
        const DavoXmlNode& child = *(*node.children)[i];
        if (child.HasTag(kShapeTag) && !ParseShapeElement(child, found))
            return false;
        if (!ParseNode(child, found))
            return false;
    }
    return true;
}

bool DavoShapeXmlImporter::ParseShapeElement(const DavoXmlNode& node, Found& found)
{
    for (int32_t i = 0; i < node.children->Count(); ++i)
    {
        const DavoXmlNode& child = *(*node.children)[i];
        if (child.HasTag(kSplineTag) && !ParseSpline(child, found))
            return false;
    }
    return true;
}

bool DavoShapeXmlImporter::ParseSpline(const DavoXmlNode& node, Found& found)
{
    Ref<Spline> spline(SR::New<Spline>());
    // Without the attribute the spline keeps its default. "1" closes it, "0" and "-1" leave it
    // open, and "true" makes the document malformed.
    if (Ref<System::String> closed = node.Attribute("closed"); !closed.IsNull())
    {
        const std::string text = closed->ToUTF8();
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
            return false;
        spline->closed = value > 0;
    }
    for (int32_t i = 0; i < node.children->Count(); ++i)
    {
        const DavoXmlNode& child = *(*node.children)[i];
        if (child.HasTag(kKnotTag) && !ParseKnot(child, *spline))
            return false;
    }
    found.push_back(spline);
    return true;
}

bool DavoShapeXmlImporter::ParseKnot(const DavoXmlNode& node, Spline& spline)
{
    // A missing attribute leaves its vector at zero. The order of the names must match the
    // arguments of AddKnot: position, incoming handle, outgoing handle.
    ME::Vector3 v[3] = {ME::Vector3Zero(), ME::Vector3Zero(), ME::Vector3Zero()};
    const char* names[3] = {"p", "invec", "outvec"};
    for (int32_t i = 0; i < 3; ++i)
        if (Ref<System::String> text = node.Attribute(names[i]); !text.IsNull() && !ParseVector(text->ToUTF8(), v[i]))
            return false;
    spline.AddKnot(v[0], v[1], v[2]);
    return true;
}

} // namespace Kits::Splines
