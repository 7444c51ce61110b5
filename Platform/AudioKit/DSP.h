#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

// A DSP unit: one node of the kit's mixing graph. Each block a unit sums the outputs of its inputs
// and processes them (its description's read function, a built-in effect, or a plain pass-through
// when bypassed). Units are made by System::createDSP and createDSPByType, or belong to a channel
// group (its head and mix units). Graph edits and parameters from the main thread; read runs on
// the mixer thread under the system's lock.
namespace Mirel::AudioKit
{
class ReverbState;

class DSP
{
public:
    // Removes the unit from the graph (release function first) and frees it.
    Result release();
    Result reset();
    // name: 32 characters, NUL-terminated.
    Result getInfo(char* name, uint32_t* version, int* channels);
    Result getType(DSPType* type);
    Result getNumParameters(int* count);
    Result getParameterInfo(int index, char* name, char* label, float* min, float* max);
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value, char* valueText, int valueTextLength);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    // An inactive unit is not read: it outputs silence and pulls nothing from its inputs.
    Result setActive(bool active);
    Result getActive(bool* active);

    // Graph edges: `input`'s output feeds this unit. A connection that would make a cycle is refused.
    Result addInput(DSP* input);
    Result disconnectFrom(DSP* target);
    Result disconnectAll(bool inputs, bool outputs);
    // Takes the unit out of the chain it sits in: its inputs are connected to its outputs.
    Result remove();
    Result getNumInputs(int* count);
    Result getInput(int index, DSP** input);
    Result getNumOutputs(int* count);
    Result getOutput(int index, DSP** output);

    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getSystemObject(System** system);

private:
    friend class System;
    friend class ChannelGroup;
    friend class Channel;
    friend class SdlOutput;

    enum class Role
    {
        kUnit,
        kGroupHead,
        kGroupMix,
        kOutput,
    };

    DSP(System* system, DSPType type, Role role);
    ~DSP();
    bool Reaches(const DSP* target) const;
    void Unlink();
    void Process(uint64_t clock, uint32_t frames);

    System* m_System;
    DSPType m_Type;
    Role m_Role;
    DSPDescription m_Description;
    std::vector<DSPParameterDesc> m_Parameters;
    // Built-in units keep their parameter values here.
    std::vector<float> m_Values;
    std::vector<DSP*> m_Inputs;
    std::vector<DSP*> m_Outputs;
    ChannelGroup* m_Group = nullptr;
    bool m_Bypass = false;
    bool m_Active = true;
    void* m_UserData = nullptr;
    // Two block buffers of the system's block length × output channels, made at creation: the
    // summed input and the output. m_Result points at whichever holds this block's output.
    float* m_In = nullptr;
    float* m_Out = nullptr;
    const float* m_Result = nullptr;
    uint64_t m_RenderedClock = ~uint64_t{0};
    std::unique_ptr<ReverbState> m_Reverb;
};
} // namespace Mirel::AudioKit
