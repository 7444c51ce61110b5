/*
 * Cuts named conditional blocks out of shader text by plain substring search, without parsing the
 * language. ExtractShaderBlock finds an opener, counts nesting up to its closer, adds the body to
 * the result and copies the text between blocks to the remainder through AppendRange. Two
 * positions move along: resume, where the next opener is sought, and tail, where uncopied text
 * begins.
 */
#include "Runtime/GfxDevice/ShaderSourceBlocks.h"

namespace
{
constexpr std::string_view kCloser = "#endif";
constexpr std::string_view kAnyIf = "#if";

bool IsBlockSpace(char c)
{
    return (c >= 9 && c <= 13) || c == ' ';
}

// source[from, to) when it is a range inside the source; nothing otherwise.
void AppendRange(std::string& out, std::string_view source, size_t from, size_t to)
{
    if (from < to && to <= source.size())
        out.append(source.substr(from, to - from));
}
} // namespace

std::string ExtractShaderBlock(std::string_view name, std::string_view source, std::string* remainder)
{
    std::string result;
    // Cleared before source is read, so source must not be a view of the remainder string itself.
    if (remainder != nullptr)
        remainder->clear();
    std::string opener = "#ifdef ";
    opener.append(name);

    size_t resume = 0;
    // Just after the last matched closer and the character that follows it.
    size_t tail = std::string_view::npos;
    for (;;)
    {
        size_t start = source.find(opener, resume);
        size_t bodyStart = start + opener.size();
        while (start != std::string_view::npos && (bodyStart >= source.size() || !IsBlockSpace(source[bodyStart])))
        {
            start = source.find(opener, bodyStart);
            bodyStart = start + opener.size();
        }
        if (start == std::string_view::npos)
            break;

        int depth = 1;
        size_t cursor = bodyStart;
        size_t closer = std::string_view::npos;
        while (depth > 0)
        {
            closer = source.find(kCloser, cursor);
            if (closer == std::string_view::npos)
                break;
            const size_t nested = source.find(kAnyIf, cursor);
            // "#ifdef" and "#ifndef" begin with "#if" and count as well: in "#ifdef A #if B #endif
            // #endif" depth goes 1, 2, 1, 0.
            if (nested != std::string_view::npos && nested < closer)
            {
                ++depth;
                cursor = nested + 1;
            }
            else
            {
                --depth;
                cursor = closer + 1;
            }
        }
        if (closer == std::string_view::npos)
            break;

        result.append(source.substr(bodyStart, closer - bodyStart));
        if (remainder != nullptr)
            // A block that starts inside the previous closer's dropped character leaves no gap.
            AppendRange(*remainder, source, tail == std::string_view::npos ? 0 : tail, start);
        // Lies one past the end when the closer ends the source; AppendRange then adds nothing.
        tail = closer + kCloser.size() + 1;
        resume = closer + 1;
    }

    if (remainder != nullptr)
    {
        // A matched body holds at least the whitespace after the name, so an empty result means
        // that no block matched.
        if (result.empty())
            remainder->assign(source);
        else if (resume != 0)
            AppendRange(*remainder, source, tail, source.size());
    }
    return result;
}
