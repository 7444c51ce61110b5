/*
 * Implements the conversions between engine values and their compact stored forms, the checked
 * integer, and the constructors of the bridge, replay and profile records. Packing rounds, and it
 * clamps colours and scales rotations to unit length, so out-of-range input loses information
 * there while unpacking is plain scaling. The constructors make the lists and nested records up
 * front, which lets recording and loading code add to them without null tests. A checked integer
 * is written as three words together and read only if all three still agree.
 */
#include "Game/Persistence/SaveModel.h"

#include "Game/Framework/Utilities/Math/HalfFloat.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ReplayMessages.h"

#include <cmath>
#include <limits>
#include <string>

namespace Game::Persistence
{
using Mirel::ScriptRuntime::New;

HalfFloat HalfFloat::FromFloat(float value)
{
    // The namespace is needed: inside this member, plain HalfFloat names the struct itself.
    return HalfFloat{Tarnwell::HalfFloat::FromFloat(value)};
}

float HalfFloat::ToFloat() const
{
    return Tarnwell::HalfFloat::ToFloat(bits);
}

HalfVector3 HalfVector3::FromFloats(float x, float y, float z)
{
    return HalfVector3{HalfFloat::FromFloat(x), HalfFloat::FromFloat(y), HalfFloat::FromFloat(z)};
}

// Each half is exactly representable as a float, so all rounding happens in FromFloats and none
// here.
MirelEngine::Vector3 HalfVector3::ToVector3() const
{
    return MirelEngine::Vector3{x.ToFloat(), y.ToFloat(), z.ToFloat()};
}

HalfVector4 HalfVector4::FromFloats(float x, float y, float z, float w)
{
    return HalfVector4{HalfFloat::FromFloat(x), HalfFloat::FromFloat(y), HalfFloat::FromFloat(z), HalfFloat::FromFloat(w)};
}

MirelEngine::Vector4 HalfVector4::ToVector4() const
{
    return MirelEngine::Vector4{x.ToFloat(), y.ToFloat(), z.ToFloat(), w.ToFloat()};
}

namespace
{
// Nearest integer, ties to even (the default rounding mode), saturated to int16.
int16_t RoundToInt16(float value)
{
    const float rounded = std::nearbyint(value);
    // Written as a negated test so that NaN, which fails every ordered comparison, lands here too
    // and becomes 0.
    if (!(rounded > -32768.0f))
        return rounded != rounded ? 0 : INT16_MIN;
    if (rounded > 32767.0f)
        return INT16_MAX;
    // Only whole numbers from -32767 to 32767 get this far; casting a value outside int16 would be
    // undefined.
    return static_cast<int16_t>(rounded);
}

uint8_t PackChannel(float value)
{
    // NaN fails both tests and packs as 0.
    const float clamped = value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
    // 0.5 gives 127.5, a tie, which goes to the even 128.
    return static_cast<uint8_t>(std::nearbyint(clamped * 255.0f));
}
} // namespace

CompressedQuaternion CompressedQuaternion::FromQuaternion(MirelEngine::Quaternion q)
{
    // Dividing by the length makes the scale of the input irrelevant: (0, 0, 0, 2) gives a scale
    // of 16383.5 and packs w as 32767, just as (0, 0, 0, 1) does. For an all-zero quaternion the
    // scale is infinite, its products with 0 are NaN, and RoundToInt16 turns them into four zeros.
    const float scale = 32767.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return CompressedQuaternion{RoundToInt16(scale * q.x), RoundToInt16(scale * q.y), RoundToInt16(scale * q.z),
                                RoundToInt16(scale * q.w)};
}

MirelEngine::Quaternion CompressedQuaternion::ToQuaternion() const
{
    // 1/32767, the inverse of the packing scale. A component of 0.5 in a unit rotation packs as
    // 16384 and returns as about 0.500015.
    constexpr float kUnit = 3.0518509e-05f;
    return MirelEngine::Quaternion{x * kUnit, y * kUnit, z * kUnit, w * kUnit};
}

PackedColor PackedColor::FromWord(uint32_t word)
{
    // Each cast keeps the low eight bits of the shifted word: 0x04030201 gives r 1, g 2, b 3, a 4.
    return PackedColor{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                       static_cast<uint8_t>(word >> 24)};
}

uint32_t PackedColor::ToWord() const
{
    return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16) | (uint32_t{a} << 24);
}

PackedColor PackedColor::FromColor(MirelEngine::Color color)
{
    return PackedColor{PackChannel(color.r), PackChannel(color.g), PackChannel(color.b), PackChannel(color.a)};
}

MirelEngine::Color PackedColor::ToColor() const
{
    // About 1/255. The error is far below half a step, so FromColor gets the same bytes back from
    // the result.
    constexpr float kUnit = 0.003921569f;
    return MirelEngine::Color{r * kUnit, g * kUnit, b * kUnit, a * kUnit};
}

// --- CheckedIntValue ------------------------------------------------------------------------------

namespace
{
constexpr uint32_t kFirstMask = 0x5A3C96E1u;
constexpr uint32_t kSecondMask = 0x1F2E3D4Cu;
constexpr uint32_t kThirdMask = 0x6B43A9B5u;

// Both derived words are one-to-one functions of the value, so no single-word change can keep
// all three in agreement.
uint32_t SecondWord(uint32_t value)
{
    // Multiplying by an odd number modulo 2^32, rotating and xoring can each be undone, so two
    // different values never share a second word.
    return std::rotl(value * 0x9E3779B1u, 7) ^ kSecondMask;
}

uint32_t ThirdWord(uint32_t value)
{
    return ~(value + kThirdMask) ^ std::rotl(value * 0x85EBCA6Bu, 19);
}
} // namespace

// The words have to be set together through here. For 0 they are 0x5A3C96E1, 0x1F2E3D4C and
// 0x94BC564A, so zero is not stored as three zero words, and an object whose words are all 0 fails
// TryGet.
void CheckedIntValue::Set(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    word1 = static_cast<int32_t>(bits ^ kFirstMask);
    word2 = static_cast<int32_t>(SecondWord(bits));
    word3 = static_cast<int32_t>(ThirdWord(bits));
}

bool CheckedIntValue::TryGet(int32_t& value) const
{
    // The xor undoes the one in Set; the other two words are then computed afresh from the result
    // and compared.
    const uint32_t bits = static_cast<uint32_t>(word1) ^ kFirstMask;
    if (static_cast<uint32_t>(word2) != SecondWord(bits) || static_cast<uint32_t>(word3) != ThirdWord(bits))
    {
        // The caller gets 0 and never the value that failed the check, but only the result tells
        // this from a stored 0.
        value = 0;
        return false;
    }
    value = static_cast<int32_t>(bits);
    return true;
}

// --- Constructors ---------------------------------------------------------------------------------

BridgePartRecord::BridgePartRecord(BridgePartKind kind, BridgePartFlag flag, float x1, float y1, float x2, float y2)
    : kind(kind)
    , start(New<Vector2Record>(x1, y1))
    , end(New<Vector2Record>(x2, y2))
    , flag(flag)
{
}

BridgeRecord::BridgeRecord()
    : parts(Parts::New())
{
}

GameObjectTrack::GameObjectTrack()
    : active(Active::New())
    , name(String::New(""))
{
}

// The capacities only reserve room, and the lists start empty. Every RecordedObject pays for them,
// even one that never moves, so raising them costs memory per object.
TransformTrack::TransformTrack()
    : positions(NewListWithCapacity<Positions>(256))
    , rotations(NewListWithCapacity<Rotations>(256))
    , scales(NewListWithCapacity<Scales>(32))
{
}

BridgePartTrack::BridgePartTrack()
    : colors(NewListWithCapacity<Colors>(128))
{
}

RendererTrack::RendererTrack()
    : enabled(Enabled::New())
{
}

StringTrack::StringTrack()
    : values(Values::New())
{
}

BlendShapeTrack::BlendShapeTrack()
    : weights(Weights::New())
{
}

BlendShapesTrack::BlendShapesTrack()
    : shapes(Shapes::New())
{
}

ParticlesTrack::ParticlesTrack()
    : keyframes(NewListWithCapacity<Keyframes>(32))
{
}

DamageColorTrack::DamageColorTrack()
    : colors(Colors::New())
{
}

BehaviourTrack::BehaviourTrack()
    : enabled(Enabled::New())
{
}

AudioTrack::AudioTrack()
    : pitch(Keyframes::New())
    , volume(Keyframes::New())
{
}

// The times start as NaN, which get_HasSamples reads as no samples yet; parent is left null, which
// makes the object a root.
RecordedObject::RecordedObject()
    : identifier(String::New(""))
    , firstTime(std::numeric_limits<float>::quiet_NaN())
    , lastTime(std::numeric_limits<float>::quiet_NaN())
    , gameObject(New<GameObjectTrack>())
    , transform(New<TransformTrack>())
    , bridgePart(New<BridgePartTrack>())
    , renderer(New<RendererTrack>())
    , stringValue(New<StringTrack>())
    , blendShapes(New<BlendShapesTrack>())
    , particles(New<ParticlesTrack>())
    , damageColor(New<DamageColorTrack>())
    , behaviour(New<BehaviourTrack>())
    , audio(New<AudioTrack>())
{
}

RecordedObject::RecordedObject(Ref<String> identifier, RecordedObjectKind kind)
    : RecordedObject()
{
    // A delegating constructor can't initialise members itself, so these are assigned afterwards;
    // this-> is needed because the parameters hide the fields.
    this->identifier = identifier;
    this->kind = kind;
}

RecordedObject::RecordedObject(Ref<RecordedObject> parent)
    : RecordedObject()
{
    this->parent = parent;
    // A null parent is accepted and leaves a root of Kind0.
    if (!parent.IsNull())
        kind = parent->kind;
}

ReplayRecord::ReplayRecord()
    : objects(Objects::New())
{
}

ReplayRecord::ReplayRecord(Ref<Objects> objects, float settingsValue)
    : objects(objects)
    , settingsValue(settingsValue)
{
}

LevelRecord::LevelRecord()
    : bridges(Bridges::New())
    , entries(Entries::New())
{
}

// A new reference field needs its line here, or it starts out null in each new profile.
ProfileModel::ProfileModel()
    : levelGroups(LevelGroups::New())
    , levels(Levels::New())
    , currency(New<CheckedIntValue>())
    , purchaseCount(New<CheckedIntValue>())
    , purchasedCurrency(New<CheckedIntValue>())
    , startupMarker(New<CheckedIntValue>())
    , statistics(New<StatisticsRecord>())
    , namedFlags(NamedFlags::New())
    , rewardGrantCount(New<CheckedIntValue>())
    , deviceRewardTotals(DeviceTotals::New())
    , ratingDialogDone(New<CheckedIntValue>())
{
}

// A flagged first level with id "a", 3 stars and 7 completions gives "Level 0: a stars 3,
// completions 7, flagged". A null list gives an empty text.
Ref<String> ProfileModel::DescribeLevels()
{
    std::string text;
    if (!levels.IsNull())
    {
        for (int32_t i = 0; i < levels->Count(); ++i)
        {
            Ref<LevelRecord> level = (*levels)[i];
            text += "Level " + std::to_string(i) + ": ";
            if (level.IsNull())
            {
                // Null records keep their line, so the printed numbers match the list's indices.
                text += "none\n";
                continue;
            }
            text += level->id.IsNull() ? std::string("(no id)") : level->id->ToUTF8();
            text += " stars " + std::to_string(level->stars) + ", completions " + std::to_string(level->completions) +
                    (level->flag ? ", flagged" : "") + "\n";
        }
    }
    // The length is passed along, so the text doesn't depend on a terminating NUL.
    return String::New(text.c_str(), text.size());
}
} // namespace Game::Persistence
