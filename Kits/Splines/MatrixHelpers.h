#pragma once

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
    static void ClearTranslation(MirelEngine::Matrix4x4& m);
    static void SetTranslation(MirelEngine::Matrix4x4& m, float x, float y, float z);
    // All 16 elements; the quaternion is used as given, not normalised.
    static void SetTranslationRotation(MirelEngine::Matrix4x4& m, MirelEngine::Vector3 t, MirelEngine::Quaternion q);
    // m := T x m.
    static void Translate(MirelEngine::Matrix4x4& m, float x, float y, float z);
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
