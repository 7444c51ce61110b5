/*
 * Produces the parenthesised text forms of the math value types and raises their index error. For
 * floats one printf conversion is chosen up front, either the default or one derived from a
 * script's format string, and then applied to every component. The text grows in a std::string and
 * becomes a managed string once, at the end.
 */
#include "ScriptAPI/Math/ValueTypeSupport.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace MirelEngine
{
namespace
{
// A printf conversion for a numeric format string of the class library's standard kinds.
std::string PrintfFormatOf(const System::String* format)
{
    const std::string text = Mirel::ScriptRuntime::ToUTF8(format);
    if (text.empty())
        return "%.1f";
    const char kind = char(std::toupper(static_cast<unsigned char>(text[0])));
    // -1 means that no digits were given, so each kind can apply its own default below.
    int precision = -1;
    if (text.size() > 1)
    {
        precision = 0;
        for (size_t i = 1; i < text.size(); ++i)
        {
            // The limit is tested before the next digit is added, so "F123" gives 123 while
            // "F1234" falls back to the default. This also keeps the precision from overflowing.
            if (!std::isdigit(static_cast<unsigned char>(text[i])) || precision > 99)
                return "%.1f";
            precision = precision * 10 + (text[i] - '0');
        }
    }
    switch (kind)
    {
    case 'F':
    case 'N':
        // "F" becomes %.2f and "n3" becomes %.3f.
        return "%." + std::to_string(precision < 0 ? 2 : precision) + "f";
    case 'E':
        return "%." + std::to_string(precision < 0 ? 6 : precision) + "E";
    case 'G':
        // Nine significant digits are enough to tell any two floats apart.
        return precision <= 0 ? std::string("%.9g") : "%." + std::to_string(precision) + "g";
    default:
        return "%.1f";
    }
}

Ref<System::String> Format(std::initializer_list<float> components, const std::string& conversion)
{
    std::string text = "(";
    bool first = true;
    for (const float component : components)
    {
        if (!first)
            text += ", ";
        first = false;
        char buffer[128];
        // At most 127 characters of a component are kept, however large the requested precision.
        std::snprintf(buffer, sizeof(buffer), conversion.c_str(), double(component));
        text += buffer;
    }
    text += ")";
    return System::String::New(text.c_str(), text.size());
}
} // namespace

Ref<System::String> FormatComponents(std::initializer_list<float> components)
{
    return Format(components, "%.1f");
}

Ref<System::String> FormatComponents(std::initializer_list<float> components, const System::String* format)
{
    return Format(components, PrintfFormatOf(format));
}

Ref<System::String> FormatBytes(std::initializer_list<uint8_t> components)
{
    std::string text = "(";
    bool first = true;
    for (const uint8_t component : components)
    {
        if (!first)
            text += ", ";
        first = false;
        // The byte is widened to an int, so 65 prints as 65 and not as a letter.
        text += std::to_string(component);
    }
    text += ")";
    return System::String::New(text.c_str(), text.size());
}

void RaiseIndexOutOfRange(const char* message)
{
    // The message is passed as an argument, not as the format, so a percent sign in it has no
    // special meaning.
    Mirel::ScriptRuntime::Raise<System::IndexOutOfRangeException>("%s", message);
}

} // namespace MirelEngine
