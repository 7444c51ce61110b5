/*
 * Checks composite formatting: the text that numbers, enums, strings and objects take in a
 * "{index,alignment:format}" item, and the exceptions raised when format and arguments do not fit.
 * Format turns a C string and a list of managed values into a call of FormatComposite and returns
 * UTF-8; RaisedClass makes the same call but reports the class of the exception. Numbers and enums
 * have to be boxed with Boxed first, since the arguments travel as an array of objects.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/Text/TextFormatting.h"

#include <gtest/gtest.h>

#include <string>

using namespace Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

// An empty list gives an empty array, not a null one; the test for missing arguments passes
// nullptr itself.
Ref<ObjectArray> Arguments(std::initializer_list<Ref<System::Object>> values)
{
    Ref<ObjectArray> array = ObjectArray::New(int32_t(values.size()));
    int32_t i = 0;
    for (const Ref<System::Object>& value : values)
        (*array)[i++] = value;
    return array;
}

// The runtime gets only a class and an address, so T must have the layout that klass describes:
// uint8_t for core.boolean, char16_t for core.charClass.
template <class T>
Ref<System::Object> Boxed(RuntimeClass* klass, T value)
{
    return RuntimeApiObjectBox(klass, &value);
}

std::string Format(const char* format, std::initializer_list<Ref<System::Object>> values)
{
    // The temporary references live until the end of the full expression, so the raw pointers from
    // Get stay held throughout the call.
    return FormatComposite(Text(format).Get(), Arguments(values).Get())->ToUTF8();
}

std::string RaisedClass(const char* format, Ref<ObjectArray> arguments)
{
    try
    {
        FormatComposite(format != nullptr ? Text(format).Get() : nullptr, arguments.Get());
    }
    catch (const ManagedException& e)
    {
        return e.GetException()->GetRuntimeClass()->name;
    }
    // Not a possible class name, so a call that raises nothing cannot pass for an expected
    // exception.
    return "<nothing raised>";
}

class ScriptRuntimeTextFormatting : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

TEST_F(ScriptRuntimeTextFormatting, ValuesTakeTheClassLibrarysInvariantForms)
{
    const CoreClasses& core = GetCoreClasses();
    struct Case
    {
        const char* format;
        Ref<System::Object> argument;
        const char* expected;
    };
    // D5 counts digits without the sign, so -17 becomes "-00017". F1 rounds -0.04 to zero and
    // drops the sign, and F0 rounds 2.5 away from zero to "3". A positive alignment pads on the
    // left and a negative one on the right.
    const Case cases[] = {
        {"{0}", Boxed<int32_t>(core.int32, -17), "-17"},
        {"{0:D5}", Boxed<int32_t>(core.int32, -17), "-00017"},
        {"{0:X}", Boxed<int32_t>(core.int32, -1), "FFFFFFFF"},
        {"{0:x4}", Boxed<uint8_t>(core.byte, 171), "00ab"},
        {"{0:N0}", Boxed<int64_t>(core.int64, 1234567), "1,234,567"},
        {"{0:G2}", Boxed<int32_t>(core.int32, 12345), "1.2E+04"},
        {"{0}", Boxed<uint64_t>(core.uint64, UINT64_MAX), "18446744073709551615"},
        {"{0:F2}", Boxed<float>(core.single, 2.5f), "2.50"},
        {"{0:F1}", Boxed<double>(core.doubleClass, -0.04), "0.0"},
        {"{0:F0}", Boxed<double>(core.doubleClass, 2.5), "3"},
        {"{0:N2}", Boxed<double>(core.doubleClass, -9876.545), "-9,876.55"},
        {"{0:E3}", Boxed<double>(core.doubleClass, 12345.678), "1.235E+004"},
        {"{0:e}", Boxed<double>(core.doubleClass, 0.0), "0.000000e+000"},
        {"{0:P1}", Boxed<float>(core.single, 0.125f), "12.5 %"},
        {"{0:C}", Boxed<int32_t>(core.int32, -5), "(\u00a45.00)"},
        {"{0}", Boxed<float>(core.single, 0.1f), "0.1"},
        {"{0}", Boxed<float>(core.single, 1e-5f), "1E-05"},
        {"{0}", Boxed<float>(core.single, 123456789.0f), "1.234568E+08"},
        {"{0}", Boxed<float>(core.single, -0.0f), "0"},
        {"{0}", Boxed<double>(core.doubleClass, 0.0001), "0.0001"},
        {"{0}", Boxed<double>(core.doubleClass, 1.0 / 3.0), "0.333333333333333"},
        {"{0:R}", Boxed<double>(core.doubleClass, 0.1 + 0.2), "0.30000000000000004"},
        {"{0:R}", Boxed<float>(core.single, 0.1f), "0.1"},
        {"{0}", Boxed<double>(core.doubleClass, -INFINITY), "-Infinity"},
        {"{0}", Boxed<float>(core.single, NAN), "NaN"},
        // A custom format is not known here and keeps the value's own form.
        {"{0:0.00}", Boxed<float>(core.single, 1.5f), "1.5"},
        {"{0}", Boxed<uint8_t>(core.boolean, 1), "True"},
        {"{0}", Boxed<char16_t>(core.charClass, u'\u00e9'), "\u00e9"},
        {"{0}", Boxed<TestEngine::Gear>(ResolveClass<TestEngine::Gear>(), TestEngine::Gear::Reverse), "Reverse"},
        {"{0:D}", Boxed<TestEngine::Gear>(ResolveClass<TestEngine::Gear>(), TestEngine::Gear::Reverse), "-1"},
        {"{0:X}", Boxed<TestEngine::Layer>(ResolveClass<TestEngine::Layer>(), TestEngine::Layer::Top), "FF"},
        {"{0}", Boxed<TestEngine::Mode>(ResolveClass<TestEngine::Mode>(), TestEngine::Mode(7)), "7"},
        {"[{0,5}]", Text("ab"), "[   ab]"},
        {"[{0,-5}]", Text("ab"), "[ab   ]"},
        {"[{0 , 3 :D2}]", Boxed<int32_t>(core.int32, 4), "[ 04]"},
        {"{{{0}}}", Text("x"), "{x}"},
        {"{0}", nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(c.format, {c.argument}), c.expected);
    }
}

TEST_F(ScriptRuntimeTextFormatting, ObjectsFormatAsTheirToString)
{
    Ref<TestGame::Mover> mover = New<TestGame::Mover>();
    // Mover declares no ToString, so the inherited one gives the namespace and class name.
    EXPECT_EQ(Format("{0}", {mover}), "TestGame.Mover");
    EXPECT_EQ(Format("{0} and {0}", {Text("same")}), "same and same");
    Ref<System::String> text = Text("itself");
    // For a string, ToString has to return the same object, not a copy.
    EXPECT_EQ(text->ToString().Get(), text.Get());
}

TEST_F(ScriptRuntimeTextFormatting, AFormatThatDoesNotFitRaisesFormatException)
{
    // Each format is tried with a single argument, so "{1}" is well formed but points past the
    // array. In "{0}}" the item is complete and the last brace stands alone.
    const char* malformed[] = {"{", "}", "{x}", "{0,}", "{0:F2", "{0 1}", "{0,-}", "{1}", "{0}}"};
    for (const char* format : malformed)
    {
        SCOPED_TRACE(format);
        EXPECT_EQ(RaisedClass(format, Arguments({Text("a")})), "FormatException");
    }
    // The array is valid but empty here, so the null format alone causes the exception; the next
    // check turns this round.
    EXPECT_EQ(RaisedClass(nullptr, Arguments({})), "ArgumentNullException");
    EXPECT_EQ(RaisedClass("{0}", nullptr), "ArgumentNullException");
}
} // namespace
