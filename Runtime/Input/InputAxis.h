#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstddef>
#include <cstdint>

// The input manager's named virtual axes that scripts read by name.

class InputManager;

// Kept in built type trees; no transfer kind reads it.
constexpr uint32_t kInputSettingMetaFlag = 0x800;

// One named virtual axis: turns keys, mouse movement or a joystick axis into a value, smoothed for
// keys, that scripts read by name. Several axes may share a name; the input manager then answers
// with the strongest of them. Owned by the input manager's axis list. Main thread.
class InputAxis
{
public:
    enum Type : int32_t
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    // The highest joystick row an axis can name (0 is all joysticks combined).
    static constexpr int32_t kMaxJoystickNumber = 11;
    // Stored defaults, also what a NaN read from data turns into.
    static constexpr float kDefaultGravity = 0.0f;
    static constexpr float kDefaultDead = 0.001f;
    static constexpr float kDefaultSensitivity = 0.1f;

    static const char* GetTypeString() { return "InputAxis"; }
    // The stored form of an axis with empty strings takes 56 bytes; stored counts are checked
    // against it before the list is sized.
    static constexpr uint64_t kMinimumStoredSize = 56;

    InputAxis() : InputAxis("") {}
    explicit InputAxis(const char* name);
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;
    InputAxis(InputAxis&&) noexcept = default;
    InputAxis& operator=(InputAxis&&) noexcept = default;
    virtual ~InputAxis() = default;

    // Four keys that push toward +1 and -1, sensitivity and gravity 3, snap on.
    static InputAxis MakeKeyAxis(const char* name, int32_t positive, int32_t negative, int32_t altPositive,
                                 int32_t altNegative);
    // A button: the two positive keys, sensitivity and gravity 1000, snap off.
    static InputAxis MakeButtonAxis(const char* name, int32_t positive, int32_t altPositive);
    // Mouse movement along axis (0 x, 1 y, 2 scroll wheel): dead 0, sensitivity 0.1.
    static InputAxis MakeMouseAxis(const char* name, int32_t axis);
    // Joystick axis of all joysticks combined: gravity 0, dead 0.19, sensitivity 1.
    static InputAxis MakeJoystickAxis(const char* name, int32_t axis);

    // One frame of the axis from the manager's key, mouse and joystick state; deltaTime is the
    // frame's scaled step.
    virtual void Update(const InputManager& input, float deltaTime);
    // Lets a key axis that no key holds fall back toward 0 at gravity units per second.
    void ApplyGravity(float deltaTime);
    // Loaded settings into the ranges the update can work with: dead zone 0 to just below 1,
    // gravity and sensitivity 0 to the largest float, joystick 0 to 11. A NaN takes the default.
    void ClampSettings();

    // Keys are stored by name. Instantiated for the six transfer kinds in InputAxis.cpp.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name);
    uint32_t GetNameHash() const { return m_NameHash; }
    // True when the name is exactly this text (hash first, then every byte).
    bool HasName(const char* name, size_t length, uint32_t hash) const;

    float GetValue() const { return m_Value; }
    // The raw key state (-1, 0, 1) of key axes; the processed value of the others.
    float GetValueRaw() const { return type == kKeyOrMouseButton ? m_RawValue : m_Value; }
    void ResetValue() { m_Value = 0.0f; }

    // The fields in their fixed order; the settings are public, the name and the values change
    // only through the operations above.
private:
    core::string m_Name;
    uint32_t m_NameHash;

public:
    core::string descriptiveName;
    core::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kKeyOrMouseButton;

private:
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;

public:
    int32_t axis = 0;
    float gravity = kDefaultGravity;
    float dead = kDefaultDead;
    float sensitivity = kDefaultSensitivity;
    bool snap = false;
    bool invert = false;
};
