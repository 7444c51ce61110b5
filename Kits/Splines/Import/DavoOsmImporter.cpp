/*
 * Reads OpenStreetMap XML into one shared static set of tables and turns the ways with a marked
 * tag value into spline objects. Parse fills a separate Tables through Walk and ReadWay, and
 * Import moves it into the shared one only on success. Ways refer to nodes by id and to tag values
 * by pointer, so node references are not resolved until CreateShapes looks them up with FindNode.
 * CreateShapes converts the node positions in place and then clears the tables, so each run needs
 * a fresh Import.
 */
#include "Kits/Splines/Import/DavoOsmImporter.h"

#include "Kits/Splines/Import/DavoShapeXmlImporter.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Transform.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// The whole text must be one decimal number: "12" and "-7" pass, "12a" and "12 " fail. errno is
// cleared first because strtoll sets it on overflow but does not reset it on success. Empty text
// needs its own test, since there the end pointer also matches the end of the string. out changes
// only on success.
bool ParseId(const Ref<System::String>& text, int64_t& out)
{
    if (text.IsNull())
        return false;
    const std::string s = text->ToUTF8();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || end != s.c_str() + s.size() || errno == ERANGE)
        return false;
    out = value;
    return true;
}

// An absent attribute counts as success and leaves out at the caller's default; only text that is
// present and not a number fails.
bool ParseNumber(const Ref<System::String>& text, float& out)
{
    return text.IsNull() || ParseFloat(text->ToUTF8(), out);
}

// Searches by exact name, so a list built through here holds one record per name. The records sit
// behind unique_ptr, which keeps the raw pointers in the ways valid when a list grows. Two ways
// tagged highway=primary share one record.
DavoOsmTag* FindOrAdd(std::vector<std::unique_ptr<DavoOsmTag>>& list, const std::string& name)
{
    for (const std::unique_ptr<DavoOsmTag>& tag : list)
        if (tag->name == name)
            return tag.get();
    list.push_back(std::make_unique<DavoOsmTag>());
    list.back()->name = name;
    return list.back().get();
}

bool ReadWay(const DavoXmlNode& element, DavoOsmImporter::Tables& into)
{
    // Built locally and added to the table only once its id and all its node references have
    // parsed.
    DavoOsmWay way;
    if (!ParseId(element.Attribute("id"), way.id))
        return false;
    for (int32_t i = 0; i < element.children->Count(); ++i)
    {
        const DavoXmlNode& child = *(*element.children)[i];
        if (child.HasTag("nd"))
        {
            int64_t ref = 0;
            if (!ParseId(child.Attribute("ref"), ref))
                return false;
            way.nodeRefs.push_back(ref);
        }
        else if (child.HasTag("tag"))
        {
            DavoOsmTag* key = nullptr;
            for (int32_t a = 0; a < child.attributes->Count(); ++a)
            {
                const DavoXmlAttribute& attribute = *(*child.attributes)[a];
                const std::string name = attribute.name->ToUTF8();
                if (name == "k")
                    key = FindOrAdd(into.keys, attribute.value->ToUTF8());
                // A value before any key has nothing to belong to.
                else if (name == "v" && key != nullptr)
                    way.tags.push_back(FindOrAdd(key->values, attribute.value->ToUTF8()));
            }
        }
    }
    into.ways.push_back(std::move(way));
    return true;
}

// The recursion finds osm elements at any depth, but nodes and ways count only as direct children
// of one. The first malformed element ends the whole walk with false.
bool Walk(const DavoXmlNode& node, DavoOsmImporter::Tables& into)
{
    for (int32_t i = 0; i < node.children->Count(); ++i)
    {
        const DavoXmlNode& child = *(*node.children)[i];
        if (child.HasTag("osm"))
        {
            for (int32_t j = 0; j < child.children->Count(); ++j)
            {
                const DavoXmlNode& element = *(*child.children)[j];
                if (element.HasTag("node"))
                {
                    DavoOsmNode osmNode;
                    if (!ParseId(element.Attribute("id"), osmNode.id) ||
                        !ParseNumber(element.Attribute("lat"), osmNode.position.x) ||
                        !ParseNumber(element.Attribute("lon"), osmNode.position.z))
                        return false;
                    // The size before push_back is the index the new node is about to get, so
                    // these two lines must keep their order. emplace ignores an id already
                    // present; the duplicate still enters nodes and counts towards the bounds in
                    // CreateShapes.
                    into.nodeIndex.emplace(osmNode.id, into.nodes.size());
                    into.nodes.push_back(osmNode);
                }
                else if (element.HasTag("way") && !ReadWay(element, into))
                    return false;
            }
        }
        if (!Walk(child, into))
            return false;
    }
    return true;
}
} // namespace

// On false, into may hold whatever was read before the failure, which is why Import passes a local
// Tables.
bool DavoOsmImporter::Parse(std::string_view text, Tables& into)
{
    into = Tables();
    return text.size() <= DavoXmlReader::kMaxBytes && Walk(*DavoXmlReader::Read(text), into);
}

bool DavoOsmImporter::Import(std::string_view text)
{
    Tables read;
    if (!Parse(text, read))
    {
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Ref<System::String>(System::String::New(kMalformed))));
        return false;
    }
    // The move hands over the tag records without relocating them, so the pointers held by the
    // ways stay valid.
    tables = std::move(read);
    return true;
}

// The pointer leads into the shared node list and is good only until the tables are replaced or
// cleared.
const DavoOsmNode* DavoOsmImporter::FindNode(int64_t id)
{
    const auto found = tables.nodeIndex.find(id);
    return found == tables.nodeIndex.end() ? nullptr : &tables.nodes[found->second];
}

bool DavoOsmImporter::IsWayImported(const DavoOsmWay& way)
{
    for (const DavoOsmTag* tag : way.tags)
        if (tag->import)
            return true;
    return false;
}

std::string DavoOsmImporter::WayObjectName(const DavoOsmWay& way)
{
    std::string name;
    for (const DavoOsmTag* tag : way.tags)
        if (tag->import)
            name += (name.empty() ? "" : " ") + tag->name;
    return name;
}

void DavoOsmImporter::Clear()
{
    tables = Tables();
}

Ref<ME::GameObject> DavoOsmImporter::CreateShapes(bool constantSpeed, const char* rootName, float scale,
                                                  float smoothness)
{
    if (tables.nodes.empty())
    {
        Clear();
        return Ref<ME::GameObject>();
    }
    // The bounds start from a real node, not from zero, so the origin does not stretch them.
    ME::Vector3 lo = tables.nodes[0].position, hi = lo;
    for (const DavoOsmNode& node : tables.nodes)
    {
        lo = ME::Vector3Min(lo, node.position);
        hi = ME::Vector3Max(hi, node.position);
    }
    const ME::Vector3 c = (lo + hi) * 0.5f;
    const double k = 111322.3167 / double(scale);
    for (DavoOsmNode& node : tables.nodes)
    {
        // Longitude (z) becomes x and latitude (x) becomes z. With scale 1, latitudes 10.000 and
        // 10.002 have their centre at 10.001 and end up at about z = -111.3 and 111.3. scale
        // divides the factor, so it must not be zero.
        const ME::Vector3 p = node.position;
        node.position = ME::Vector3{float((double(p.z) - double(c.z)) * k), p.y - c.y,
                                    float((double(p.x) - double(c.x)) * k)};
    }
    Ref<ME::GameObject> root(SR::New<ME::GameObject>(System::String::New(rootName)));
    for (DavoOsmWay& way : tables.ways)
    {
        if (way.nodeRefs.size() < 2 || !IsWayImported(way))
            continue;
        // A way is closed when its first and last ids match, and the repeated id is then left out:
        // 1, 2, 3, 1 gives three points. The ids 5, 5 give a single point and are dropped by the
        // size check below.
        const bool closed = way.nodeRefs.front() == way.nodeRefs.back();
        const size_t m = way.nodeRefs.size() - (closed ? 1 : 0);
        std::vector<ME::Vector3> points;
        for (size_t j = 0; j < m; ++j)
            if (const DavoOsmNode* node = FindNode(way.nodeRefs[j]))
                points.push_back(node->position);
        if (points.size() < 2)
            continue;
        if (way.name.empty())
            way.name = kDefaultWayName;
        ME::Vector3 plo = points[0], phi = points[0];
        for (const ME::Vector3& p : points)
        {
            plo = ME::Vector3Min(plo, p);
            phi = ME::Vector3Max(phi, p);
        }
        // The object is placed at the middle of its way's bounds and the points are stored
        // relative to it.
        const ME::Vector3 centre = (plo + phi) * 0.5f;
        Ref<SplineShape::PointArray> local = SplineShape::PointArray::New(int32_t(points.size()));
        for (size_t j = 0; j < points.size(); ++j)
            (*local)[int32_t(j)] = points[j] - centre;

        const std::string objectName = WayObjectName(way);
        Ref<ME::GameObject> object(SR::New<ME::GameObject>(System::String::New(objectName.c_str())));
        object->get_transform()->SetParent(root->get_transform(), false);
        object->get_transform()->set_position(centre);
        Ref<SplineShape> shape = object->AddComponent<SplineShape>();
        shape->smoothness = smoothness;
        shape->settingFlag1 = false;
        Ref<Spline> spline = shape->PrepareFirstSpline();
        spline->constantSpeed = constantSpeed;
        spline->subdivs = 40;
        shape->SetSplineFromPoints(0, local, closed);
        shape->settingFlag4 = true;
        shape->settingFlag10 = true;
        shape->makeMesh = false;
        shape->ScaleSplines(0, scale, ME::Vector3{1.0f, 1.0f, 1.0f});
        shape->CalcLength();
        // Reads the spline's length, so it comes after the scaling and CalcLength. A length of 120
        // over 4 knots gives 30.
        shape->stepDistance = spline->length / float(spline->KnotCount());
    }
    // The node positions are no longer degrees here, so a second conversion of the same tables
    // would be meaningless. The root is returned even when no way qualified.
    Clear();
    return root;
}

} // namespace Kits::Splines
