/*
 * Describes a recording as a flat list of objects, where children point to their parent's record.
 * Each object carries a full set of tracks, and a track is one or more lists of timed values
 * beside a few values that hold for the whole recording. Most values are stored in compact form,
 * so what is read back is close to the sample but not always equal to it. An object's first and
 * last times stay NaN until something is sampled, and that is how an unused object is told from a
 * recorded one.
 */
#pragma once

#include "Game/Persistence/SaveModel.h"

// The replay's messages: the root, one RecordedObject per recorded scene object with its ten
// tracks, and the keyframe values. Times are seconds since the recording started.
namespace Game::Persistence
{
// Declared early because ParticlesKeyframe refers to particles through ParticleArray before their
// class is defined.
class ParticleRecord;

// --- Keyframes (values; time is always field 1) -------------------------------------------------

// The only keyframe with a full-precision time.
struct BoolKeyframe
{
    MIREL_VALUE_TYPE(BoolKeyframe, "Game.Persistence", "BoolKeyframe")
    MIREL_FIELD(float, time);
    MIREL_FIELD(bool, value);
};

struct FloatKeyframe
{
    MIREL_VALUE_TYPE(FloatKeyframe, "Game.Persistence", "FloatKeyframe")
    MIREL_FIELD(HalfFloat, time);
    // Both halves carry 11 significant bits, so their step grows with size: between 32 and 64
    // seconds neighbouring times lie 1/32 second apart, and from 1024 seconds on a whole second
    // apart. Samples closer than the step can end up with equal times. This holds for each
    // keyframe with a HalfFloat time.
    MIREL_FIELD(HalfFloat, value);
};

struct ColorKeyframe
{
    MIREL_VALUE_TYPE(ColorKeyframe, "Game.Persistence", "ColorKeyframe")
    MIREL_FIELD(HalfFloat, time);
    MIREL_FIELD(PackedColor, value);
};

struct RotationKeyframe
{
    MIREL_VALUE_TYPE(RotationKeyframe, "Game.Persistence", "RotationKeyframe")
    MIREL_FIELD(HalfFloat, time);
    // The original length is lost in packing; a nonzero rotation comes back with a length of about
    // 1.
    MIREL_FIELD(CompressedQuaternion, value);
};

struct ScaleKeyframe
{
    MIREL_VALUE_TYPE(ScaleKeyframe, "Game.Persistence", "ScaleKeyframe")
    MIREL_FIELD(HalfFloat, time);
    MIREL_FIELD(HalfVector3, value);
};

struct StringKeyframe
{
    MIREL_VALUE_TYPE(StringKeyframe, "Game.Persistence", "StringKeyframe")
    MIREL_FIELD(HalfFloat, time);
    MIREL_FIELD(Ref<String>, value);
};

// x keeps full precision, y and z are halves.
struct PositionKeyframe
{
    MIREL_VALUE_TYPE(PositionKeyframe, "Game.Persistence", "PositionKeyframe")
    MIREL_FIELD(HalfFloat, time);
    // Exact at any distance, while a half between 1024 and 2048 can only hold whole units; y and z
    // have that limit.
    MIREL_FIELD(float, x);
    MIREL_FIELD(HalfFloat, y);
    MIREL_FIELD(HalfFloat, z);
};

using ParticleArray = Mirel::ScriptRuntime::ManagedArray<Ref<ParticleRecord>>;

// All live particles of one sample; null elements are skipped when written.
struct ParticlesKeyframe
{
    MIREL_VALUE_TYPE(ParticlesKeyframe, "Game.Persistence", "ParticlesKeyframe")
    MIREL_FIELD(HalfFloat, time);
    // A reference, so copies of the keyframe share one array and a change to its elements shows in
    // all of them.
    MIREL_FIELD(Ref<ParticleArray>, value);
};

// --- Records ------------------------------------------------------------------------------------

class ParticleRecord final : public System::Object
{
    MIREL_CLASS(ParticleRecord, System::Object, "Game.Persistence", "ParticleRecord")
    MIREL_FIELD(HalfVector3, position) = {};
    MIREL_FIELD(HalfFloat, rotation) = {};
    MIREL_FIELD(HalfFloat, startSize) = {};
    MIREL_FIELD(HalfFloat, startLifetime) = {};
    MIREL_FIELD(HalfFloat, remainingLifetime) = {};
    MIREL_FIELD(PackedColor, color) = {};
    MIREL_FIELD(HalfVector3, axisOfRotation) = {};
    // Keeps all 32 bits, as a rounded seed would be a different seed.
    MIREL_FIELD(uint32_t, randomSeed) = 0;
    MIREL_FIELD(HalfVector3, velocity) = {};
    MIREL_FIELD(HalfFloat, angularVelocity) = {};
};

class GameObjectTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameObjectTrack, System::Object, "Game.Persistence", "GameObjectTrack")
    GameObjectTrack();
    using Active = List<BoolKeyframe>;
    MIREL_FIELD(Ref<Active>, active);
    MIREL_FIELD(Ref<String>, name);
};

// The three lists carry their own times and may differ in length, so an index into one says
// nothing about the others.
class TransformTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TransformTrack, System::Object, "Game.Persistence", "TransformTrack")
    TransformTrack();
    using Positions = List<PositionKeyframe>;
    using Rotations = List<RotationKeyframe>;
    using Scales = List<ScaleKeyframe>;
    MIREL_FIELD(Ref<Positions>, positions);
    MIREL_FIELD(Ref<Rotations>, rotations);
    MIREL_FIELD(Ref<Scales>, scales);
};

// Only the colours change over time; the flags and the kind hold one value for the whole
// recording.
class BridgePartTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgePartTrack, System::Object, "Game.Persistence", "BridgePartTrack")
    BridgePartTrack();
    using Colors = List<ColorKeyframe>;
    MIREL_FIELD(bool, firstFlag) = false;
    MIREL_FIELD(bool, secondFlag) = false;
    MIREL_FIELD(BridgePartKind, kind) = BridgePartKind::Kind0;
    MIREL_FIELD(Ref<Colors>, colors);
};

class RendererTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RendererTrack, System::Object, "Game.Persistence", "RendererTrack")
    // The engine's value for a renderer without a lightmap; the stored field is omitted at it.
    static constexpr int32_t kNoLightmap = 65535;
    RendererTrack();
    using Enabled = List<BoolKeyframe>;
    MIREL_FIELD(Ref<Enabled>, enabled);
    // The default has to equal the value at which the field is omitted: an absent field then reads
    // back as 65535 and not as 0, which is an ordinary lightmap index.
    MIREL_FIELD(int32_t, lightmapIndex) = kNoLightmap;
    MIREL_FIELD(HalfVector4, lightmapScaleOffset) = {};
};

class StringTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StringTrack, System::Object, "Game.Persistence", "StringTrack")
    StringTrack();
    using Values = List<StringKeyframe>;
    MIREL_FIELD(Ref<Values>, values);
};

class BlendShapeTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BlendShapeTrack, System::Object, "Game.Persistence", "BlendShapeTrack")
    BlendShapeTrack();
    using Weights = List<FloatKeyframe>;
    MIREL_FIELD(Ref<Weights>, weights);
};

// A BlendShapeTrack holds weights and no index or name, so its place in this list is all that
// tells which shape it belongs to. Keep the order, and keep a place for shapes without keyframes.
class BlendShapesTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BlendShapesTrack, System::Object, "Game.Persistence", "BlendShapesTrack")
    BlendShapesTrack();
    using Shapes = RefList<BlendShapeTrack>;
    MIREL_FIELD(Ref<Shapes>, shapes);
};

// Each keyframe holds the complete set of particles, not a change from the one before, so it can
// be used without reading earlier ones.
class ParticlesTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ParticlesTrack, System::Object, "Game.Persistence", "ParticlesTrack")
    ParticlesTrack();
    using Keyframes = List<ParticlesKeyframe>;
    MIREL_FIELD(Ref<Keyframes>, keyframes);
};

class DamageColorTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DamageColorTrack, System::Object, "Game.Persistence", "DamageColorTrack")
    DamageColorTrack();
    using Colors = List<ColorKeyframe>;
    MIREL_FIELD(Ref<Colors>, colors);
};

class BehaviourTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BehaviourTrack, System::Object, "Game.Persistence", "BehaviourTrack")
    BehaviourTrack();
    using Enabled = List<BoolKeyframe>;
    MIREL_FIELD(Ref<Enabled>, enabled);
};

class AudioTrack final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioTrack, System::Object, "Game.Persistence", "AudioTrack")
    AudioTrack();
    using Keyframes = List<FloatKeyframe>;
    // Null until assigned, unlike the pitch and volume lists, which the constructor makes.
    MIREL_FIELD(Ref<String>, clipName);
    MIREL_FIELD(Ref<Keyframes>, pitch);
    MIREL_FIELD(Ref<Keyframes>, volume);
    MIREL_FIELD(bool, loop) = false;
};

// One recorded scene object; all ten tracks exist from the constructor on.
class RecordedObject final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordedObject, System::Object, "Game.Persistence", "RecordedObject")
    RecordedObject();
    // A root: parent stays null.
    RecordedObject(Ref<String> identifier, RecordedObjectKind kind);
    // A child: its parent's record and kind.
    explicit RecordedObject(Ref<RecordedObject> parent);

    // Null marks a root. The link goes only upwards; a record keeps no list of its children.
    MIREL_FIELD(Ref<RecordedObject>, parent);
    MIREL_FIELD(Ref<String>, identifier);
    // NaN until the first sample. Comparisons such as time < firstTime are false against NaN, so
    // the first sample has to assign both times outright instead of taking a minimum and maximum.
    MIREL_FIELD(float, firstTime);
    MIREL_FIELD(float, lastTime);
    // A child copies this when it is constructed and does not follow later changes to its parent.
    MIREL_FIELD(RecordedObjectKind, kind) = RecordedObjectKind::Kind0;
    MIREL_FIELD(Ref<GameObjectTrack>, gameObject);
    MIREL_FIELD(Ref<TransformTrack>, transform);
    MIREL_FIELD(Ref<BridgePartTrack>, bridgePart);
    MIREL_FIELD(Ref<RendererTrack>, renderer);
    MIREL_FIELD(Ref<StringTrack>, stringValue);
    MIREL_FIELD(Ref<BlendShapesTrack>, blendShapes);
    MIREL_FIELD(Ref<ParticlesTrack>, particles);
    MIREL_FIELD(Ref<DamageColorTrack>, damageColor);
    MIREL_FIELD(Ref<BehaviourTrack>, behaviour);
    MIREL_FIELD(Ref<AudioTrack>, audio);

    // NaN is the one value unequal to itself, so the comparison below is false until a time is
    // set. Compiler options that assume there are no NaNs would break it.
    bool get_IsRoot() const { return parent.IsNull(); }
    // Sampled once firstTime is no longer NaN.
    bool get_HasSamples() const { return firstTime == firstTime; }
    MIREL_METHOD(get_IsRoot)
    MIREL_METHOD(get_HasSamples)
};

class ReplayRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayRecord, System::Object, "Game.Persistence", "ReplayRecord")
    using Objects = RefList<RecordedObject>;
    ReplayRecord();
    // Keeps the given list itself, without a copy; a null list stays null, whereas the default
    // constructor makes an empty one.
    ReplayRecord(Ref<Objects> objects, float settingsValue);

    MIREL_FIELD(Ref<Objects>, objects);
    MIREL_FIELD(float, settingsValue) = 0.0f;
};

class ReplayFileHeader final : public System::Object
{
    MIREL_CLASS(ReplayFileHeader, System::Object, "Game.Persistence", "ReplayFileHeader")
    MIREL_FIELD(ReplayFormatVersion, version) = ReplayFormatVersion::Version1;
};
} // namespace Game::Persistence
