/*
 * Stores and loads a mixer group's mixer reference, GUID and child list, and replaces the GUID
 * during set-up when the mode asks for it.
 */
#include "Runtime/Audio/AudioMixerGroup.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"

AudioMixerGroup::AudioMixerGroup(MemoryLabel label) : NamedObject(label) {}

void AudioMixerGroup::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Other modes keep the stored GUID, so a loaded group stays recognisable.
    if ((awakeMode & 4) != 0)
        m_GroupID = CreateRandomGUID();
}

template <class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(AudioMixerGroup)
