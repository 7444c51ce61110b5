// Reads the input, as text, with the spline kit's XML reader and parses every attribute value as
// a shape file's knot vector. Whatever the bytes, nothing crashes, every node but the root has a
// parent that lists it, and no element nests deeper than the reader's limit.
#include "Fuzz/FuzzTarget.h"
#include "Kits/Splines/Import/DavoShapeXmlImporter.h"
#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>
#include <string_view>

namespace shape_xml_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<DavoXmlAttribute>(image);
    SR::RegisterClass<DavoXmlNode>(image);
}

void Walk(const Ref<DavoXmlNode>& node, int32_t depth)
{
    fuzz::Require(depth <= DavoXmlReader::kMaxDepth + 1);
    for (int32_t i = 0; i < node->attributes->Count(); ++i)
    {
        MirelEngine::Vector3 v;
        DavoShapeXmlImporter::ParseVector((*node->attributes)[i]->value->ToUTF8(), v);
    }
    for (int32_t i = 0; i < node->children->Count(); ++i)
    {
        const Ref<DavoXmlNode> child = (*node->children)[i];
        fuzz::Require(child->parent.GetObject() == node.GetObject());
        Walk(child, depth + 1);
    }
}
} // namespace shape_xml_fuzz

using namespace shape_xml_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: reading makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("ShapeXmlFuzz"));
    SR::RuntimeApiRegisterAssembly("ShapeXmlFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ShapeXmlFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Ref<DavoXmlNode> root = DavoXmlReader::Read(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::Require(root->parent.IsNull());
    Walk(root, 0);
    return 0;
}
