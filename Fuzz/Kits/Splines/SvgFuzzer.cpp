// Reads the input, as an SVG document, into splines with the spline kit's converter. Whatever the
// bytes, nothing crashes, and a document read in full gives splines whose knots are finite.
#include "Fuzz/FuzzTarget.h"
#include "Kits/Splines/Import/DavoSvgConverter.h"
#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineAnimation.h"
#include "Kits/Splines/SplineKnot.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace svg_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<DavoXmlAttribute>(image);
    SR::RegisterClass<DavoXmlNode>(image);
    SR::RegisterClass<SplineKnot>(image);
    SR::RegisterClass<DavoSplineAnim>(image);
    SR::RegisterClass<Spline>(image);
}

bool Finite(MirelEngine::Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace svg_fuzz

using namespace svg_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: reading makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("SvgFuzz"));
    SR::RuntimeApiRegisterAssembly("SvgFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "SvgFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the plane.
    const int32_t axis = data[0] % 3;
    Mirel::ScriptRuntime::TracedVector<Ref<Spline>> splines;
    bool rounded = false;
    if (!DavoSvgConverter::Parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), axis, splines,
                                 rounded))
        return 0;
    for (const Ref<Spline>& spline : splines)
        for (int32_t i = 0; i < spline->KnotCount(); ++i)
            fuzz::Require(Finite(spline->Knot(i)->position) && Finite(spline->Knot(i)->handleIn) &&
                          Finite(spline->Knot(i)->handleOut));
    return 0;
}
