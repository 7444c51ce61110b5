#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The records of the multi-material layers: a LoftMaterial is one entry of a layer's material
// table (material, UV mapping, sampling step, colour curves) that knots name by `id`; a
// MaterialStrip is one run of a section between material changes, with its sampled points and
// the output lists of its sub-mesh. Plain script classes; main thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class LoftMaterial : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LoftMaterial, System::Object, "Kits.Splines", "LoftMaterial")

    LoftMaterial();

    MIREL_FIELD(int32_t, id) = 0;
    MIREL_FIELD(Ref<MirelEngine::Material>, material);
    MIREL_FIELD(MirelEngine::Vector2, uvOffset){};
    MIREL_FIELD(MirelEngine::Vector2, uvScale){1.0f, 1.0f};
    MIREL_FIELD(bool, includeKnots) = true;
    MIREL_FIELD(bool, swapUV) = true;
    MIREL_FIELD(bool, uvAcrossByLength) = true;
    MIREL_FIELD(bool, uvAlongByAspect) = false;
    // Sampling step of a strip, a fraction of the section curve; at least 0.01.
    MIREL_FIELD(float, step) = 1.0f;
    MIREL_FIELD(int32_t, steps) = 1;
    // A strip of a disabled entry builds no geometry.
    MIREL_FIELD(bool, enabled) = true;
    // Vertex colours come from the four curves.
    MIREL_FIELD(bool, colorEnabled) = true;
    MIREL_FIELD(bool, colourByPathParam) = true;
    MIREL_FIELD(float, colourOffset) = 0.0f;
    MIREL_FIELD(MirelEngine::Color, color){1.0f, 1.0f, 1.0f, 1.0f};
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, colourR);
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, colourG);
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, colourB);
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, colourA);
};

class MaterialStrip : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MaterialStrip, System::Object, "Kits.Splines", "MaterialStrip")
    using PointList = System::Collections::Generic::List<MirelEngine::Vector3>;
    using UVList = System::Collections::Generic::List<MirelEngine::Vector2>;
    using ColourList = System::Collections::Generic::List<MirelEngine::Color>;
    using IndexList = System::Collections::Generic::List<int32_t>;
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;

    MaterialStrip();

    MIREL_FIELD(int32_t, materialIndex) = 0;
    // Row after row; after draping when draping is on.
    MIREL_FIELD(Ref<PointList>, vertices);
    // Before draping; filled instead of `vertices` when the layer drapes.
    MIREL_FIELD(Ref<PointList>, rawVertices);
    MIREL_FIELD(Ref<UVList>, uvs);
    MIREL_FIELD(Ref<PointList>, points);
    MIREL_FIELD(Ref<UVList>, pointUVs);
    MIREL_FIELD(Ref<ColourList>, pointColours);
    MIREL_FIELD(Ref<ColourList>, colours);
    MIREL_FIELD(Ref<PointList>, pointNormals);
    // Absolute in the loft's vertex array.
    MIREL_FIELD(Ref<IndexList>, triangles);
    MIREL_FIELD(float, acrossStart) = 0.0f;
    MIREL_FIELD(float, acrossEnd) = 1.0f;
    MIREL_FIELD(Ref<FloatArray>, heightOffsets);
    // Per raw vertex the height of its last successful drape, kept from build to build.
    MIREL_FIELD(Ref<FloatArray>, lastHeights);
    MIREL_FIELD(int32_t, firstKnot) = 0;
    MIREL_FIELD(int32_t, lastKnot) = 0;
    MIREL_FIELD(float, length) = 0.0f;
};

} // namespace Kits::Splines
