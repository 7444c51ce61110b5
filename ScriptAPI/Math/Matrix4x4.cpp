/*
 * Carries the matrix operations that are not inline. Inverse and TRS copy their inputs to locals,
 * hand the addresses to bound internal calls and return the matrix those calls fill in. The member
 * forms are thin wrappers over the static ones, and comparison and printing work directly on the
 * elements.
 */
#include "ScriptAPI/Math/Matrix4x4.h"

#include <cstdio>

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::BindingMatrix4x4;
using Mirel::ScriptRuntime::BindingQuaternion;
using Mirel::ScriptRuntime::BindingVector3;
} // namespace

Matrix4x4 Matrix4x4InverseStatic(const Matrix4x4& m)
{
    const Matrix4x4 value = m;
    // Starts as all zeros and is passed by address for the internal call to write.
    Matrix4x4 result{};
    Matrix4x4::s_Inverse(BindingOf<BindingMatrix4x4>(value), BindingOf<BindingMatrix4x4>(result));
    return result;
}

Matrix4x4 Matrix4x4::Matrix4x4Inverse() const
{
    return Matrix4x4InverseStatic(*this);
}

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale)
{
    const Vector3 p = position;
    const Quaternion q = rotation;
    const Vector3 s = scale;
    Matrix4x4 result{};
    s_TRS(BindingOf<BindingVector3>(p), BindingOf<BindingQuaternion>(q), BindingOf<BindingVector3>(s),
          BindingOf<BindingMatrix4x4>(result));
    return result;
}

// Replaces the whole matrix; nothing of the old transform is kept or combined.
void Matrix4x4::Matrix4x4SetTRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale)
{
    *this = TRS(position, rotation, scale);
}

// Exact per element, with no tolerance; null or another boxed type gives false.
bool Matrix4x4::Matrix4x4EqualsObject(System::Object* other) const
{
    const Matrix4x4* that = UnboxExactly<Matrix4x4>(other);
    if (that == nullptr)
        return false;
    for (int column = 0; column < 4; ++column)
    {
        const Vector4 mine = Matrix4x4GetColumn(column);
        const Vector4 theirs = that->Matrix4x4GetColumn(column);
        if (!(FloatEqualsExact(mine.x, theirs.x) && FloatEqualsExact(mine.y, theirs.y) && FloatEqualsExact(mine.z, theirs.z) &&
              FloatEqualsExact(mine.w, theirs.w)))
            return false;
    }
    return true;
}

// Row by row, one row a line.
Ref<System::String> Matrix4x4::Matrix4x4ToString() const
{
    // Very large elements can exceed this; snprintf then cuts the text at 511 characters.
    char text[512];
    std::snprintf(text, sizeof(text), "%.5f\t%.5f\t%.5f\t%.5f\n%.5f\t%.5f\t%.5f\t%.5f\n%.5f\t%.5f\t%.5f\t%.5f\n%.5f\t%.5f\t%.5f\t%.5f\n",
                  double(m00), double(m01), double(m02), double(m03), double(m10), double(m11), double(m12), double(m13),
                  double(m20), double(m21), double(m22), double(m23), double(m30), double(m31), double(m32), double(m33));
    return System::String::New(text);
}

} // namespace MirelEngine
