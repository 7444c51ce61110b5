#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// An axis-aligned box that keeps its eight corner points (corner 0 at +x +y +z, 7 at -x -y -z,
// by the table of kCornerSigns), the corners of an engine bounds value, and a plain record of six
// vectors. Plain objects; main thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class CornerBox : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CornerBox, System::Object, "Kits.Splines", "CornerBox")
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;

    // Signs per axis applied to the half size; every index from 7 on is corner 7.
    static constexpr float kCornerSigns[8][3] = {{1, 1, 1},  {-1, 1, 1},  {1, 1, -1},  {-1, 1, -1},
                                                 {1, -1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, -1, -1}};

    CornerBox();

    MIREL_FIELD(MirelEngine::Vector3, center){};
    // Relative to the centre.
    MIREL_FIELD(MirelEngine::Vector3, min){};
    MIREL_FIELD(MirelEngine::Vector3, max){};
    // 0 or less: not known yet.
    MIREL_FIELD(float, radius) = 0.0f;
    MIREL_FIELD(Ref<PointArray>, corners);

    MirelEngine::Vector3 GetSize() const { return max - min; }
    // Centred on the origin; the radius is the length of the full size.
    void SetSize(MirelEngine::Vector3 size);
    float GetRadius();
    MirelEngine::Vector3 ComputeCorner(int32_t index) const;
    void ComputeCorners();
    // Outside 0..7: IndexOutOfRangeException.
    MirelEngine::Vector3 GetCorner(int32_t index) const { return (*corners)[index]; }
    void SetCorner(int32_t index, MirelEngine::Vector3 point) { (*corners)[index] = point; }
    Ref<System::String> ToString() override;
    static MirelEngine::Vector3 BoundsCorner(const MirelEngine::Bounds& bounds, int32_t index);
};

class SixVectorRecord : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SixVectorRecord, System::Object, "Kits.Splines", "SixVectorRecord")

    SixVectorRecord() {}

    MIREL_FIELD(MirelEngine::Vector3, vector1){};
    MIREL_FIELD(MirelEngine::Vector3, vector2){};
    MIREL_FIELD(MirelEngine::Vector3, vector3){};
    MIREL_FIELD(MirelEngine::Vector3, vector4){};
    MIREL_FIELD(MirelEngine::Vector3, vector5){};
    MIREL_FIELD(MirelEngine::Vector3, vector6){};
};

} // namespace Kits::Splines
