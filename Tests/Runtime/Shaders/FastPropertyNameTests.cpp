#include "Runtime/Mono/ScriptingShaderProperties.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
// Declared before the runtime starts: filled in by the registry's start-up.
const FastPropertyName s_DeclaredStatically("_DeclaredStatically");

// Every test starts with a fresh registry, so ordinary ids count from 0.
class FastPropertyNames : public testing::Test
{
protected:
    void SetUp() override
    {
        CleanupShaderPropertyNames();
        InitShaderPropertyNames();
    }
};
} // namespace

// Runs first, before any test restarts the registry.
TEST(FastPropertyNameStartup, AStaticNameIsFilledAtStartup)
{
    EXPECT_NE(s_DeclaredStatically.index, -1);
    EXPECT_STREQ(s_DeclaredStatically.GetName(), "_DeclaredStatically");
    EXPECT_EQ(GetPropertyID("_DeclaredStatically"), s_DeclaredStatically.index);
}

TEST_F(FastPropertyNames, OrdinaryNamesCountFromZeroAndBuiltinsCarryTheirTable)
{
    EXPECT_EQ(GetPropertyID("_MainTex"), 0);
    EXPECT_EQ(GetPropertyID("_Color"), 1);
    EXPECT_EQ(GetPropertyID("_MainTex"), 0);
    EXPECT_EQ(GetPropertyID("_Time"), 0x40000000 | 70);
    // Built-in names take no ordinary id.
    EXPECT_EQ(GetPropertyID("_BumpMap"), 2);
    EXPECT_STREQ(FastPropertyName::GetName(2), "_BumpMap");
    // A null script string interns nothing.
    EXPECT_EQ(ScriptingStringToPropertyID(nullptr), -1);
    EXPECT_EQ(GetPropertyID("_Next"), 3);

    const struct
    {
        const char* name;
        uint32_t id;
        const char* canonical;
    } builtins[] = {
        {"glstate_light0_diffuse", 0x40000000u, "mirel_LightColor0"},
        {"mirel_LightColor0", 0x40000000u, "mirel_LightColor0"},
        {"mirel_World2Shadow0", 0x80000005u, "_World2Shadow"},
        {"mirel_World2Shadow", 0x80000005u, "_World2Shadow"},
        {"white", 0xC0000000u, "white"},
        {"_PlanarReflectionTex2", 0xC0000000u | 23u, "_PlanarReflectionTex2"},
    };
    for (const auto& b : builtins)
    {
        const int32_t id = GetPropertyID(b.name);
        EXPECT_EQ(static_cast<uint32_t>(id), b.id) << b.name;
        EXPECT_STREQ(FastPropertyName::GetName(id), b.canonical) << b.name;
    }
    for (const int32_t id : {-1, 4, 0x7FFFFFFF, int32_t(0x40000000 | 118)})
        EXPECT_STREQ(FastPropertyName::GetName(id), "<noninit>") << id;
}

// A name declared before start-up holds -1 and is filled at start-up, in the order parked; one more
// than the waiting list holds is reported and never written.
TEST_F(FastPropertyNames, NamesDeclaredBeforeStartupWaitForIt)
{
    CleanupShaderPropertyNames();
    static std::vector<std::string> texts;
    texts.clear();
    for (int i = 0; i <= FastPropertyName::kMaxWaitingNames; ++i)
        texts.push_back("_Waiting" + std::to_string(i));
    std::vector<FastPropertyName> names(texts.size());
    LogCapture log;
    for (size_t i = 0; i < texts.size(); ++i)
        names[i].Init(texts[i].c_str());
    EXPECT_TRUE(Contains(log.Text(), "More shader property names were declared before start-up")) << log.Text();
    for (const FastPropertyName& name : names)
        ASSERT_EQ(name.index, -1);

    InitShaderPropertyNames();
    for (int i = 0; i < FastPropertyName::kMaxWaitingNames; ++i)
        ASSERT_EQ(names[i].index, i);
    EXPECT_EQ(names.back().index, -1);
}

// The hash is zlib's CRC-32 cut to 28 bits; of two interned names sharing one, the later in byte
// order is found.
TEST_F(FastPropertyNames, HashesAreTwentyEightBitCrcAndTheLastInByteOrderWins)
{
    for (const char* name : {"", "_MainTex", "glstate_matrix_projection", "\xC3\xA9t\xC3\xA9"})
    {
        const uint32_t crc = crc32(0L, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name)));
        EXPECT_EQ(PropertyNameHash(name), crc & 0x0FFFFFFFu) << name;
    }
    // Two names whose hashes meet (found by the birthday bound, a few ten thousand candidates).
    std::unordered_map<uint32_t, std::string> seen;
    std::string first;
    std::string second;
    for (int i = 0; first.empty(); ++i)
    {
        std::string candidate = "_Collide" + std::to_string(i);
        const auto [it, added] = seen.emplace(PropertyNameHash(candidate.c_str()), candidate);
        if (!added)
        {
            first = it->second;
            second = candidate;
        }
    }
    const int32_t firstId = GetPropertyID(first.c_str());
    const int32_t secondId = GetPropertyID(second.c_str());
    EXPECT_EQ(FindPropertyByHash(PropertyNameHash(first.c_str())), first < second ? secondId : firstId);
    EXPECT_EQ(FindPropertyByHash(PropertyNameHash("_NeverInterned")), -1);
}

// Two threads interning the same new names agree on every id, and ids stay unique.
TEST_F(FastPropertyNames, ConcurrentInterningAgrees)
{
    constexpr int kNames = 2000;
    std::vector<std::string> texts;
    for (int i = 0; i < kNames; ++i)
        texts.push_back("_Shared" + std::to_string(i));
    std::vector<int32_t> ids[2];
    auto intern = [&](std::vector<int32_t>& out) {
        for (const std::string& text : texts)
            out.push_back(GetPropertyID(text.c_str()));
    };
    std::thread other(intern, std::ref(ids[1]));
    intern(ids[0]);
    other.join();
    EXPECT_EQ(ids[0], ids[1]);
    std::vector<int32_t> sorted = ids[0];
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_STREQ(FastPropertyName::GetName(ids[0][kNames - 1]), texts.back().c_str());
}
