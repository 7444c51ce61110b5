/*
 * Builds each message as a UTF-8 std::string and turns it into a managed string in Write, the one
 * place that calls the engine's logger. The TextOf overloads convert the values, and the numbered
 * operations differ only in the label they pass to IntFloat, IntFlag or Flag.
 */
#include "Game/Utilities/Logging/DebugLog.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// The default text form of a value, as string concatenation gives it.
std::string TextOf(int32_t value)
{
    return std::to_string(value);
}

std::string TextOf(float value)
{
    // Managed formatting gives the short form, 0.5, where std::to_string would give 0.500000.
    return System::String::Format(Ref<System::String>(System::String::New("{0}")), SR::Box(value))->ToUTF8();
}

// A raw character pointer would also pick this overload, through the pointer-to-bool conversion,
// so labels are joined directly and not passed to TextOf.
std::string TextOf(bool flag)
{
    return flag ? DebugLog::kOn : DebugLog::kOff;
}

std::string TextOf(const Ref<System::Object>& value)
{
    if (value.IsNull())
        return std::string();
    // ToString may itself return null, which counts as empty text just like a null object.
    Ref<System::String> text = value->ToString();
    return text.IsNull() ? std::string() : text->ToUTF8();
}

void Write(const std::string& message)
{
    // The byte length goes along with the pointer, so the end of the message does not hang on a
    // terminating zero.
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(message.c_str(), message.size())));
}

void IntFloat(const char* label, int32_t value, float amount)
{
    // TextOf returns a std::string, which makes the first + a string join rather than pointer
    // arithmetic. Label "Wheel " with 3 and 0.5 gives "Wheel 3: 0.5".
    Write(label + TextOf(value) + DebugLog::kIntFloatSeparator + TextOf(amount));
}

void IntFlag(const char* label, int32_t value, bool flag)
{
    Write(label + TextOf(value) + TextOf(flag));
}

void Flag(const char* label, bool flag)
{
    Write(label + TextOf(flag));
}
} // namespace

// The labels carry their own trailing space, since the helpers put none between label and value.
void DebugLog::LogFixed() { Write("Checkpoint reached"); }
void DebugLog::LogIntFloat1(int32_t value, float amount) { IntFloat("Joint ", value, amount); }
void DebugLog::LogIntFloat2(int32_t value, float amount) { IntFloat("Beam ", value, amount); }
void DebugLog::LogIntFloat3(int32_t value, float amount) { IntFloat("Wheel ", value, amount); }
void DebugLog::LogIntFloat4(int32_t value, float amount) { IntFloat("Layer ", value, amount); }
void DebugLog::LogIntFloat5(int32_t value, float amount) { IntFloat("Step ", value, amount); }
void DebugLog::LogIntFloat6(int32_t value, float amount) { IntFloat("Slot ", value, amount); }
void DebugLog::LogIntFloat7(int32_t value, float amount) { IntFloat("Stage ", value, amount); }
void DebugLog::LogIntFloat8(int32_t value, float amount) { IntFloat("Item ", value, amount); }
void DebugLog::LogIntFlag1(int32_t value, bool flag) { IntFlag("Level ", value, flag); }
void DebugLog::LogIntFlag2(int32_t value, bool flag) { IntFlag("World ", value, flag); }
void DebugLog::LogIntFlag3(int32_t value, bool flag) { IntFlag("Vehicle ", value, flag); }
void DebugLog::LogIntFlag4(int32_t value, bool flag) { IntFlag("Part ", value, flag); }
void DebugLog::LogIntFlag5(int32_t value, bool flag) { IntFlag("Trigger ", value, flag); }
void DebugLog::LogIntFlag6(int32_t value, bool flag) { IntFlag("Button ", value, flag); }
void DebugLog::LogIntFlag7(int32_t value, bool flag) { IntFlag("Page ", value, flag); }
void DebugLog::LogIntFlag8(int32_t value, bool flag) { IntFlag("Option ", value, flag); }
void DebugLog::LogIntFlag9(int32_t value, bool flag) { IntFlag("Reward ", value, flag); }
void DebugLog::LogIntFlag10(int32_t value, bool flag) { IntFlag("Record ", value, flag); }
void DebugLog::LogFloatPair(float first, float second)
{
    // 1.5 and 2 give "Pair 1.5 / 2".
    Write("Pair " + TextOf(first) + kFloatPairSeparator + TextOf(second));
}
void DebugLog::LogFlag1(bool flag) { Flag("Paused ", flag); }
void DebugLog::LogFlag2(bool flag) { Flag("Sound ", flag); }
void DebugLog::LogFlag3(bool flag) { Flag("Online ", flag); }
void DebugLog::LogFloat(float value) { Write("Value " + TextOf(value)); }
void DebugLog::LogTextFlag(Ref<System::String> text, bool flag)
{
    // The conversion to an object reference selects the overload that accepts null.
    Write("Setting " + TextOf(Ref<System::Object>(text)) + kTextFlagSeparator + TextOf(flag));
}
void DebugLog::LogObjectFloat(Ref<System::Object> subject, float amount)
{
    Write("Object " + TextOf(subject) + kObjectFloatSecondLabel + TextOf(amount));
}

} // namespace Game
