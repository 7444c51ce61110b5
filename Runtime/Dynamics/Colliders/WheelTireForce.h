#pragma once

// The tire model of wheel colliders: two friction curves (along the wheel and across it) turn the
// wheel's slips and load into forces, limited together by a friction ellipse.

// Force per unit of load over the absolute slip: a smooth rise from 0 to the extremum, a smooth
// fall (or rise) to the asymptote, then flat.
struct WheelFrictionCurve
{
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "m_ExtremumSlip");
        transfer.Transfer(extremumValue, "m_ExtremumValue");
        transfer.Transfer(asymptoteSlip, "m_AsymptoteSlip");
        transfer.Transfer(asymptoteValue, "m_AsymptoteValue");
        transfer.Transfer(stiffness, "m_Stiffness");
    }

    float extremumSlip = 0.0f;
    float extremumValue = 0.0f;
    float asymptoteSlip = 0.0f;
    float asymptoteValue = 0.0f;
    float stiffness = 0.0f;
};

float EvaluateWheelFrictionCurve(const WheelFrictionCurve& curve, float slip);

struct TireForces
{
    float wheelTorque = 0.0f;
    float longitudinalForce = 0.0f;
    float lateralForce = 0.0f;
    float aligningMoment = 0.0f;
};

// curves points to the forward curve, with the sideways curve right after it (as a wheel collider
// stores them). The surface's tire friction is not used. A curve whose extremum value is 0 adds
// nothing to the friction ellipse, so a stored 0 never turns the forces into NaN.
TireForces WheelTireForce(const WheelFrictionCurve* curves, float tireFriction, float longitudinalSlip, float lateralSlip,
                          float wheelRadius, float tireLoad);
