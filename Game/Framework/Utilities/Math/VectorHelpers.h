#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"

// Tolerant equality of colours, rotations and vectors (the engine's float comparison per
// component), 2D geometry in degrees, rotations about one axis, vectors sampled from a float
// function, and the four-number rectangle. Pure functions of their arguments; any thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;
using FloatFunction = Mirel::ScriptRuntime::Delegate<float(float)>;

class ColorHelpers final : public System::Object
{
    MIREL_CLASS(ColorHelpers, System::Object, "Tarnwell", "ColorHelpers")
    static bool ApproximatelyEqual(const MirelEngine::Color& a, const MirelEngine::Color& b);
    MIREL_METHOD(ApproximatelyEqual)
};

class QuaternionHelpers final : public System::Object
{
    MIREL_CLASS(QuaternionHelpers, System::Object, "Tarnwell", "QuaternionHelpers")
    static bool ApproximatelyEqual(const MirelEngine::Quaternion& a, const MirelEngine::Quaternion& b);
    MIREL_METHOD(ApproximatelyEqual)
};

class Vector2Helpers final : public System::Object
{
    MIREL_CLASS(Vector2Helpers, System::Object, "Tarnwell", "Vector2Helpers")
    using Vector2 = MirelEngine::Vector2;

    static bool ApproximatelyEqual(const Vector2& a, const Vector2& b);
    // Counter-clockwise.
    static Vector2 Rotate(const Vector2& v, float degrees);
    // atan2(y, x) in degrees.
    static float Angle(const Vector2& v);
    static Vector2 FromAngle(float degrees);
    static Vector2 Project(const Vector2& v, const Vector2& onto);
    // End points count as meeting; parallel segments, collinear overlapping ones too, never meet.
    static bool SegmentsIntersect(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4);
    // A segment of length zero is its start point.
    static float DistanceToSegment(const Vector2& start, const Vector2& end, const Vector2& point);
    static bool InRect(const Vector2& point, const Vector2& min, const Vector2& max);
    static Vector2 Sample(Ref<FloatFunction> function, float a, float b);

    MIREL_METHOD(ApproximatelyEqual)
    MIREL_METHOD(Rotate)
    MIREL_METHOD(Angle)
    MIREL_METHOD(FromAngle)
    MIREL_METHOD(Project)
    MIREL_METHOD(SegmentsIntersect)
    MIREL_METHOD(DistanceToSegment)
    MIREL_METHOD(InRect)
    MIREL_METHOD(Sample)
};

class Vector3Helpers final : public System::Object
{
    MIREL_CLASS(Vector3Helpers, System::Object, "Tarnwell", "Vector3Helpers")
    using Vector3 = MirelEngine::Vector3;

    static bool ApproximatelyEqual(const Vector3& a, const Vector3& b);
    static float MaxAbsComponent(const Vector3& v);
    static MirelEngine::Vector2 ToVector2(const Vector3& v);
    static Vector3 Project(const Vector3& v, const Vector3& onto);
    // The engine's Euler rotation with the angle on that axis alone.
    static Vector3 RotateAboutX(const Vector3& v, float degrees);
    static Vector3 RotateAboutY(const Vector3& v, float degrees);
    static Vector3 RotateAboutZ(const Vector3& v, float degrees);
    static Vector3 Sample(Ref<FloatFunction> function, float a, float b, float c);

    MIREL_METHOD(ApproximatelyEqual)
    MIREL_METHOD(MaxAbsComponent)
    MIREL_METHOD(ToVector2)
    MIREL_METHOD(Project)
    MIREL_METHOD(RotateAboutX)
    MIREL_METHOD(RotateAboutY)
    MIREL_METHOD(RotateAboutZ)
    MIREL_METHOD(Sample)
};

class Vector4Helpers final : public System::Object
{
    MIREL_CLASS(Vector4Helpers, System::Object, "Tarnwell", "Vector4Helpers")
    using Vector4 = MirelEngine::Vector4;

    static bool ApproximatelyEqual(const Vector4& a, const Vector4& b);
    static MirelEngine::Vector2 ToVector2(const Vector4& v);
    static MirelEngine::Vector3 ToVector3(const Vector4& v);
    static Vector4 Sample(Ref<FloatFunction> function, float a, float b, float c, float d);

    MIREL_METHOD(ApproximatelyEqual)
    MIREL_METHOD(ToVector2)
    MIREL_METHOD(ToVector3)
    MIREL_METHOD(Sample)
};

// A rectangle as its two corners, four floats in this order.
class FloatBounds final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FloatBounds, System::Object, "Tarnwell", "FloatBounds")

    FloatBounds(float x0Value, float y0Value, float x1Value, float y1Value)
        : x0(x0Value)
        , y0(y0Value)
        , x1(x1Value)
        , y1(y1Value)
    {
    }

    MIREL_FIELD(float, x0);
    MIREL_FIELD(float, y0);
    MIREL_FIELD(float, x1);
    MIREL_FIELD(float, y1);

    MirelEngine::Vector2 get_Size() const { return MirelEngine::Vector2{x1 - x0, y1 - y0}; }
    MIREL_METHOD(get_Size)
};

} // namespace Tarnwell
