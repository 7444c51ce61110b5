/*
 * Simulates the wind on a tree and writes the result as fifteen four-float vectors. SetTarget
 * records where direction and strength should go and how long that takes; Advance then moves both
 * along, adds a random gust, and derives everything else from the combined strength. Within
 * Advance the order matters: the strength selects the curve position that Sample reads, and the
 * sampled frequencies drive the oscillator phases. Random draws come from one generator shared by
 * all instances, so the order in which winds advance affects their gusts.
 */
#include "Runtime/Animation/TreeWind.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// State of a xorshift generator. The four words must not all be zero, or it would produce zeros
// forever.
struct WindRandom
{
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
};

WindRandom& GetWindRandom()
{
    static WindRandom random;
    return random;
}

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Unit length, or zero when the vector has no length.
void Normalize(const float in[3], float out[3])
{
    const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = length > 0.0f ? in[i] / length : 0.0f;
}

// An S-curve over 0 to 1 that does not quite touch its ends: g = 0 gives about 0.0025, 0.5 gives
// 0.5 and 1 gives about 0.9975.
double Logistic(double g) { return 1.0 / (1.0 + std::exp(-(6.0 * g - 6.0 * (1.0 - g)))); }
} // namespace

const char* const TreeWind::kOutputPropertyNames[kOutputVectorCount] = {
    "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip",
    "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple",
    "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble",
    "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple",
};

float TreeWindRandomDraw()
{
    WindRandom& r = GetWindRandom();
    uint32_t t = r.x ^ (r.x << 11);
    t ^= t >> 8;
    const uint32_t next = r.w ^ (r.w >> 19) ^ t;
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = next;
    // The low 23 bits are scaled to 0 through about 1, both ends included. The first draw after a
    // reset is about 0.584.
    return static_cast<float>(next & 0x7FFFFFu) * 1.1920930376e-7f;
}

void ResetTreeWindRandom() { GetWindRandom() = WindRandom{}; }

void ClearWindPhaseRecord(WindPhaseRecord& record) { std::memset(&record, 0, sizeof(record)); }

void TreeWind::SetTarget(const float direction[3], float strength)
{
    // An unchanged target leaves the running turn alone, so repeating the same call does not
    // restart the easing.
    if (direction[0] != m_TargetDirection[0] || direction[1] != m_TargetDirection[1] ||
        direction[2] != m_TargetDirection[2])
    {
        std::copy(direction, direction + 3, m_TargetDirection);
        const float dot = m_Direction[0] * direction[0] + m_Direction[1] * direction[1] + m_Direction[2] * direction[2];
        // For unit vectors, e is 0 when they agree and 1 when they are opposite. The turn takes
        // between half and all of the response time: with a response of 2 and a right angle, e is
        // 0.5 and the turn lasts 1.5.
        const float e = 1.0f - (dot + 1.0f) * 0.5f;
        const float response = m_Parameters.directionResponse;
        m_DirectionStart = m_LastTime;
        m_DirectionEnd = m_LastTime + (response * e + response * 0.5f * (1.0f - e));
        std::copy(m_Direction, m_Direction + 3, m_StartDirection);
        const float half[3] = {(m_Direction[0] + direction[0]) * 0.5f, (m_Direction[1] + direction[1]) * 0.5f,
                               (m_Direction[2] + direction[2]) * 0.5f};
        // Exactly opposite directions leave a zero middle. Advance normalizes its blend, so the
        // wind then holds the old direction before the half-way point and has the new one after
        // it.
        Normalize(half, m_MiddleDirection);
    }
    if (strength != m_TargetStrength)
    {
        m_StrengthStart = m_LastTime;
        const float f = std::fabs(strength - m_Strength);
        const float response = m_Parameters.strengthResponse;
        m_StrengthEnd = m_LastTime + (response * f + response * 0.5f * (1.0f - f));
        // Starting from the current value, not the old target, keeps a change made in
        // mid-transition free of a jump.
        m_StrengthStartValue = m_Strength;
        m_TargetStrength = strength;
    }
}

bool TreeWind::IsChanging() const
{
    return m_Direction[0] != m_TargetDirection[0] || m_Direction[1] != m_TargetDirection[1] ||
           m_Direction[2] != m_TargetDirection[2] || m_Strength != m_TargetStrength;
}

void TreeWind::AddPhaseSteps(float phases[10]) const
{
    // Applies the latest oscillator steps to phases the caller keeps, so they advance at the same
    // rate as this wind's own.
    for (int n = 0; n < 10; ++n)
        phases[n] += m_OscillatorSteps[n];
}

float TreeWind::Sample(const TreeWindCurve& curve) const
{
    // Blends two neighbouring curve points. Advance must have set the sample position for the
    // current strength first.
    return (1.0f - m_SampleFraction) * curve[m_SampleLow] + m_SampleFraction * curve[m_SampleHigh];
}

void TreeWind::UpdateGust(double now, double dt)
{
    const TreeWindParameters& p = m_Parameters;
    // A new gust may begin once the last one has faded, or while it is holding, but not during its
    // rise or fall.
    if (m_GustFallEnd < now || (now > m_GustRiseEnd && now < m_GustHoldEnd))
    {
        const float r = TreeWindRandomDraw();
        const float left = static_cast<float>(dt) * (1.0f - r);
        const double right = static_cast<double>(p.gustChance) * dt * 0.01;
        // For a positive dt the time step cancels out, leaving 1 - r against gustChance / 100: a
        // chance of 5 starts a gust when r is above roughly 0.95. With dt at 0 nothing starts.
        if (left < right)
        {
            m_GustStartTime = now;
            m_GustStartValue = m_GustValue;
            float draw = TreeWindRandomDraw();
            // The cap leaves room for the base strength. With strength 0.7, limits 0.2 and 0.6 and
            // a draw of 0.5, the target 0.4 is cut to 0.3.
            m_GustTarget = std::min(static_cast<double>(p.gustStrengthMin * draw + p.gustStrengthMax * (1.0f - draw)),
                                    1.0 - static_cast<double>(m_Strength));
            const double f = std::fabs(m_GustTarget - m_Strength);
            const double u = p.strengthResponse * f + p.strengthResponse * 0.5 * (1.0 - f);
            // A gust that begins during a hold may aim below the current value, in which case the
            // fall scale times the change.
            const double k = m_GustTarget > m_GustValue ? p.gustRiseScale : p.gustFallScale;
            draw = TreeWindRandomDraw();
            // The rise lasts between u and 2u, times k; with u and k at 1, a draw of 0.25 gives
            // 1.75. The fall below spans 2u to 3u in the same way.
            m_GustRiseEnd = now + k * (u * draw + 2.0 * u * (1.0 - draw));
            draw = TreeWindRandomDraw();
            m_GustHoldEnd = m_GustRiseEnd + (p.gustDurationMin * draw + p.gustDurationMax * (1.0f - draw));
            draw = TreeWindRandomDraw();
            m_GustFallEnd = m_GustHoldEnd + p.gustFallScale * (2.0 * u * draw + 3.0 * u * (1.0 - draw));
        }
    }
    // Between the end of the rise and the end of the hold neither branch runs, so the value stays
    // where it is.
    if (now < m_GustRiseEnd)
    {
        const double g = (now - m_GustStartTime) / (m_GustRiseEnd - m_GustStartTime);
        const double w = Logistic(g);
        m_GustValue = static_cast<float>(m_GustTarget * w + m_GustStartValue * (1.0 - w));
    }
    else if (now > m_GustHoldEnd && m_GustFallEnd > 0.0 && m_GustFallEnd > m_GustHoldEnd)
    {
        const double g = (now - m_GustHoldEnd) / (m_GustFallEnd - m_GustHoldEnd);
        const double w = 0.5 * g + 0.5 * Logistic(g);
        m_GustValue = static_cast<float>(m_GustTarget * (1.0 - w));
    }
    // After the fall has ended, g keeps growing and w passes 1, which makes the value negative;
    // the clamp is what settles it at zero.
    m_GustValue = Clamp01(m_GustValue);
}

void TreeWind::Advance(bool enabled, double now)
{
    // A last time of -1 means there was no earlier step, so the first call moves nothing by
    // elapsed time.
    const double dt = m_LastTime == -1.0 ? 0.0 : now - m_LastTime;
    m_LastTime = now;
    float* out = m_Outputs;

    // The clock has already moved on, so enabling the wind later does not yield one huge step. The
    // neutral output keeps a unit direction with zero strength, and the anchor length survives the
    // fill.
    if (!enabled)
    {
        const float anchorLength = out[kWindBranchAnchor * 4 + 3];
        std::fill(out, out + 60, 0.0f);
        out[kWindVector * 4 + 0] = 1.0f;
        out[kWindGlobal * 4 + 2] = 1.0f;
        out[kWindGlobal * 4 + 3] = 1.0f;
        out[kWindLeaf1Ripple * 4 + 2] = 1.0f;
        out[kWindLeaf2Ripple * 4 + 2] = 1.0f;
        out[kWindFrondRipple * 4 + 3] = 1.0f;
        out[kWindBranchAnchor * 4 + 3] = anchorLength;
        return;
    }

    if (m_GustsEnabled)
        UpdateGust(now, dt);

    const TreeWindParameters& p = m_Parameters;

    // Direction: an eased turn through the half-way direction.
    {
        double t = m_DirectionEnd == m_DirectionStart ? 1.0
                                                      : Clamp01((now - m_DirectionStart) / (m_DirectionEnd - m_DirectionStart));
        // Averages a linear and a smoothstep ramp. At t = 0.25 they give 0.25 and 0.15625, so s is
        // about 0.203 and the blend is about 41 percent of the way to the middle direction.
        const double s = 0.5 * t + 0.5 * t * t * (3.0 - 2.0 * t);
        float d[3];
        if (s < 0.5)
        {
            const float u = static_cast<float>(2.0 * s);
            for (int i = 0; i < 3; ++i)
                d[i] = (1.0f - u) * m_StartDirection[i] + u * m_MiddleDirection[i];
        }
        else
        {
            const float u = static_cast<float>(2.0 * (s - 0.5));
            for (int i = 0; i < 3; ++i)
                d[i] = (1.0f - u) * m_MiddleDirection[i] + u * m_TargetDirection[i];
        }
        Normalize(d, m_Direction);
    }

    // Strength.
    {
        const double t = m_StrengthEnd == m_StrengthStart ? 0.0
                                                          : Clamp01((now - m_StrengthStart) / (m_StrengthEnd - m_StrengthStart));
        const float s = static_cast<float>(t * t * (3.0 - 2.0 * t));
        m_Strength = m_TargetStrength * s + m_StrengthStartValue * (1.0f - s);
    }

    // The gust was capped against the strength at its start; the strength may have risen since, so
    // the sum is clamped again.
    const float b = Clamp01(m_Strength + m_GustValue);

    m_Drift[0] += static_cast<float>(dt * (p.driftRate * (m_Direction[0] * b)));
    m_Drift[1] += static_cast<float>(dt * (p.driftRate * (m_Direction[1] * b)));

    // Maps the strength onto ten curve points: 0.5 gives 4.5, half-way between points 4 and 5.
    // Full strength gives 9 and uses the last point alone, as interpolating there would read past
    // it.
    const float c = 9.0f * b;
    int i = static_cast<int>(c);
    if (i > 8)
    {
        m_SampleLow = m_SampleHigh = 9;
        m_SampleFraction = 0.0f;
    }
    else if (i < 0)
    {
        m_SampleLow = m_SampleHigh = 0;
        m_SampleFraction = 0.0f;
    }
    else
    {
        m_SampleLow = i;
        m_SampleHigh = i + 1;
        m_SampleFraction = c - static_cast<float>(i);
    }

    for (int n = 0; n < 10; ++n)
    {
        m_OscillatorSteps[n] = static_cast<float>(dt * Sample(p.frequencyCurves[n]));
        // Phases accumulate steps instead of being computed from the time, so a change of
        // frequency alters their speed without a jump.
        m_Phases[n] += m_OscillatorSteps[n];
    }

    float anchorUnit[3] = {0.0f, 0.0f, 0.0f};
    float anchorLength = 0.0f;
    {
        // The wind direction, tilted by the vertical offset, pushes the anchor away from its base.
        // The result is output as a unit vector and a length, both zero if the anchor falls on the
        // origin.
        const float raised[3] = {m_Direction[0], m_Direction[1] + p.anchorVerticalOffset, m_Direction[2]};
        float v[3];
        Normalize(raised, v);
        float a[3];
        for (int k = 0; k < 3; ++k)
            a[k] = p.anchorBase[k] + v[k] * p.anchorDistance * p.anchorDistanceScale;
        anchorLength = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (anchorLength > 0.0f)
            for (int k = 0; k < 3; ++k)
                anchorUnit[k] = a[k] / anchorLength;
    }

    float twitch[2];
    // These are the oscillators whose phases go out in the twitch vectors of the two leaf groups
    // below.
    const int twitchCurves[2] = {5, 8};
    for (int k = 0; k < 2; ++k)
    {
        const float r = Sample(p.frequencyCurves[twitchCurves[k]]);
        // A frequency near zero gives 0 instead of a division by zero. Otherwise a value of 0.5 at
        // frequency 2 gives 2.5.
        twitch[k] = r < 1.1920929e-7f ? 0.0f : 10.0f * p.leafGroups[k].values[0] / r;
    }

    const TreeWindBranchLevel& b1 = p.branchLevels[0];
    const TreeWindBranchLevel& b2 = p.branchLevels[1];
    auto set = [out](int vector, float x, float y, float z, float w) {
        out[vector * 4 + 0] = x;
        out[vector * 4 + 1] = y;
        out[vector * 4 + 2] = z;
        out[vector * 4 + 3] = w;
    };
    set(kWindVector, m_Direction[0], m_Direction[1], m_Direction[2], b);
    set(kWindGlobal, m_Phases[0], Sample(p.globalCurve), p.globalScale == 0.0f ? 1.0f : 1.0f / p.globalScale, p.globalW);
    set(kWindBranch, m_Phases[1], Sample(b1.curveA), m_Phases[2], Sample(b2.curveA));
    set(kWindBranchTwitch, b1.valueU, b1.valueV, b2.valueU, b2.valueV);
    set(kWindBranchWhip, Sample(b1.curveC), Sample(b2.curveC), 0.0f, 0.0f);
    set(kWindBranchAnchor, anchorUnit[0], anchorUnit[1], anchorUnit[2], anchorLength);
    set(kWindBranchAdherences, Sample(p.globalAdherenceCurve),
        Sample(b1.curveB) * (p.options[3] ? p.anchorDistance : 1.0f),
        Sample(b2.curveB) * (p.options[9] ? p.anchorDistance : 1.0f), 0.0f);
    set(kWindTurbulences, b1.valueT, b2.valueT, 0.0f, 0.0f);
    for (int k = 0; k < 2; ++k)
    {
        const TreeWindLeafGroup& leaf = p.leafGroups[k];
        // Tumble and twitch are written at base + 1 and base + 2, so each group's three vectors
        // must stay adjacent in this order. The first group uses phases 3 to 5, the second 6 to 8.
        const int base = k == 0 ? kWindLeaf1Ripple : kWindLeaf2Ripple;
        const int phase = k == 0 ? 3 : 6;
        set(base, m_Phases[phase], Sample(leaf.curves[0]), leaf.values[5], 0.0f);
        set(base + 1, m_Phases[phase + 1], Sample(leaf.curves[1]), Sample(leaf.curves[2]), Sample(leaf.curves[3]));
        set(base + 2, Sample(leaf.curves[4]), twitch[k], m_Phases[phase + 2], 0.0f);
    }
    set(kWindFrondRipple, m_Phases[9], Sample(p.frondCurve), p.frondF0, p.frondF1);
}
