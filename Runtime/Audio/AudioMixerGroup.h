#pragma once

// An output group of an audio mixer, as sources name it: stored, loaded and remapped, but routing
// nothing, since no mixer exists at run time.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Utilities/GUID.h"

namespace Mirel::AudioKit
{
class ChannelGroup;
}

// The mixer a group belongs to, by name only: the class registry holds no mixer class, so a
// reference to one never resolves.
class AudioMixer
{
public:
    static const char* GetClassStringStatic() { return "AudioMixer"; }
};

// A group inside a mixer, known there by its GUID, with its child groups. Owned by the object
// system like any loaded asset; main thread, except that the loading thread fills groups it has
// not handed over.
class AudioMixerGroup : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject, 273)

public:
    explicit AudioMixerGroup(MemoryLabel label);

    // A group set up with mode bit 2 is a new copy: it gets a GUID of its own.
    void InitializeAfterLoad(int awakeMode) override;

    // The kit group the group's mixer assigns to this group: none, since there is no mixer; the
    // source then plays into its default group, with no message.
    Mirel::AudioKit::ChannelGroup* GetFMODChannelGroup() const { return nullptr; }

    const dynamic_array<PPtr<AudioMixerGroup>>& GetChildren() const { return m_Children; }
    dynamic_array<PPtr<AudioMixerGroup>>& GetChildren() { return m_Children; }
    PPtr<AudioMixer> GetAudioMixer() const { return m_AudioMixer; }
    void SetAudioMixer(PPtr<AudioMixer> mixer) { m_AudioMixer = mixer; }
    const GUID& GetGroupID() const { return m_GroupID; }
    void SetGroupID(const GUID& id) { m_GroupID = id; }

private:
    dynamic_array<PPtr<AudioMixerGroup>> m_Children{kMemDynamicArray};
    PPtr<AudioMixer> m_AudioMixer;
    GUID m_GroupID;
};
