/*
 * Builds random save models from a seed and translates finished models into the oracle's message
 * classes, so that tests can compare the two serializations. RandomReplay, RandomProfile and
 * RandomBridge take their values from one Dice each, in sequence, so adding or moving a draw
 * shifts the values drawn after it for that seed. The ToOracle overloads then walk the model
 * without drawing anything and copy it field by field, leaving out values that the save format
 * omits. Objects that can occur more than once go through OracleReferences, which lives for one
 * conversion; their content is written at the first meeting and only a number afterwards.
 */
#include "Tests/Game/Persistence/SaveModelSamples.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include <bit>
#include <cmath>
#include <map>
#include <random>
#include <string>

namespace save_model_test
{
namespace
{
using namespace Game::Persistence;
using Mirel::ScriptRuntime::New;

// Source of the random values. The standard fixes the output of std::mt19937 for a seed, and the
// draws are reduced with plain modulo, not with std distributions, whose results are left to the
// library.
class Dice
{
public:
    explicit Dice(uint32_t seed)
        : m_Engine(seed)
    {
    }
    uint32_t Bits() { return static_cast<uint32_t>(m_Engine()); }
    // True once in n.
    bool OneIn(uint32_t n) { return Bits() % n == 0; }
    // Gives 0 to n - 1. The modulo is taken unsigned so that a draw above INT32_MAX can't give a
    // negative result; n must be positive, as 0 would divide by zero.
    int32_t Below(int32_t n) { return static_cast<int32_t>(Bits() % static_cast<uint32_t>(n)); }
    // Zero, negative or large often enough to reach every omission and width rule.
    int32_t Int()
    {
        // The four cases are equally likely: zero, -1 to -1000, the full 32-bit range, and 0 to
        // 299, which lies on both sides of the 127 limit of a one-byte varint.
        switch (Below(4))
        {
        case 0: return 0;
        case 1: return -Below(1000) - 1;
        case 2: return static_cast<int32_t>(Bits());
        default: return Below(300);
        }
    }
    float Float()
    {
        switch (Below(6))
        {
        case 0: return 0.0f;
        // Negative zero equals 0.0f in the tests of the conversion code, so a plain float field
        // holding it is left out like a positive zero.
        case 1: return -0.0f;
        // A third of these are a quiet NaN; the rest are arbitrary bit patterns, which can also be
        // infinities, subnormals or other NaNs.
        case 2: return OneIn(3) ? std::nanf("") : std::bit_cast<float>(Bits());
        // Multiples of 1/64 from -156.25 to 156.234375, which a float holds exactly.
        default: return static_cast<float>(Below(20000) - 10000) / 64.0f;
        }
    }
    HalfFloat Half() { return HalfFloat{OneIn(4) ? uint16_t{0} : static_cast<uint16_t>(Bits())}; }
    HalfVector3 Half3() { return HalfVector3{Half(), Half(), Half()}; }
    PackedColor Color()
    {
        const uint32_t word = OneIn(3) ? 0u : Bits();
        // Half of the time the mask clears bits 16 to 23, so a nonzero word often has one zero
        // byte: 0x12345678 becomes 0x12005678.
        return PackedColor::FromWord(word & (OneIn(2) ? 0xFF00FFFFu : 0xFFFFFFFFu));
    }
    // Null now and then.
    Ref<String> Text() { return OneIn(6) ? nullptr : SomeText(); }
    Ref<String> SomeText()
    {
        // The non-ASCII entries take more UTF-8 bytes than characters (橋 is one character in three
        // bytes), so a length counted in characters would show up as a difference.
        static const char* const kTexts[] = {"", "car", "Wheel (Left)", "brücke", "橋",
                                             // One text in two pieces, the parentheses say so.
                                             ("a longer name of a recorded object that needs more than one length byte, "
                                              "since it goes past one hundred and twenty-seven bytes of text")};
        // The bound has to equal the number of entries in the table above.
        return String::New(kTexts[Below(6)]);
    }

private:
    // Its state advances with each draw, which is why Dice is passed by reference: a copy would
    // repeat the same values.
    std::mt19937 m_Engine;
};

// Calls make once per item, in list order, so the draws happen in that order too. A count of 0
// leaves the list as it was and draws nothing.
template <class T, class Make>
void Fill(const Ref<List<T>>& list, int count, Make make)
{
    for (int i = 0; i < count; ++i)
        list->Add(make());
}

// Makes one object with its tracks filled. The shape sets the length of the larger tracks, others
// get 0 to 2 items, and nullable texts and arrays are sometimes null so that the omission paths
// are reached.
Ref<RecordedObject> RandomObject(Dice& dice, const ReplayShape& shape, const Ref<RecordedObject>& parent)
{
    // A child is constructed from its parent alone; only an object without a parent draws an
    // identifier and a kind, which is 0 or 1.
    Ref<RecordedObject> object = parent.IsNull() ? New<RecordedObject>(dice.SomeText(), static_cast<RecordedObjectKind>(dice.Below(2)))
                                                 : New<RecordedObject>(parent);
    const int n = shape.keyframesPerTrack;
    // One object in five keeps the times its constructor gave it.
    if (!dice.OneIn(5))
    {
        object->firstTime = dice.Float();
        object->lastTime = dice.Float();
    }
    Fill(object->gameObject->active, dice.Below(3), [&] { return BoolKeyframe{dice.Float(), dice.OneIn(2)}; });
    // Fields whose constructor holds a text read back as that text when left out, so these get one.
    object->gameObject->name = dice.SomeText();
    // Braces evaluate their contents from left to right, so time, x, y and z take their draws in
    // that order. The x here is a full float, the other three are halves.
    Fill(object->transform->positions, n, [&] { return PositionKeyframe{dice.Half(), dice.Float(), dice.Half(), dice.Half()}; });
    // Int gives many small and zero components while Bits covers the whole 16-bit range; the casts
    // keep the low 16 bits.
    Fill(object->transform->rotations, n, [&] {
        return RotationKeyframe{dice.Half(), CompressedQuaternion{static_cast<int16_t>(dice.Int()), static_cast<int16_t>(dice.Bits()),
                                                                  static_cast<int16_t>(dice.Int()), static_cast<int16_t>(dice.Bits())}};
    });
    // The added 1 gives a scale keyframe even for short tracks: 3 keyframes per track make 3 / 4 +
    // 1 = 1.
    Fill(object->transform->scales, n / 4 + 1, [&] { return ScaleKeyframe{dice.Half(), dice.Half3()}; });
    object->bridgePart->firstFlag = dice.OneIn(2);
    object->bridgePart->secondFlag = dice.OneIn(2);
    object->bridgePart->kind = static_cast<BridgePartKind>(dice.Below(4));
    Fill(object->bridgePart->colors, n / 2, [&] { return ColorKeyframe{dice.Half(), dice.Color()}; });
    Fill(object->renderer->enabled, dice.Below(3), [&] { return BoolKeyframe{dice.Float(), dice.OneIn(2)}; });
    // Half of the objects keep the marker value that PutObject leaves out of the message.
    object->renderer->lightmapIndex = dice.OneIn(2) ? RendererTrack::kNoLightmap : dice.Int();
    object->renderer->lightmapScaleOffset = HalfVector4{dice.Half(), dice.Half(), dice.Half(), dice.Half()};
    Fill(object->stringValue->values, dice.Below(3), [&] { return StringKeyframe{dice.Half(), dice.Text()}; });
    // Counting down draws the limit once; a condition of the form i < dice.Below(3) would draw a
    // new limit on each pass.
    for (int i = dice.Below(3); i > 0; --i)
    {
        Ref<BlendShapeTrack> blendShape = New<BlendShapeTrack>();
        Fill(blendShape->weights, n / 2, [&] { return FloatKeyframe{dice.Half(), dice.Half()}; });
        object->blendShapes->shapes->Add(blendShape);
    }
    Fill(object->particles->keyframes, dice.Below(3), [&] {
        Ref<ParticleArray> particles = ParticleArray::New(dice.Below(4));
        for (Ref<ParticleRecord>& particle : *particles)
        {
            // Leaves a quarter of the slots unfilled, so that arrays with gaps reach the null test
            // in PutObject.
            if (dice.OneIn(4))
                continue;
            particle = New<ParticleRecord>();
            particle->position = dice.Half3();
            particle->rotation = dice.Half();
            particle->startSize = dice.Half();
            particle->startLifetime = dice.Half();
            particle->remainingLifetime = dice.Half();
            particle->color = dice.Color();
            particle->axisOfRotation = dice.Half3();
            particle->randomSeed = dice.OneIn(3) ? 0u : dice.Bits();
            particle->velocity = dice.Half3();
            particle->angularVelocity = dice.Half();
        }
        // The particles are drawn before this choice, so a null array still uses up their draws.
        return ParticlesKeyframe{dice.Half(), dice.OneIn(5) ? nullptr : particles};
    });
    Fill(object->damageColor->colors, n / 3, [&] { return ColorKeyframe{dice.Half(), dice.Color()}; });
    Fill(object->behaviour->enabled, dice.Below(3), [&] { return BoolKeyframe{dice.Float(), dice.OneIn(2)}; });
    object->audio->clipName = dice.Text();
    Fill(object->audio->pitch, n / 3, [&] { return FloatKeyframe{dice.Half(), dice.Half()}; });
    Fill(object->audio->volume, n / 3, [&] { return FloatKeyframe{dice.Half(), dice.Half()}; });
    object->audio->loop = dice.OneIn(2);
    return object;
}

// --- To the oracle --------------------------------------------------------------------------------

std::string Utf8(const Ref<String>& text)
{
    // Dereferences the text without a test, so nullable fields have to be checked before the call.
    return text->ToUTF8();
}

// Tests the bits, not the number, so a half negative zero (0x8000) is written although a float
// negative zero is left out.
void Put(oracle::HalfFloat* out, HalfFloat value)
{
    if (value.bits != 0)
        out->set_bits(value.bits);
}

// Each mutable_ call marks its submessage as present, so a zero vector still holds three empty
// messages instead of nothing.
void Put(oracle::HalfVector3* out, const HalfVector3& value)
{
    Put(out->mutable_x(), value.x);
    Put(out->mutable_y(), value.y);
    Put(out->mutable_z(), value.z);
}

void Put(oracle::PackedColor* out, const PackedColor& value)
{
    if (value.r)
        out->set_r(value.r);
    if (value.g)
        out->set_g(value.g);
    if (value.b)
        out->set_b(value.b);
    if (value.a)
        out->set_a(value.a);
}

// Out is the repeated field's container, deduced from the pointer, so one function serves the
// tracks of different messages.
template <class Out>
void PutBools(Out* out, const Ref<List<BoolKeyframe>>& list)
{
    for (const BoolKeyframe& keyframe : *list)
    {
        oracle::BoolKeyframe* k = out->Add();
        // NaN differs from 0.0f in this test and is set, while negative zero equals it and is left
        // out.
        if (keyframe.time != 0.0f)
            k->set_time(keyframe.time);
        if (keyframe.value)
            k->set_value(true);
    }
}

// An all-zero keyframe still adds an element with empty time and value messages, which keeps the
// number of keyframes the same on both sides.
template <class Out>
void PutColors(Out* out, const Ref<List<ColorKeyframe>>& list)
{
    for (const ColorKeyframe& keyframe : *list)
    {
        oracle::ColorKeyframe* k = out->Add();
        Put(k->mutable_time(), keyframe.time);
        Put(k->mutable_value(), keyframe.value);
    }
}

template <class Out>
void PutFloats(Out* out, const Ref<List<FloatKeyframe>>& list)
{
    for (const FloatKeyframe& keyframe : *list)
    {
        oracle::FloatKeyframe* k = out->Add();
        Put(k->mutable_time(), keyframe.time);
        Put(k->mutable_value(), keyframe.value);
    }
}

// Numbers objects by address, not by content, so two equal records stay separate. It keeps raw
// pointers, so the model must stay alive during the conversion, and a new message needs a new
// instance because the numbers start again at 1.
class OracleReferences
{
public:
    // The number of an object already met, or 0 after giving it the next number.
    int32_t Meet(System::Object* object, int32_t& number)
    {
        // Meeting A, B, A returns 0 with number 1, then 0 with number 2, then 1 with number
        // untouched. Counting from 1 leaves 0 free to mean a first meeting.
        auto found = m_Numbers.find(object);
        if (found != m_Numbers.end())
            return found->second;
        number = ++m_Count;
        m_Numbers.emplace(object, number);
        return 0;
    }

private:
    std::map<System::Object*, int32_t> m_Numbers;
    int32_t m_Count = 0;
};

// Declared early because PutReference and PutObject call each other: an object's parent is itself
// written as a reference.
void PutObject(oracle::RecordedObject* out, RecordedObject& object, OracleReferences& references);

void PutReference(oracle::RecordedObjectReference* out, RecordedObject& object, OracleReferences& references)
{
    int32_t number = 0;
    // Meet registers the object before its content is written, so a link back to it from inside
    // that content becomes a number and the recursion ends. For a parent listed before its child,
    // the parent gets 1, the child gets 2, and the child's parent field holds only existing 1.
    if (const int32_t existing = references.Meet(&object, number))
    {
        out->set_existing(existing);
        return;
    }
    out->set_number(number);
    PutObject(out->mutable_object(), object, references);
}

void PutObject(oracle::RecordedObject* out, RecordedObject& object, OracleReferences& references)
{
    // The parent comes before the other fields, and a parent not met before takes the next number
    // right after its child.
    if (!object.parent.IsNull())
        PutReference(out->mutable_parent(), *object.parent, references);
    if (!object.identifier.IsNull())
        out->set_identifier(Utf8(object.identifier));
    // Both times are set even when they are 0, unlike the keyframe times, which are tested first.
    out->set_firsttime(object.firstTime);
    out->set_lasttime(object.lastTime);
    if (object.kind != RecordedObjectKind::Kind0)
        out->set_kind(static_cast<int32_t>(object.kind));

    // As with the other tracks below, asking for the mutable message makes it present, so a track
    // without content is still written as an empty message.
    oracle::GameObjectTrack* gameObject = out->mutable_gameobject();
    PutBools(gameObject->mutable_active(), object.gameObject->active);
    if (!object.gameObject->name.IsNull())
        gameObject->set_name(Utf8(object.gameObject->name));

    oracle::TransformTrack* transform = out->mutable_transform();
    for (const PositionKeyframe& keyframe : *object.transform->positions)
    {
        oracle::PositionKeyframe* k = transform->add_positions();
        Put(k->mutable_time(), keyframe.time);
        if (keyframe.x != 0.0f)
            k->set_x(keyframe.x);
        Put(k->mutable_y(), keyframe.y);
        Put(k->mutable_z(), keyframe.z);
    }
    for (const RotationKeyframe& keyframe : *object.transform->rotations)
    {
        oracle::RotationKeyframe* k = transform->add_rotations();
        Put(k->mutable_time(), keyframe.time);
        oracle::CompressedQuaternion* q = k->mutable_value();
        if (keyframe.value.x)
            q->set_x(keyframe.value.x);
        if (keyframe.value.y)
            q->set_y(keyframe.value.y);
        if (keyframe.value.z)
            q->set_z(keyframe.value.z);
        if (keyframe.value.w)
            q->set_w(keyframe.value.w);
    }
    for (const ScaleKeyframe& keyframe : *object.transform->scales)
    {
        oracle::ScaleKeyframe* k = transform->add_scales();
        Put(k->mutable_time(), keyframe.time);
        Put(k->mutable_value(), keyframe.value);
    }

    oracle::BridgePartTrack* bridgePart = out->mutable_bridgepart();
    if (object.bridgePart->firstFlag)
        bridgePart->set_firstflag(true);
    if (object.bridgePart->secondFlag)
        bridgePart->set_secondflag(true);
    if (object.bridgePart->kind != BridgePartKind::Kind0)
        bridgePart->set_kind(static_cast<int32_t>(object.bridgePart->kind));
    PutColors(bridgePart->mutable_colors(), object.bridgePart->colors);

    oracle::RendererTrack* renderer = out->mutable_renderer();
    PutBools(renderer->mutable_enabled(), object.renderer->enabled);
    // The value left out here is the marker, not 0, so an index of 0 is set unless it equals the
    // marker.
    if (object.renderer->lightmapIndex != RendererTrack::kNoLightmap)
        renderer->set_lightmapindex(object.renderer->lightmapIndex);
    const HalfVector4& offset = object.renderer->lightmapScaleOffset;
    oracle::HalfVector4* o = renderer->mutable_lightmapscaleoffset();
    Put(o->mutable_x(), offset.x);
    Put(o->mutable_y(), offset.y);
    Put(o->mutable_z(), offset.z);
    Put(o->mutable_w(), offset.w);

    oracle::StringTrack* strings = out->mutable_stringvalue();
    for (const StringKeyframe& keyframe : *object.stringValue->values)
    {
        oracle::StringKeyframe* k = strings->add_values();
        Put(k->mutable_time(), keyframe.time);
        // Only null is skipped; an empty text still goes through set_value.
        if (!keyframe.value.IsNull())
            k->set_value(Utf8(keyframe.value));
    }

    oracle::BlendShapesTrack* blendShapes = out->mutable_blendshapes();
    for (const Ref<BlendShapeTrack>& shape : *object.blendShapes->shapes)
        PutFloats(blendShapes->add_shapes()->mutable_weights(), shape->weights);

    oracle::ParticlesTrack* particles = out->mutable_particles();
    for (const ParticlesKeyframe& keyframe : *object.particles->keyframes)
    {
        oracle::ParticlesKeyframe* k = particles->add_keyframes();
        Put(k->mutable_time(), keyframe.time);
        // A null array leaves a keyframe that holds just its time.
        if (keyframe.value.IsNull())
            continue;
        for (const Ref<ParticleRecord>& particle : *keyframe.value)
        {
            // Null slots are dropped without a placeholder: an array of particle, null, particle
            // becomes two entries, and one with only nulls looks the same as a null array.
            if (particle.IsNull())
                continue;
            oracle::ParticleRecord* p = k->add_value();
            Put(p->mutable_position(), particle->position);
            Put(p->mutable_rotation(), particle->rotation);
            Put(p->mutable_startsize(), particle->startSize);
            Put(p->mutable_startlifetime(), particle->startLifetime);
            Put(p->mutable_remaininglifetime(), particle->remainingLifetime);
            Put(p->mutable_color(), particle->color);
            Put(p->mutable_axisofrotation(), particle->axisOfRotation);
            if (particle->randomSeed != 0)
                p->set_randomseed(particle->randomSeed);
            Put(p->mutable_velocity(), particle->velocity);
            Put(p->mutable_angularvelocity(), particle->angularVelocity);
        }
    }

    PutColors(out->mutable_damagecolor()->mutable_colors(), object.damageColor->colors);
    PutBools(out->mutable_behaviour()->mutable_enabled(), object.behaviour->enabled);
    oracle::AudioTrack* audio = out->mutable_audio();
    if (!object.audio->clipName.IsNull())
        audio->set_clipname(Utf8(object.audio->clipName));
    PutFloats(audio->mutable_pitch(), object.audio->pitch);
    PutFloats(audio->mutable_volume(), object.audio->volume);
    if (object.audio->loop)
        audio->set_loop(true);
}

// Copies the three stored words as they are and tests each by itself. The caller has already
// created the message, so a value with three zero words is written as an empty one.
void Put(oracle::CheckedIntValue* out, const CheckedIntValue& value)
{
    if (value.word1)
        out->set_word1(value.word1);
    if (value.word2)
        out->set_word2(value.word2);
    if (value.word3)
        out->set_word3(value.word3);
}

void Put(oracle::BridgeSlotRecord* out, const BridgeSlotRecord& slot)
{
    if (!slot.id.IsNull())
        out->set_id(Utf8(slot.id));
    if (!slot.name.IsNull())
        out->set_name(Utf8(slot.name));
    if (slot.modifiedTicks)
        out->set_modifiedticks(slot.modifiedTicks);
}

void Put(oracle::Vector3Record* out, const Vector3Record& point)
{
    if (point.x != 0.0f)
        out->set_x(point.x);
    if (point.y != 0.0f)
        out->set_y(point.y);
    if (point.z != 0.0f)
        out->set_z(point.z);
}

void Put(oracle::LevelEntryRecord* out, const LevelEntryRecord& entry)
{
    if (!entry.id.IsNull())
        out->set_id(Utf8(entry.id));
    if (!entry.name.IsNull())
        out->set_name(Utf8(entry.name));
    if (entry.savedTicks)
        out->set_savedticks(entry.savedTicks);
    if (entry.kind != LevelEntryKind::Kind0)
        out->set_kind(static_cast<int32_t>(entry.kind));
    if (entry.score)
        out->set_score(entry.score);
    // A point that exists is present in the message even if its coordinates are all 0, which keeps
    // it distinct from a null point.
    if (!entry.firstPoint.IsNull())
        Put(out->mutable_firstpoint(), *entry.firstPoint);
    if (!entry.secondPoint.IsNull())
        Put(out->mutable_secondpoint(), *entry.secondPoint);
}

// Does for slots and level entries what PutReference does for recorded objects, with Put chosen by
// the record's type. These records hold no references of their own, so nothing recurses. Both
// kinds take numbers from the same sequence.
template <class OracleReference, class Record>
void PutRecordReference(OracleReference* out, Record& record, OracleReferences& references)
{
    int32_t number = 0;
    if (const int32_t existing = references.Meet(&record, number))
    {
        out->set_existing(existing);
        return;
    }
    out->set_number(number);
    Put(out->mutable_object(), record);
}
} // namespace

Ref<ReplayRecord> RandomReplay(uint32_t seed, ReplayShape shape)
{
    Dice dice(seed);
    Ref<ReplayRecord> replay = New<ReplayRecord>();
    replay->settingsValue = dice.Float();
    for (int i = 0; i < shape.objects; ++i)
    {
        // Children of earlier objects, sometimes listed before them, and some objects listed twice.
        Ref<RecordedObject> parent;
        // Each earlier pass added at least one object, so the list holds i or more and this index
        // is in range. The first object can't have a parent.
        if (i > 0 && dice.OneIn(3))
            parent = (*replay->objects)[dice.Below(i)];
        Ref<RecordedObject> object = RandomObject(dice, shape, parent);
        if (!parent.IsNull() && dice.OneIn(2))
        {
            replay->objects->Add(object);
            continue;
        }
        replay->objects->Add(object);
        // The second listing is the same object, so ToOracle writes it as an existing number
        // without its content.
        if (dice.OneIn(8))
            replay->objects->Add(object);
    }
    return replay;
}

// Builds a profile with 1 to 6 levels and fills the other lists with random counts that may be 0.
// Slots are shared between levels on purpose of reaching the reference numbers, and null texts
// reach the omitted fields.
Ref<ProfileModel> RandomProfile(uint32_t seed)
{
    Dice dice(seed);
    Ref<ProfileModel> profile = New<ProfileModel>();
    profile->currency->Set(dice.Int());
    profile->purchaseCount->Set(dice.Int());
    profile->purchasedCurrency->Set(dice.Int());
    profile->startupMarker->Set(dice.Below(2));
    profile->rewardGrantCount->Set(dice.Int());
    profile->ratingDialogDone->Set(dice.Below(2));
    for (int i = dice.Below(4); i > 0; --i)
    {
        Ref<LevelGroupRecord> group = New<LevelGroupRecord>();
        group->id = dice.Text();
        group->flag = dice.OneIn(2);
        profile->levelGroups->Add(group);
    }
    // Collects the slots used so far in the whole profile, so a level can list a slot that an
    // earlier level already holds.
    Mirel::ScriptRuntime::TracedVector<Ref<BridgeSlotRecord>> slots;
    for (int i = dice.Below(6) + 1; i > 0; --i)
    {
        Ref<LevelRecord> level = New<LevelRecord>();
        level->id = dice.Text();
        level->secondaryId = dice.Text();
        level->stars = dice.Int();
        level->completions = dice.Int();
        level->flag = dice.OneIn(2);
        for (int j = dice.Below(3); j > 0; --j)
        {
            // The empty test comes first because Below(0) would divide by zero. A reused slot gets
            // new values below, which also show in the levels that already list it; the conversion
            // runs later and sees the final ones.
            Ref<BridgeSlotRecord> slot = !slots.empty() && dice.OneIn(3) ? slots[static_cast<size_t>(dice.Below(static_cast<int32_t>(slots.size())))]
                                                                          : New<BridgeSlotRecord>();
            slot->id = dice.Text();
            slot->name = dice.Text();
            // Shifting by 24 gives ticks beyond 32 bits, and taking off 0 or 1 varies the low
            // bits: a draw of 1 gives 16777216 or 16777215, a draw of 0 gives 0 or -1.
            slot->modifiedTicks = dice.OneIn(4) ? 0 : (int64_t{dice.Bits()} << 24) - int64_t{dice.Below(2)};
            slots.push_back(slot);
            level->bridges->Add(slot);
        }
        // Points at the same object as the first list entry, not at a copy, so that the two share
        // one reference number.
        if (level->bridges->Count() > 0 && dice.OneIn(2))
            level->currentBridge = (*level->bridges)[0];
        for (int j = dice.Below(3); j > 0; --j)
        {
            Ref<LevelEntryRecord> entry = New<LevelEntryRecord>();
            entry->id = dice.Text();
            entry->name = dice.Text();
            entry->savedTicks = dice.Int();
            entry->kind = static_cast<LevelEntryKind>(dice.Below(3));
            entry->score = dice.Int();
            if (dice.OneIn(2))
            {
                // Only x and z are drawn; y keeps the value from the constructor.
                entry->firstPoint = New<Vector3Record>();
                entry->firstPoint->x = dice.Float();
                entry->firstPoint->z = dice.Float();
            }
            level->entries->Add(entry);
        }
        profile->levels->Add(level);
    }
    for (int i = dice.Below(5); i > 0; --i)
    {
        Ref<NamedFlagRecord> flag = New<NamedFlagRecord>();
        flag->key = dice.Text();
        flag->value = dice.OneIn(2);
        profile->namedFlags->Add(flag);
    }
    // One total in five is null, which ToOracle writes as an entry with a key and no value.
    for (int i = dice.Below(4); i > 0; --i)
        profile->deviceRewardTotals->Set(String::New(("device-" + std::to_string(dice.Below(1000))).c_str()),
                                         dice.OneIn(5) ? nullptr : New<CheckedIntValue>(dice.Int()));
    StatisticsRecord& statistics = *profile->statistics;
    statistics.counter1 = dice.Int();
    statistics.counter2 = dice.Int();
    statistics.counter3 = dice.Int();
    statistics.counter4 = dice.Int();
    statistics.counter5 = dice.Int();
    const int64_t units[] = {DurationValue::kTicksPerDay, DurationValue::kTicksPerHour, DurationValue::kTicksPerSecond, 1};
    // The remainder keeps the amount between -99999 and 99999 before it is multiplied by the unit,
    // and a negative amount stays negative.
    statistics.totalTime.ticks = dice.OneIn(5) ? 0 : int64_t{dice.Int() % 100000} * units[dice.Below(4)];
    return profile;
}

Ref<BridgeRecord> RandomBridge(uint32_t seed)
{
    Dice dice(seed);
    Ref<BridgeRecord> bridge = New<BridgeRecord>();
    for (int i = dice.Below(20); i > 0; --i)
        bridge->parts->Add(New<BridgePartRecord>(static_cast<BridgePartKind>(dice.Below(4)), static_cast<BridgePartFlag>(dice.Below(3)),
                                                 dice.Float(), dice.Float(), dice.Float(), dice.Float()));
    // Clears one end point so that the null branch of the conversion is reached; a bridge can have
    // no parts, hence the count test.
    if (bridge->parts->Count() > 0)
        (*bridge->parts)[0]->end = nullptr;
    return bridge;
}

oracle::ReplayRecord ToOracle(ReplayRecord& replay)
{
    oracle::ReplayRecord out;
    OracleReferences references;
    // The list order decides the numbers, so it has to be the order in which our writer meets the
    // objects.
    for (const Ref<RecordedObject>& object : *replay.objects)
        PutReference(out.add_objects(), *object, references);
    if (replay.settingsValue != 0.0f)
        out.set_settingsvalue(replay.settingsValue);
    return out;
}

oracle::ProfileModel ToOracle(ProfileModel& profile)
{
    oracle::ProfileModel out;
    OracleReferences references;
    for (const Ref<LevelGroupRecord>& group : *profile.levelGroups)
    {
        oracle::LevelGroupRecord* g = out.add_levelgroups();
        if (!group->id.IsNull())
            g->set_id(Utf8(group->id));
        if (group->flag)
            g->set_flag(true);
    }
    for (const Ref<LevelRecord>& level : *profile.levels)
    {
        oracle::LevelRecord* l = out.add_levels();
        if (!level->id.IsNull())
            l->set_id(Utf8(level->id));
        if (!level->secondaryId.IsNull())
            l->set_secondaryid(Utf8(level->secondaryId));
        if (level->stars)
            l->set_stars(level->stars);
        if (level->completions)
            l->set_completions(level->completions);
        if (level->flag)
            l->set_flag(true);
        // Must come before the bridges: the current slot gets its number and content here if it is
        // new, and its entry in the list below is then just that number. With the two swapped, the
        // content would move to the list and the bytes would differ.
        if (!level->currentBridge.IsNull())
            PutRecordReference(l->mutable_currentbridge(), *level->currentBridge, references);
        for (const Ref<BridgeSlotRecord>& slot : *level->bridges)
            PutRecordReference(l->add_bridges(), *slot, references);
        for (const Ref<LevelEntryRecord>& entry : *level->entries)
            PutRecordReference(l->add_entries(), *entry, references);
    }
    Put(out.mutable_currency(), *profile.currency);
    Put(out.mutable_purchasecount(), *profile.purchaseCount);
    Put(out.mutable_purchasedcurrency(), *profile.purchasedCurrency);
    Put(out.mutable_startupmarker(), *profile.startupMarker);
    const StatisticsRecord& statistics = *profile.statistics;
    oracle::StatisticsRecord* s = out.mutable_statistics();
    if (statistics.counter1)
        s->set_counter1(statistics.counter1);
    if (statistics.counter2)
        s->set_counter2(statistics.counter2);
    if (statistics.counter3)
        s->set_counter3(statistics.counter3);
    if (statistics.counter4)
        s->set_counter4(statistics.counter4);
    if (statistics.counter5)
        s->set_counter5(statistics.counter5);
    // A zero duration creates no message at all, unlike the counters' parent message, which is
    // present either way.
    if (const int64_t ticks = statistics.totalTime.ticks)
    {
        const int64_t units[] = {DurationValue::kTicksPerDay,    DurationValue::kTicksPerHour,
                                 DurationValue::kTicksPerMinute, DurationValue::kTicksPerSecond,
                                 DurationValue::kTicksPerMillisecond, 1};
        int scale = 0;
        // Finds the largest unit that divides the ticks without remainder. Five hours are not
        // whole days, so scale is 1 and the amount 5, while 48 hours become 2 days at scale 0. The
        // final unit of 1 divides everything, which keeps the index inside the table.
        while (ticks % units[scale] != 0)
            ++scale;
        oracle::DurationValue* d = s->mutable_totaltime();
        d->set_amount(ticks / units[scale]);
        if (scale)
            d->set_scale(scale);
    }
    for (const Ref<NamedFlagRecord>& flag : *profile.namedFlags)
    {
        oracle::NamedFlagRecord* f = out.add_namedflags();
        if (!flag->key.IsNull())
            f->set_key(Utf8(flag->key));
        if (flag->value)
            f->set_value(true);
    }
    Put(out.mutable_rewardgrantcount(), *profile.rewardGrantCount);
    // Entries are added in the order ForEach visits them, so the bytes agree only if our writer
    // uses the same order.
    profile.deviceRewardTotals->ForEach([&out](const Ref<String>& key, const Ref<CheckedIntValue>& value) {
        oracle::CheckedIntMapEntry* entry = out.add_devicerewardtotals();
        entry->set_key(Utf8(key));
        if (!value.IsNull())
            Put(entry->mutable_value(), *value);
    });
    // The one checked value here that is tested for null; the others above are dereferenced
    // directly and must exist.
    if (!profile.ratingDialogDone.IsNull())
        Put(out.mutable_ratingdialogdone(), *profile.ratingDialogDone);
    return out;
}

oracle::BridgeRecord ToOracle(BridgeRecord& bridge)
{
    oracle::BridgeRecord out;
    // Leaves out zero coordinates, so a start at (0, 0) becomes an empty but present message,
    // while a null point is absent.
    auto point = [](oracle::Vector2Record* p, const Vector2Record& v) {
        if (v.x != 0.0f)
            p->set_x(v.x);
        if (v.y != 0.0f)
            p->set_y(v.y);
    };
    for (const Ref<BridgePartRecord>& part : *bridge.parts)
    {
        oracle::BridgePartRecord* p = out.add_parts();
        if (part->kind != BridgePartKind::Kind0)
            p->set_kind(static_cast<int32_t>(part->kind));
        if (!part->start.IsNull())
            point(p->mutable_start(), *part->start);
        if (!part->end.IsNull())
            point(p->mutable_end(), *part->end);
        if (part->flag != BridgePartFlag::Unset)
            p->set_flag(static_cast<int32_t>(part->flag));
    }
    return out;
}
} // namespace save_model_test
