#pragma once

#include "Kits/Splines/MaterialStrip.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// One cross section of a multi-section layer: a curve of its own shape, placed with its own
// offset, rotation and scale, standing at a fraction of the path; the layer samples it into
// `points` and `uvs` (or, cut by knot material, into `strips`) before each build. Plain script
// class; main thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class LoftSection : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LoftSection, System::Object, "Kits.Splines", "LoftSection")
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using UVArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    using StripList = System::Collections::Generic::List<Ref<MaterialStrip>>;

    LoftSection()
    {
        shapeName = System::String::New("");
        strips = StripList::New();
    }

    MIREL_FIELD(Ref<SplineShape>, shape);
    // The shape's game object, kept for relinking by name.
    MIREL_FIELD(Ref<System::String>, shapeName);
    MIREL_FIELD(int32_t, curve) = 0;
    // Fraction of the path where the section stands; sections are ordered by it.
    MIREL_FIELD(float, position) = 0.0f;
    // Move the section so that its first knot sits on the first section's first knot.
    MIREL_FIELD(bool, alignToFirst) = false;
    // A newly added section is on.
    MIREL_FIELD(bool, enabled) = true;
    MIREL_FIELD(Ref<PointArray>, points);
    MIREL_FIELD(Ref<UVArray>, uvs);
    MIREL_FIELD(MirelEngine::Vector3, size){};
    MIREL_FIELD(MirelEngine::Vector3, boundsMin){};
    MIREL_FIELD(MirelEngine::Vector3, boundsMax){};
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    // Degrees, added to the layer's section rotation.
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(MirelEngine::Vector3, scale){1.0f, 1.0f, 1.0f};
    // Sample over `start` and `length` instead of the layer's section range.
    MIREL_FIELD(bool, useOwnRange) = false;
    MIREL_FIELD(float, start) = 0.0f;
    MIREL_FIELD(float, length) = 1.0f;
    // The section cut by knot material, for the multi-section material layer.
    MIREL_FIELD(Ref<StripList>, strips);
};

} // namespace Kits::Splines
