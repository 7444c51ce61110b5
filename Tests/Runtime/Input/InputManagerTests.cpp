/*
 * Drives an InputManager through simulated frames and checks what scripts would read from it, then
 * checks how its settings are stored, loaded and repaired. The frame tests share one clock through
 * the global time manager slot: events are set first, then the clock and the input manager are
 * updated, values are read, and EndFrame closes the frame. The storage tests build the expected
 * bytes by hand, so writer and reader are each compared with an independent form and not merely
 * with one another. A stand-alone class with the older layout supplies the data for the upgrade
 * test.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Input/HashName.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// The initializer runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of it, and the pointer exists just to give the call a place to run.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

// Looks a key up by name and fails the test when the name is unknown. Code 0 means no key, and
// setting it has no effect, so a misspelled name would otherwise show up as a puzzling axis value.
// EXPECT is used because ASSERT cannot return from a function with a result.
int Key(const char* name)
{
    const int code = StringToKey(name);
    EXPECT_NE(code, 0) << name;
    return code;
}

// Frames at exactly 60 per second: the time manager in slot 7 records at 60 frames per second, so
// every frame's step is 1/60 s times the time scale, whatever the wall clock does.
class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGlobalManager(kManagerTimeManager, &m_Time);
        m_Time.ResetTime(true);
        m_Time.SetCaptureFramerate(60);
    }
    // Empties the slot while m_Time still exists. GoogleTest destroys the fixture after TearDown,
    // so the slot would otherwise point at a dead object.
    void TearDown() override { SetGlobalManager(kManagerTimeManager, nullptr); }

    // One frame as the player loop runs it: time, axes, then (after the caller's events were seen)
    // the end of the frame. Answers the axis value scripts would read in that frame.
    float Frame(InputManager& input, const char* axis)
    {
        // The clock goes first so that the axes move by this frame's step. EndFrame must come
        // after the read of any per-frame state: it clears key transitions and mouse deltas. Axis
        // values outlast it, so tests may still call GetAxis and GetAxisRaw once Frame has
        // returned.
        m_Time.Update();
        input.Update();
        const float value = input.GetAxis(axis);
        input.EndFrame();
        return value;
    }

    // GoogleTest builds a new fixture for each test, so time scale changes do not carry over to
    // the next one.
    TimeManager m_Time{kMemDefault};
};

// The type is needed as well as the name because the default table holds "Horizontal" once for
// keys and once for a stick. The result points into the manager's own vector: it is null when
// nothing matches, and it dangles as soon as the list grows or is reset.
const InputAxis* FindAxis(const InputManager& input, const char* name, int type)
{
    for (const InputAxis& axis : input.GetAxes())
    {
        if (axis.GetName() == name && axis.type == type)
            return &axis;
    }
    return nullptr;
}

// --- Stored bytes, built by hand in either byte order ---

struct Bytes
{
    explicit Bytes(bool bigEndian = false) : big(bigEndian) {}

    void U32(uint32_t value)
    {
        // For 0x01020304 the shifts are 0, 8, 16, 24 in little-endian order, giving 04 03 02 01,
        // and 24, 16, 8, 0 in big-endian order, giving 01 02 03 04. The result does not depend on
        // the host's byte order.
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(value >> (big ? 24 - 8 * i : 8 * i)));
    }
    void Int(int32_t value) { U32(uint32_t(value)); }
    void Float(float value)
    {
        // Copies the bit pattern, so NaN and infinity can be stored too; a pointer cast would
        // break the aliasing rules.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }
    void Byte(uint8_t value) { data.push_back(value); }
    void Align()
    {
        // Pads to a multiple of 4 counted from the start of data, so the buffer has to begin at
        // offset 0 of the stored object. A size of 5 gains three zero bytes, a size of 8 gains
        // none.
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    void String(std::string_view text)
    {
        // The length excludes the padding, and there is no terminator. "Fire1" takes 4 + 5 + 3 =
        // 12 bytes, and an empty string is just its 4-byte length. Taking a string_view lets a
        // zero byte inside the text through.
        Int(int32_t(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        Align();
    }

    // Affects whole 32-bit values; single bytes and string characters are the same in both orders.
    bool big;
    std::vector<uint8_t> data;
};

// One axis in stored form, with keys as names. The tests fill it by position, so the member order
// matters: negative comes before positive, and the descriptive names come last although they are
// stored second and third. The defaults let a test give just a name.
struct StoredAxis
{
    std::string name;
    std::string negative, positive, altNegative, altPositive;
    float gravity = 0.0f, dead = 0.001f, sensitivity = 0.1f;
    bool snap = false, invert = false;
    int32_t type = 0, axis = 0, joyNum = 0;
    std::string descriptive = "", descriptiveNegative = "";
};

// The order of these calls is the stored layout and has to change together with it. The smallest
// axis has seven empty strings (28 bytes), three floats (12), two flags with padding (4) and three
// integers (12), 56 bytes in all.
void PutAxis(Bytes& out, const StoredAxis& a)
{
    out.String(a.name);
    out.String(a.descriptive);
    out.String(a.descriptiveNegative);
    out.String(a.negative);
    out.String(a.positive);
    out.String(a.altNegative);
    out.String(a.altPositive);
    out.Float(a.gravity);
    out.Float(a.dead);
    out.Float(a.sensitivity);
    // The two flags take one byte each and are padded together, not separately, so the type starts
    // 4 bytes after snap.
    out.Byte(a.snap);
    out.Byte(a.invert);
    out.Align();
    out.Int(a.type);
    out.Int(a.axis);
    out.Int(a.joyNum);
}

std::vector<uint8_t> ManagerBytes(const std::vector<StoredAxis>& axes, bool bigEndian = false)
{
    Bytes out(bigEndian);
    out.Int(int32_t(axes.size()));
    for (const StoredAxis& axis : axes)
        PutAxis(out, axis);
    return out.data;
}

// Reads stored settings and runs the after-load repair, as the manager loader does. Answers
// whether the read stayed inside the data.
template <bool kSwap = false>
bool Load(InputManager& manager, const std::vector<uint8_t>& bytes)
{
    // The reader works on this buffer, so it is a named local that lives until the read is
    // finished.
    const dynamic_array<uint8_t> data = ToArray(bytes);
    MemoryCacheReader reader(data);
    StreamedBinaryRead<kSwap> read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size());
    // The template flag must agree with the bytes passed in: bytes built with bigEndian set go
    // with Load<true>, the others with Load<false>.
    if constexpr (kSwap)
        static_cast<Object&>(manager).TransferReadSwapped(read);
    else
        static_cast<Object&>(manager).TransferRead(read);
    // Runs even after a failed read, so the corrupt inputs below also go through the repair. It
    // clamps the fields and clears the input state.
    manager.CheckConsistency();
    return !read.IsCorrupted();
}

using ObjectTransferTesting::BuildTree;
using ObjectTransferTesting::Write;

// Reads data by means of the tree that describes the layout it was written in, which may be older
// than the manager's own. Unlike Load it does not call CheckConsistency, so what the tests see
// afterwards is the work of the read alone.
void ConvertingRead(Object& object, const dynamic_array<uint8_t>& data, const TypeTree& tree)
{
    MemoryCacheReader reader(data);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size(), TypeTreeIterator(&tree, 0));
    object.TransferSafeRead(read);
    EXPECT_FALSE(read.IsCorrupted());
}

// The settings as they were stored before the submit and cancel axes: the same axes, layout
// version 1.
class InputManagerVersionOne : public GlobalGameManager
{
    // Uses 13, the same class number under which the class table holds InputManager, so the older
    // data stands for the same kind of object.
    MIREL_DECLARE_OBJECT_CLASS(InputManagerVersionOne, GlobalGameManager, 13)

public:
    explicit InputManagerVersionOne(MemoryLabel label) : GlobalGameManager(label) {}
    // Has the same field name as the current layout, so the two layouts differ in version and not
    // in where the axes are found.
    std::vector<InputAxis> m_Axes;
};
} // namespace

template <class TransferFunction>
void InputManagerVersionOne::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The current manager writes version 2. This lower number is what tells the converting read to
    // add the newer axes.
    transfer.SetVersion(1);
    TRANSFER_WITH_FLAGS(m_Axes, kInputSettingMetaFlag);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(InputManagerVersionOne)

namespace
{
TEST_F(InputManagerTest, IsAProducibleGlobalManagerInSlotOne)
{
    const ClassRecord* record = FindClassRecord(13);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "InputManager");
    EXPECT_EQ(record->size, int32_t(sizeof(InputManager)));
    EXPECT_EQ(GetSuperClassId(13), 6);
    Object* object = ProduceObject(13, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetDynamicClassID(), 13);
    EXPECT_STREQ(object->GetName(), "InputManager");

    // Relies on the slot being empty at the start; a test that left its own manager registered
    // would fail here.
    EXPECT_EQ(GetInputManager(), nullptr);
    SetGlobalManager(kManagerInputManager, object);
    EXPECT_EQ(GetInputManager(), static_cast<InputManager*>(object));
    // Destroying the object must also empty its slot, or GetInputManager would go on returning a
    // dead pointer.
    DestroySingleObject(object);
    EXPECT_EQ(GetInputManager(), nullptr);
}

TEST_F(InputManagerTest, ConstructionAndResetToDefaultsGiveTheDefaultAxes)
{
    // Lists positive before negative, the reverse of StoredAxis, so rows cannot be copied from one
    // to the other unchanged.
    struct Row
    {
        const char* name;
        int type;
        const char *positive, *negative, *altPositive, *altNegative;
        float gravity, dead, sensitivity;
        bool snap, invert;
        int axis;
    };
    // The rows are in list order, and that order is relied on elsewhere: other tests take index 0
    // for the horizontal keys and index 9 for the horizontal stick, and GetAxis settles ties by
    // it.
    const Row rows[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
        {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
        {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
        {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
        {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
        {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
        {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0},
        {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0},
    };
    InputManager input(kMemDefault);
    // The first pass checks the constructor's axes. The changes at its end are undone by
    // ResetToDefaults, and the second pass checks that result against the same rows.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        const std::vector<InputAxis>& axes = input.GetAxes();
        // An assertion, because the loop below indexes rows by the manager's count.
        ASSERT_EQ(axes.size(), std::size(rows));
        for (size_t i = 0; i < axes.size(); ++i)
        {
            SCOPED_TRACE(i);
            const InputAxis& a = axes[i];
            const Row& r = rows[i];
            EXPECT_EQ(a.GetName(), r.name);
            // The hash has to follow the name. After the first pass it also shows that the hash of
            // "Steer" did not survive the reset.
            EXPECT_EQ(a.GetNameHash(), HashName(r.name));
            EXPECT_EQ(a.descriptiveName, "");
            EXPECT_EQ(a.descriptiveNegativeName, "");
            EXPECT_EQ(a.type, r.type);
            EXPECT_STREQ(KeyToString(a.positiveButton), r.positive);
            EXPECT_STREQ(KeyToString(a.negativeButton), r.negative);
            EXPECT_STREQ(KeyToString(a.altPositiveButton), r.altPositive);
            EXPECT_STREQ(KeyToString(a.altNegativeButton), r.altNegative);
            EXPECT_EQ(a.gravity, r.gravity);
            EXPECT_EQ(a.dead, r.dead);
            EXPECT_EQ(a.sensitivity, r.sensitivity);
            EXPECT_EQ(a.snap, r.snap);
            EXPECT_EQ(a.invert, r.invert);
            EXPECT_EQ(a.axis, r.axis);
            EXPECT_EQ(a.joyNum, 0);
            EXPECT_EQ(a.GetValue(), 0.0f);
        }
        EXPECT_EQ(input.GetCompositionString(), "");
        EXPECT_FALSE(input.GetTextFieldInput());
        EXPECT_FALSE(input.GetQuitRequested());
        EXPECT_TRUE(input.GetMouseFromTouches());

        // Changed and extended axes go back to the table.
        input.GetAxes()[0].SetName("Steer");
        input.GetAxes().push_back(InputAxis("Extra"));
        input.ResetToDefaults();
    }
}

// The step is sensitivity 3 times 1/60 s, that is 0.05 per frame, so the axis needs 20 frames from
// 0 to 1. Gravity is also 3, so the way back takes just as long.
TEST_F(InputManagerTest, KeyAxisRisesFallsAndSnapsAtSixtyFramesPerSecond)
{
    InputManager input(kMemDefault);
    const int right = Key("right");
    const int left = Key("left");
    // The time manager's first frame after a reset sets its clock going; nothing is held yet.
    EXPECT_EQ(Frame(input, "Horizontal"), 0.0f);

    input.SetKeyState(right, true);
    for (int frame = 1; frame <= 20; ++frame)
    {
        const float value = Frame(input, "Horizontal");
        if (frame < 20)
        {
            EXPECT_NEAR(value, 0.05f * float(frame), 1e-5f) << frame;
        }
        else
        {
            // Compared exactly: the ramp has to end on 1 itself with no rounding residue from
            // twenty float steps, and the extra frame after the loop shows that it stays there.
            EXPECT_EQ(value, 1.0f);
        }
        // The raw value follows the key at once, while the smoothed value is still climbing.
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    }
    EXPECT_EQ(Frame(input, "Horizontal"), 1.0f);

    input.SetKeyState(right, false);
    for (int frame = 1; frame <= 20; ++frame)
        EXPECT_NEAR(Frame(input, "Horizontal"), 1.0f - 0.05f * float(frame), 1e-5f) << frame;
    EXPECT_EQ(Frame(input, "Horizontal"), 0.0f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);

    // Positive, then straight over to the other side: snapped to 0 in that frame, moving from the next.
    input.SetKeyState(right, true);
    // Six frames bring the axis to about 0.3, far enough from 0 that the snap cannot be mistaken
    // for an ordinary step, which would leave 0.25 or more or less.
    for (int frame = 0; frame < 6; ++frame)
        Frame(input, "Horizontal");
    input.SetKeyState(right, false);
    input.SetKeyState(left, true);
    EXPECT_EQ(Frame(input, "Horizontal"), 0.0f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_NEAR(Frame(input, "Horizontal"), -0.05f, 1e-6f);

    // Both directions held: the value stays, the raw value is 0.
    input.SetKeyState(right, true);
    // Read before the frame runs, so it holds the -0.05 reached above. Opposite keys cancel, and
    // neither sensitivity nor gravity may move the value.
    const float held = input.GetAxis("Horizontal");
    EXPECT_EQ(Frame(input, "Horizontal"), held);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, KeyAxisWithoutSnapMovesBackWithSensitivityAndGravity)
{
    InputManager input(kMemDefault);
    // The reference points into the manager's list and stays good because this test neither grows
    // nor resets the list.
    InputAxis& axis = input.GetAxes()[0];
    axis.snap = false;
    axis.sensitivity = 2.0f;
    axis.gravity = 1.0f;
    Frame(input, "Horizontal");
    input.SetKeyState(Key("left"), true);
    // At sensitivity 2 each frame moves 2/60, so 30 frames are just enough to reach -1.
    for (int frame = 0; frame < 30; ++frame)
        Frame(input, "Horizontal");
    EXPECT_EQ(input.GetAxis("Horizontal"), -1.0f);
    input.SetKeyState(Key("left"), false);
    // "d" is the alternate positive key, so the way back also covers the second key of the pair.
    // One step of 3/60 = 0.05 takes the axis from -1 to -0.95.
    input.SetKeyState(Key("d"), true);
    // Below 0, sensitivity and gravity both pull toward +1: 3 units per second.
    EXPECT_NEAR(Frame(input, "Horizontal"), -1.0f + 3.0f / 60.0f, 1e-5f);
}

TEST_F(InputManagerTest, AButtonPressedAndReleasedWithinOneFrameCountsInThatFrame)
{
    InputManager input(kMemDefault);
    Frame(input, "Fire1");
    const int mouse0 = kKeyMouseButton0;
    input.SetKeyState(mouse0, true);
    input.SetKeyState(mouse0, false);
    // The frame is written out here because the down and up flags must be asked for before
    // EndFrame clears them.
    m_Time.Update();
    input.Update();
    // The button is up again by the time Update runs, so the axis has to go by the press seen in
    // this frame. At sensitivity 1000 the step is about 16.7, which is limited to 1.
    EXPECT_EQ(input.GetAxis("Fire1"), 1.0f);
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    // Reads as held although it has been released, because it went down in this frame. A fast
    // click would otherwise be lost to code that polls the held state.
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_FALSE(input.GetButtonDown("Fire2"));
    input.EndFrame();
    // Gravity 1000 brings it back in the next frame.
    EXPECT_EQ(Frame(input, "Fire1"), 0.0f);
    EXPECT_FALSE(input.GetButtonDown("Fire1"));
    EXPECT_FALSE(input.GetMouseButton(0));
}

// A key reported only as pressed (a host keyboard's Escape): down and held in its frame, so the
// "Cancel" button goes down there, and up in the next; a code outside the table is no key.
TEST_F(InputManagerTest, APressedKeyIsDownInItsFrameAndUpInTheNext)
{
    InputManager input(kMemDefault);
    const int escape = Key("escape");
    input.PressKey(escape);
    m_Time.Update();
    input.Update();
    EXPECT_TRUE(input.GetKeyDown(escape));
    EXPECT_TRUE(input.GetKey(escape));
    EXPECT_FALSE(input.GetKeyUp(escape));
    EXPECT_TRUE(input.GetButtonDown("Cancel"));
    // No release was ever reported, so it is the end of the frame that lets the key go, and the
    // release is then visible through the whole next frame.
    input.EndFrame();
    m_Time.Update();
    input.Update();
    EXPECT_FALSE(input.GetKeyDown(escape));
    EXPECT_FALSE(input.GetKey(escape));
    EXPECT_TRUE(input.GetKeyUp(escape));
    EXPECT_FALSE(input.GetButtonDown("Cancel"));
    input.EndFrame();
    // The second EndFrame clears the release, so it is seen in exactly one frame.
    EXPECT_FALSE(input.GetKeyUp(escape));
    for (int code : {0, -1, 570})
    {
        input.PressKey(code);
        EXPECT_FALSE(input.GetKey(code)) << code;
    }
    input.EndFrame();
}

TEST_F(InputManagerTest, KeyStatesAndTheirQueries)
{
    InputManager input(kMemDefault);
    const int space = Key("space");
    // Key queries answer straight after the event; no Update is needed between the two.
    input.SetKeyState(space, true);
    EXPECT_TRUE(input.GetKey(space));
    EXPECT_TRUE(input.GetKeyDown(space));
    EXPECT_TRUE(input.GetKeyDown("space"));
    // Key names are case sensitive.
    EXPECT_FALSE(input.GetKeyDown("Space"));
    EXPECT_FALSE(input.GetKeyUp(space));
    input.EndFrame();
    // A repeated press of a held key is no new press.
    input.SetKeyState(space, true);
    EXPECT_TRUE(input.GetKey(space));
    EXPECT_FALSE(input.GetKeyDown(space));
    input.SetKeyState(space, false);
    EXPECT_FALSE(input.GetKey(space));
    EXPECT_TRUE(input.GetKeyUp(space));
    input.EndFrame();
    // Releasing a key that is not held is no release.
    input.SetKeyState(space, false);
    EXPECT_FALSE(input.GetKeyUp(space));

    // Code 0 is no key, and codes outside the table go nowhere.
    for (int code : {0, -1, 570, 575, 576, 100000})
    {
        input.SetKeyState(code, true);
        EXPECT_FALSE(input.GetKey(code)) << code;
        EXPECT_FALSE(input.GetKeyDown(code)) << code;
    }
    // An axis with unset keys never reads as pressed.
    EXPECT_FALSE(input.GetButtonDown("Jump"));

    // Mouse buttons 0 ... 6 are codes 323 ... 329; others are no button.
    input.SetKeyState(kKeyMouseButton0 + 6, true);
    EXPECT_TRUE(input.GetMouseButton(6));
    EXPECT_TRUE(input.GetMouseButtonDown(6));
    // The button number itself has to be checked: merely adding it to 323 would turn -1 into code
    // 322 and 7 into code 330, neither of which is a mouse button.
    for (int button : {-1, 7, 20})
        EXPECT_FALSE(input.GetMouseButton(button)) << button;
}

TEST_F(InputManagerTest, GetAxisAnswersTheStrongestAxisOfThatExactName)
{
    InputManager input(kMemDefault);
    Frame(input, "Horizontal");
    input.SetKeyState(Key("right"), true);
    for (int frame = 0; frame < 10; ++frame)
        Frame(input, "Horizontal");
    // Both pointers are used to the end of the test, which is possible because the axis list is
    // not changed in it.
    const InputAxis* keys = FindAxis(input, "Horizontal", 0);
    const InputAxis* stick = FindAxis(input, "Horizontal", 2);
    ASSERT_TRUE(keys && stick);
    EXPECT_NEAR(keys->GetValue(), 0.5f, 1e-5f);

    // Stick at -0.838: (0.838 - 0.19) / 0.81 = 0.8 to the left.
    input.SetJoystickAxis(1, 0, -0.838f);
    Frame(input, "Horizontal");
    EXPECT_NEAR(stick->GetValue(), -0.8f, 1e-5f);
    EXPECT_NEAR(keys->GetValue(), 0.55f, 1e-5f);
    // This third held frame after the 0.5 brings the keys to 0.6, still weaker than the stick's
    // 0.8, so the stick's value is the answer with its sign kept.
    m_Time.Update();
    input.Update();
    EXPECT_EQ(input.GetAxis("Horizontal"), stick->GetValue());
    // Raw: the keys' 1 beats the stick's processed -0.8.
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    input.EndFrame();

    // A tie goes to the first axis in the list.
    for (int frame = 0; frame < 20; ++frame)
        Frame(input, "Horizontal");
    // Beyond the device range, so the stick is limited to -1 and has the same magnitude as the
    // keys' 1.
    input.SetJoystickAxis(1, 0, -1.5f);
    m_Time.Update();
    input.Update();
    EXPECT_EQ(keys->GetValue(), 1.0f);
    EXPECT_EQ(stick->GetValue(), -1.0f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);

    // Case, a trailing space and an empty name all miss; an unknown name reads as 0 and is not an
    // error.
    for (const char* name : {"horizontal", "Horizontal ", "", "Nothing"})
    {
        EXPECT_EQ(input.GetAxis(name), 0.0f) << name;
        EXPECT_EQ(input.GetAxisRaw(name), 0.0f) << name;
        EXPECT_FALSE(input.GetButtonDown(name)) << name;
    }
}

TEST_F(InputManagerTest, JoystickAxesApplyScaleClampAndDeadZone)
{
    struct Case { float value; float sensitivity; float expected; };
    // The value is scaled first and then measured against the dead zone, and what lies beyond it
    // is stretched back over the full range. So 0.1 x 3 = 0.3 gives 0.11 / 0.81, about 0.136,
    // whereas 0.1 unscaled stays 0. 0.4 x 3 = 1.2 ends at 1.
    const Case cases[] = {
        {0.1f, 1, 0.0f},
        {0.6f, 1, (0.6f - 0.19f) / (1.0f - 0.19f)},
        {-0.6f, 1, -((0.6f - 0.19f) / (1.0f - 0.19f))},
        {0.19f, 1, 0.0f},
        {-0.18f, 1, 0.0f},
        {1.5f, 1, 1.0f},
        {-1.5f, 1, -1.0f},
        {1.0f, 1, 1.0f},
        {0.4f, 3, 1.0f},
        {0.1f, 3, (0.3f - 0.19f) / (1.0f - 0.19f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " x " << c.sensitivity);
        InputManager input(kMemDefault);
        InputAxis& stick = input.GetAxes()[9];
        stick.sensitivity = c.sensitivity;
        // Joystick 4 is read from its own row, without going through the combined row 0.
        stick.joyNum = 4;
        input.SetJoystickAxis(4, 0, c.value);
        Frame(input, "Horizontal");
        EXPECT_NEAR(stick.GetValue(), c.expected, 1e-6f);
        // Sticks are not smoothed over time, so both values agree after a single frame.
        EXPECT_EQ(stick.GetValueRaw(), stick.GetValue());
    }

    // The default vertical stick is inverted: the device's +0.5 reads downward.
    InputManager input(kMemDefault);
    input.SetJoystickAxis(2, 1, 0.5f);
    // Repeated with one stored device value: if the inversion were written back into the table,
    // the sign would flip from frame to frame. Each frame must give -0.31 / 0.81, about -0.383.
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(input, "Vertical");
        const InputAxis* vertical = FindAxis(input, "Vertical", 2);
        EXPECT_NEAR(vertical->GetValue(), -(0.5f - 0.19f) / 0.81f, 1e-6f);
    }
    EXPECT_LT(input.GetAxis("Vertical"), 0.0f);
}

TEST_F(InputManagerTest, RowZeroCombinesEveryJoystickByMagnitude)
{
    InputManager input(kMemDefault);
    // Rows 3 and 5 tie in magnitude, and the lower row wins, so -0.7 is expected with its sign.
    // Row 11 and index 27 are the last ones the table has.
    input.SetJoystickAxis(3, 0, -0.7f);
    input.SetJoystickAxis(5, 0, 0.7f);
    input.SetJoystickAxis(11, 27, 0.25f);
    input.SetJoystickAxis(1, 27, -0.125f);
    // Whatever the platform wrote into row 0 is replaced.
    input.SetJoystickAxis(0, 5, 0.9f);
    input.Update();
    EXPECT_EQ(input.GetJoystickAxis(0, 0), -0.7f);
    EXPECT_EQ(input.GetJoystickAxis(0, 27), 0.25f);
    EXPECT_EQ(input.GetJoystickAxis(0, 5), 0.0f);
    EXPECT_EQ(input.GetJoystickAxis(3, 0), -0.7f);

    // Outside the table: reads 0, writes go nowhere.
    struct Cell { int row, index; };
    for (const Cell& cell : {Cell{-1, 0}, Cell{12, 0}, Cell{0, -1}, Cell{0, 28}, Cell{100000, 100000}})
    {
        input.SetJoystickAxis(cell.row, cell.index, 1.0f);
        EXPECT_EQ(input.GetJoystickAxis(cell.row, cell.index), 0.0f) << cell.row << " " << cell.index;
    }
    // Checks that no refused write landed in a neighbouring cell. With 28 values per row, a flat
    // index for row 0, index 28 would be row 1, index 0, which must still read 0.
    for (int row = 0; row < InputManager::kJoystickRowCount; ++row)
        EXPECT_EQ(input.GetJoystickAxis(row, 0), row == 0 || row == 3 ? -0.7f : row == 5 ? 0.7f : 0.0f) << row;
}

TEST_F(InputManagerTest, MouseAxesScaleTheFramesMovement)
{
    InputManager input(kMemDefault);
    InputAxis scrollX = InputAxis::MakeMouseAxis("Scroll X", 3);
    // Axis 7 is none of the known mouse axes and falls back to the vertical scroll.
    InputAxis odd = InputAxis::MakeMouseAxis("Odd", 7);
    // Has to be set before the axis is pushed, since the list receives a copy.
    odd.sensitivity = 2.0f;
    input.GetAxes().push_back(scrollX);
    input.GetAxes().push_back(odd);
    input.SetMousePosition({640.0f, 360.0f});
    input.SetMouseDelta({3.0f, -2.0f});
    input.SetMouseScrollDelta({1.0f, 4.0f});
    m_Time.Update();
    input.Update();
    struct Case { const char* name; float value; float raw; };
    // Movement times sensitivity, with neither a time step nor a limit: 3 x 0.1 = 0.3 for "Mouse
    // X", and 4 x 2 = 8 for "Odd".
    const Case cases[] = {
        {"Mouse X", 0.3f, 0.3f}, {"Mouse Y", -0.2f, -0.2f}, {"Mouse ScrollWheel", 0.4f, 0.4f},
        {"Scroll X", 0.1f, 0.1f}, {"Odd", 8.0f, 8.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(input.GetAxis(c.name), c.value, 1e-6f) << c.name;
        EXPECT_NEAR(input.GetAxisRaw(c.name), c.raw, 1e-6f) << c.name;
    }
    // Movement belongs to one frame and is cleared here, while the position is a state and
    // remains.
    input.EndFrame();
    EXPECT_EQ(input.GetMouseDelta().x, 0.0f);
    EXPECT_EQ(input.GetMouseScrollDelta().y, 0.0f);
    EXPECT_EQ(input.GetMousePosition().x, 640.0f);
    EXPECT_EQ(input.GetMousePosition().y, 360.0f);
    EXPECT_EQ(Frame(input, "Mouse X"), 0.0f);
}

TEST_F(InputManagerTest, KeyAxesStandStillAtTimeScaleZero)
{
    InputManager input(kMemDefault);
    Frame(input, "Horizontal");
    // A step of 3 x 0 leaves the smoothed value in place, while the raw value still shows the held
    // key.
    m_Time.SetTimeScale(0.0f);
    input.SetKeyState(Key("right"), true);
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(Frame(input, "Horizontal"), 0.0f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);

    // Without a time manager there is no step either.
    SetGlobalManager(kManagerTimeManager, nullptr);
    // The scale goes back to 1 and the key is still held, so the empty slot is the one reason left
    // for the axis not to move.
    m_Time.SetTimeScale(1.0f);
    input.Update();
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, ResetInputAxesClearsValuesAndStateButKeepsRawValues)
{
    // Both ways of clearing must have the same effect, since loading settings goes through
    // CheckConsistency.
    for (bool throughCheckConsistency : {false, true})
    {
        SCOPED_TRACE(throughCheckConsistency);
        InputManager input(kMemDefault);
        Frame(input, "Horizontal");
        const int right = Key("right");
        input.SetKeyState(right, true);
        input.SetKeyState(kKeyMouseButton0, true);
        input.SetJoystickAxis(2, 0, 0.9f);
        input.SetMouseDelta({5.0f, 5.0f});
        input.SetMouseScrollDelta({1.0f, 1.0f});
        input.SetMousePosition({10.0f, 20.0f});
        m_Time.Update();
        input.Update();
        // Pressed and released after Update and with no EndFrame, so a release is still pending
        // when the reset comes and has to be dropped too.
        input.SetKeyState(Key("up"), true);
        input.SetKeyState(Key("up"), false);
        if (throughCheckConsistency)
            input.CheckConsistency();
        else
            input.ResetInputAxes();
        for (const InputAxis& axis : input.GetAxes())
            EXPECT_EQ(axis.GetValue(), 0.0f) << axis.GetName().c_str();
        // The raw value is worked out by Update, and the reset leaves the last result standing.
        EXPECT_EQ(FindAxis(input, "Horizontal", 0)->GetValueRaw(), 1.0f);
        EXPECT_FALSE(input.GetKey(right));
        EXPECT_FALSE(input.GetKeyDown(right));
        EXPECT_FALSE(input.GetKeyUp(Key("up")));
        EXPECT_FALSE(input.GetMouseButton(0));
        EXPECT_EQ(input.GetJoystickAxis(2, 0), 0.0f);
        EXPECT_EQ(input.GetJoystickAxis(0, 0), 0.0f);
        EXPECT_EQ(input.GetMouseDelta().x, 0.0f);
        EXPECT_EQ(input.GetMouseScrollDelta().x, 0.0f);
        EXPECT_EQ(input.GetMousePosition().y, 20.0f);
    }
}

TEST_F(InputManagerTest, SharedFlags)
{
    InputManager input(kMemDefault);
    // Each flag is set to the opposite of its default, so a reset or frame end that touched one
    // would show.
    input.SetQuitRequested(true);
    input.SetTextFieldInput(true);
    input.SetMouseFromTouches(false);
    input.ResetInputAxes();
    input.EndFrame();
    EXPECT_TRUE(input.GetQuitRequested());
    EXPECT_TRUE(input.GetTextFieldInput());
    EXPECT_FALSE(input.GetMouseFromTouches());
}

TEST_F(InputManagerTest, StoredFormInEveryTransferKind)
{
    InputManager manager(kMemDefault);
    std::vector<InputAxis>& axes = manager.GetAxes();
    // Keeps the default horizontal keys as the first axis and drops the rest, which leaves a list
    // short enough to spell out byte by byte.
    axes.resize(2);
    axes[1] = InputAxis::MakeJoystickAxis("Throttle", 5);
    axes[1].descriptiveName = "Throttle up";
    axes[1].descriptiveNegativeName = "Throttle down";
    axes[1].positiveButton = Key("joystick 3 button 7");
    axes[1].altNegativeButton = Key("[+]");
    axes[1].joyNum = 3;
    axes[1].invert = true;

    // Below "m_Axes" every node carries its 0x800; the inner arrays of strings accept any type name.
    std::string strings;
    // Listed in stored order, negative before positive, because the expected text is compared as a
    // whole.
    for (const char* name : {"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton",
                             "positiveButton", "altNegativeButton", "altPositiveButton"})
    {
        strings += std::string("        string ") + name + " v1 0x8800\n" +
                   "          Array Array v1 0x4801\n"
                   "            int size v1 0x801\n"
                   "            char data v1 0x801\n";
    }
    const std::string expected = "InputManager Base v2 0x8000\n"
                                 "  vector m_Axes v1 0x8800\n"
                                 "    Array Array v1 0x8800\n"
                                 "      int size v1 0x800\n"
                                 "      InputAxis data v3 0x8800\n" +
                                 strings +
                                 "        float gravity v1 0x800\n"
                                 "        float dead v1 0x800\n"
                                 "        float sensitivity v1 0x800\n"
                                 "        bool snap v1 0x800\n"
                                 "        bool invert v1 0x4800\n"
                                 "        int type v1 0x800\n"
                                 "        int axis v1 0x800\n"
                                 "        int joyNum v1 0x800\n";
    const TypeTree tree = BuildTree(manager, sizeof(InputManager));
    EXPECT_EQ(Dump(tree, "version meta"), expected);

    // The binary form, byte for byte, keys by name.
    const std::vector<StoredAxis> stored = {
        {"Horizontal", "left", "right", "a", "d", 3, 0.001f, 3, true, false, 0, 0, 0},
        {"Throttle", "", "joystick 3 button 7", "[+]", "", 0, 0.19f, 1, false, true, 2, 5, 3, "Throttle up",
         "Throttle down"},
    };
    const dynamic_array<uint8_t> data = Write(manager);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), ManagerBytes(stored));

    // Native and byte-swapped reads give the same axes back.
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        InputManager copy(kMemDefault);
        const std::vector<uint8_t> bytes = ManagerBytes(stored, swapped);
        // The template argument must be a constant, so the run-time flag picks between two
        // instantiations.
        EXPECT_TRUE(swapped ? Load<true>(copy, bytes) : Load<false>(copy, bytes));
        // Written back in native order, so both reads are compared with the same native bytes.
        const dynamic_array<uint8_t> again = Write(copy);
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), ManagerBytes(stored));
        ASSERT_EQ(copy.GetAxes().size(), 2u);
        // The hash is not among the stored fields, so reading has to compute it again from the
        // name; lookups by name would miss the axis if it were stale.
        EXPECT_EQ(copy.GetAxes()[1].GetNameHash(), HashName("Throttle"));
        // Each joystick has 20 button codes, so button 7 of joystick 3 lies 2 x 20 + 7 = 47 past
        // the first.
        EXPECT_EQ(copy.GetAxes()[1].positiveButton, kKeyJoystick1Button0 + 2 * 20 + 7);
    }

    // The converting read over the current layout reads every field.
    InputManager converted(kMemDefault);
    ConvertingRead(converted, data, tree);
    const dynamic_array<uint8_t> convertedData = Write(converted);
    EXPECT_EQ(std::vector<uint8_t>(convertedData.begin(), convertedData.end()), ManagerBytes(stored));
    EXPECT_EQ(converted.GetAxes()[0].GetNameHash(), HashName("Horizontal"));

    // The remap pass walks the axes and finds no references.
    RecordingIDFunctor functor;
    InstanceIdRemapTransfer remap(functor, true);
    static_cast<Object&>(manager).TransferRemapPPtr(remap);
    EXPECT_EQ(functor.visits.size(), 0u);
    // A remap pass visits the fields without reading new data, so the key must still be the same.
    EXPECT_EQ(manager.GetAxes()[1].positiveButton, kKeyJoystick1Button0 + 47);
}

TEST_F(InputManagerTest, VersionOneSettingsGainTheSubmitAndCancelAxes)
{
    InputManagerVersionOne older(kMemDefault);
    older.m_Axes.push_back(InputAxis::MakeKeyAxis("Steer", Key("e"), Key("q"), 0, 0));
    older.m_Axes.push_back(InputAxis::MakeButtonAxis("Brake", Key("b"), 0));
    const dynamic_array<uint8_t> data = Write(older);
    const TypeTree tree = BuildTree(older, sizeof(InputManagerVersionOne));

    InputManager manager(kMemDefault);
    // The manager starts with its default axes, and the read replaces them before adding the newer
    // ones: 2 stored axes plus two for "Submit" and one for "Cancel" make 5.
    ConvertingRead(manager, data, tree);
    const std::vector<InputAxis>& axes = manager.GetAxes();
    ASSERT_EQ(axes.size(), 5u);
    const char* names[] = {"Steer", "Brake", "Submit", "Submit", "Cancel"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(axes[i].GetName(), names[i]) << i;
    EXPECT_EQ(axes[0].negativeButton, Key("q"));
    EXPECT_EQ(axes[4].positiveButton, Key("escape"));

    // Current settings read through the converting read gain nothing.
    InputManager current(kMemDefault);
    // This data carries version 2. If the extra axes were added whatever the version, the list
    // would grow from 5 to 8 here, and again with every load.
    const TypeTree currentTree = BuildTree(manager, sizeof(InputManager));
    ConvertingRead(current, Write(manager), currentTree);
    EXPECT_EQ(current.GetAxes().size(), 5u);
}

TEST_F(InputManagerTest, StoredKeyNamesThatNoKeyCarriesReadAsNoKey)
{
    // By position the names are negative, positive, alternate negative and alternate positive.
    // "Left Ctrl" differs from a real key name in case alone and must not match.
    StoredAxis axis{"Fire1", "", "Left Ctrl", "left ctrl", "no such key", 1000, 0.001f, 1000, false, false, 0, 0, 0};
    Bytes out;
    out.Int(1);
    PutAxis(out, axis);
    InputManager manager(kMemDefault);
    // An unknown key name is not corruption: the read succeeds, and that one key becomes 0.
    ASSERT_TRUE(Load(manager, out.data));
    ASSERT_EQ(manager.GetAxes().size(), 1u);
    const InputAxis& read = manager.GetAxes()[0];
    EXPECT_EQ(read.negativeButton, 0);
    EXPECT_EQ(read.positiveButton, 0);
    EXPECT_EQ(read.altNegativeButton, Key("left ctrl"));
    EXPECT_EQ(read.altPositiveButton, 0);

    // A key name with a zero byte inside is no key either.
    Bytes zero;
    zero.Int(1);
    // The explicit length keeps the zero byte, which a plain literal would end at. Six bytes are
    // stored, and a comparison that stopped at the zero would wrongly find "space".
    PutAxis(zero, {"Jump", "", std::string("space\0", 6), "", "", 1000, 0.001f, 1000, false, false, 0, 0, 0});
    ASSERT_TRUE(Load(manager, zero.data));
    EXPECT_EQ(manager.GetAxes()[0].positiveButton, 0);
}

TEST_F(InputManagerTest, LoadedSettingsAreClampedIntoTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float gravity, dead, sensitivity;
        int32_t joyNum;
        float gravityAfter, deadAfter, sensitivityAfter;
        int32_t joyNumAfter;
    };
    // Negative numbers become 0, NaN becomes the field's default, and infinity becomes FLT_MAX.
    // The dead zone stops at 0.99999994, the largest float below 1, so that 1 - dead, the divisor
    // for sticks, is never 0. Joystick numbers are limited to 0 ... 11, the rows of the table.
    const Case cases[] = {
        {3, 0.19f, 2, 4, 3, 0.19f, 2, 4},
        {-3, -0.5f, -2, -1, 0, 0, 0, 0},
        {nan, nan, nan, 0, 0, 0.001f, 0.1f, 0},
        {inf, 1, inf, 12, FLT_MAX, 0.99999994f, FLT_MAX, 11},
        {-inf, 7, 0, 1 << 30, 0, 0.99999994f, 0, 11},
        {0, 0.99999994f, 1, 11, 0, 0.99999994f, 1, 11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gravity << " " << c.dead << " " << c.sensitivity << " " << c.joyNum);
        // Type and axis have a meaning for every value (other types do nothing, other mouse axes
        // read the scroll wheel) and are kept as stored.
        const std::vector<StoredAxis> stored = {
            {"Key", "", "x", "", "", c.gravity, c.dead, c.sensitivity, false, false, 0, 0, c.joyNum},
            {"Stick", "", "", "", "", c.gravity, c.dead, c.sensitivity, false, false, 2, 99, c.joyNum},
            {"Odd", "", "", "", "", c.gravity, c.dead, c.sensitivity, false, false, 7, -4, c.joyNum},
        };
        InputManager manager(kMemDefault);
        const LogCapture log;
        ASSERT_TRUE(Load(manager, ManagerBytes(stored)));
        // Values are clamped silently; nothing may be logged for them.
        EXPECT_EQ(log.Text(), "");
        ASSERT_EQ(manager.GetAxes().size(), 3u);
        for (const InputAxis& axis : manager.GetAxes())
        {
            EXPECT_EQ(axis.gravity, c.gravityAfter);
            EXPECT_EQ(axis.dead, c.deadAfter);
            EXPECT_EQ(axis.sensitivity, c.sensitivityAfter);
            EXPECT_EQ(axis.joyNum, c.joyNumAfter);
        }
        EXPECT_EQ(manager.GetAxes()[1].axis, 99);
        EXPECT_EQ(manager.GetAxes()[2].type, 7);
        EXPECT_EQ(manager.GetAxes()[2].axis, -4);

        // Whatever was stored, the axes stay finite and key axes within [-1, 1], stopped clock or not.
        InputAxis stick = InputAxis::MakeJoystickAxis("Check", 0);
        stick.dead = manager.GetAxes()[1].dead;
        stick.sensitivity = manager.GetAxes()[1].sensitivity;
        manager.GetAxes().push_back(stick);
        manager.SetKeyState(Key("x"), true);
        // Scale 0 matters because infinity times 0 is NaN, which an unclamped sensitivity or
        // gravity would put into a key axis.
        for (float scale : {1.0f, 0.0f})
        {
            m_Time.SetTimeScale(scale);
            for (float stickValue : {1.0f, 0.5f, 0.0f, -1.0f})
            {
                manager.SetJoystickAxis(1, 0, stickValue);
                Frame(manager, "Key");
                for (const InputAxis& axis : manager.GetAxes())
                {
                    EXPECT_TRUE(std::isfinite(axis.GetValue())) << axis.GetName().c_str() << " " << stickValue;
                    // Mouse movement has no upper limit, so the range check leaves it out.
                    if (axis.type != InputAxis::kMouseMovement)
                    {
                        EXPECT_LE(std::fabs(axis.GetValue()), 1.0f) << axis.GetName().c_str();
                    }
                }
            }
        }
        m_Time.SetTimeScale(1.0f);
    }
}

TEST_F(InputManagerTest, CorruptStoredListsAreRefusedBeforeAnythingIsSized)
{
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    std::vector<Case> cases;
    {
        Bytes huge;
        // At 56 bytes or more per axis this count would need about 120 billion bytes, so it must
        // be checked against the data before the list is sized.
        huge.Int(0x7FFFFFFF);
        PutAxis(huge, {"Horizontal"});
        cases.push_back({"count beyond the data", huge.data});
    }
    {
        Bytes negative;
        negative.Int(-1);
        cases.push_back({"negative count", negative.data});
    }
    {
        // One axis takes at least 56 bytes; two announced, one present.
        Bytes shortList;
        // Two axes need at least 112 bytes, while the single one written here takes 68, its name
        // using 12 more than an empty one.
        shortList.Int(2);
        PutAxis(shortList, {"Horizontal"});
        cases.push_back({"count beyond the axes present", shortList.data});
    }
    {
        Bytes longName;
        longName.Int(1);
        // The length and 60 letters make 64 bytes, enough for one smallest axis, so the count
        // passes and it is the string length that has to be refused.
        longName.Int(0x40000000);
        longName.data.insert(longName.data.end(), 60, uint8_t('a'));
        cases.push_back({"name longer than the data", longName.data});
    }
    {
        Bytes truncated;
        truncated.Int(1);
        PutAxis(truncated, {"Horizontal", "", "right"});
        // The axis takes 76 bytes, and 70 remain, still above the minimum of 56, so the count is
        // accepted. The data then ends two bytes into the axis number, and the failure has to be
        // noticed in the middle of the fields.
        truncated.data.erase(truncated.data.end() - 6, truncated.data.end());
        cases.push_back({"truncated axis", truncated.data});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InputManager manager(kMemDefault);
        const LogCapture log;
        EXPECT_FALSE(Load(manager, c.bytes));
        // A single announced axis may already be in the list when its fields fail, so one entry is
        // allowed.
        EXPECT_LE(manager.GetAxes().size(), 1u);
        EXPECT_NE(log.Text(), "");
        // The manager stays usable.
        Frame(manager, "Horizontal");
    }
}
} // namespace
