/*
 * Builds animation clips by name, stores each through the binary write transfer, and derives the
 * byte-swapped copy by walking the stored bytes with a type tree. Tree and bytes must describe the
 * same layout, otherwise the swap would reverse the wrong bytes. The muscle clips are stored once
 * before they are filled, because that write attaches the muscle constant whose fields are then
 * set from the clip's runtime allocator. The two older layouts come from a separate record with
 * its own transfer function.
 */
#include "Tools/AnimationBaker/ClipFixtures.h"

#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Veltrin/ValueNames.h"

#include <cmath>
#include <cstdlib>

namespace animationbaker
{
namespace
{
// A turn about y by an angle in radians, built from half the angle: 1.0 gives about (0, 0.479, 0,
// 0.878).
Quaternionf Rotation(float angle)
{
    return Quaternionf(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
}

// One slope serves as both the incoming and the outgoing tangent. Value and slope share a template
// parameter, so both must be passed as the same type.
template <class Curve, class Value>
void AddKey(Curve& curve, float time, const Value& value, const Value& slope)
{
    typename Curve::Keyframe key;
    key.time = time;
    key.value = value;
    key.inSlope = slope;
    key.outSlope = slope;
    curve.AddKey(key);
}

// Only y depends on the scale, holding it at the first two keys and doubling it at the last: a
// scale of 90 gives 90, 90 and 180.
Vector3Curve MakeVector3Curve(const char* path, float scale)
{
    Vector3Curve curve;
    curve.path = path;
    AddKey(curve.curve, 0.0f, Vector3f(0.0f, scale, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
    AddKey(curve.curve, 0.5f, Vector3f(0.5f, scale, 0.25f), Vector3f(1.0f, 0.0f, 0.5f));
    AddKey(curve.curve, 1.0f, Vector3f(1.0f, scale * 2.0f, 0.5f), Vector3f(0.0f, 0.0f, 0.0f));
    return curve;
}

QuaternionCurve MakeRotationCurve(const char* path)
{
    QuaternionCurve curve;
    curve.path = path;
    // Slopes are rates per component, so four zeros mean a flat tangent here, not a rotation.
    const Quaternionf zero(0.0f, 0.0f, 0.0f, 0.0f);
    AddKey(curve.curve, 0.0f, Rotation(0.0f), zero);
    AddKey(curve.curve, 0.5f, Rotation(1.0f), Quaternionf(0.0f, 0.4f, 0.0f, -0.1f));
    AddKey(curve.curve, 1.0f, Rotation(2.0f), zero);
    return curve;
}

// A muscle clip with one constant curve per value of a position group and an animator value, each
// with its start and stop values.
void FillMuscleClip(AnimationClip& clip)
{
    veltrin::memory::ChainedAllocator& allocator = clip.GetRuntimeAllocator();
    // Writing attaches the default constant to a clip that has none.
    clip.SetMuscleClipSize(4096);
    // The returned bytes are dropped. The call is made for the constant it attaches, so it must
    // come before the pointer is fetched.
    WriteClip(clip);
    veltrin::animation::ClipMuscleConstant* muscle = clip.GetMuscleClipPointer();
    if (muscle == nullptr)
        std::abort();
    muscle->m_StartTime = 0.0f;
    muscle->m_StopTime = 2.0f;
    muscle->m_AverageSpeed = veltrin::float4(1.0f, 0.0f, 0.5f, 0.0f);
    muscle->m_AverageAngularSpeed = 0.25f;
    muscle->m_LoopTime = true;
    muscle->m_IndexArray[0] = 0;
    muscle->m_Clip = veltrin::memory::New<veltrin::animation::Clip>(allocator);
    veltrin::animation::Clip& runtime = *muscle->m_Clip;
    bool ok = false;
    float* constants = veltrin::memory::NewArray<float>(allocator, 4, ok);
    // The constants are 0, 0.5, 1 and 1.5. Delta, binding and reference value i below all belong
    // to constant i, so the four arrays keep one length and order.
    for (int i = 0; i < 4; ++i)
        constants[i] = float(i) * 0.5f;
    runtime.m_ConstantClip.m_Count = 4;
    runtime.m_ConstantClip.data = constants;
    // Constant curves start and stop on their one value.
    veltrin::animation::ValueDelta* deltas = veltrin::memory::NewArray<veltrin::animation::ValueDelta>(allocator, 4, ok);
    for (int i = 0; i < 4; ++i)
        deltas[i] = veltrin::animation::ValueDelta{constants[i], constants[i]};
    muscle->m_ValueArrayDeltaCount = 4;
    muscle->m_ValueArrayDelta = deltas;
    runtime.m_Binding = veltrin::memory::New<veltrin::ValueArrayConstant>(allocator);
    veltrin::ValueConstant* values = veltrin::memory::NewArray<veltrin::ValueConstant>(allocator, 4, ok);
    const uint32_t path = Crc32("Body");
    // The y and z ids are found by counting up from the x name, which needs the three names to be
    // consecutive.
    for (uint32_t i = 0; i < 3; ++i)
        values[i] = veltrin::ValueConstant{path, veltrin::GetValueNameId(veltrin::kPositionXValueName + i), veltrin::kFloatType, i};
    values[3] = veltrin::ValueConstant{Crc32("Speed"), Crc32("Speed"), veltrin::kFloatType, 3};
    runtime.m_Binding->m_Count = 4;
    runtime.m_Binding->m_ValueArray = values;
    float* reference = veltrin::memory::NewArray<float>(allocator, 4, ok);
    for (int i = 0; i < 4; ++i)
        reference[i] = 1.0f;
    muscle->m_ValueArrayReferencePoseCount = 4;
    muscle->m_ValueArrayReferencePose = reference;
}

// The seven curve values of a transform: translation, then rotation.
void AppendTransform(std::vector<float>& frame, const veltrin::xform& x)
{
    // This order fixes the curve numbers that FillWalkClip maps to muscle slots. The fourth
    // translation component does not become a curve.
    const float values[7] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
    frame.insert(frame.end(), values, values + 7);
}

// A closed formula, so the samples and the stored start and stop poses agree. At 2 seconds the
// body is at (2, 1, 0), turned by 0.5 radians, with a quaternion of about (0, 0.247, 0, 0.969).
veltrin::xform WalkBody(float time)
{
    veltrin::xform body;
    body.t = veltrin::float4(kWalkSpeed * time, kWalkHeight, 0.0f, 0.0f);
    const float half = 0.5f * kWalkTurnRate * time;
    body.q = veltrin::float4(0.0f, std::sin(half), 0.0f, std::cos(half));
    return body;
}

// A foot in the world, seen from the body.
veltrin::xform FootInBody(const veltrin::xform& body, const veltrin::float4& foot)
{
    // Only the translation is set; the rotation stays at the transform's default. At time 0 the
    // left foot at (0.6, 0, -0.1) becomes (0.6, -1, -0.1), because the body is 1 up.
    veltrin::xform world;
    world.t = foot;
    return veltrin::xformInvMul(body, world);
}

// The left foot ignores the time. The right foot goes from x -0.4 to 3.6 over the 2 seconds, while
// the body goes from 0 to 2.
veltrin::float4 WalkFoot(bool left, float time)
{
    if (left)
        return veltrin::float4(kWalkLeftFoot[0], kWalkLeftFoot[1], kWalkLeftFoot[2], 0.0f);
    return veltrin::float4(kWalkRightFootStart[0] + 2.0f * kWalkSpeed * time, kWalkRightFootStart[1], kWalkRightFootStart[2],
                           0.0f);
}
} // namespace

void FillWalkClip(AnimationClip& clip, bool withFeet)
{
    clip.SetName(withFeet ? "Walk" : "WalkRoot");
    clip.SetSampleRate(kWalkSampleRate);
    // Writing attaches the default constant to a clip that has none.
    clip.SetMuscleClipSize(4096);
    WriteClip(clip);
    veltrin::animation::ClipMuscleConstant* muscle = clip.GetMuscleClipPointer();
    if (muscle == nullptr)
        std::abort();
    veltrin::memory::ChainedAllocator& allocator = clip.GetRuntimeAllocator();
    muscle->m_StartTime = 0.0f;
    muscle->m_StopTime = kWalkLength;
    muscle->m_LoopTime = false;

    // Adding 0.5 before the cast rounds to the nearest count, and the extra frame puts a sample on
    // the stop time: 2 seconds at 10 a second give 21 frames.
    const int frameCount = int(kWalkLength * kWalkSampleRate + 0.5f) + 1;
    std::vector<std::vector<float>> frames;
    for (int i = 0; i < frameCount; ++i)
    {
        // Dividing the index, rather than adding up steps, keeps rounding errors from piling up.
        // Frame 20 falls on exactly 2.0.
        const float time = float(i) / kWalkSampleRate;
        const veltrin::xform body = WalkBody(time);
        std::vector<float> frame;
        AppendTransform(frame, body);
        if (withFeet)
        {
            AppendTransform(frame, FootInBody(body, WalkFoot(true, time)));
            AppendTransform(frame, FootInBody(body, WalkFoot(false, time)));
        }
        frames.push_back(std::move(frame));
    }
    // Each frame has the same size, 7 values without feet or 21 with them, so the first one gives
    // the curve count.
    const uint32_t curveCount = uint32_t(frames[0].size());
    muscle->m_Clip = BuildClip({}, frames, kWalkSampleRate, 0.0f, {}, allocator);
    bool ok = false;
    veltrin::animation::ValueDelta* deltas = veltrin::memory::NewArray<veltrin::animation::ValueDelta>(allocator, curveCount, ok);
    if (!ok)
        std::abort();
    // Root curves on slots 7 to 13, then the left and the right foot goals.
    for (uint32_t i = 0; i < curveCount; ++i)
    {
        // With feet, curves 0 to 20 go to slots 7 to 27. Without them only slots 7 to 13 are
        // mapped here.
        muscle->m_IndexArray[7 + i] = int32_t(i);
        deltas[i] = veltrin::animation::ValueDelta{frames.front()[i], frames.back()[i]};
    }
    muscle->m_ValueArrayDeltaCount = curveCount;
    muscle->m_ValueArrayDelta = deltas;

    const veltrin::xform start = WalkBody(0.0f), stop = WalkBody(kWalkLength);
    muscle->m_StartX = start;
    // The body at the stop is the start composed with the inverse of the pose change.
    muscle->m_DeltaPose.m_RootX = veltrin::xformInvMul(stop, start);
    if (withFeet)
    {
        const veltrin::xform leftStart = FootInBody(start, WalkFoot(true, 0.0f));
        const veltrin::xform rightStart = FootInBody(start, WalkFoot(false, 0.0f));
        muscle->m_LeftFootStartX = leftStart;
        muscle->m_RightFootStartX = rightStart;
        // The planted left foot still gets a pose change, because it is stored relative to a body
        // that moves and turns away from it. Goal 0 is the left foot and goal 1 the right, as in
        // the curve order.
        muscle->m_DeltaPose.m_GoalArray[0].m_X = veltrin::xformInvMul(FootInBody(stop, WalkFoot(true, kWalkLength)), leftStart);
        muscle->m_DeltaPose.m_GoalArray[1].m_X = veltrin::xformInvMul(FootInBody(stop, WalkFoot(false, kWalkLength)), rightStart);
    }
}

namespace
{
// The record of versions 4 and 5: what those versions stored, with the old compression name.
struct OldClipRecord
{
    // Decides both the version number written and whether the animation type is stored, so it must
    // be set before the record is written or its tree is built.
    int version = 5;
    core::string m_Name = "Old";
    bool m_Legacy = true;
    bool m_UseCompression = false;
    bool m_UseHighQualityCurve = true;
    std::vector<FloatCurve> m_FloatCurves;
    float m_SampleRate = 30.0f;
    int32_t m_WrapMode = 2;
    int32_t m_AnimationType = 2;

    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        TRANSFER(m_Name);
        TRANSFER(m_Legacy);
        TRANSFER(m_UseCompression);
        TRANSFER(m_UseHighQualityCurve);
        // Pads after the one-byte flags so that the curve array starts aligned.
        transfer.Align();
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", 1);
        TRANSFER(m_SampleRate);
        TRANSFER(m_WrapMode);
        if (version <= 4)
            TRANSFER(m_AnimationType);
    }
};

// The tree tells which bytes form one value to be reversed, so it must match the native bytes
// exactly. A swap that reports failure aborts.
template <class T>
void Swap(const TypeTree& tree, const dynamic_array<uint8_t>& native, dynamic_array<uint8_t>& swapped)
{
    if (!SwapStoredBytes(tree, native, swapped))
        std::abort();
}
} // namespace

// The baking loop and the known-name test in FillFixtureClip both read this list. A new fixture
// needs its name here and a branch there; with the name alone it would bake as a clip with just
// the common settings.
std::vector<std::string> FixtureClipNames()
{
    return {"Float", "Position", "Rotation", "Scale", "PPtr", "Events", "Compressed", "MuscleClip"};
}

// Adds to the clip without clearing it, so it expects a fresh one. The name and the common
// settings at the end are applied even when the name is unknown and the result is false.
bool FillFixtureClip(const std::string& name, AnimationClip& clip)
{
    clip.SetName(name.c_str());
    if (name == "Float" || name == "MuscleClip")
    {
        FloatCurve curve;
        curve.attribute = "m_Intensity";
        curve.path = "Lamp";
        curve.classID = 108;
        AddKey(curve.curve, 0.0f, 0.0f, 2.0f);
        AddKey(curve.curve, 0.75f, 1.5f, 0.0f);
        clip.GetFloatCurves().push_back(curve);
        // The binding names the curve's target again, by hashes of path and attribute and by class
        // id, so the two must be changed together.
        clip.GetGenericBindings().push_back(GenericBinding{Crc32("Lamp"), Crc32("m_Intensity"), 0, 108, 25, 0});
    }
    if (name == "Position")
        clip.GetPositionCurves().push_back(MakeVector3Curve("Body/Wheel", 1.0f));
    if (name == "Scale")
        clip.GetScaleCurves().push_back(MakeVector3Curve("Body", 2.0f));
    if (name == "Rotation" || name == "Compressed")
    {
        clip.GetRotationCurves().push_back(MakeRotationCurve("Body/Wheel"));
        clip.GetRotationCurves().push_back(MakeRotationCurve("Body"));
        clip.GetEulerCurves().push_back(MakeVector3Curve("Body", 90.0f));
        // The two names build identical curves and differ in this flag.
        clip.SetCompressed(name == "Compressed");
    }
    if (name == "PPtr")
    {
        PPtrCurve curve;
        curve.attribute = "m_Sprite";
        curve.path = "Flag";
        curve.classID = 212;
        curve.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(0)});
        curve.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(0)});
        clip.GetPPtrCurves().push_back(curve);
        clip.GetPPtrCurveMapping().push_back(PPtr<Object>(0));
    }
    if (name == "Events")
    {
        for (float time : {0.25f, 0.5f, 1.0f})
        {
            AnimationEvent event;
            event.time = time;
            event.functionName = "OnStep";
            event.data = "left";
            // Times 0.25, 0.5 and 1 give float parameters 0.5, 1 and 2 and integers 1, 2 and 4, so
            // the cast drops no fraction.
            event.floatParameter = time * 2.0f;
            event.intParameter = int32_t(time * 4.0f);
            clip.GetEvents().push_back(event);
        }
    }
    if (name == "MuscleClip")
        FillMuscleClip(clip);
    clip.SetSampleRate(30.0f);
    clip.SetWrapMode(2);
    clip.SetBounds(AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
    for (const std::string& known : FixtureClipNames())
    {
        if (known == name)
            return true;
    }
    return false;
}

// The clip is not const because writing can attach a default muscle constant to it.
dynamic_array<uint8_t> WriteClip(AnimationClip& clip)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions, BinaryWriteTransfer::kCurrentTargetPlatform, &clip.GetRuntimeAllocator());
    transfer.Begin(sink);
    transfer.TransferRoot(clip, "AnimationClip");
    if (!transfer.Finish())
        std::abort();
    return data;
}

// Uses the same root name and options as WriteClip, so that the tree fits the bytes stored there.
void BuildClipTree(AnimationClip& clip, TypeTree& tree)
{
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
    transfer.TransferRoot(clip, "AnimationClip");
}

std::vector<OldClipFixture> BakeOldClipFixtures()
{
    std::vector<OldClipFixture> fixtures;
    for (int version : {4, 5})
    {
        OldClipRecord record;
        record.version = version;
        record.m_UseCompression = version == 5;
        FloatCurve motion;
        motion.attribute = "MotionQ.w";
        motion.classID = 95;
        AddKey(motion.curve, 0.0f, 1.0f, 0.0f);
        record.m_FloatCurves.push_back(motion);
        // The second curve differs from the first only in the case of its first letter, so a
        // lookup that ignores case would confuse the two.
        FloatCurve other = motion;
        other.attribute = "motionQ.w";
        record.m_FloatCurves.push_back(other);
        OldClipFixture fixture;
        fixture.name = "AnimationClip.Version" + std::to_string(version);
        veltrin::memory::ChainedAllocator allocator;
        fixture.native = WriteStored(record, allocator);
        BuildStoredTree(record, fixture.tree);
        Swap<OldClipRecord>(fixture.tree, fixture.native, fixture.swapped);
        fixtures.push_back(std::move(fixture));
    }
    return fixtures;
}

std::vector<Fixture> BakeClipFixtures()
{
    std::vector<Fixture> fixtures;
    for (const std::string& name : FixtureClipNames())
    {
        AnimationClip clip(kMemAnimation);
        FillFixtureClip(name, clip);
        Fixture fixture;
        fixture.name = "AnimationClip." + name;
        fixture.native = WriteClip(clip);
        TypeTree tree;
        BuildClipTree(clip, tree);
        Swap<AnimationClip>(tree, fixture.native, fixture.swapped);
        fixtures.push_back(std::move(fixture));
    }
    // The byte arrays are moved out of the temporary list and the name is copied; the type trees
    // are not kept.
    for (OldClipFixture& old : BakeOldClipFixtures())
        fixtures.push_back(Fixture{old.name, std::move(old.native), std::move(old.swapped)});
    return fixtures;
}
} // namespace animationbaker
