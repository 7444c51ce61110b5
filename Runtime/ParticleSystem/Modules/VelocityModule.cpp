/*
 * Adds the velocity given by three curves over a particle's age to its animatedVelocity, in one of
 * two ways. Update samples the curves for one step and leaves the position alone, while
 * UpdateProcedural also moves each particle by the integral of the curves up to its age. Both take
 * their random blends from DrawAxes, which depends on the particle's seed alone, and turn their
 * results with the matrix SpaceChange picks. GetBounds needs no particles: it scales the ranges of
 * the curve integrals by a duration.
 */
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

#include "Runtime/ParticleSystem/ParticleStore.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
// Added to the seed with unsigned wraparound. Another value would give existing seeds different
// blends.
constexpr uint32_t kVelocityRandomConstant = uint32_t(-520366028);

struct AxisDraws
{
    float r[3];
};

// Reseeding on each call yields the same three numbers for a particle at each step, so it keeps
// its place between the min and max curves through life with nothing stored per particle.
AxisDraws DrawAxes(uint32_t seed)
{
    XorshiftRandom random;
    random.Seed(seed + kVelocityRandomConstant);
    AxisDraws draws;
    for (float& r : draws.r)
        r = random.NextFloat();
    return draws;
}

// The two states that have a lower and an upper bound, so that r matters.
bool IsRandomBetween(int16_t state)
{
    return state == kMinMaxStateTwoCurves || state == kMinMaxStateTwoScalars;
}

// r = 0 gives the min polynomial and r = 1 the max: with 2 and 6 at t, r = 0.25 gives 2 * 0.75 + 6
// * 0.25 = 3.
float BlendPolynomial(const MinMaxCurve& curve, float t, float r)
{
    return curve.minPoly.Evaluate(t) * (1.0f - r) + curve.maxPoly.Evaluate(t) * r;
}

// The matrix that turns the curves' space into the simulation space, or null when they agree.
const Matrix4x4f* SpaceChange(bool inWorldSpace, const ParticleSystemMainParameters& main,
                              const ParticleSystemPlayState& playState)
{
    // Particles that do not move with the transform are simulated in world space.
    const bool worldSimulation = !main.moveWithTransform;
    if (worldSimulation == inWorldSpace)
        return nullptr;
    // Points into playState, so the result must not outlive it.
    return worldSimulation ? &playState.localToWorld : &playState.worldToLocal;
}

// One axis's integral form for the analytic path: polynomial copies when every axis has its
// polynomial forms, else the eight-segment forms fitted to the curves.
struct AxisIntegral
{
    // Tells which pair below Build has filled; the other pair stays at its defaults.
    bool polynomial = false;
    PolynomialCurve maxPoly, minPoly;
    PiecewisePolynomialCurve maxPiecewise, minPiecewise;

    // Works on copies, since Integrate changes a curve in place and the module's own curves must
    // stay as they are.
    void Build(const MinMaxCurve& curve, bool usePolynomial)
    {
        polynomial = usePolynomial;
        if (polynomial)
        {
            maxPoly = curve.maxPoly;
            minPoly = curve.minPoly;
            maxPoly.Integrate();
            minPoly.Integrate();
            return;
        }
        curve.BuildPiecewise(maxPiecewise, minPiecewise);
        maxPiecewise.Integrate();
        minPiecewise.Integrate();
    }
    // r is fixed for a particle, so blending the two integrals equals integrating the blended
    // curve.
    float Evaluate(float t, float r) const
    {
        const float hi = polynomial ? maxPoly.EvaluateIntegral(t) : maxPiecewise.EvaluateIntegral(t);
        const float lo = polynomial ? minPoly.EvaluateIntegral(t) : minPiecewise.EvaluateIntegral(t);
        return lo * (1.0f - r) + hi * r;
    }
};
} // namespace

void VelocityModule::Update(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState,
                            ParticleStore& store, size_t from, size_t to) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    const Matrix4x4f* change = SpaceChange(inWorldSpace, main, playState);
    const uint32_t* seeds = store.randomSeed.data();
    const float* age = store.agePercent.data();
    Vector3f* animated = store.animatedVelocity.data();
    auto add = [&](size_t i, Vector3f v) {
        animated[i] = animated[i] + (change != nullptr ? change->MultiplyVector3(v) : v);
    };

    // Three plain constants need neither age nor random draws, so one vector serves the whole
    // range.
    const bool allConstant = x.minMaxState == kMinMaxStateScalar && y.minMaxState == kMinMaxStateScalar &&
                             z.minMaxState == kMinMaxStateScalar;
    if (allConstant)
    {
        const Vector3f v(x.scalar, y.scalar, z.scalar);
        for (size_t i = from; i < to; ++i)
            add(i, v);
        return;
    }
    // One axis without a polynomial form takes all three off the shared polynomial branch.
    const bool allPolynomial = x.isOptimized && y.isOptimized && z.isOptimized;
    for (size_t i = from; i < to; ++i)
    {
        // agePercent counts in hundredths: 25 becomes t = 0.25.
        const float t = age[i] * 0.01f;
        // All three numbers are drawn whatever the axis states, so changing one axis's curve does
        // not shift the draws of the others.
        const AxisDraws draws = DrawAxes(seeds[i]);
        float v[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            const MinMaxCurve& curve = *curves[axis];
            const float r = draws.r[axis];
            // Axes in mixed states take these forms as they always have: with every axis in
            // polynomial form a constant axis gives its max form; otherwise only the random
            // blends are blended and every other axis, constants included, gives its max curve.
            if (allPolynomial)
                v[axis] = IsRandomBetween(curve.minMaxState) ? BlendPolynomial(curve, t, r) : curve.maxPoly.Evaluate(t);
            else if (curve.minMaxState == kMinMaxStateTwoCurves)
                v[axis] = curve.Evaluate(t, r);
            else if (curve.minMaxState == kMinMaxStateTwoScalars && curve.isOptimized)
                v[axis] = BlendPolynomial(curve, t, r);
            else
                v[axis] = curve.maxCurve.EvaluateWithoutCache(t) * curve.scalar;
        }
        add(i, Vector3f(v[0], v[1], v[2]));
    }
}

// The displacement covers the whole age, not a step, so the incoming position must not contain it
// yet; a second run on the same store would add it twice.
void VelocityModule::UpdateProcedural(const ParticleSystemMainParameters& main,
                                      const ParticleSystemPlayState& playState, ParticleStore& store) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    const bool allPolynomial = x.isOptimized && y.isOptimized && z.isOptimized;
    AxisIntegral integrals[3];
    for (int axis = 0; axis < 3; ++axis)
        integrals[axis].Build(*curves[axis], allPolynomial);
    const Matrix4x4f* change = SpaceChange(inWorldSpace, main, playState);
    const size_t count = store.GetParticleCount();
    const uint32_t* seeds = store.randomSeed.data();
    const float* age = store.agePercent.data();
    const float* invLifetime = store.invStartLifetime.data();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = age[i] * 0.01f;
        // The integral runs over normalised age, so it takes the lifetime in seconds to become a
        // distance: a constant 3 at t = 0.5 with lifetime 2 gives 2 * 1.5 = 3.
        const float lifetime = 1.0f / invLifetime[i];
        const AxisDraws draws = DrawAxes(seeds[i]);
        float v[3], d[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            // The same draw feeds velocity and displacement, which keeps both on the same blended
            // curve.
            v[axis] = curves[axis]->Evaluate(t, draws.r[axis]);
            d[axis] = lifetime * integrals[axis].Evaluate(t, draws.r[axis]);
        }
        Vector3f velocity(v[0], v[1], v[2]);
        Vector3f displacement(d[0], d[1], d[2]);
        if (change != nullptr)
        {
            velocity = change->MultiplyVector3(velocity);
            displacement = change->MultiplyVector3(displacement);
        }
        store.position[i] = store.position[i] + displacement;
        store.animatedVelocity[i] = store.animatedVelocity[i] + velocity;
    }
}

BoundsMinMax VelocityModule::GetBounds(float duration, const Matrix4x4f& matrix) const
{
    const auto rx = x.GetIntegralRange();
    const auto ry = y.GetIntegralRange();
    const auto rz = z.GetIntegralRange();
    const BoundsMinMax box(Vector3f(rx.first, ry.first, rz.first) * duration,
                           Vector3f(rx.second, ry.second, rz.second) * duration);
    if (!inWorldSpace)
        return box;
    Matrix4x4f turn = matrix;
    // A displacement has no origin, so the translation is cleared before the box is turned.
    turn.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    return TransformBoundsMinMax(box, turn);
}
