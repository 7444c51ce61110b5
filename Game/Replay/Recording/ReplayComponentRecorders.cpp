/*
 * Samples component state into keyframe tracks in the OnRecord methods and writes it back in the
 * matching OnApply methods. Small helpers at the top pack values for storage and read a track
 * either stepped or blended. The two halves of a recorder meet in its record, and some keep state
 * between calls as well: the renderer a done flag, the particle recorder a buffer, the audio
 * recorder its playback progress. Most OnApply bodies look up keyframes without testing for an
 * empty list, so HasKeyframes has to be asked first.
 */
#include "Game/Replay/Recording/ReplayComponentRecorders.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Replay/ReplayKeys.h"
#include "ScriptAPI/Core/Debug.h"
#include "Game/Bridge/Parts/StressDisplay.h"
#include "Game/Replay/Playback/ReplayAudioLibrary.h"
#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "Game/Vehicles/VehicleDamage.h"
#include "ScriptAPI/Audio/AudioClip.h"
#include "ScriptAPI/Core/Object.h"

#include <algorithm>

namespace Game
{
namespace ME = MirelEngine;
namespace P = Persistence;
namespace SR = Mirel::ScriptRuntime;

namespace
{
P::HalfFloat Half(float value)
{
    return P::HalfFloat::FromFloat(value);
}

// Expects a list that exists; only its being empty is tested.
template <class TKeyframe>
bool HasAny(const Ref<System::Collections::Generic::List<TKeyframe>>& keys)
{
    return keys->Count() > 0;
}

// The value of the keyframe at or before the time: the stepped components' reading.
template <class TKeyframe>
TKeyframe StepAt(const Ref<System::Collections::Generic::List<TKeyframe>>& keys, float time)
{
    return ReplayKeys::Bracket(keys, time).before;
}

// The return type follows the keyframe type: a vector for positions and scales, a quaternion for
// rotations, a colour or a float for the others.
template <class TKeyframe>
auto BlendAt(const Ref<System::Collections::Generic::List<TKeyframe>>& keys, float time)
{
    return ReplayKeys::Blend(ReplayKeys::Bracket(keys, time), time);
}

P::FloatKeyframe FloatKey(float time, float value)
{
    return P::FloatKeyframe{Half(time), Half(value)};
}
} // namespace

// --- Game object ---

void ReplayGameObjectRecorder::OnRecord(float time)
{
    const bool active = component->get_activeSelf();
    // No hold keyframe is needed for a stepped value: the earlier keyframe stays in force until
    // this one. Bool keyframes also keep the time as a full float, where the other tracks round it
    // through Half.
    if (!ReplayKeys::IsUnchanged(record->active, time, active))
        record->active->Add(P::BoolKeyframe{time, active});
    // The name has no keyframes. Each sample overwrites it, so playback shows the last recorded
    // name at every time.
    record->name = component->get_name();
}

void ReplayGameObjectRecorder::OnApply(float time)
{
    component->set_name(record->name);
    const bool active = StepAt(record->active, time).value;
    // SetActive is called only on a real change, so applying the same state repeatedly leaves the
    // object alone.
    if (active != component->get_activeSelf())
        component->SetActive(active);
}

bool ReplayGameObjectRecorder::HasKeyframes()
{
    return HasAny(record->active);
}

// --- Transform ---

void ReplayTransformRecorder::OnRecord(float time)
{
    const ME::Vector3 position = worldSpace ? component->get_position() : component->get_localPosition();
    if (!ReplayKeys::IsUnchanged(record->positions, time, position, positionThreshold))
    {
        // The hold has to be added before the new keyframe to keep the list in time order. With an
        // interval of 0.1, a position at rest from 0 and changed at 2.0 gets a hold at 1.9, so
        // playback blends over 1.9 to 2.0 instead of drifting during the whole rest.
        AddHoldKeyframe(record->positions, time);
        // Only x keeps full float precision; y and z are stored as halves.
        record->positions->Add(P::PositionKeyframe{Half(time), position.x, Half(position.y), Half(position.z)});
    }
    // Rotation, like the scale below, is packed before the comparison, so the test sees the value
    // that would be stored. The position is compared unpacked.
    const P::CompressedQuaternion rotation = P::CompressedQuaternion::FromQuaternion(
        worldSpace ? component->get_rotation() : component->get_localRotation());
    if (!ReplayKeys::IsUnchanged(record->rotations, time, rotation, rotationThreshold))
    {
        AddHoldKeyframe(record->rotations, time);
        record->rotations->Add(P::RotationKeyframe{Half(time), rotation});
    }
    const ME::Vector3 localScale = component->get_localScale();
    const P::HalfVector3 scale = P::HalfVector3::FromFloats(localScale.x, localScale.y, localScale.z);
    if (!ReplayKeys::IsUnchanged(record->scales, time, scale, scaleThreshold))
    {
        AddHoldKeyframe(record->scales, time);
        record->scales->Add(P::ScaleKeyframe{Half(time), scale});
    }
}

void ReplayTransformRecorder::OnApply(float time)
{
    const ME::Vector3 position = BlendAt(record->positions, time);
    const ME::Quaternion rotation = BlendAt(record->rotations, time);
    // The flag must have the value it had while recording, since the track does not say which
    // space its numbers are in.
    if (worldSpace)
    {
        component->set_position(position);
        component->set_rotation(rotation);
    }
    else
    {
        component->set_localPosition(position);
        component->set_localRotation(rotation);
    }
    component->set_localScale(BlendAt(record->scales, time));
}

bool ReplayTransformRecorder::HasKeyframes()
{
    // OnApply reads all three lists unconditionally, so one empty list is enough to rule out
    // applying.
    return HasAny(record->positions) && HasAny(record->rotations) && HasAny(record->scales);
}

// --- Bridge part ---

void ReplayBridgePartRecorder::OnRecord(float time)
{
    // Both flags and the material are single values that each sample overwrites; only the colour
    // has a history.
    record->firstFlag = component->get_useVertexColours();
    record->secondFlag = component->get_isDeck();
    const ME::Color colour = component->get_targetColour();
    if (!ReplayKeys::IsUnchanged(record->colors, time, colour))
    {
        AddHoldKeyframe(record->colors, time);
        record->colors->Add(P::ColorKeyframe{Half(time), P::PackedColor::FromColor(colour)});
    }
    record->kind = static_cast<P::BridgePartKind>(component->get_material());
}

void ReplayBridgePartRecorder::OnApply(float time)
{
    // The flags and material go in with the blended colour in one call, whatever the time.
    component->RestoreState(record->firstFlag, record->secondFlag, static_cast<PartMaterial>(record->kind),
                            BlendAt(record->colors, time));
}

bool ReplayBridgePartRecorder::HasKeyframes()
{
    return HasAny(record->colors);
}

// --- Renderer ---

void ReplayRendererRecorder::OnRecord(float time)
{
    const bool enabled = component->get_enabled();
    if (!ReplayKeys::IsUnchanged(record->enabled, time, enabled))
        record->enabled->Add(P::BoolKeyframe{time, enabled});
    // The flag is shared by both directions: a recorder that has recorded once does not set the
    // placement in OnApply, and one that has applied does not read it in OnRecord.
    if (lightmapDone)
        return;
    lightmapDone = true;
    record->lightmapIndex = component->get_lightmapIndex();
    const ME::Vector4 placement = component->get_lightmapScaleOffset();
    record->lightmapScaleOffset = P::HalfVector4::FromFloats(placement.x, placement.y, placement.z, placement.w);
}

void ReplayRendererRecorder::OnApply(float time)
{
    component->set_enabled(StepAt(record->enabled, time).value);
    if (lightmapDone)
        return;
    lightmapDone = true;
    component->set_lightmapIndex(record->lightmapIndex);
    component->set_lightmapScaleOffset(record->lightmapScaleOffset.ToVector4());
}

bool ReplayRendererRecorder::HasKeyframes()
{
    return HasAny(record->enabled);
}

// --- UI text ---

void ReplayUITextRecorder::OnRecord(float time)
{
    Ref<System::String> text = component->get_text();
    if (!ReplayKeys::IsUnchanged(record->values, time, text))
        record->values->Add(P::StringKeyframe{Half(time), text});
}

void ReplayUITextRecorder::OnApply(float time)
{
    // With "A" recorded at 0 and "B" at 2, a time of 1.5 still shows "A".
    component->set_text(StepAt(record->values, time).value);
}

bool ReplayUITextRecorder::HasKeyframes()
{
    return HasAny(record->values);
}

// --- Blend shapes ---

void ReplayBlendShapeRecorder::OnRecord(float time)
{
    Ref<ME::Mesh> mesh = component->get_sharedMesh();
    if (mesh.IsNull())
        SR::ThrowNullReference();
    const int32_t count = mesh->get_blendShapeCount();
    Ref<P::BlendShapesTrack::Shapes> shapes = record->shapes;
    // The list index is the channel index, so missing tracks are appended until every channel has
    // one. Tracks are not removed if the mesh later has fewer channels.
    while (shapes->Count() < count)
        shapes->Add(SR::New<P::BlendShapeTrack>());
    for (int32_t i = 0; i < count; ++i)
    {
        const float weight = component->GetBlendShapeWeight(i);
        Ref<P::BlendShapeTrack::Weights> weights = (*shapes)[i]->weights;
        if (!ReplayKeys::IsUnchanged(weights, time, weight, blendShapeThreshold))
            weights->Add(FloatKey(time, weight));
    }
}

void ReplayBlendShapeRecorder::OnApply(float time)
{
    Ref<ME::Mesh> mesh = component->get_sharedMesh();
    if (mesh.IsNull())
        SR::ThrowNullReference();
    Ref<P::BlendShapesTrack::Shapes> shapes = record->shapes;
    // The mesh at playback may have another number of channels than the recorded one. With 5
    // tracks and 3 channels only the first 3 are set; with 3 tracks and 5 channels the last 2 keep
    // their weights.
    const int32_t count = std::min(shapes->Count(), mesh->get_blendShapeCount());
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<P::BlendShapeTrack::Weights> weights = (*shapes)[i]->weights;
        // A channel that never got a weight has nothing to set; the others still step.
        if (HasAny(weights))
            component->SetBlendShapeWeight(i, StepAt(weights, time).value.ToFloat());
    }
}

bool ReplayBlendShapeRecorder::HasKeyframes()
{
    // Counts tracks, not weights, which is enough because OnApply tests each weight list itself.
    return record->shapes->Count() > 0;
}

// --- Particles ---

void ReplayParticleSystemRecorder::OnRecord(float time)
{
    const int32_t capacity = component->get_maxParticles();
    // Sized by the system's maximum rather than its live count, so that GetParticles has room for
    // them all.
    if (particles.IsNull() || particles->GetLength() < capacity)
        particles = Ref<ME::ParticleSystem::ParticleArray>(ME::ParticleSystem::ParticleArray::New(capacity));
    const int32_t count = component->GetParticles(particles);
    if (count == 0)
        return;
    // The keyframe keeps this array, so each sample needs a new one; the particles buffer is
    // overwritten by the next sample.
    Ref<P::ParticleArray> states(P::ParticleArray::New(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const ME::ParticleSystem::Particle& particle = (*particles)[i];
        Ref<P::ParticleRecord> state = SR::New<P::ParticleRecord>();
        // OnApply reads these fields back pair by pair, some under other names: remainingLifetime
        // is lifetime, axisOfRotation is extraVector and randomSeed is opaqueValue. A field added
        // on one side needs its partner on the other.
        state->position = P::HalfVector3::FromFloats(particle.position.x, particle.position.y, particle.position.z);
        state->rotation = Half(particle.get_rotation());
        state->startSize = Half(particle.size);
        state->startLifetime = Half(particle.startLifetime);
        state->remainingLifetime = Half(particle.lifetime);
        state->color = P::PackedColor::FromColor32(particle.GetCurrentColor(component));
        state->axisOfRotation =
            P::HalfVector3::FromFloats(particle.extraVector.x, particle.extraVector.y, particle.extraVector.z);
        state->randomSeed = particle.opaqueValue;
        state->velocity = P::HalfVector3::FromFloats(particle.velocity.x, particle.velocity.y, particle.velocity.z);
        state->angularVelocity = Half(particle.get_angularVelocity());
        (*states)[i] = state;
    }
    record->keyframes->Add(P::ParticlesKeyframe{Half(time), states});
}

void ReplayParticleSystemRecorder::OnApply(float time)
{
    if (!HasAny(record->keyframes))
        return;
    Ref<P::ParticleArray> states = StepAt(record->keyframes, time).value;
    // A keyframe without an array counts as zero particles. The buffer is still created below if
    // there is none, so SetParticles gets an array in either case.
    const int32_t count = states.IsNull() ? 0 : states->GetLength();
    if (particles.IsNull() || particles->GetLength() < count)
        particles = Ref<ME::ParticleSystem::ParticleArray>(ME::ParticleSystem::ParticleArray::New(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // Starts from a value-initialised particle, so an empty slot in the record overwrites
        // whatever an earlier keyframe left in the buffer.
        ME::ParticleSystem::Particle particle{};
        Ref<P::ParticleRecord> state = (*states)[i];
        if (!state.IsNull())
        {
            particle.position = state->position.ToVector3();
            particle.set_rotation(state->rotation.ToFloat());
            particle.size = state->startSize.ToFloat();
            particle.startLifetime = state->startLifetime.ToFloat();
            particle.lifetime = state->remainingLifetime.ToFloat();
            particle.color = state->color.ToColor32();
            particle.extraVector = state->axisOfRotation.ToVector3();
            particle.opaqueValue = state->randomSeed;
            particle.velocity = state->velocity.ToVector3();
            particle.set_angularVelocity(state->angularVelocity.ToFloat());
        }
        (*particles)[i] = particle;
    }
    // The count matters because the buffer never shrinks: after a keyframe of 50 particles, one of
    // 20 leaves 30 old entries behind the valid ones.
    component->SetParticles(particles, count);
}

bool ReplayParticleSystemRecorder::HasKeyframes()
{
    // Apply tests for keyframes itself.
    return true;
}

// --- Vehicle damage ---

void ReplayVehicleDamageRecorder::OnRecord(float time)
{
    const ME::Color colour = component->get_color();
    // Without a hold keyframe, as playback steps this colour, unlike the bridge part's.
    if (!ReplayKeys::IsUnchanged(record->colors, time, colour))
        record->colors->Add(P::ColorKeyframe{Half(time), P::PackedColor::FromColor(colour)});
}

void ReplayVehicleDamageRecorder::OnApply(float time)
{
    component->SetDamageColor(StepAt(record->colors, time).value.ToColor());
}

bool ReplayVehicleDamageRecorder::HasKeyframes()
{
    return HasAny(record->colors);
}

// --- Toggle ---

void ReplayToggleRecorder::OnRecord(float time)
{
    const bool enabled = component->IsTargetEnabled();
    if (!ReplayKeys::IsUnchanged(record->enabled, time, enabled))
        record->enabled->Add(P::BoolKeyframe{time, enabled});
}

void ReplayToggleRecorder::OnApply(float time)
{
    component->SetReplayOverride(StepAt(record->enabled, time).value);
}

bool ReplayToggleRecorder::HasKeyframes()
{
    return HasAny(record->enabled);
}

// --- Audio source ---

void ReplayAudioSourceRecorder::OnRecord(float time)
{
    // A disabled source, or one without a live clip, adds no keyframes. The first pitch keyframe
    // therefore marks when the sound was first found ready, and OnApply takes its start time from
    // it.
    if (!component->get_enabled())
        return;
    Ref<ME::AudioClip> clip = component->get_clip();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(clip.Get())))
        return;
    record->clipName = clip->get_name();
    const float volume = component->get_volume();
    if (!ReplayKeys::IsUnchanged(record->volume, time, volume, 0.0f))
    {
        AddHoldKeyframe(record->volume, time);
        record->volume->Add(FloatKey(time, volume));
    }
    const float pitch = component->get_pitch();
    if (!ReplayKeys::IsUnchanged(record->pitch, time, pitch, 0.0f))
    {
        AddHoldKeyframe(record->pitch, time);
        record->pitch->Add(FloatKey(time, pitch));
    }
    record->loop = component->get_loop();
}

void ReplayAudioSourceRecorder::OnApply(float time)
{
    component->set_playOnAwake(false);
    // Testing pitch covers volume too, since OnRecord samples both in the same pass.
    if (!HasAny(record->pitch))
        return;
    // Minus infinity means not read yet; the start is taken from the track once and then kept.
    if (startTime == -std::numeric_limits<float>::infinity())
        startTime = ReplayKeys::TimeOf((*record->pitch)[0]);
    // A source that already has a live clip keeps it, along with its own loop setting. The library
    // is asked only when there is none.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(component->get_clip().Get())))
    {
        Ref<ME::AudioClip> found = audioLibrary.IsNull() ? nullptr : audioLibrary->FindClip(record->clipName);
        if (found.IsNull())
        {
            // A missing clip would be looked up again at each Apply, so the warning is limited to
            // one per recorder.
            if (!warned)
            {
                warned = true;
                ME::Debug::DebugLogWarningMessage(
                    Ref<System::Object>(System::String::Concat(System::String::New(kMissingClip),
                                                               Tarnwell::StringHelpers::Quote(record->clipName))
                                            .Get()));
            }
            return;
        }
        component->set_clip(found);
        component->set_loop(record->loop);
    }
    Ref<ME::AudioClip> clip = component->get_clip();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(clip.Get())))
        return;
    // For a start at 4.0, a clip of 0.4 seconds may begin after 4.0 and up to 4.4, a clip of 3
    // seconds up to 5.0. A playback that jumps to 6.0 thus does not start the long clip from its
    // beginning; a loop may start at any later time.
    const float window = std::min(clip->get_length(), 1.0f);
    const bool inWindow = time > startTime && (time <= startTime + window || record->loop);
    // lastApplied begins at minus infinity, so the first Apply counts as moving forward. An equal
    // time takes neither branch and leaves the source as it is.
    if (lastApplied < time)
    {
        if (inWindow && !playing)
        {
            // Returns before lastApplied is updated, so a later Apply tries again and the sound
            // can still start if the object becomes active within the window.
            if (!component->get_gameObject()->get_activeSelf())
                return;
            component->Play();
            playing = true;
        }
        component->set_volume(BlendAt(record->volume, time));
        component->set_pitch(BlendAt(record->pitch, time));
    }
    else if (lastApplied > time)
    {
        // Going back clears the playing flag, which lets the clip start again when the time next
        // moves forward through the window.
        Stop();
    }
    lastApplied = time;
}

void ReplayAudioSourceRecorder::Stop()
{
    // lastApplied and startTime are kept. After a pause the next later time counts as forward, and
    // the clip starts over only if that time is still in the window or the sound loops.
    component->Stop();
    playing = false;
}

bool ReplayAudioSourceRecorder::HasKeyframes()
{
    // Apply tests for keyframes itself, after it has kept the source from playing on its own.
    return true;
}
} // namespace Game
