#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A sound: decoded PCM held in memory, whatever the mode asked (sample, compressed sample or
// stream), or a sound bank holding its entries as subsounds, with its defaults and loop points. A non-blocking sound opens on the kit's loading
// thread; until getOpenState says ready, plays are refused with kErrNotReady. Main thread, except
// getOpenState, which any thread may ask.
namespace Mirel::AudioKit
{
class Sound
{
public:
    // Stops the sound's channels (their end callbacks run before this returns), waits for a load
    // in progress, and frees the sound.
    Result release();
    Result getLength(uint32_t* length, TimeUnit unit);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result setDefaults(float frequency, float volume, float pan, int priority);
    Result getOpenState(OpenState* state, uint32_t* percentBuffered = nullptr, bool* starving = nullptr);
    // A sound bank's entries are its subsounds (index 0 up, each ready when the bank is); other
    // sounds have none. A subsound is released with its bank, never by itself.
    Result getNumSubSounds(int* count);
    Result getSubSound(int index, Sound** subsound);
    // Inclusive frame range the looping channels repeat.
    Result setLoopPoints(uint32_t loopStart, TimeUnit startUnit, uint32_t loopEnd, TimeUnit endUnit);
    Result getLoopPoints(uint32_t* loopStart, TimeUnit startUnit, uint32_t* loopEnd, TimeUnit endUnit);
    Result setMode(Mode mode);
    Result getMode(Mode* mode);
    Result getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits);
    Result getName(char* name, int nameLength);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getSystemObject(System** system);

private:
    friend class System;
    friend class Channel;

    Sound(System* system, Mode mode);
    ~Sound();
    uint32_t ToFrames(uint32_t value, TimeUnit unit) const;
    uint32_t FromFrames(uint32_t frames, TimeUnit unit) const;

    System* m_System;
    std::string m_Name;
    Mode m_Mode;
    std::atomic<int> m_OpenState{kOpenStateLoading};
    Result m_OpenResult = kOk;
    SoundType m_Type = kSoundTypeUnknown;
    SoundFormat m_Format = kSoundFormatNone;
    int m_Bits = 0;
    int m_Channels = 0;
    int m_Rate = 0;
    uint32_t m_Frames = 0;
    // m_Frames × m_Channels interleaved floats, from the memory callbacks.
    float* m_Data = nullptr;
    MemoryType m_DataType = kMemorySampleData;
    uint32_t m_LoopStart = 0;
    uint32_t m_LoopEnd = 0;
    bool m_LoopPointsSet = false;
    float m_DefaultFrequency = 0.0f;
    float m_DefaultVolume = 1.0f;
    float m_DefaultPan = 0.0f;
    int m_DefaultPriority = 128;
    void* m_UserData = nullptr;
    // Owned: a bank's subsounds, freed with it. A subsound's bank, or none.
    std::vector<Sound*> m_SubSounds;
    Sound* m_Parent = nullptr;
};
} // namespace Mirel::AudioKit
