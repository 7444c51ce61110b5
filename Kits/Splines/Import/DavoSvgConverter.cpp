/*
 * Converts SVG circles, ellipses, rectangles, polygons and paths into splines, and writes a
 * shape's splines back out as SVG paths. Parse walks the XML in document order with ReadNode, and
 * ReadElement adds the splines of each element to a Pending, handing path data to ReadPath. The
 * Pending carries the target axis and the spline now being filled, so a new spline has to be
 * started before knots are added. Import changes the shape only after Parse has succeeded, then
 * sets directions, mirrors x and scales.
 */
#include "Kits/Splines/Import/DavoSvgConverter.h"

#include "Kits/Splines/Import/DavoShapeXmlImporter.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Mathf.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Length of a circle's knot handles as a fraction of the radius.
constexpr float kHandle = 0.5517862f;

void Log(const char* text)
{
    ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Ref<System::String>(System::String::New(text))));
}

// The letters e and E are not commands, so an exponent such as 1e3 stays within its number when
// ReadPath cuts the data at command letters.
bool IsCommand(char c)
{
    switch (c)
    {
    case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v': case 'C': case 'c':
    case 'S': case 's': case 'Z': case 'z': case 'Q': case 'q': case 'T': case 't': case 'A': case 'a':
        return true;
    default:
        return false;
    }
}
} // namespace

// The splines read so far: slot i stands for the shape's spline startIndex + i.
struct DavoSvgConverter::Pending
{
    int32_t axis = SplineShape::kAxisY;
    bool roundedCorners = false;
    SR::TracedVector<Ref<Spline>> splines;
    // The spline that AddKnot and AddSharp write to; null until Next is called, and reset at the
    // start of each path element.
    Ref<Spline> current;

    Ref<Spline> Next()
    {
        current = Ref<Spline>(SR::New<Spline>());
        splines.push_back(current);
        return current;
    }
    // Lays a drawing point on the plane across the axis. The point (3, 4) becomes (3, 0, 4) for
    // the Y axis, (0, 3, 4) for X and (3, 4, 0) for Z.
    ME::Vector3 Map(ME::Vector2 p) const
    {
        const ME::Vector3 v{p.x, 0.0f, p.y};
        return axis == SplineShape::kAxisX ? ME::Vector3{v.y, v.x, v.z}
               : axis == SplineShape::kAxisZ ? ME::Vector3{v.x, v.z, v.y}
                                              : v;
    }
    // Handles are given as points in the drawing, not as offsets from the knot, so they go through
    // the same Map.
    void AddKnot(ME::Vector2 p, ME::Vector2 in, ME::Vector2 out) { current->AddKnot(Map(p), Map(in), Map(out)); }
    // Both handles lie on the knot itself, which gives a corner.
    void AddSharp(ME::Vector2 p) { AddKnot(p, p, p); }
};

// Numbers need no separator where a sign or a second point starts the next one: "10-5" gives 10
// and -5, ".5.5" gives 0.5 twice. Values are appended to out, and those read before a failure stay
// there.
bool DavoSvgConverter::ParseNumbers(std::string_view text, std::vector<float>& out)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n)
    {
        const char c = text[i];
        if (c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t')
        {
            ++i;
            continue;
        }
        // One number: sign, digits, at most one point, an optional exponent.
        const size_t start = i;
        if (text[i] == '+' || text[i] == '-')
            ++i;
        bool digits = false, point = false;
        while (i < n && ((text[i] >= '0' && text[i] <= '9') || (text[i] == '.' && !point)))
        {
            point = point || text[i] == '.';
            digits = digits || text[i] != '.';
            ++i;
        }
        if (!digits)
            return false;
        // The exponent is taken only if a digit follows it. Otherwise the e is left in place, and
        // the next round finds no digits there and fails.
        if (i < n && (text[i] == 'e' || text[i] == 'E'))
        {
            size_t j = i + 1;
            if (j < n && (text[j] == '+' || text[j] == '-'))
                ++j;
            if (j < n && text[j] >= '0' && text[j] <= '9')
            {
                while (j < n && text[j] >= '0' && text[j] <= '9')
                    ++j;
                i = j;
            }
        }
        float value = 0.0f;
        if (!ParseFloat(text.substr(start, i - start), value))
            return false;
        out.push_back(value);
    }
    return true;
}

// Each round takes one command letter and all numbers up to the next one. c is the current point
// in drawing coordinates; it starts at the origin and carries over from one command to the next. A
// false result rejects the whole document, not just this path.
bool DavoSvgConverter::ReadPath(std::string_view data, Pending& pending)
{
    ME::Vector2 c{0.0f, 0.0f};
    std::vector<float> v;
    size_t i = 0;
    while (i < data.size())
    {
        if (!IsCommand(data[i]))
        {
            // Anything before the first command letter is not path data.
            if (data[i] == ' ' || data[i] == ',' || data[i] == '\n' || data[i] == '\r' || data[i] == '\t')
            {
                ++i;
                continue;
            }
            return false;
        }
        const char command = data[i++];
        size_t end = i;
        while (end < data.size() && !IsCommand(data[end]))
            ++end;
        v.clear();
        if (!ParseNumbers(data.substr(i, end - i), v))
            return false;
        i = end;
        // Does no range check, so each command has to check the size of v before calling it.
        auto pair = [&](size_t k) { return ME::Vector2{v[k], v[k + 1]}; };
        const bool relative = command >= 'a' && command <= 'z';
        const char upper = relative ? char(command - 'a' + 'A') : command;
        if (upper == 'M')
        {
            if (v.size() < 2 || (relative && v.size() % 2 != 0))
                return false;
            pending.Next();
            if (!relative)
            {
                // Only the first pair counts.
                c = pair(0);
                pending.AddSharp(c);
                continue;
            }
            // Every pair moves on from the last and leaves a sharp knot.
            for (size_t k = 0; k < v.size(); k += 2)
            {
                // For "m 5,5 10,0" the knots are (5, 5) and (15, 5).
                c = c + pair(k);
                pending.AddSharp(c);
            }
            continue;
        }
        if (upper == 'Q' || upper == 'T' || upper == 'A')
            continue;
        if (upper == 'Z')
        {
            Spline* s = pending.current.Get();
            if (s == nullptr || s->KnotCount() == 0)
                continue;
            s->closed = true;
            const int32_t last = s->KnotCount() - 1;
            // A sub-path that ends on its start point gives that knot once.
            if (last > 0 && ME::Vector3SqrMagnitudeStatic(s->Knot(last)->position - s->Knot(0)->position) < 1e-10f)
            {
                // The dropped knot's incoming handle shapes the segment that arrives at the start
                // point, so it has to move to knot 0 before the removal. Four knots ending on the
                // start become three.
                s->Knot(0)->handleIn = s->Knot(last)->handleIn;
                s->knots->RemoveAt(last);
            }
            continue;
        }
        // Drawing without a move starts the spline at the current point.
        if (pending.current.IsNull())
        {
            // Data such as "L 10,0" alone gives a knot at the origin and one at (10, 0).
            pending.Next();
            pending.AddSharp(c);
        }
        Spline& s = *pending.current;
        auto lastKnot = [&]() { return s.Knot(s.KnotCount() - 1); };
        // Expects c to be the end point already. The previous knot's outgoing handle and both
        // handles of the new knot lie on that point, so the segment is straight. This also
        // replaces the mirrored handle a preceding curve left behind.
        auto lineKnot = [&]() {
            lastKnot()->handleOut = pending.Map(c);
            pending.AddSharp(c);
        };
        switch (upper)
        {
        case 'L':
            if (v.size() < 2 || v.size() % 2 != 0)
                return false;
            for (size_t k = 0; k < v.size(); k += 2)
                c = relative ? c + pair(k) : pair(k);
            lineKnot();
            break;
        case 'H':
        case 'V':
            if (v.empty())
                return false;
            for (float x : v)
            {
                float& axisValue = upper == 'H' ? c.x : c.y;
                axisValue = relative ? axisValue + x : x;
            }
            lineKnot();
            break;
        case 'C':
            if (v.empty() || v.size() % 6 != 0)
                return false;
            for (size_t k = 0; k < v.size(); k += 6)
            {
                // Relative control points and the end point all count from the start of their own
                // segment, so the base is taken anew for each group of six.
                const ME::Vector2 base = relative ? c : ME::Vector2{0.0f, 0.0f};
                const ME::Vector2 c1 = base + pair(k), c2 = base + pair(k + 2), e = base + pair(k + 4);
                lastKnot()->handleOut = pending.Map(c1);
                // The outgoing handle mirrors c2 through the end point: e = (10, 0) and c2 = (8,
                // 3) give (12, -3). A following C or line overwrites it, while S depends on it.
                pending.AddKnot(e, c2, e * 2.0f - c2);
                c = e;
            }
            break;
        case 'S':
            if (v.empty() || v.size() % 4 != 0)
                return false;
            // S carries no first control point. The outgoing handle already on the last knot
            // serves as one: the mirrored handle after a curve, or the knot itself after a corner.
            for (size_t k = 0; k < v.size(); k += 4)
            {
                const ME::Vector2 base = relative ? c : ME::Vector2{0.0f, 0.0f};
                const ME::Vector2 c2 = base + pair(k), e = base + pair(k + 2);
                pending.AddKnot(e, c2, e * 2.0f - c2);
                c = e;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

bool DavoSvgConverter::ReadElement(const DavoXmlNode& node, Pending& pending)
{
    std::vector<float> v;
    // A missing attribute keeps the zero set by the caller and counts as success.
    auto number = [&](const char* name, float& out) {
        Ref<System::String> text = node.Attribute(name);
        return text.IsNull() || ParseFloat(text->ToUTF8(), out);
    };
    if (node.HasTag("circle") || node.HasTag("ellipse"))
    {
        const bool circle = node.HasTag("circle");
        float cx = 0.0f, cy = 0.0f, r = 0.0f, rx = 0.0f, ry = 0.0f;
        if (!number("cx", cx) || !number("cy", cy) || (circle ? !number("r", r) : !number("rx", rx) || !number("ry", ry)))
            return false;
        if (circle)
            rx = ry = r;
        // A negative radius becomes zero.
        rx = ME::MathfClamp(rx, 0.0f, 3.4028235e38f);
        ry = ME::MathfClamp(ry, 0.0f, 3.4028235e38f);
        Ref<Spline> s = pending.Next();
        for (int32_t j = 0; j < 4; ++j)
        {
            // One knot per quarter turn. For radius 10 around the origin, the first knot is (10,
            // 0) with handles at about (10, -5.52) and (10, 5.52), and the next is (0, 10).
            const float t = float(j) * 6.2831855f * 0.25f;
            const ME::Vector2 p{cx + rx * std::cos(t), cy + ry * std::sin(t)};
            const ME::Vector2 h{kHandle * rx * std::sin(t), -kHandle * ry * std::cos(t)};
            pending.AddKnot(p, p + h, p - h);
        }
        s->closed = true;
        return true;
    }
    if (node.HasTag("rect"))
    {
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        if (!number("x", x) || !number("y", y) || !number("width", w) || !number("height", h))
            return false;
        // Stays set once any rectangle has an rx attribute, so Import warns once per document. The
        // corners themselves are added sharp.
        pending.roundedCorners = pending.roundedCorners || !node.Attribute("rx").IsNull();
        Ref<Spline> s = pending.Next();
        s->closed = true;
        // For x 1, y 2, width 4 and height 3 the corners are (1, 2), (1, 5), (5, 5) and (5, 2).
        pending.AddSharp(ME::Vector2{x, y});
        pending.AddSharp(ME::Vector2{x, y + h});
        pending.AddSharp(ME::Vector2{x + w, y + h});
        pending.AddSharp(ME::Vector2{x + w, y});
        return true;
    }
    if (node.HasTag("polygon"))
    {
        Ref<System::String> points = node.Attribute("points");
        // An odd count of numbers is malformed. Without the attribute v stays empty and the closed
        // spline gets no knots.
        if (!points.IsNull() && (!ParseNumbers(points->ToUTF8(), v) || v.size() % 2 != 0))
            return false;
        Ref<Spline> s = pending.Next();
        s->closed = true;
        for (size_t k = 0; k + 1 < v.size(); k += 2)
            pending.AddSharp(ME::Vector2{v[k], v[k + 1]});
        if (s->KnotCount() > 0)
        {
            SplineKnot& first = *s->Knot(0);
            first.handleIn = first.position - (first.handleOut - first.position);
        }
        return true;
    }
    if (node.HasTag("path"))
    {
        Ref<System::String> data = node.Attribute("d");
        // Without this reset, a path that draws before its first move would add knots to the
        // spline of the element before it.
        pending.current = Ref<Spline>();
        return data.IsNull() || ReadPath(data->ToUTF8(), pending);
    }
    return true;
}

// An element is read before its children, which keeps the splines in document order. Unknown
// elements such as groups succeed, so their contents are still reached.
bool DavoSvgConverter::ReadNode(const DavoXmlNode& node, Pending& pending)
{
    for (int32_t i = 0; i < node.children->Count(); ++i)
    {
        const DavoXmlNode& child = *(*node.children)[i];
        if (!ReadElement(child, pending) || !ReadNode(child, pending))
            return false;
    }
    return true;
}

// splines and roundedCorners are written only on success.
bool DavoSvgConverter::Parse(std::string_view text, int32_t axis, SR::TracedVector<Ref<Spline>>& splines,
                             bool& roundedCorners)
{
    if (text.size() > DavoXmlReader::kMaxBytes)
        return false;
    Pending pending;
    pending.axis = axis;
    if (!ReadNode(*DavoXmlReader::Read(text), pending))
        return false;
    splines = std::move(pending.splines);
    roundedCorners = pending.roundedCorners;
    return true;
}

float DavoSvgConverter::Import(std::string_view text, const Ref<SplineShape>& shape, bool keepSplines,
                               int32_t startIndex, float scale)
{
    SR::TracedVector<Ref<Spline>> found;
    bool roundedCorners = false;
    if (!Parse(text, shape->axis, found, roundedCorners))
    {
        Log(kMalformed);
        return shape->CalcLength();
    }
    if (roundedCorners)
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Ref<System::String>(System::String::New(kRoundedRectangle))));
    if (!keepSplines)
        shape->splines->Clear();
    shape->selectedCurve = startIndex;
    splineIndex = startIndex < 0 ? 0 : startIndex;
    for (const Ref<Spline>& spline : found)
    {
        // Existing splines at the index are refilled in place, the rest appended.
        if (splineIndex < shape->CurveCount())
        {
            // Only the knots and the closed flag are taken over; the spline's other settings stay.
            // With three splines kept, startIndex 2 and two found, index 2 is refilled, the second
            // is appended as index 3, and splineIndex ends at 4.
            Spline& target = *shape->Curve(splineIndex);
            target.knots = spline->knots;
            target.closed = spline->closed;
        }
        else
            shape->splines->Add(spline);
        ++splineIndex;
    }
    // The sign of the area is taken before the call below mirrors x. The loop covers just the
    // splines filled or added here, and startIndex must not exceed the number of splines kept,
    // which is zero after Clear.
    for (int32_t i = startIndex < 0 ? 0 : startIndex; i < splineIndex; ++i)
        shape->Curve(i)->reverse = shape->Curve(i)->Area() >= 0.0f;
    shape->ScaleSplines(startIndex, scale, ME::Vector3{-1.0f, 1.0f, 1.0f});
    return shape->CalcLength();
}

// axisX and axisY choose the components written as the drawing's x and y: 0 for x, 1 for y,
// anything else for z. The second is negated because y points down in SVG.
std::string DavoSvgConverter::Export(const Ref<SplineShape>& shape, int32_t axisX, int32_t axisY, float strokeWidth,
                                     float r, float g, float b, float)
{
    auto component = [](ME::Vector3 v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    char buffer[160];
    auto point = [&](ME::Vector3 v) {
        std::snprintf(buffer, sizeof(buffer), "%g,%g", double(component(v, axisX)), double(-component(v, axisY)));
        return std::string(buffer);
    };
    // Rounds to the nearest step: 0.5 gives 128, written as 80, and 1 gives 255. Values outside 0
    // to 1 are clamped first.
    auto channel = [](float value) { return int(ME::MathfClamp01(value) * 255.0f + 0.5f); };
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n";
    const std::string name = shape->get_gameObject()->get_name()->ToUTF8();
    out += "<g id=\"" + name + "\">\n";
    // Starts with the quote that ends the d attribute, so it can be appended directly to the path
    // data. It is copied to a string because point reuses the same buffer.
    std::snprintf(buffer, sizeof(buffer), "\" stroke=\"#%02x%02x%02x\" stroke-width=\"%g\" fill=\"none\"/>\n",
                  channel(r), channel(g), channel(b), double(strokeWidth));
    const std::string attributes = buffer;
    for (int32_t i = 0; i < shape->CurveCount(); ++i)
    {
        const Spline& s = *shape->Curve(i);
        if (s.KnotCount() == 0)
            continue;
        std::string d = "M " + point(s.Knot(0)->position);
        // Each segment runs from knot j - 1 to knot j and takes the outgoing handle of the first
        // and the incoming handle of the second. A spline with one knot writes just its move.
        for (int32_t j = 1; j < s.KnotCount(); ++j)
        {
            d += " C " + point(s.Knot(j - 1)->handleOut);
            d += " " + point(s.Knot(j)->handleIn);
            d += " " + point(s.Knot(j)->position);
        }
        if (s.closed)
            d += " Z";
        out += "<path d=\"" + d + attributes;
    }
    out += "</g>\n</svg>\n";
    return out;
}

} // namespace Kits::Splines
