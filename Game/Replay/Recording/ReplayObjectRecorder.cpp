/*
 * Gathers the component recorders that one game object calls for, each bound to its own part of
 * the object's track, and runs them as a group. The constructor decides once which recorders
 * exist, so a component added to the object later gets none. Record and Apply then walk the same
 * list in the order it was filled.
 */
#include "Game/Replay/Recording/ReplayObjectRecorder.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/Parts/StressDisplay.h"
#include "Game/Persistence/ReplayMessages.h"
#include "Game/Replay/Recording/ReplayComponentRecorders.h"
#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "Game/Vehicles/VehicleDamage.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Wraps the new recorder in the interface reference that the list holds, so the calls below can
// pass the concrete type as it comes from SR::New.
template <class TRecorder>
void AddRecorder(const Ref<ReplayObjectRecorder::RecorderList>& recorders, TRecorder* recorder)
{
    recorders->Add(Ref<IReplayComponentRecorder>(recorder));
}
} // namespace

// The other constructor delegates here, so the list exists before its body can return early, and
// Record and Apply then simply loop zero times.
ReplayObjectRecorder::ReplayObjectRecorder() : recorders(RecorderList::New())
{
}

ReplayObjectRecorder::ReplayObjectRecorder(Ref<ME::GameObject> gameObject, Ref<Persistence::RecordedObject> track,
                                           ReplaySettings settings, bool worldSpace,
                                           Ref<ReplayAudioLibrary> audioLibrary)
    : ReplayObjectRecorder()
{
    // Has to come before the first read through the track, which every recorder below needs.
    if (track.IsNull())
        return;
    const float interval = settings.interval;
    AddRecorder(recorders, SR::New<ReplayGameObjectRecorder>(gameObject, track->gameObject, interval));
    // From here on the object itself is called, so a null reference must stop here.
    if (gameObject.IsNull())
        SR::ThrowNullReference();
    // The only recorder that depends on worldSpace, and the one that takes three of the
    // thresholds.
    AddRecorder(recorders, SR::New<ReplayTransformRecorder>(gameObject->get_transform(), track->transform, interval,
                                                            settings.positionThreshold, settings.rotationThreshold,
                                                            settings.scaleThreshold, worldSpace));
    // The tests from here on are independent, not alternatives: an object with a Renderer and an
    // AudioSource but none of the other components ends up with four recorders, counting the two
    // unconditional ones.
    if (Ref<StressDisplay> display = gameObject->GetComponent<StressDisplay>(); !display.IsNull())
        AddRecorder(recorders, SR::New<ReplayBridgePartRecorder>(display, track->bridgePart, interval));
    if (Ref<ME::Renderer> renderer = gameObject->GetComponent<ME::Renderer>(); !renderer.IsNull())
        AddRecorder(recorders, SR::New<ReplayRendererRecorder>(renderer, track->renderer, interval));
    if (Ref<ME::UI::Text> text = gameObject->GetComponent<ME::UI::Text>(); !text.IsNull())
        AddRecorder(recorders, SR::New<ReplayUITextRecorder>(text, track->stringValue, interval));
    if (Ref<ME::SkinnedMeshRenderer> skinned = gameObject->GetComponent<ME::SkinnedMeshRenderer>(); !skinned.IsNull())
        AddRecorder(recorders, SR::New<ReplayBlendShapeRecorder>(skinned, track->blendShapes, interval,
                                                                 settings.blendShapeThreshold));
    if (Ref<ME::ParticleSystem> particles = gameObject->GetComponent<ME::ParticleSystem>(); !particles.IsNull())
        AddRecorder(recorders, SR::New<ReplayParticleSystemRecorder>(particles, track->particles, interval));
    if (Ref<VehicleDamageColor> damage = gameObject->GetComponent<VehicleDamageColor>(); !damage.IsNull())
        AddRecorder(recorders, SR::New<ReplayVehicleDamageRecorder>(damage, track->damageColor, interval));
    if (Ref<ReplayToggleBehaviour> toggle = gameObject->GetComponent<ReplayToggleBehaviour>(); !toggle.IsNull())
        AddRecorder(recorders, SR::New<ReplayToggleRecorder>(toggle, track->behaviour, interval));
    if (Ref<ME::AudioSource> source = gameObject->GetComponent<ME::AudioSource>(); !source.IsNull())
        AddRecorder(recorders, SR::New<ReplayAudioSourceRecorder>(source, track->audio, interval, audioLibrary));
}

void ReplayObjectRecorder::Record(float time)
{
    // No HasKeyframes test as in Apply: skipping empty tracks here would keep them from ever
    // getting a first key.
    for (int32_t i = 0; i < recorders->Count(); ++i)
        (*recorders)[i]->Record(time);
}

void ReplayObjectRecorder::Apply(float time)
{
    for (int32_t i = 0; i < recorders->Count(); ++i)
    {
        Ref<IReplayComponentRecorder> recorder = (*recorders)[i];
        if (recorder->HasKeyframes())
            recorder->Apply(time);
    }
}
} // namespace Game
