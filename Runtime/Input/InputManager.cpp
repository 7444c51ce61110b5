/*
 * Turns raw key, mouse and joystick state into the values of named axes. The setters write key
 * bits and a joystick table, Update folds the joystick rows into row 0 and then advances the axes,
 * and the queries search the axis list by name. Several axes may share one name, such as the
 * keyboard and joystick "Horizontal", so the value queries weigh the whole list. EndFrame has to
 * run after the frame's queries, because it wipes the bits that tell what changed in the frame.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Input/HashName.h"
#include "Runtime/Misc/TimeManager.h"

#include <cmath>
#include <cstring>

InputManager::InputManager(MemoryLabel label) : GlobalGameManager(label)
{
    MakeDefaultAxes();
}

void InputManager::InitializeClass()
{
    InitializeKeyNameMap();
}

void InputManager::CleanupClass()
{
    CleanupKeyNameMap();
}

void InputManager::CheckConsistency()
{
    for (InputAxis& axis : m_Axes)
        axis.ClampSettings();
    // Keys held before a load count again only after a new down event, since the held bits are
    // cleared too.
    ResetInputAxes();
}

void InputManager::ResetToDefaults()
{
    // MakeDefaultAxes appends, so without this clear a reset would leave the old axes in front of
    // the 18 defaults.
    m_Axes.clear();
    m_CompositionString = "";
    MakeDefaultAxes();
}

// Needs no key-name map: StringToKey falls back to the name table while the map does not exist.
// Names repeat on purpose of the lookup, which combines same-named axes, so "Fire1" answers to the
// keyboard, the mouse and a joystick button alike.
void InputManager::MakeDefaultAxes()
{
    // 15 axes are appended here and 3 by AppendSubmitCancelAxes.
    m_Axes.reserve(m_Axes.size() + 18);
    m_Axes.push_back(InputAxis::MakeKeyAxis("Horizontal", StringToKey("right"), StringToKey("left"), StringToKey("d"),
                                            StringToKey("a")));
    m_Axes.push_back(InputAxis::MakeKeyAxis("Vertical", StringToKey("up"), StringToKey("down"), StringToKey("w"),
                                            StringToKey("s")));
    m_Axes.push_back(InputAxis::MakeButtonAxis("Fire1", StringToKey("left ctrl"), StringToKey("mouse 0")));
    m_Axes.push_back(InputAxis::MakeButtonAxis("Fire2", StringToKey("left alt"), StringToKey("mouse 1")));
    m_Axes.push_back(InputAxis::MakeButtonAxis("Fire3", StringToKey("left shift"), StringToKey("mouse 2")));
    m_Axes.push_back(InputAxis::MakeButtonAxis("Jump", StringToKey("space"), 0));
    m_Axes.push_back(InputAxis::MakeMouseAxis("Mouse X", 0));
    m_Axes.push_back(InputAxis::MakeMouseAxis("Mouse Y", 1));
    m_Axes.push_back(InputAxis::MakeMouseAxis("Mouse ScrollWheel", 2));
    m_Axes.push_back(InputAxis::MakeJoystickAxis("Horizontal", 0));
    InputAxis vertical = InputAxis::MakeJoystickAxis("Vertical", 1);
    // Joysticks report up as negative.
    vertical.invert = true;
    m_Axes.push_back(vertical);
    m_Axes.push_back(InputAxis::MakeButtonAxis("Fire1", StringToKey("joystick button 0"), 0));
    m_Axes.push_back(InputAxis::MakeButtonAxis("Fire2", StringToKey("joystick button 1"), 0));
    m_Axes.push_back(InputAxis::MakeButtonAxis("Fire3", StringToKey("joystick button 2"), 0));
    m_Axes.push_back(InputAxis::MakeButtonAxis("Jump", StringToKey("joystick button 3"), 0));
    AppendSubmitCancelAxes();
}

void InputManager::AppendSubmitCancelAxes()
{
    m_Axes.push_back(InputAxis::MakeButtonAxis("Submit", StringToKey("return"), StringToKey("joystick button 0")));
    m_Axes.push_back(InputAxis::MakeButtonAxis("Submit", StringToKey("enter"), StringToKey("space")));
    m_Axes.push_back(InputAxis::MakeButtonAxis("Cancel", StringToKey("escape"), StringToKey("joystick button 1")));
}

void InputManager::Update()
{
    // Row 0: per axis, the value of largest magnitude over all joysticks; the lowest row wins ties.
    float* combined = m_JoystickAxes[0];
    // Row 0 is rebuilt from zero, so a value stored there through SetJoystickAxis lasts only until
    // the next Update.
    for (int i = 0; i < kJoystickAxisCount; ++i)
        combined[i] = 0.0f;
    for (int row = 1; row < kJoystickRowCount; ++row)
    {
        for (int i = 0; i < kJoystickAxisCount; ++i)
        {
            // Magnitudes are compared but the signed value is kept: 0.5, -0.8 and 0.8 in rows 1 to
            // 3 combine to -0.8.
            if (std::fabs(m_JoystickAxes[row][i]) > std::fabs(combined[i]))
                combined[i] = m_JoystickAxes[row][i];
        }
    }

    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetActiveTime().deltaTime : 0.0f;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::EndFrame()
{
    // The bits are cleared before the pressed keys are released. SetKeyState sets the up bits of
    // those keys, and they must survive into the next frame; clearing afterwards would lose the
    // release.
    std::memset(m_KeyDownThisFrame, 0, sizeof(m_KeyDownThisFrame));
    std::memset(m_KeyUpThisFrame, 0, sizeof(m_KeyUpThisFrame));
    m_MouseDelta = {};
    m_MouseScrollDelta = {};
    // A key pressed twice in the frame is listed twice; its second release finds the held bit
    // clear and changes nothing.
    for (int key : m_PressedKeys)
        SetKeyState(key, false);
    m_PressedKeys.clear();
}

void InputManager::PressKey(int key)
{
    // Checked here as well as in SetKeyState, so that an ignored code does not enter
    // m_PressedKeys.
    if (key <= 0 || key >= kKeyCodeCount)
        return;
    // A key that is already held gets no new down bit, yet EndFrame still lets it go.
    SetKeyState(key, true);
    m_PressedKeys.push_back(key);
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    // Held keys are forgotten without an up bit, so GetKeyUp does not report them. The mouse
    // position is left as it was.
    std::memset(m_KeyHeld, 0, sizeof(m_KeyHeld));
    std::memset(m_KeyDownThisFrame, 0, sizeof(m_KeyDownThisFrame));
    std::memset(m_KeyUpThisFrame, 0, sizeof(m_KeyUpThisFrame));
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    m_PressedKeys.clear();
    m_MouseDelta = {};
    m_MouseScrollDelta = {};
}

void InputManager::SetKeyState(int key, bool down)
{
    if (key <= 0 || key >= kKeyCodeCount)
        return;
    // Each word holds 32 keys: key 323 is bit 3 of word 10, as 10 * 32 + 3 = 323.
    const uint32_t bit = 1u << (key & 31);
    uint32_t& held = m_KeyHeld[key >> 5];
    if (down)
    {
        // Only a change of state sets a per-frame bit, so repeated down events for a held key do
        // not count as new presses. A key that goes down and up within one frame ends with both
        // per-frame bits set and the held bit clear, which is why GetKey tests the down bit too.
        if ((held & bit) == 0)
            m_KeyDownThisFrame[key >> 5] |= bit;
        held |= bit;
    }
    else
    {
        if ((held & bit) != 0)
            m_KeyUpThisFrame[key >> 5] |= bit;
        held &= ~bit;
    }
}

float InputManager::GetJoystickAxis(int row, int index) const
{
    if (row < 0 || row >= kJoystickRowCount || index < 0 || index >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickAxes[row][index];
}

void InputManager::SetJoystickAxis(int row, int index, float value)
{
    if (row < 0 || row >= kJoystickRowCount || index < 0 || index >= kJoystickAxisCount)
        return;
    m_JoystickAxes[row][index] = value;
}

// Shared search of GetAxis and GetAxisRaw; value picks which number is read from a matching axis.
// The name must be a terminated string. The sign survives: same-named axes at 0.3 and -0.7 give
// -0.7.
template <class Value>
float InputManager::StrongestAxisValue(const char* name, Value value) const
{
    // Length and hash are computed once and handed to HasName for each axis.
    const size_t length = std::strlen(name);
    const uint32_t hash = HashName(name);
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!axis.HasName(name, length, hash))
            continue;
        const float candidate = value(axis);
        if (std::fabs(candidate) > std::fabs(result))
            result = candidate;
    }
    return result;
}

float InputManager::GetAxis(const char* name) const
{
    return StrongestAxisValue(name, [](const InputAxis& axis) { return axis.GetValue(); });
}

float InputManager::GetAxisRaw(const char* name) const
{
    return StrongestAxisValue(name, [](const InputAxis& axis) { return axis.GetValueRaw(); });
}

bool InputManager::GetButtonDown(const char* name) const
{
    const size_t length = std::strlen(name);
    const uint32_t hash = HashName(name);
    for (const InputAxis& axis : m_Axes)
    {
        // Mouse movement and joystick axes are passed over even when their name matches.
        if (axis.type != InputAxis::kKeyOrMouseButton || !axis.HasName(name, length, hash))
            continue;
        // Reads the key bits and not the axis value, so the answer does not wait for Update. An
        // unbound slot with code 0 cannot match, because TestBit rejects 0.
        if (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) ||
            GetKeyDown(axis.altPositiveButton) || GetKeyDown(axis.altNegativeButton))
            return true;
    }
    return false;
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER_WITH_FLAGS(m_Axes, kInputSettingMetaFlag);
    // Settings written before the submit and cancel axes existed gain them.
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Comes after m_Axes has been transferred, so the three axes land behind the loaded ones.
        if (transfer.IsVersionAtMost(1))
            AppendSubmitCancelAxes();
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(InputManager)

InputManager* GetInputManager()
{
    return static_cast<InputManager*>(GetGlobalManager(kManagerInputManager));
}
