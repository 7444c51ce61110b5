// DSP units: graph edges, parameters, bypass, the description's callbacks, and the built-in
// "SFX Reverb" (a small Schroeder reverb: four combs and two all-passes per channel).
#include "Platform/AudioKit/DSP.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/System.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Mirel::AudioKit
{
namespace
{
// Edits the unit graph and processes one unit's block at a time. An edge is stored twice, in
// m_Inputs of the unit it feeds and in m_Outputs of the unit it comes from, and each edit changes
// both sides. addInput refuses cycles, since the recursive Reaches would not end in one. Process
// works on m_In and points m_Result at the buffer holding the output. Reverb units keep their
// values in m_Values, indexed by this enum, and run through ReverbState; other units go to the
// callbacks in m_Description.
enum ReverbParameter
{
    kReverbDryLevel,
    kReverbWetLevel,
    kReverbDecayTime,
    kReverbDamping,
    kReverbParameterCount,
};

DSPParameterDesc MakeParameter(const char* name, const char* label, float min, float max, float value)
{
    DSPParameterDesc desc;
    std::snprintf(desc.name, sizeof(desc.name), "%s", name);
    std::snprintf(desc.label, sizeof(desc.label), "%s", label);
    desc.min = min;
    desc.max = max;
    desc.defaultValue = value;
    return desc;
}

// Decibels to a linear factor: 0 gives 1, -6 about 0.5. From -80 down it is exactly 0, so the
// lowest setting of a level is true silence.
float FromDecibels(float db)
{
    return db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}
} // namespace

// Delay lines sized at creation for the system's rate; the mixer only walks them.
class ReverbState
{
public:
    // Lays out six lines per channel, four combs and then two all-passes. Process finds a
    // channel's lines by that order.
    ReverbState(int rate, int channels)
        : m_Rate(rate), m_Channels(channels)
    {
        // Mutually prime lengths (at 44.1 kHz) scaled to the rate.
        static constexpr int kComb[4] = {1116, 1188, 1277, 1356};
        static constexpr int kAllPass[2] = {556, 441};
        const double scale = double(rate) / 44100.0;
        for (int c = 0; c < channels; ++c)
        {
            // Makes each channel's delays a little longer than the last one's, so the channels'
            // echoes do not coincide: at 44.1 kHz the first comb has 1116 samples in channel 0 and
            // 1139 in channel 1.
            const int spread = c * 23;
            // The delay is the buffer's length: at 48 kHz, 1116 * 1.0884 is cut to 1214 samples.
            // The floor of 1 keeps the wrap in Process from dividing by zero.
            for (int i = 0; i < 4; ++i)
                m_Lines.push_back({std::vector<float>(size_t(std::max(1.0, (kComb[i] + spread) * scale)), 0.0f), 0, 0.0f});
            for (int i = 0; i < 2; ++i)
                m_Lines.push_back({std::vector<float>(size_t(std::max(1.0, (kAllPass[i] + spread) * scale)), 0.0f), 0, 0.0f});
        }
    }

    // Empties the delay lines and filters, so no tail of earlier sound is heard; lengths stay as
    // they are.
    void Reset()
    {
        for (Line& line : m_Lines)
        {
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
            line.at = 0;
            line.filter = 0.0f;
        }
    }

    // Handles interleaved samples one channel at a time. Levels and feedback are worked out afresh
    // on each call, so a changed parameter is heard from the next block.
    void Process(const float* in, float* out, uint32_t frames, const float* values)
    {
        const float dry = FromDecibels(values[kReverbDryLevel]);
        // The quarter averages the four combs, whose outputs are summed below.
        const float wet = FromDecibels(values[kReverbWetLevel]) * 0.25f;
        const float decay = std::max(values[kReverbDecayTime], 0.01f);
        const float damping = std::clamp(values[kReverbDamping], 0.0f, 1.0f);
        for (int c = 0; c < m_Channels; ++c)
        {
            Line* lines = &m_Lines[size_t(c) * 6];
            // Feedback for a 60 dB fall over the decay time.
            float feedback[4];
            // A longer line goes round fewer times a second, so it needs a smaller factor. At 44.1
            // kHz with a decay of 1.5 s, 1116 samples give 10^(-3 * 1116 / 66150), about 0.89;
            // some 59 rounds at 0.89 come to 0.001, which is -60 dB.
            for (int i = 0; i < 4; ++i)
                feedback[i] = std::pow(10.0f, -3.0f * float(lines[i].buffer.size()) / (decay * float(m_Rate)));
            for (uint32_t k = 0; k < frames; ++k)
            {
                const float x = in[size_t(k) * size_t(m_Channels) + size_t(c)];
                float sum = 0.0f;
                for (int i = 0; i < 4; ++i)
                {
                    Line& line = lines[i];
                    // Read before the slot is overwritten, so the sample is exactly one buffer
                    // length old.
                    const float delayed = line.buffer[line.at];
                    // A one-pole low-pass inside the loop, so high tones die away sooner than low
                    // ones. With damping 0.5, a lone delayed sample of 1 leaves 0.5 in the filter,
                    // then 0.25 on the next step. The combs all take the dry input x, side by
                    // side.
                    line.filter = delayed * (1.0f - damping) + line.filter * damping;
                    line.buffer[line.at] = x + line.filter * feedback[i];
                    line.at = (line.at + 1) % line.buffer.size();
                    sum += delayed;
                }
                // The all-passes run in series instead: sum carries the output of one into the
                // next.
                for (int i = 4; i < 6; ++i)
                {
                    Line& line = lines[i];
                    const float delayed = line.buffer[line.at];
                    const float y = delayed - 0.5f * sum;
                    line.buffer[line.at] = sum + 0.5f * delayed;
                    line.at = (line.at + 1) % line.buffer.size();
                    sum = y;
                }
                out[size_t(k) * size_t(m_Channels) + size_t(c)] = x * dry + sum * wet;
            }
        }
    }

private:
    // One delay line. at is the slot read and then written for the current sample; filter is the
    // low-pass memory of a comb and stays 0 in an all-pass.
    struct Line
    {
        std::vector<float> buffer;
        size_t at;
        float filter;
    };
    int m_Rate;
    int m_Channels;
    std::vector<Line> m_Lines;
};

DSP::DSP(System* system, DSPType type, Role role)
    : m_System(system), m_Type(type), m_Role(role)
{
    m_In = system->AllocBlockBuffer();
    m_Out = system->AllocBlockBuffer();
    m_Result = m_Out;
    // Only plain units and the output are listed with the system; a group's head and mix belong to
    // the group. The destructor tests the same roles.
    if (role == Role::kUnit || role == Role::kOutput)
        system->m_Units.push_back(this);
}

DSP::~DSP()
{
    Unlink();
    if (m_Role == Role::kUnit || m_Role == Role::kOutput)
        m_System->m_Units.erase(std::remove(m_System->m_Units.begin(), m_System->m_Units.end(), this),
                                m_System->m_Units.end());
    // A source's groups come and go with it, so its buffers go with its DSPs, not at the close.
    m_System->FreeBlockBuffer(m_In);
    m_System->FreeBlockBuffer(m_Out);
}

// Cuts all edges without joining the neighbours, unlike remove. Erasing what find returns without
// a test relies on each edge being present on both sides. The loops change only the neighbours'
// lists, as no unit is its own input.
void DSP::Unlink()
{
    for (DSP* input : m_Inputs)
        input->m_Outputs.erase(std::find(input->m_Outputs.begin(), input->m_Outputs.end(), this));
    for (DSP* output : m_Outputs)
        output->m_Inputs.erase(std::find(output->m_Inputs.begin(), output->m_Inputs.end(), this));
    m_Inputs.clear();
    m_Outputs.clear();
}

// Searches upstream through the inputs, and counts a unit as reaching itself.
bool DSP::Reaches(const DSP* target) const
{
    if (this == target)
        return true;
    for (const DSP* input : m_Inputs)
        if (input->Reaches(target))
            return true;
    return false;
}

// Takes no lock itself and expects the block's summed input in m_In. Bypass, reverb and read
// callback matter only for plain units; the other roles return from the switch.
void DSP::Process(uint64_t clock, uint32_t frames)
{
    (void)clock;
    const int channels = m_System->m_OutputChannels;
    const size_t floats = size_t(frames) * size_t(channels);
    switch (m_Role)
    {
    case Role::kGroupHead:
    {
        // Applies this group's own volume alone. A parent's head applies its own further on, so
        // 0.5 inside 0.5 comes out at 0.25.
        const float volume = m_Group->m_Mute ? 0.0f : m_Group->m_Volume;
        if (volume == 1.0f)
        {
            // At full volume the input buffer itself becomes the result, which saves a copy.
            m_Result = m_In;
            return;
        }
        for (size_t i = 0; i < floats; ++i)
            m_Out[i] = m_In[i] * volume;
        m_Result = m_Out;
        return;
    }
    case Role::kGroupMix:
    case Role::kOutput: m_Result = m_In; return;
    case Role::kUnit: break;
    }
    // Tested before the reverb, so its delay lines stand still during bypass and the old tail goes
    // on afterwards unless reset is called.
    if (m_Bypass)
    {
        m_Result = m_In;
        return;
    }
    if (m_Reverb)
    {
        m_Reverb->Process(m_In, m_Out, frames, m_Values.data());
        m_Result = m_Out;
        return;
    }
    if (m_Description.read == nullptr)
    {
        m_Result = m_In;
        return;
    }
    // A unit that fails a block passes its input on rather than silencing the mix.
    m_Result = m_Description.read(this, m_In, m_Out, frames, channels, channels) == kOk ? m_Out : m_In;
}

Result System::createDSPByType(DSPType type, DSP** dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_Lock);
    if (!m_Initialized)
        return kErrUninitialized;
    if (type != kDSPTypeSfxReverb)
        return kErrUnsupported;
    DSP* unit = new DSP(this, type, DSP::Role::kUnit);
    std::strcpy(unit->m_Description.name, "SFX Reverb");
    unit->m_Description.version = 0x00010000;
    // The order must match ReverbParameter, because ReverbState::Process indexes the values by
    // that enum.
    unit->m_Parameters = {
        MakeParameter("Dry Level", "dB", -80.0f, 0.0f, 0.0f),
        MakeParameter("Wet Level", "dB", -80.0f, 0.0f, -6.0f),
        MakeParameter("Decay Time", "s", 0.1f, 20.0f, 1.5f),
        MakeParameter("HF Damping", "", 0.0f, 1.0f, 0.5f),
    };
    unit->m_Description.numParameters = kReverbParameterCount;
    // Points into m_Parameters, so that vector must not grow or be replaced from here on.
    unit->m_Description.paramDesc = unit->m_Parameters.data();
    // A filled m_Values also tells setParameter and getParameter to use stored values instead of
    // callbacks.
    for (const DSPParameterDesc& parameter : unit->m_Parameters)
        unit->m_Values.push_back(parameter.defaultValue);
    unit->m_Reverb = std::make_unique<ReverbState>(m_Settings.sampleRate, m_OutputChannels);
    *dsp = unit;
    return kOk;
}

// Plain units only: a group's head and mix are freed by their group. The destructor does not join
// the units on either side, so call remove first if their chain has to stay connected.
Result DSP::release()
{
    KitLock lock(m_System->m_Lock);
    if (m_Role != Role::kUnit)
        return kErrBadCommand;
    // A channel still playing this unit stops first.
    for (Channel& channel : m_System->m_Channels)
        if (channel.m_InUse && channel.m_DSP == this)
            channel.stop();
    // Called while the unit is still whole, so the callback can use it.
    if (m_Description.release != nullptr)
        m_Description.release(this);
    // The lock is the system's, not the unit's, so it can still be let go after this.
    delete this;
    return kOk;
}

// Clears running state only; the stored parameter values are kept.
Result DSP::reset()
{
    KitLock lock(m_System->m_Lock);
    if (m_Reverb)
        m_Reverb->Reset();
    if (m_Description.reset != nullptr)
        return m_Description.reset(this);
    return kOk;
}

// Each output may be null to skip it. The whole name field is copied, not just the text, so the
// caller's buffer must be as large as the field.
Result DSP::getInfo(char* name, uint32_t* version, int* channels)
{
    KitLock lock(m_System->m_Lock);
    if (name != nullptr)
        std::memcpy(name, m_Description.name, sizeof(m_Description.name));
    if (version != nullptr)
        *version = m_Description.version;
    if (channels != nullptr)
        *channels = m_Description.channels;
    return kOk;
}

Result DSP::getType(DSPType* type)
{
    if (type == nullptr)
        return kErrInvalidParam;
    *type = m_Type;
    return kOk;
}

Result DSP::getNumParameters(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = int(m_Parameters.size());
    return kOk;
}

Result DSP::getParameterInfo(int index, char* name, char* label, float* min, float* max)
{
    if (index < 0 || index >= int(m_Parameters.size()))
        return kErrInvalidParam;
    const DSPParameterDesc& parameter = m_Parameters[size_t(index)];
    if (name != nullptr)
        std::memcpy(name, parameter.name, sizeof(parameter.name));
    if (label != nullptr)
        std::memcpy(label, parameter.label, sizeof(parameter.label));
    if (min != nullptr)
        *min = parameter.min;
    if (max != nullptr)
        *max = parameter.max;
    return kOk;
}

Result DSP::setParameter(int index, float value)
{
    if (index < 0 || index >= int(m_Parameters.size()))
        return kErrInvalidParam;
    // NaN would pass through the clamp unchanged, so it is refused first.
    if (!std::isfinite(value))
        return kErrInvalidFloat;
    KitLock lock(m_System->m_Lock);
    const DSPParameterDesc& parameter = m_Parameters[size_t(index)];
    // Out-of-range values are pulled to the nearest limit, not refused: a decay time of 25 becomes
    // 20.
    value = std::clamp(value, parameter.min, parameter.max);
    if (!m_Values.empty())
    {
        m_Values[size_t(index)] = value;
        return kOk;
    }
    // Without a callback the call still returns kOk, though nothing is stored.
    return m_Description.setParameter != nullptr ? m_Description.setParameter(this, index, value) : kOk;
}

Result DSP::getParameter(int index, float* value, char* valueText, int valueTextLength)
{
    if (index < 0 || index >= int(m_Parameters.size()))
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    if (!m_Values.empty())
    {
        if (value != nullptr)
            *value = m_Values[size_t(index)];
        if (valueText != nullptr && valueTextLength > 0)
            std::snprintf(valueText, size_t(valueTextLength), "%.2f", double(m_Values[size_t(index)]));
        return kOk;
    }
    if (m_Description.getParameter == nullptr)
        return kErrUnsupported;
    // The description's function writes up to 16 characters of text.
    char text[32] = {};
    float read = 0.0f;
    const Result result = m_Description.getParameter(this, index, &read, text);
    // Written even when the callback fails; it is 0 if the callback left it alone. The text is cut
    // to the caller's length and always terminated.
    if (value != nullptr)
        *value = read;
    if (valueText != nullptr && valueTextLength > 0)
        std::snprintf(valueText, size_t(valueTextLength), "%s", text);
    return result;
}

Result DSP::setBypass(bool bypass)
{
    KitLock lock(m_System->m_Lock);
    m_Bypass = bypass;
    return kOk;
}

Result DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *bypass = m_Bypass;
    return kOk;
}

// Only stores the flag; Process does not look at it.
Result DSP::setActive(bool active)
{
    KitLock lock(m_System->m_Lock);
    m_Active = active;
    return kOk;
}

Result DSP::getActive(bool* active)
{
    if (active == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *active = m_Active;
    return kOk;
}

Result DSP::addInput(DSP* input)
{
    if (input == nullptr || input->m_System != m_System)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    // If this unit already lies upstream of the input, the new edge would close a loop. Reaches is
    // true for the unit itself, so self-connection is refused too.
    if (input->Reaches(this))
        return kErrDSPConnection;
    // Connecting the same pair again succeeds without a second edge, so the input is not summed
    // twice.
    if (std::find(m_Inputs.begin(), m_Inputs.end(), input) != m_Inputs.end())
        return kOk;
    m_Inputs.push_back(input);
    input->m_Outputs.push_back(this);
    return kOk;
}

// Works in either direction: target is looked for among the inputs first, then among the outputs.
Result DSP::disconnectFrom(DSP* target)
{
    if (target == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    auto input = std::find(m_Inputs.begin(), m_Inputs.end(), target);
    if (input != m_Inputs.end())
    {
        m_Inputs.erase(input);
        target->m_Outputs.erase(std::find(target->m_Outputs.begin(), target->m_Outputs.end(), this));
        return kOk;
    }
    auto output = std::find(m_Outputs.begin(), m_Outputs.end(), target);
    if (output != m_Outputs.end())
    {
        m_Outputs.erase(output);
        target->m_Inputs.erase(std::find(target->m_Inputs.begin(), target->m_Inputs.end(), this));
        return kOk;
    }
    return kErrDSPNotFound;
}

// Cuts one side or both. ChannelGroup::Detach uses outputs only, to keep the chain behind the
// head; addDSP uses inputs only, to keep the head's link to its parent.
Result DSP::disconnectAll(bool inputs, bool outputs)
{
    KitLock lock(m_System->m_Lock);
    if (inputs)
    {
        for (DSP* input : m_Inputs)
            input->m_Outputs.erase(std::find(input->m_Outputs.begin(), input->m_Outputs.end(), this));
        m_Inputs.clear();
    }
    if (outputs)
    {
        for (DSP* output : m_Outputs)
            output->m_Inputs.erase(std::find(output->m_Inputs.begin(), output->m_Inputs.end(), this));
        m_Outputs.clear();
    }
    return kOk;
}

Result DSP::remove()
{
    KitLock lock(m_System->m_Lock);
    if (m_Role != Role::kUnit)
        return kErrBadCommand;
    // Copies, because Unlink empties both lists before the neighbours are joined. With A into this
    // unit into B, A ends up feeding B. A unit with no inputs or no outputs is simply cut loose.
    const std::vector<DSP*> inputs = m_Inputs;
    const std::vector<DSP*> outputs = m_Outputs;
    Unlink();
    for (DSP* output : outputs)
    {
        // Keeps the unit's place in its output's input order for the first of its inputs.
        for (DSP* input : inputs)
            if (!input->Reaches(output))
            {
                output->m_Inputs.push_back(input);
                input->m_Outputs.push_back(output);
            }
    }
    return kOk;
}

Result DSP::getNumInputs(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *count = int(m_Inputs.size());
    return kOk;
}

Result DSP::getInput(int index, DSP** input)
{
    if (input == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    // A bad index also sets the result to null, unlike ChannelGroup::getGroup, which leaves it
    // untouched.
    if (index < 0 || index >= int(m_Inputs.size()))
    {
        *input = nullptr;
        return kErrInvalidParam;
    }
    *input = m_Inputs[size_t(index)];
    return kOk;
}

Result DSP::getNumOutputs(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *count = int(m_Outputs.size());
    return kOk;
}

Result DSP::getOutput(int index, DSP** output)
{
    if (output == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    if (index < 0 || index >= int(m_Outputs.size()))
    {
        *output = nullptr;
        return kErrInvalidParam;
    }
    *output = m_Outputs[size_t(index)];
    return kOk;
}

Result DSP::setUserData(void* userData)
{
    m_UserData = userData;
    return kOk;
}

Result DSP::getUserData(void** userData)
{
    return ValueOut(userData, m_UserData);
}

Result DSP::getSystemObject(System** system)
{
    return ValueOut(system, m_System);
}
} // namespace Mirel::AudioKit
