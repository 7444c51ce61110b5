/*
 * Looks up script-facing native functions by their full managed names with Call, calls them
 * through typed pointers and compares the outputs with worked numbers or with the native maths
 * library. The noise test is the exception and calls the library function directly. Results mostly
 * come back through out pointers, which the tests often fill with a different value first so that
 * an untouched output fails. The curve, rectangle and gradient tests hang a native object on a
 * managed holder: Init must come before the other calls, and Cleanup clears the holder's pointer,
 * after which the accessors tried here raise managed exceptions.
 */
#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/InternalCalls/IMGUI/RectOffsetBindings.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace internal_call_testing;

std::vector<float> Floats(const float* values, int count)
{
    return std::vector<float>(values, values + count);
}

TEST(MathBindings, QuaternionConstantsAndFallbacks)
{
    auto angleAxis = Call<void(float, const Vector3f*, Quaternionf*)>("MirelEngine.Quaternion::INTERNAL_CALL_AngleAxis");
    auto inverse = Call<void(const Quaternionf*, Quaternionf*)>("MirelEngine.Quaternion::INTERNAL_CALL_Inverse");
    auto look = Call<void(const Vector3f*, const Vector3f*, Quaternionf*)>("MirelEngine.Quaternion::INTERNAL_CALL_LookRotation");
    auto lerp = Call<void(const Quaternionf*, const Quaternionf*, float, Quaternionf*)>("MirelEngine.Quaternion::INTERNAL_CALL_Lerp");
    auto toEuler = Call<void(const Quaternionf*, Vector3f*)>("MirelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad");

    Quaternionf q;
    const Vector3f up(0.0f, 2.0f, 0.0f);
    // The axis has length 2 and must be normalised first: the half angle is 90 degrees, so y =
    // sin(90) = 1, where the raw axis would give 2. w is only near zero because pi/2 is not exact
    // in floating point.
    angleAxis(180.0f, &up, &q);
    EXPECT_FLOAT_EQ(q.y, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    // A zero axis has no direction, so the result falls back to the identity. q still holds the
    // half turn from above, which shows that the call really writes its output.
    angleAxis(90.0f, &zero, &q);
    EXPECT_EQ(Floats(&q.x, 4), (std::vector<float> {0.0f, 0.0f, 0.0f, 1.0f}));

    // The inverse only negates x, y and z and does not divide by the squared length. For w = 2 the
    // result keeps w = 2, where a full inverse would give 0.5.
    const Quaternionf scaled(0.0f, 0.0f, 0.0f, 2.0f);
    inverse(&scaled, &q);
    EXPECT_EQ(Floats(&q.x, 4), (std::vector<float> {-0.0f, -0.0f, -0.0f, 2.0f}));
    EXPECT_EQ(q.w, 2.0f);

    // Empties the log so that the search below sees only what the next call writes.
    mono_test::TakeLog();
    const Vector3f yAxis(0.0f, 1.0f, 0.0f);
    look(&zero, &yAxis, &q);
    EXPECT_EQ(Floats(&q.x, 4), (std::vector<float> {0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_NE(mono_test::TakeLog().find("Look rotation viewing vector is zero"), std::string::npos);

    // Forward along the up direction gives no frame: the rotation of +z onto forward.
    look(&yAxis, &yAxis, &q);
    const Vector3f turned = RotateVectorByQuat(q, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(turned.y, 1.0f, 1e-5f);
    // The log was emptied by the check above, so this shows that a forward vector parallel to up
    // is handled without the zero-vector message.
    EXPECT_TRUE(mono_test::TakeLog().empty());

    // Lerp takes the shorter arc and clamps t.
    const Quaternionf identity = Quaternionf::identity();
    const Quaternionf negated(0.0f, 0.0f, 0.0f, -1.0f);
    // Both inputs are the same rotation with opposite signs. Blending the components directly
    // would give w = 0 at the midpoint; flipping one sign first gives w = 1.
    lerp(&identity, &negated, 0.5f, &q);
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    const Quaternionf half(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // With t held to 1 the result is the second input, a quarter turn about y. An unclamped 7
    // would go far past it.
    lerp(&identity, &half, 7.0f, &q);
    EXPECT_NEAR(q.y, 0.70710677f, 1e-6f);

    // A quaternion too short to normalise reads as the identity.
    const Quaternionf tiny(0.0f, 0.0f, 0.0f, 0.0f);
    // Starts away from zero so that a call which leaves its output alone fails the check.
    Vector3f euler(9.0f, 9.0f, 9.0f);
    toEuler(&tiny, &euler);
    EXPECT_NEAR(Magnitude(euler), 0.0f, 1e-3f);
}

TEST(MathBindings, MatricesBoundsAndScalars)
{
    auto invert = Call<void(const Matrix4x4f*, Matrix4x4f*)>("MirelEngine.Matrix4x4::INTERNAL_CALL_Inverse");
    auto contains = Call<int32_t(const AABB*, const Vector3f*)>("MirelEngine.Bounds::INTERNAL_CALL_Internal_Contains");
    auto* nextPower = Call<int32_t(int32_t)>("MirelEngine.Mathf::NextPowerOfTwo");
    auto* toLinear = Call<float(float)>("MirelEngine.Mathf::GammaToLinearSpace");
    auto* toGamma = Call<float(float)>("MirelEngine.Mathf::LinearToGammaSpace");
    auto* perlin = Call<float(float, float)>("MirelEngine.Mathf::PerlinNoise");

    Matrix4x4f zero;
    zero.SetZero();
    Matrix4x4f result;
    // The all-zero matrix has no inverse and the call must give all zeros. Starting from the
    // identity proves that the sixteen zeros were written by the call.
    result.SetIdentity();
    invert(&zero, &result);
    EXPECT_EQ(Floats(result.GetPtr(), 16), std::vector<float>(16, 0.0f));

    AABB bounds;
    bounds.m_Center = Vector3f(1.0f, 1.0f, 1.0f);
    // The extent is half the size, so the box spans x 0 to 2, y -1 to 3 and z -2 to 4. The point
    // onFace is a corner that touches a limit on all three axes, so the limits count as inside; x
    // = 2.0001 is just past one.
    bounds.m_Extent = Vector3f(1.0f, 2.0f, 3.0f);
    const Vector3f onFace(2.0f, -1.0f, 4.0f);
    const Vector3f outside(2.0001f, 0.0f, 0.0f);
    EXPECT_EQ(contains(&bounds, &onFace), 1);
    EXPECT_EQ(contains(&bounds, &outside), 0);

    // Zero stays zero and exact powers are returned unchanged, while 5 goes up to 8 and 1025 to
    // 2048. 1 << 30 is the largest power of two that fits in an int32_t, so larger inputs have no
    // representable answer and are not tried.
    const std::pair<int32_t, int32_t> powers[] = {{0, 0}, {1, 1}, {5, 8}, {1024, 1024}, {1025, 2048}, {1 << 30, 1 << 30}};
    for (const auto& [value, expected] : powers)
        EXPECT_EQ(nextPower(value), expected) << value;

    EXPECT_EQ(toLinear(1.0f), 1.0f);
    // Negative input is cut to zero instead of being fed to the power curve, where a fractional
    // exponent would give NaN.
    EXPECT_EQ(toGamma(-1.0f), 0.0f);
    EXPECT_EQ(toGamma(1.0f), 1.0f);
    // 0.04045 is where the sRGB curve changes from its straight part to its power part. The
    // boundary value itself still takes the straight part, a division by 12.92.
    EXPECT_FLOAT_EQ(toLinear(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(toGamma(toLinear(0.5f)), 0.5f, 1e-5f);

    // Raw noise is zero at lattice points, so at the origin only the offset and scale of the
    // script-facing call remain: 0.69 / 1.483, about 0.465.
    EXPECT_EQ(perlin(0.0f, 0.0f), 0.69f / 1.483f);
}

TEST(MathBindings, RotationsMatricesAndOrthonormalPairsUseTheLibrary)
{
    auto fromEuler = Call<void(const Vector3f*, Quaternionf*)>("MirelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad");
    auto toEuler = Call<void(const Quaternionf*, Vector3f*)>("MirelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad");
    auto slerp = Call<void(const Quaternionf*, const Quaternionf*, float, Quaternionf*)>("MirelEngine.Quaternion::INTERNAL_CALL_Slerp");
    auto trs = Call<void(const Vector3f*, const Quaternionf*, const Vector3f*, Matrix4x4f*)>("MirelEngine.Matrix4x4::INTERNAL_CALL_TRS");
    auto orthoNormalize = Call<void(Vector3f*, Vector3f*)>("MirelEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2");

    // The script rotation order is 4 (z, then x, then y).
    const Vector3f angles(0.3f, 0.7f, 1.1f);
    Quaternionf q;
    fromEuler(&angles, &q);
    const Quaternionf expected = EulerToQuaternion(angles, kRotationOrderZXY);
    // Exact equality is intended: the binding has to go through the same conversion as the
    // library, since a separate formula could differ in the last bits.
    EXPECT_EQ(Floats(&q.x, 4), Floats(&expected.x, 4));
    // A quaternion of length 2 stands for the same rotation once normalised, so the angles must
    // come back unchanged. The tolerance covers the rounding of the trip through sines and arc
    // functions.
    const Quaternionf doubled(q.x * 2.0f, q.y * 2.0f, q.z * 2.0f, q.w * 2.0f);
    Vector3f back;
    toEuler(&doubled, &back);
    EXPECT_NEAR(back.x, angles.x, 1e-4f);
    EXPECT_NEAR(back.y, angles.y, 1e-4f);
    EXPECT_NEAR(back.z, angles.z, 1e-4f);

    const Quaternionf identity = Quaternionf::identity();
    Quaternionf clamped;
    // t = 3 is held to 1, so the interpolation ends on q itself instead of turning past it.
    slerp(&identity, &q, 3.0f, &clamped);
    EXPECT_NEAR(clamped.w, expected.w, 1e-5f);

    const Vector3f position(1.0f, 2.0f, 3.0f);
    const Vector3f scale(2.0f, 3.0f, 4.0f);
    Matrix4x4f m;
    // With no rotation the scale stands alone on the diagonal. Get takes row, then column, so
    // Get(2, 3) reads the z translation from the last column.
    trs(&position, &identity, &scale, &m);
    EXPECT_EQ(m.Get(0, 0), 2.0f);
    EXPECT_EQ(m.Get(1, 1), 3.0f);
    EXPECT_EQ(m.Get(2, 2), 4.0f);
    EXPECT_EQ(m.Get(2, 3), 3.0f);

    // Both vectors are read and overwritten. The first has no direction and falls back to +x; the
    // second is already perpendicular to that, so only its length changes, from 5 to 1.
    Vector3f a(0.0f, 0.0f, 0.0f);
    Vector3f b(0.0f, 5.0f, 0.0f);
    orthoNormalize(&a, &b);
    EXPECT_EQ(Floats(&a.x, 3), (std::vector<float> {1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Floats(&b.x, 3), (std::vector<float> {0.0f, 1.0f, 0.0f}));
}

TEST(PerlinNoise, ZeroOnTheLatticeMirroredAndRepeating)
{
    // 300 lies beyond the repeat length of 256, so the lattice lookup has to wrap to handle it.
    for (float x : {0.0f, 1.0f, 7.0f, 255.0f, 300.0f})
        EXPECT_EQ(PerlinNoise2D(x, 3.0f), 0.0f) << x;
    // Records that the noise is not flat. A function that returned zero everywhere would pass the
    // range, mirror and repeat checks in the loop.
    bool varies = false;
    // Fractions of a power of two, so that x + 256 keeps the same fraction exactly.
    for (float x = 0.125f; x < 6.0f; x += 0.375f)
    {
        // Keeps y a multiple of 1/16: the first step has x = 0.125 and y = 0.125. Adding 256 to
        // such a number is exact in a float, which is what allows the repeat checks to use plain
        // equality.
        const float y = x * 0.5f + 0.0625f;
        const float n = PerlinNoise2D(x, y);
        EXPECT_LE(std::fabs(n), 1.01f);
        EXPECT_EQ(PerlinNoise2D(-x, y), n);
        EXPECT_EQ(PerlinNoise2D(x, -y), n);
        EXPECT_EQ(PerlinNoise2D(x + 256.0f, y), n);
        EXPECT_EQ(PerlinNoise2D(x, y + 256.0f), n);
        varies = varies || std::fabs(n) > 0.05f;
    }
    EXPECT_TRUE(varies);
    // Infinity and NaN have no lattice cell, so they must come out as NaN and not as an
    // ordinary-looking number.
    EXPECT_TRUE(std::isnan(PerlinNoise2D(std::numeric_limits<float>::infinity(), 0.0f)));
    EXPECT_TRUE(std::isnan(PerlinNoise2D(0.0f, std::numeric_limits<float>::quiet_NaN())));
}

// The managed side of a pointer holder: the native pointer is its first field.
class Holder : public System::Object
{
    MIREL_CLASS(Holder, System::Object, "MirelEngine", "TestPointerHolder")
    MIREL_FIELD(System::IntPtr, m_Ptr);
};

// Makes a managed object whose pointer field is filled later by a binding's Init. The static
// initialiser registers the class once per process, on the first call, however many tests ask for
// a holder. The check is an EXPECT because an ASSERT returns without a value and cannot be used in
// a function that returns one.
ManagedObject* NewHolder()
{
    static const bool registered = [] {
        Mirel::ScriptRuntime::RegisterClass<Holder>(Mirel::ScriptRuntime::RuntimeApiGetCoreImage());
        return true;
    }();
    (void)registered;
    ManagedObject* holder = ScriptingObjectNew(Holder::StaticClass());
    EXPECT_NE(holder, nullptr);
    return holder;
}

using ManagedKeyframe = MonoTestEngine::Keyframe;
// Keys copies engine keys into managed elements byte for byte, so both types must have the same
// size. This does not check that the fields are in the same order.
static_assert(sizeof(ManagedKeyframe) == sizeof(Keyframe));

// A managed Keyframe array of the engine keys.
using Mirel::ScriptRuntime::BindingKeyframe;

// The element size is passed to both the allocation and the address calculation, and the two must
// agree or keys would land in the wrong place. An empty vector gives an array of length zero.
ScriptingArray* Keys(const std::vector<Keyframe>& keys)
{
    const int size = int(sizeof(ManagedKeyframe));
    ScriptingArray* array = ScriptingArrayNew(ManagedKeyframe::StaticClass(), size, int32_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        std::memcpy(ScriptingArrayElementPtr(array, int32_t(i), size), &keys[i], sizeof(Keyframe));
    return array;
}

TEST(AnimationCurveBindings, InitDropsInvalidKeysAndSortsTheRest)
{
    auto* init = Call<void(ManagedObject*, ScriptingArray*)>("MirelEngine.AnimationCurve::Init");
    auto* cleanup = Call<void(ManagedObject*)>("MirelEngine.AnimationCurve::Cleanup");
    auto* length = Call<int32_t(ManagedObject*)>("MirelEngine.AnimationCurve::get_length");
    auto* getKey = Call<void(ManagedObject*, int32_t, BindingKeyframe*)>("MirelEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal");
    auto* getKeys = Call<ScriptingArray*(ManagedObject*)>("MirelEngine.AnimationCurve::GetKeys");
    auto* addKey = Call<int32_t(ManagedObject*, const BindingKeyframe*)>("MirelEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal");
    auto* evaluate = Call<float(ManagedObject*, float)>("MirelEngine.AnimationCurve::Evaluate");
    auto* moveKey = Call<int32_t(ManagedObject*, int32_t, const BindingKeyframe*)>("MirelEngine.AnimationCurve::INTERNAL_CALL_MoveKey");
    auto* removeKey = Call<void(ManagedObject*, int32_t)>("MirelEngine.AnimationCurve::RemoveKey");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    ManagedObject* curve = NewHolder();
    // Four keys go in. The one with a NaN time and the one with an infinite value are dropped, and
    // the other two are put in time order, leaving (0, 20) at index 0 and (1, 10) at index 1.
    init(curve, Keys({Keyframe(1.0f, 10.0f), Keyframe(nan, 5.0f), Keyframe(0.0f, 20.0f),
                      Keyframe(2.0f, std::numeric_limits<float>::infinity())}));
    ASSERT_EQ(length(curve), 2);
    BindingKeyframe key{};
    getKey(curve, 0, &key);
    EXPECT_EQ(key.time, 0.0f);
    EXPECT_EQ(key.value, 20.0f);
    getKey(curve, 1, &key);
    EXPECT_EQ(key.time, 1.0f);
    // Time 5 is past the last key at time 1, so the curve holds that key's value.
    EXPECT_EQ(evaluate(curve, 5.0f), 10.0f);

    const BindingKeyframe sameTime{1.0f, 99.0f, 0.0f, 0.0f};
    // A key already sits at time 1, so the add is refused with -1 and the curve keeps its two
    // keys.
    EXPECT_EQ(addKey(curve, &sameTime), -1);
    EXPECT_EQ(length(curve), 2);
    // With two keys, index 2 is the first one out of range, which tests the upper limit exactly.
    EXPECT_EQ(Raised([&] { getKey(curve, 2, &key); }), Exception("IndexOutOfRangeException", "GetKey"));
    EXPECT_EQ(Raised([&] { moveKey(curve, 2, &sameTime); }), Exception("IndexOutOfRangeException", "MoveKey"));
    EXPECT_EQ(Raised([&] { removeKey(curve, 2); }), Exception("IndexOutOfRangeException", "RemoveKey"));

    ScriptingArray* keys = getKeys(curve);
    ASSERT_EQ(GetScriptingArrayLength(keys), 2);
    EXPECT_EQ(static_cast<Keyframe*>(ScriptingArrayElementPtr(keys, 1, int(sizeof(Keyframe))))->value, 10.0f);

    ManagedObject* empty = NewHolder();
    // A null key array is accepted and gives a curve without keys, which evaluates to zero.
    init(empty, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(getKeys(empty)), 0);
    EXPECT_EQ(evaluate(empty, 1.0f), 0.0f);
    cleanup(empty);

    const BindingKeyframe moved{0.5f, 7.0f, 0.0f, 0.0f};
    // The return value is the key's index after the move. Time 0.5 is still before the other key
    // at time 1, so it stays at 0.
    EXPECT_EQ(moveKey(curve, 0, &moved), 0);
    getKey(curve, 0, &key);
    EXPECT_EQ(key.value, 7.0f);
    removeKey(curve, 0);
    ASSERT_EQ(length(curve), 1);
    // Removing the first key shifts the later one down to index 0.
    getKey(curve, 0, &key);
    EXPECT_EQ(key.time, 1.0f);
    cleanup(curve);
}

TEST(AnimationCurveBindings, ADisposedCurveRaisesInsteadOfTouchingFreedMemory)
{
    auto* init = Call<void(ManagedObject*, ScriptingArray*)>("MirelEngine.AnimationCurve::Init");
    auto* cleanup = Call<void(ManagedObject*)>("MirelEngine.AnimationCurve::Cleanup");
    auto* evaluate = Call<float(ManagedObject*, float)>("MirelEngine.AnimationCurve::Evaluate");
    auto* getKey = Call<void(ManagedObject*, int32_t, BindingKeyframe*)>("MirelEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal");
    auto* moveKey = Call<int32_t(ManagedObject*, int32_t, const BindingKeyframe*)>("MirelEngine.AnimationCurve::INTERNAL_CALL_MoveKey");
    auto* removeKey = Call<void(ManagedObject*, int32_t)>("MirelEngine.AnimationCurve::RemoveKey");

    ManagedObject* curve = NewHolder();
    init(curve, Keys({Keyframe(0.0f, 1.0f)}));
    cleanup(curve);
    // Cleanup clears the pointer in the holder. That lets the second cleanup find nothing to free,
    // and it lets later calls recognise a disposed curve.
    EXPECT_EQ(GetPointerHolderField(curve), nullptr);
    cleanup(curve);
    cleanup(nullptr);

    BindingKeyframe key{};
    EXPECT_EQ(Raised([&] { evaluate(curve, 0.0f); }), Exception("NullReferenceException", "GetRef"));
    EXPECT_EQ(Raised([&] { getKey(curve, 0, &key); }), Exception("NullReferenceException", "GetRef"));
    // A negative index is refused before the curve is looked at.
    EXPECT_EQ(Raised([&] { getKey(curve, -1, &key); }), Exception("IndexOutOfRangeException", "GetKey"));
    EXPECT_EQ(Raised([&] { moveKey(curve, -1, &key); }), Exception("IndexOutOfRangeException", "MoveKey"));
    EXPECT_EQ(Raised([&] { removeKey(curve, -1); }), Exception("IndexOutOfRangeException", "RemoveKey"));
    EXPECT_EQ(Raised([&] { evaluate(nullptr, 0.0f); }), Exception("NullReferenceException", "GetRef"));
}

TEST(RectOffsetBindings, EdgesGrowAndShrinkRectangles)
{
    auto* init = Call<void(ManagedObject*)>("MirelEngine.RectOffset::Init");
    auto* cleanup = Call<void(ManagedObject*)>("MirelEngine.RectOffset::Cleanup");
    auto* setLeft = Call<void(ManagedObject*, int32_t)>("MirelEngine.RectOffset::set_left");
    auto* setRight = Call<void(ManagedObject*, int32_t)>("MirelEngine.RectOffset::set_right");
    auto* setTop = Call<void(ManagedObject*, int32_t)>("MirelEngine.RectOffset::set_top");
    auto* setBottom = Call<void(ManagedObject*, int32_t)>("MirelEngine.RectOffset::set_bottom");
    auto* getLeft = Call<int32_t(ManagedObject*)>("MirelEngine.RectOffset::get_left");
    auto* horizontal = Call<int32_t(ManagedObject*)>("MirelEngine.RectOffset::get_horizontal");
    auto* vertical = Call<int32_t(ManagedObject*)>("MirelEngine.RectOffset::get_vertical");
    auto* add = Call<void(ManagedObject*, const ScriptingRect*, ScriptingRect*)>("MirelEngine.RectOffset::INTERNAL_CALL_Add");
    auto* remove = Call<void(ManagedObject*, const ScriptingRect*, ScriptingRect*)>("MirelEngine.RectOffset::INTERNAL_CALL_Remove");
    auto* gradientInit = Call<void(ManagedObject*)>("MirelEngine.Gradient::Init");
    auto* gradientCleanup = Call<void(ManagedObject*)>("MirelEngine.Gradient::Cleanup");

    ManagedObject* offset = NewHolder();
    init(offset);
    EXPECT_EQ(getLeft(offset), 0);
    setLeft(offset, 2);
    setRight(offset, 3);
    setTop(offset, 4);
    setBottom(offset, 5);
    // The horizontal sum is left + right = 2 + 3, the vertical one top + bottom = 4 + 5.
    EXPECT_EQ(horizontal(offset), 5);
    EXPECT_EQ(vertical(offset), 9);

    const ScriptingRect rect {10.0f, 10.0f, 100.0f, 50.0f};
    ScriptingRect grown {};
    // Growing moves the corner by left and top and adds the sums to the size: x = 10 - 2, y = 10 -
    // 4, width = 100 + 5, height = 50 + 9.
    add(offset, &rect, &grown);
    EXPECT_EQ(Floats(&grown.x, 4), (std::vector<float> {8.0f, 6.0f, 105.0f, 59.0f}));
    ScriptingRect shrunk {};
    // Remove undoes Add. The comparison can be exact because whole numbers this small have no
    // rounding in a float.
    remove(offset, &grown, &shrunk);
    EXPECT_EQ(Floats(&shrunk.x, 4), Floats(&rect.x, 4));

    cleanup(offset);
    EXPECT_EQ(Raised([&] { getLeft(offset); }), Exception("NullReferenceException", "GetRef"));
    EXPECT_EQ(Raised([&] { setLeft(offset, 1); }), Exception("NullReferenceException", "GetRef"));

    ManagedObject* gradient = NewHolder();
    gradientInit(gradient);
    // Reads the native gradient directly through the holder's pointer to check its starting keys.
    // The pointer is good only until the cleanup below.
    const Gradient* native = static_cast<const Gradient*>(GetPointerHolderField(gradient));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->m_NumColorKeys, 2);
    EXPECT_EQ(native->m_AlphaKeyTimes[1], 65535);
    gradientCleanup(gradient);
    EXPECT_EQ(GetPointerHolderField(gradient), nullptr);
}
} // namespace
