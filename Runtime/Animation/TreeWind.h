#pragma once

// Wind for one kind of tree: follows a target direction and strength with smooth transitions, adds
// random gusts, advances ten oscillator phases and fills the 60 floats the tree shaders read as
// fifteen four-component wind properties. Owned by the tree renderer; main thread only.

#include <array>
#include <cstdint>

// Ten samples over the effective wind strength; sample i belongs to strength i / 9.
using TreeWindCurve = std::array<float, 10>;

struct TreeWindBranchLevel
{
    TreeWindCurve curveA{};
    TreeWindCurve curveB{};
    TreeWindCurve curveC{};
    float valueT = 0.3f;
    float valueU = 0.75f;
    float valueV = 0.3f;
};

struct TreeWindLeafGroup
{
    TreeWindCurve curves[5]{};
    float values[6] = {20.0f, 1.0f, 1.0f, 0.3f, 0.005f, 1.0f};
};

struct TreeWindParameters
{
    float strengthResponse = 5.0f;
    float directionResponse = 2.5f;
    float anchorVerticalOffset = 0.0f;
    float anchorDistanceScale = 1.0f;
    TreeWindCurve frequencyCurves[10]{};
    float globalScale = 50.0f;
    float globalW = 2.0f;
    TreeWindCurve globalCurve{};
    TreeWindCurve globalAdherenceCurve{};
    TreeWindBranchLevel branchLevels[2]{};
    TreeWindLeafGroup leafGroups[2]{};
    TreeWindCurve frondCurve{};
    float frondF0 = 10.0f;
    float frondF1 = 1.0f;
    // Carried for the renderer; the simulation does not read them.
    float carriedA[4] = {0.005f, 9.0f, 32.0f, 0.4f};
    float driftRate = 0.05f;
    float carriedB[5] = {0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
    float gustChance = 0.0f;
    float gustStrengthMin = 0.5f;
    float gustStrengthMax = 1.0f;
    float gustDurationMin = 1.0f;
    float gustDurationMax = 4.0f;
    float gustRiseScale = 1.0f;
    float gustFallScale = 1.0f;
    float anchorBase[3] = {0.0f, 0.0f, 0.0f};
    float anchorDistance = 0.0f;
    bool options[28] = {};
};

// Per tree instance phases kept by a renderer.
struct WindPhaseRecord
{
    float time;
    float phases[10];
    float extra;
};

void ClearWindPhaseRecord(WindPhaseRecord& record);

// The process-wide random source all wind objects draw from, in [0, 1]. Exposed so that tests can
// follow the draws.
float TreeWindRandomDraw();
// Puts the random source back to its first-use state.
void ResetTreeWindRandom();

class TreeWind
{
public:
    // Indices of the fifteen output vectors (x at index * 4).
    enum Output
    {
        kWindVector, kWindGlobal, kWindBranch, kWindBranchTwitch, kWindBranchWhip, kWindBranchAnchor,
        kWindBranchAdherences, kWindTurbulences, kWindLeaf1Ripple, kWindLeaf1Tumble, kWindLeaf1Twitch,
        kWindLeaf2Ripple, kWindLeaf2Tumble, kWindLeaf2Twitch, kWindFrondRipple, kOutputVectorCount
    };
    static const char* const kOutputPropertyNames[kOutputVectorCount];

    TreeWind() = default;

    void SetParameters(const TreeWindParameters& parameters) { m_Parameters = parameters; }
    const TreeWindParameters& GetParameters() const { return m_Parameters; }
    void SetTarget(const float direction[3], float strength);
    void Advance(bool enabled, double now);
    bool IsChanging() const;
    void SetTime(double time) { m_LastTime = time; }
    const float* Outputs() const { return m_Outputs; }
    void AddPhaseSteps(float phases[10]) const;

    void SetGustsEnabled(bool enabled) { m_GustsEnabled = enabled; }
    float GetStrength() const { return m_Strength; }
    // What SetTarget last asked for, where the transitions head.
    const float* GetTargetDirection() const { return m_TargetDirection; }
    float GetTargetStrength() const { return m_TargetStrength; }
    const float* GetDirection() const { return m_Direction; }
    float GetGustValue() const { return m_GustValue; }
    const float* GetDrift() const { return m_Drift; }
    const float* GetPhases() const { return m_Phases; }
    double GetDirectionEndTime() const { return m_DirectionEnd; }
    double GetStrengthEndTime() const { return m_StrengthEnd; }
    const float* GetMiddleDirection() const { return m_MiddleDirection; }
    double GetLastTime() const { return m_LastTime; }

private:
    float Sample(const TreeWindCurve& curve) const;
    void UpdateGust(double now, double dt);

    TreeWindParameters m_Parameters;
    float m_Strength = 0.0f;
    float m_Direction[3] = {1.0f, 0.0f, 0.0f};
    double m_LastTime = -1.0;
    bool m_GustsEnabled = false;
    float m_GustValue = 0.0f;
    double m_GustTarget = 0.0;
    double m_GustRiseEnd = 0.0;
    double m_GustFallEnd = 0.0;
    double m_GustStartTime = 0.0;
    double m_GustStartValue = 1.0;
    double m_GustHoldEnd = 0.0;
    float m_TargetStrength = 0.0f;
    double m_StrengthStart = 0.0;
    double m_StrengthEnd = 0.0;
    float m_StrengthStartValue = 0.0f;
    float m_TargetDirection[3] = {1.0f, 0.0f, 0.0f};
    float m_MiddleDirection[3] = {1.0f, 0.0f, 0.0f};
    double m_DirectionStart = 0.0;
    double m_DirectionEnd = 0.0;
    float m_StartDirection[3] = {1.0f, 0.0f, 0.0f};
    float m_Drift[2] = {0.0f, 0.0f};
    float m_OscillatorSteps[10] = {};
    float m_Phases[10] = {};
    // Sampling position of the last update (set by Advance before the outputs are filled).
    int m_SampleLow = 0;
    int m_SampleHigh = 0;
    float m_SampleFraction = 0.0f;
    float m_Outputs[60] = {};
};
