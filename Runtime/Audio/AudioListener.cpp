/*
 * Feeds the kit's listener from a transform and hangs script filter units on the effects group.
 * Registering seeds the last position, joins the manager's list, applies the filters and pushes
 * one update; after that the frame or the fixed step pushes further ones, depending on the
 * velocity mode. Velocity is measured from the position the previous update stored, so DoUpdate
 * both reads and rewrites that member.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
void OnDidAddComponent(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<AudioListener&>(receiver).ApplyFilters();
}

Mirel::AudioKit::Vector ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

// A direction of unit length, or zero when the transform squashes it to nothing.
Vector3f Normalized(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Does nothing until the script layer has installed its componentUnit hook, and skips components
// for which the hook returns null. The create flag goes straight to the hook.
template <class Body>
void ForEachFilterUnit(GameObject& gameObject, bool create, Body&& body)
{
    const AudioFilterScripting& scripting = GetAudioFilterScripting();
    if (scripting.componentUnit == nullptr)
        return;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Mirel::AudioKit::DSP* unit = scripting.componentUnit(gameObject.GetComponentAtIndex(i), create))
            body(unit);
    }
}
} // namespace

void AudioListener::InitializeClass()
{
    if (GetMessageHandler() != nullptr)
        RegisterClassMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponent, 0);
}

void AudioListener::RegisterWithManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    // Seeding the position here makes the DoUpdate below measure no movement. Otherwise a listener
    // enabled far from its last place would report one huge velocity.
    if (GetGameObjectPtr() != nullptr)
        m_LastPosition = GetGameObject().GetTransform().GetPosition();
    manager->AddAudioListener(this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::UnregisterFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
    else
        m_Node.RemoveFromList();
}


void AudioListener::Update()
{
    // The mode starts as auto, while the tests here and in FixedUpdate look for dynamic and fixed,
    // so it has to be resolved before either comparison.
    ResolveVelocityUpdateMode(m_VelocityUpdateMode);
    if (m_VelocityUpdateMode == kVelocityUpdateDynamic)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    ResolveVelocityUpdateMode(m_VelocityUpdateMode);
    if (m_VelocityUpdateMode == kVelocityUpdateFixed)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const Transform& transform = GetGameObject().GetTransform();
    const Vector3f position = transform.GetPosition();
    m_WorldToLocal = transform.GetWorldToLocalMatrix();
    const TimeManager* time = GetTimeManager();
    // Moving 0.5 units in a frame whose inverse delta time is 50 gives 25 units per second. With
    // no time manager the velocity is zero.
    const Vector3f velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    const Vector3f up = Normalized(transform.TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = Normalized(transform.TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    manager->UpdateListener(ToKit(position), ToKit(velocity), ToKit(up), ToKit(forward));
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    // The group is null while the system is closed. RestoreFilterUnits in the manager calls this
    // method again once the groups have been rebuilt.
    if (manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr || GetGameObjectPtr() == nullptr)
        return;
    ForEachFilterUnit(GetGameObject(), true, [&](Mirel::AudioKit::DSP* dsp) {
        AudioCustomFilter* filter = GetAudioCustomFilterOfDSP(dsp);
        // A unit a source plays or processes stays with that source.
        if (filter == nullptr || filter->GetPlayingSource() != nullptr)
            return;
        filter->SetListener(this);
        // This method runs again for each component added, so the unit may already be in a chain;
        // it is taken out first and then joins the group once.
        ReportAudioKitResult(dsp->remove(), __FILE__, __LINE__, "dsp->remove()");
        ReportAudioKitResult(manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp), __FILE__, __LINE__,
                             "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    });
}

void AudioListener::ReleaseFilters()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    // Passing false for create keeps a release from asking for new units.
    ForEachFilterUnit(GetGameObject(), false, [](Mirel::AudioKit::DSP* dsp) {
        if (AudioCustomFilter* filter = GetAudioCustomFilterOfDSP(dsp))
            filter->Cleanup();
    });
}

template <class TransferFunction>
void AudioBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(AudioBehaviour)

template <class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(AudioListener)
