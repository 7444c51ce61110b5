/*
 * Turns one frame of key, mouse or joystick state into an axis value, and builds, limits and
 * serialises the settings behind it. Key axes carry m_Value from frame to frame and move it by
 * sensitivity and gravity, while mouse and joystick axes overwrite it on each update. The name and
 * its hash have to change together, since HasName rejects on the hash first. Transfer stores
 * settings just as they were read; bringing them into range is a separate call to ClampSettings.
 */
#include "Runtime/Input/InputAxis.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Input/HashName.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// The largest float below 1: the dead zone divides by 1 - dead.
constexpr float kMaximumDead = 0.99999994f;

// NaN is tested first because it fails both comparisons below and would pass through unchanged.
// Infinities end up at the nearer limit.
float Clamped(float value, float fallback, float minimum, float maximum)
{
    if (std::isnan(value))
        return fallback;
    return value < minimum ? minimum : value > maximum ? maximum : value;
}

// Keys are stored by name so that the codes may be renumbered; a name no key carries reads as 0.
template <class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    // Remapping deals with object references, and a key name holds none.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        return;
    }
    else
    {
        // Writing sends this name out. Reading starts from it too, which is how a field that was
        // not found can be recognised afterwards.
        core::string keyName(KeyToString(code));
        transfer.Transfer(keyName, name, kInputSettingMetaFlag);
        if constexpr (TransferFunction::IsReading())
        {
            // A converting read that did not find the field leaves the name as it was: keep the
            // code, which may be one without a name.
            if (!TransferFunction::IsConvertingRead() || !(keyName == KeyToString(code)))
                code = StringToKey(keyName);
        }
    }
}
} // namespace

InputAxis::InputAxis(const char* name) : m_Name(name), m_NameHash(HashName(name))
{
}

InputAxis InputAxis::MakeKeyAxis(const char* name, int32_t positive, int32_t negative, int32_t altPositive,
                                 int32_t altNegative)
{
    InputAxis result(name);
    result.positiveButton = positive;
    result.negativeButton = negative;
    result.altPositiveButton = altPositive;
    result.altNegativeButton = altNegative;
    // At 3 units per second a held key takes a third of a second to go from 0 to 1.
    result.sensitivity = 3.0f;
    result.gravity = 3.0f;
    result.snap = true;
    return result;
}

InputAxis InputAxis::MakeButtonAxis(const char* name, int32_t positive, int32_t altPositive)
{
    InputAxis result(name);
    result.positiveButton = positive;
    result.altPositiveButton = altPositive;
    // A step of 1 ms or more covers the whole range from 0 to 1 in a single frame.
    result.sensitivity = 1000.0f;
    result.gravity = 1000.0f;
    return result;
}

InputAxis InputAxis::MakeMouseAxis(const char* name, int32_t axis)
{
    InputAxis result(name);
    result.type = kMouseMovement;
    result.axis = axis;
    result.dead = 0.0f;
    result.sensitivity = 0.1f;
    return result;
}

InputAxis InputAxis::MakeJoystickAxis(const char* name, int32_t axis)
{
    InputAxis result(name);
    result.type = kJoystickAxis;
    result.axis = axis;
    // Update applies gravity only to key axes, so a joystick axis returns to rest with the stick
    // itself.
    result.gravity = 0.0f;
    result.dead = 0.19f;
    result.sensitivity = 1.0f;
    return result;
}

void InputAxis::SetName(const char* name)
{
    m_Name = name;
    m_NameHash = HashName(m_Name.c_str());
}

bool InputAxis::HasName(const char* name, size_t length, uint32_t hash) const
{
    // Lengths are compared before the bytes, so memcmp never runs past the shorter text. The hash
    // passed in must come from HashName over the same text.
    return m_NameHash == hash && m_Name.size() == length && std::memcmp(m_Name.data(), name, length) == 0;
}

void InputAxis::ApplyGravity(float deltaTime)
{
    if (gravity == 0.0f)
        return;
    if (m_Value > 0.0f)
    {
        // A step that crosses 0 stops there: 0.05 with gravity 3 and a 0.02 s step would reach
        // -0.01 and becomes 0.
        m_Value -= gravity * deltaTime;
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += gravity * deltaTime;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value is last frame's inverted one; work on the plain value.
    if (invert)
        m_Value = -m_Value;

    if (type == kJoystickAxis)
    {
        const float v = input.GetJoystickAxis(joyNum, axis);
        m_RawValue = v;
        // Sensitivity applies before the dead zone. What lies outside the zone is rescaled so that
        // the value grows from 0 without a jump: with dead 0.19 and sensitivity 1, an input of
        // 0.595 gives 0.405 / 0.81 = 0.5.
        float x = sensitivity * v;
        if (x > 1.0f)
            x = 1.0f;
        else if (x < -1.0f)
            x = -1.0f;
        else if (-dead < x && x < dead)
            x = 0.0f;
        else if (x > 0.0f)
            x = (x - dead) / (1.0f - dead);
        else
            x = -((-x - dead) / (1.0f - dead));
        m_Value = x;
    }
    else if (type == kMouseMovement)
    {
        const InputVector2 delta = input.GetMouseDelta();
        const InputVector2 scroll = input.GetMouseScrollDelta();
        // Any axis number other than 0, 1 and 3 reads the vertical scroll.
        const float d = axis == 0 ? delta.x : axis == 1 ? delta.y : axis == 3 ? scroll.x : scroll.y;
        m_RawValue = d;
        // Movement is already a per-frame amount, so there is no time step, and the result is not
        // limited to [-1, 1].
        m_Value = sensitivity * d;
    }
    else if (type == kKeyOrMouseButton)
    {
        // A key that went down and up again within the frame still counts as pressed.
        const bool positive = input.IsKeyHeldOrDown(positiveButton) || input.IsKeyHeldOrDown(altPositiveButton);
        const bool negative = input.IsKeyHeldOrDown(negativeButton) || input.IsKeyHeldOrDown(altNegativeButton);
        m_RawValue = 0.0f;
        // Opposite keys held together freeze the value where it is, without gravity, while the raw
        // value reads 0.
        if (positive && negative)
        {
        }
        else if (positive)
        {
            // Snapping uses up this frame: the value becomes 0 and starts growing on the next
            // update, though the raw value is 1 at once.
            if (snap && m_Value < 0.0f)
            {
                m_Value = 0.0f;
            }
            else
            {
                // From -0.5 with sensitivity and gravity 3 and a 0.1 s step, the first addition
                // gives -0.2 and the second 0.1, so gravity may carry the value past 0.
                m_Value += deltaTime * sensitivity;
                // Moving back from the other side also has gravity on its side.
                if (m_Value < 0.0f)
                    m_Value += deltaTime * gravity;
            }
            // Written as a negation so that a NaN value also ends up at 1.
            if (!(m_Value < 1.0f))
                m_Value = 1.0f;
            m_RawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && m_Value > 0.0f)
            {
                m_Value = 0.0f;
            }
            else
            {
                m_Value -= deltaTime * sensitivity;
                if (m_Value > 0.0f)
                    m_Value -= deltaTime * gravity;
            }
            if (!(m_Value > -1.0f))
                m_Value = -1.0f;
            m_RawValue = -1.0f;
        }
        else
        {
            // The raw value is already 0 here while the smoothed one is still falling back.
            ApplyGravity(deltaTime);
        }
    }

    // Only m_Value is turned back at the top of the next update; the raw value needs no such step
    // because each of the three branches assigns it afresh.
    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

void InputAxis::ClampSettings()
{
    // Gravity or sensitivity below 0 would push a key axis away from rest without bound, a dead
    // zone outside [0, 1) gives values at rest or divides by zero, and infinities turn into NaN
    // in a frame with no time step.
    gravity = Clamped(gravity, kDefaultGravity, 0.0f, FLT_MAX);
    // The upper limit keeps the divisor 1 - dead in Update above zero.
    dead = Clamped(dead, kDefaultDead, 0.0f, kMaximumDead);
    sensitivity = Clamped(sensitivity, kDefaultSensitivity, 0.0f, FLT_MAX);
    if (joyNum < 0)
        joyNum = 0;
    if (joyNum > kMaxJoystickNumber)
        joyNum = kMaxJoystickNumber;
}

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the stored layout. With empty strings it comes to seven
    // 4-byte lengths, three floats, two padded flags and three integers: 28 + 12 + 4 + 12 = 56,
    // which kMinimumStoredSize has to match.
    transfer.SetVersion(3);
    TRANSFER(m_Name);
    TRANSFER(descriptiveName);
    TRANSFER(descriptiveNegativeName);
    TransferKeyName(transfer, negativeButton, "negativeButton");
    TransferKeyName(transfer, positiveButton, "positiveButton");
    TransferKeyName(transfer, altNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, altPositiveButton, "altPositiveButton");
    TRANSFER(gravity);
    TRANSFER(dead);
    TRANSFER_WITH_FLAGS(sensitivity, kInputSettingMetaFlag);
    TRANSFER(snap);
    TRANSFER(invert);
    // Pads the two one-byte flags so that type starts on an aligned offset.
    transfer.Align();
    TRANSFER_WITH_FLAGS(type, kInputSettingMetaFlag);
    TRANSFER(axis);
    TRANSFER(joyNum);
    // Reading fills m_Name directly and bypasses SetName, so without this the axis would keep its
    // old hash and lookups by name would miss it.
    if constexpr (TransferFunction::IsReading())
        m_NameHash = HashName(m_Name.c_str());
}

// The template body is visible only in this source, so each transfer kind used elsewhere needs its
// instantiation here.
template void InputAxis::Transfer(BinaryWriteTransfer&);
template void InputAxis::Transfer(BinaryReadTransfer&);
template void InputAxis::Transfer(InstanceIdRemapTransfer&);
template void InputAxis::Transfer(TypeTreeBuildTransfer&);
template void InputAxis::Transfer(SwappedBinaryReadTransfer&);
template void InputAxis::Transfer(TypeTreeConvertingRead&);
