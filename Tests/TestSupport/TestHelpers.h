#pragma once

// The small helpers many suites share: texts searched in captured logs, a type tree as text, a
// remap functor that records what it is shown, byte patterns and alignment for the allocators,
// conversions between the engine's arrays and the standard ones, a hand-set clock, and the engine's
// classes registered for a whole suite. Everything is inline: a suite that uses a helper links
// what that helper calls, and no more.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// --- Texts ---

inline bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// How often part occurs in text, counting from the end of each occurrence.
inline size_t CountOf(std::string_view text, std::string_view part)
{
    if (part.empty())
        return 0;
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The whole file as bytes in a string; empty when it cannot be read.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether text is exactly the pattern with each '#' standing for a run of decimal digits (an
// optional '-' first) and each '%' for a run of lower-case hexadecimal digits; the runs are
// appended to fields in order.
inline bool MatchFields(const std::string& text, std::string_view pattern, std::vector<std::string>& fields)
{
    size_t at = 0;
    for (char token : pattern)
    {
        if (token != '#' && token != '%')
        {
            if (at >= text.size() || text[at] != token)
                return false;
            ++at;
            continue;
        }
        const size_t start = at;
        if (token == '#' && at < text.size() && text[at] == '-')
            ++at;
        while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) ||
                                    (token == '%' && text[at] >= 'a' && text[at] <= 'f')))
            ++at;
        if (at == start || (token == '#' && text[at - 1] == '-'))
            return false;
        fields.push_back(text.substr(start, at - start));
    }
    return at == text.size();
}

// --- Type trees ---

// One line per node: two spaces of indent per depth, the type and the name, then the columns asked
// for, in the order given, from "size" (byte size), "index", "meta" (meta flags in hex), "version"
// ("v" and the version), "array" (" []" for arrays) and "align" (" align" for nodes padded to 4).
// Each suite asks for the columns its stored forms turn on.
inline std::string Dump(const TypeTree& tree, std::string_view columns = {})
{
    std::vector<std::string_view> names;
    for (size_t at = 0; at < columns.size();)
    {
        const size_t end = std::min(columns.find(' ', at), columns.size());
        if (end > at)
            names.push_back(columns.substr(at, end - at));
        at = end + 1;
    }
    std::string text;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = it.GetNode();
        text.append(size_t(node.m_Depth) * 2, ' ');
        text += it.GetType();
        text += ' ';
        text += it.GetName();
        for (std::string_view name : names)
        {
            char column[32] = {};
            if (name == "size")
                std::snprintf(column, sizeof(column), " %d", node.m_ByteSize);
            else if (name == "index")
                std::snprintf(column, sizeof(column), " %d", node.m_Index);
            else if (name == "meta")
                std::snprintf(column, sizeof(column), " 0x%x", unsigned(node.m_MetaFlag));
            else if (name == "version")
                std::snprintf(column, sizeof(column), " v%d", int(node.m_Version));
            else if (name == "array")
                std::snprintf(column, sizeof(column), "%s", node.m_IsArray ? " []" : "");
            else if (name == "align")
                std::snprintf(column, sizeof(column), "%s", (node.m_MetaFlag & kAlignBytesFlag) != 0 ? " align" : "");
            else
                ADD_FAILURE() << "no type tree column '" << name << "'";
            text += column;
        }
        text += '\n';
    }
    return text;
}

// --- Reference remaps ---

// Records every reference a remap transfer shows it, with its meta flags, and answers each with
// what `remap` makes of it (the same id unless given one).
class RecordingIDFunctor : public GenerateIDFunctor
{
public:
    RecordingIDFunctor() = default;
    explicit RecordingIDFunctor(std::function<InstanceID(InstanceID)> remap) : m_Remap(std::move(remap)) {}

    InstanceID VisitInstanceID(InstanceID instanceID, uint32_t metaFlags) override
    {
        visits.push_back({instanceID, metaFlags});
        return m_Remap ? m_Remap(instanceID) : instanceID;
    }

    // The ids shown, in order.
    std::vector<InstanceID> Ids() const
    {
        std::vector<InstanceID> ids;
        for (const auto& visit : visits)
            ids.push_back(visit.first);
        return ids;
    }

    std::vector<std::pair<InstanceID, uint32_t>> visits;

private:
    std::function<InstanceID(InstanceID)> m_Remap;
};

// --- Memory ---

inline bool IsAligned(const void* p, size_t align)
{
    return (uintptr_t(p) & (align - 1)) == 0;
}

// Bytes that differ from block to block (by seed) and along each block, so that a block moved,
// cut short or overwritten by a neighbour is seen.
inline void FillPattern(void* p, size_t size, unsigned seed)
{
    auto* bytes = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed * 131 + i * 7);
}

inline bool HasPattern(const void* p, size_t size, unsigned seed)
{
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != static_cast<unsigned char>(seed * 131 + i * 7))
            return false;
    }
    return true;
}

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// --- Arrays ---

template <class T>
std::vector<T> Contents(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

template <class T>
dynamic_array<T> ToArray(const std::vector<T>& values)
{
    dynamic_array<T> array;
    array.assign(values.data(), values.data() + values.size());
    return array;
}

// --- Jobs ---

// A job function that counts its runs in the std::atomic<int> it is given.
inline void Increment(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

// --- Time ---

// A clock the test sets by hand, for the host's time-since-start-up source.
struct TestClock
{
    static inline double now = 0.0;
    static double Now() { return now; }
};

// --- Classes ---

// The engine's classes, their registry and their class callbacks, set up once for a whole suite of
// objects that send no messages:
//   [[maybe_unused]] testing::Environment* const s_Environment =
//       testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
class EngineClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        RunClassInitCallbacks();
    }
    void TearDown() override { RunClassCleanupCallbacks(); }
};
