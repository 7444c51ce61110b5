/*
 * Offers stateless static log operations grouped by parameter types; within a group the number in
 * the name selects only the label. The pieces that join two values are constants here, while the
 * labels stand in the implementation.
 */
#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// Ready-made diagnostic messages for the game's scripts: each operation joins its own label with
// the values it reports and writes the text as an information message through the engine's default
// logger, which alone decides whether it is shown. A missing text or object adds nothing. Any thread
// the engine's logger accepts.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class DebugLog final : public System::Object
{
    MIREL_CLASS(DebugLog, System::Object, "Game", "DebugLog")

    static constexpr const char* kOn = "on";
    // Flags are written as these words, so LogFlag1(false) gives "Paused off".
    static constexpr const char* kOff = "off";
    // Used by the eight LogIntFloat operations, between the whole number and the amount.
    static constexpr const char* kIntFloatSeparator = ": ";
    static constexpr const char* kFloatPairSeparator = " / ";
    // The blanks on both sides belong to the separator: "music" and true give "Setting music is
    // on".
    static constexpr const char* kTextFlagSeparator = " is ";
    // Follows the subject's text directly, so its leading blank is what keeps the two apart.
    static constexpr const char* kObjectFloatSecondLabel = " amount ";

    // The text is the same on each call, so it shows that a checkpoint was passed but not which
    // one.
    static void LogFixed();
    // Labels in order from 1 to 8: Joint, Beam, Wheel, Layer, Step, Slot, Stage, Item.
    static void LogIntFloat1(int32_t value, float amount);
    static void LogIntFloat2(int32_t value, float amount);
    static void LogIntFloat3(int32_t value, float amount);
    static void LogIntFloat4(int32_t value, float amount);
    static void LogIntFloat5(int32_t value, float amount);
    static void LogIntFloat6(int32_t value, float amount);
    static void LogIntFloat7(int32_t value, float amount);
    static void LogIntFloat8(int32_t value, float amount);
    // Labels in order from 1 to 10: Level, World, Vehicle, Part, Trigger, Button, Page, Option,
    // Reward, Record.
    static void LogIntFlag1(int32_t value, bool flag);
    static void LogIntFlag2(int32_t value, bool flag);
    static void LogIntFlag3(int32_t value, bool flag);
    static void LogIntFlag4(int32_t value, bool flag);
    static void LogIntFlag5(int32_t value, bool flag);
    static void LogIntFlag6(int32_t value, bool flag);
    static void LogIntFlag7(int32_t value, bool flag);
    static void LogIntFlag8(int32_t value, bool flag);
    static void LogIntFlag9(int32_t value, bool flag);
    static void LogIntFlag10(int32_t value, bool flag);
    static void LogFloatPair(float first, float second);
    // Labels in order from 1 to 3: Paused, Sound, Online.
    static void LogFlag1(bool flag);
    static void LogFlag2(bool flag);
    static void LogFlag3(bool flag);
    static void LogFloat(float value);
    static void LogTextFlag(Ref<System::String> text, bool flag);
    // Runs the subject's own ToString, so an exception raised there reaches the caller and nothing
    // is logged.
    static void LogObjectFloat(Ref<System::Object> subject, float amount);
    MIREL_METHOD(LogFixed)
    MIREL_METHOD(LogIntFloat1)
    MIREL_METHOD(LogIntFloat2)
    MIREL_METHOD(LogIntFloat3)
    MIREL_METHOD(LogIntFloat4)
    MIREL_METHOD(LogIntFloat5)
    MIREL_METHOD(LogIntFloat6)
    MIREL_METHOD(LogIntFloat7)
    MIREL_METHOD(LogIntFloat8)
    MIREL_METHOD(LogIntFlag1)
    MIREL_METHOD(LogIntFlag2)
    MIREL_METHOD(LogIntFlag3)
    MIREL_METHOD(LogIntFlag4)
    MIREL_METHOD(LogIntFlag5)
    MIREL_METHOD(LogIntFlag6)
    MIREL_METHOD(LogIntFlag7)
    MIREL_METHOD(LogIntFlag8)
    MIREL_METHOD(LogIntFlag9)
    MIREL_METHOD(LogIntFlag10)
    MIREL_METHOD(LogFloatPair)
    MIREL_METHOD(LogFlag1)
    MIREL_METHOD(LogFlag2)
    MIREL_METHOD(LogFlag3)
    MIREL_METHOD(LogFloat)
    MIREL_METHOD(LogTextFlag)
    MIREL_METHOD(LogObjectFloat)
};

} // namespace Game
