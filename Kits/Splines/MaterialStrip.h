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
    // Stored; the layers do not read it.
    MIREL_FIELD(MirelEngine::Vector2, uvRotate){};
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
    // Stored; the layers do not read them.
    MIREL_FIELD(float, settingFloat1) = 1.0f;
    MIREL_FIELD(float, settingFloat2) = 0.0f;
};

// Three plain records the kit stores and never reads: one empty, one keeping an object with an
// index pair and four numbers, one of six numbers.
class DavoEmptyRecord : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoEmptyRecord, System::Object, "Kits.Splines", "DavoEmptyRecord")
    DavoEmptyRecord() {}
};

// The object and an index, as the object record keeps them inside.
class DavoObjectKey : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoObjectKey, System::Object, "Kits.Splines", "DavoObjectKey")
    DavoObjectKey() {}
    DavoObjectKey(const Ref<System::Object>& target, int32_t index) : object(target), index(index) {}
    MIREL_FIELD(Ref<System::Object>, object);
    MIREL_FIELD(int32_t, index) = 0;
};

class DavoObjectRecord : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoObjectRecord, System::Object, "Kits.Splines", "DavoObjectRecord")
    DavoObjectRecord() {}
    // Keeps the object, the second index and the four numbers; the key holds the object and the
    // first index.
    DavoObjectRecord(const Ref<System::Object>& target, int32_t first, int32_t second, float a, float b, float c,
                     float d);
    MIREL_FIELD(Ref<System::Object>, object);
    MIREL_FIELD(Ref<DavoObjectKey>, key);
    MIREL_FIELD(int32_t, index) = 0;
    MIREL_FIELD(float, value1) = 0.0f;
    MIREL_FIELD(float, value2) = 0.0f;
    MIREL_FIELD(float, value3) = 0.0f;
    MIREL_FIELD(float, value4) = 0.0f;
};

class DavoSixFloatRecord : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoSixFloatRecord, System::Object, "Kits.Splines", "DavoSixFloatRecord")
    DavoSixFloatRecord() {}
    MIREL_FIELD(float, value1) = 1.0f;
    MIREL_FIELD(float, value2) = 0.0f;
    MIREL_FIELD(float, value3) = 0.0f;
    MIREL_FIELD(float, value4) = 0.0f;
    MIREL_FIELD(float, value5) = 0.0f;
    MIREL_FIELD(float, value6) = 1.0f;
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
