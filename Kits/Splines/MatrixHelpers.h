#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

// The kit's in-place 4x4 edits: translations, rotations pre-multiplied about one axis (the kit's
// own signs: each is the transpose of the usual rotation), the roll matrix and a frame from a
// position and a rotation. Elements are (row, column), the translation in column 3. Any thread.
namespace Kits::Splines
{

struct MatrixHelpers
{
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;

    // Elements by linear index (row + 4 x column) from the first 16 values; fewer leave m as it is.
    static void SetFromArray(MirelEngine::Matrix4x4& m, const Mirel::ScriptRuntime::Ref<FloatArray>& values);
    // m := diag(x, y, z, 1) x m; with scaleTranslation the translation is scaled once more.
    static void Scale(MirelEngine::Matrix4x4& m, bool scaleTranslation, float x, float y, float z);
    static MirelEngine::Vector3 GetTranslation(const MirelEngine::Matrix4x4& m);
    // The identity with rows 0..2 replaced by the three vectors.
    static void FromRows(MirelEngine::Matrix4x4& m, MirelEngine::Vector3 r0, MirelEngine::Vector3 r1,
                         MirelEngine::Vector3 r2);
    // A frame without translation whose column 2 looks from `from` to `to`, column 0 the right
    // and column 1 the up vector. Looking along the up vector, the right vector is taken about
    // another axis instead of being left undefined.
    static void LookAt(MirelEngine::Matrix4x4& m, MirelEngine::Vector3 from, MirelEngine::Vector3 to);
    static void LookAt(MirelEngine::Matrix4x4& m, MirelEngine::Vector3 from, MirelEngine::Vector3 to,
                       MirelEngine::Vector3 up);
    static void ClearTranslation(MirelEngine::Matrix4x4& m);
    static void SetTranslation(MirelEngine::Matrix4x4& m, float x, float y, float z);
    // All 16 elements; the quaternion is used as given, not normalised.
    static void SetTranslationRotation(MirelEngine::Matrix4x4& m, MirelEngine::Vector3 t, MirelEngine::Quaternion q);
    // m := T x m.
    static void Translate(MirelEngine::Matrix4x4& m, float x, float y, float z);
    static void Translate(MirelEngine::Matrix4x4& m, MirelEngine::Vector3 t) { Translate(m, t.x, t.y, t.z); }
    // m := R x m; radians.
    static void RotateX(MirelEngine::Matrix4x4& m, float angle);
    static void RotateY(MirelEngine::Matrix4x4& m, float angle);
    static void RotateZ(MirelEngine::Matrix4x4& m, float angle);
    // RotateX, then RotateY, then RotateZ.
    static void Rotate(MirelEngine::Matrix4x4& m, float x, float y, float z);
    // The identity with the z roll of RotateZ.
    static void SetRollMatrix(MirelEngine::Matrix4x4& m, float angle);
};

} // namespace Kits::Splines
