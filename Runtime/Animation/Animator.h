#pragma once

#include "Runtime/BaseClasses/Behaviour.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The state-machine animation component (class id 95). What it has so far is its parameter table:
// named values, keyed by the hash of their name, that scripts set and the state machine will read,
// and the requests to play a state. The controller that declares parameters and states is not built
// yet, so parameters are declared directly and play requests wait for it. Main thread.
class Animator : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(Animator, Behaviour, 95)

public:
    enum ParameterType : int32_t
    {
        kParameterFloat = 1,
        kParameterInt = 3,
        kParameterBool = 4,
        kParameterTrigger = 9,
    };
    // What a parameter setter did; only kSetOK changes the animator.
    enum SetResult : int32_t
    {
        kSetOK = 0,
        kParameterMissing = 1,
        kParameterTypeMismatch = 2,
        kParameterControlledByCurve = 3,
    };

    // A play request's layer and time when its caller names none: the layer that has the state,
    // and no jump in time.
    static constexpr int32_t kAnyLayer = -1;
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    // A state to play, by the hash of its name, on a layer (kAnyLayer: the one that has it) from a
    // normalised time (kKeepTime: none).
    struct PlayRequest
    {
        int32_t stateNameHash;
        int32_t layer;
        float normalizedTime;
    };

    explicit Animator(MemoryLabel label) : Behaviour(label) {}

    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}

    // Declares a parameter (replacing one of the same hash) with its starting value.
    void AddParameter(int32_t nameHash, ParameterType type, float value, bool controlledByCurve = false);
    // Sets an existing float parameter; any other outcome leaves the animator unchanged.
    SetResult SetFloat(int32_t nameHash, float value);
    // The float parameter's value; false (and value untouched) when there is no such float.
    bool GetFloat(int32_t nameHash, float& value) const;
    // Raises or lowers an existing trigger parameter; the state machine consumes a raised one.
    SetResult SetTrigger(int32_t nameHash);
    SetResult ResetTrigger(int32_t nameHash);
    // Whether the trigger parameter is raised; false (and value untouched) when there is no such trigger.
    bool GetTrigger(int32_t nameHash, bool& value) const;

    // Asks for the state; a later request for the same layer replaces the earlier one. The
    // requests wait, in the order of their layers' first request, for the state machine that plays
    // them.
    void Play(int32_t stateNameHash, int32_t layer, float normalizedTime);
    const std::vector<PlayRequest>& GetPlayRequests() const { return m_PlayRequests; }

    // 0 for an empty name, else the standard CRC-32 of the UTF-8 bytes as a signed number: the hash
    // that names parameters, states and tags.
    static int32_t StringToHash(const char* utf8, size_t length);

    // The member the animation module hands out for this animator: its parameter table.
    void* GetModuleMember() { return &m_Parameters; }

private:
    struct Parameter
    {
        int32_t nameHash;
        ParameterType type;
        float value;
        bool controlledByCurve;
    };
    Parameter* FindParameter(int32_t nameHash);
    const Parameter* FindParameter(int32_t nameHash) const;
    SetResult SetTriggerValue(int32_t nameHash, float value);

    std::vector<Parameter> m_Parameters;
    std::vector<PlayRequest> m_PlayRequests;
};
