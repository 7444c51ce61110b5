/*
 * Tests how a shader tree chooses among its sub-shaders, reads their tags, removes passes that
 * cannot run, and resolves fallback and dependencies, plus how shader errors are ordered. The
 * fixture tests build a small tree through Add, run a selection, removal or resolve step, then
 * read the results from the tree and from the sub-shader reference that Add returned. Derived
 * values such as path masks, queue and batching are read only after that step, so tags and passes
 * have to be in place first. Table-driven tests start every case with a new tree by clearing the
 * runtime shader. Diagnostics are checked through a LogCapture created before the step that
 * prints.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace ShaderTreeTesting;
using Corvan::RuntimeShader;
using Corvan::SubShader;

namespace
{
class RuntimeShaderTests : public ShaderTreeTest
{
protected:
    // Creates the runtime shader on first use and returns the same one afterwards. After
    // SetRuntimeShader(nullptr) the next call starts an empty tree, which the table-driven tests
    // use to keep cases apart.
    RuntimeShader& Tree()
    {
        if (shader.GetRuntimeShader() == nullptr)
            shader.SetRuntimeShader(MIREL_NEW(RuntimeShader, kMemShader));
        return *shader.GetRuntimeShader();
    }
    // Appends a sub-shader built from light mode, runnable and name triples. The returned
    // reference points at the object held by the tree, not a copy, so changes made through it are
    // seen by later Tree() calls. It must not be used once the tree is replaced or has dropped
    // that sub-shader.
    SubShader& Add(std::initializer_list<PassLayout> passes, int32_t lod = 100)
    {
        SubShader* subShader = MakeSubShader(passes, lod, &propertyIds);
        Tree().AddSubShader(subShader);
        return *subShader;
    }
};

constexpr int32_t kNone = -1;
} // namespace

TEST_F(RuntimeShaderTests, SelectsTheActiveSubShaderAndOneSubShaderPerRenderPath)
{
    struct SubShaderLayout
    {
        std::vector<const char*> lightModes;
        int32_t lod;
    };
    struct Case
    {
        const char* what;
        std::vector<SubShaderLayout> subShaders;
        int32_t maximumLOD;
        int32_t active;
        // Indexed by render path, holding the index of the sub-shader that serves it or kNone. The
        // cases show path 0 as vertex-lit, 1 as vertex lightmaps, 2 as forward and 4 as deferred;
        // no case expects a sub-shader for path 3.
        std::array<int32_t, 5> paths;
    };
    // In the third case sub-shader 0 already gives forward, so deferred found only in sub-shader 1
    // is discarded and path 4 stays -1. In the fourth case one sub-shader has both, so paths 2 and
    // 4 both give 0. When every LOD exceeds the maximum, the active index is still 0, so an active
    // index of 0 alone does not mean that a sub-shader fits.
    const Case cases[] = {
        {"nothing within the LOD: active 0, no path",
         {{{"ForwardBase"}, 300}, {{"Deferred"}, 300}},
         200,
         0,
         {kNone, kNone, kNone, kNone, kNone}},
        {"the first within the LOD is active",
         {{{"ForwardBase"}, 300}, {{"ForwardBase"}, 100}},
         200,
         1,
         {kNone, kNone, 1, kNone, kNone}},
        {"deferred only in a later sub-shader than forward is dropped",
         {{{"ForwardBase"}, 100}, {{"Deferred", "ForwardBase"}, 100}},
         200,
         0,
         {kNone, kNone, 0, kNone, kNone}},
        {"deferred first keeps both", {{{"Deferred", "ForwardBase"}, 100}}, 200, 0, {kNone, kNone, 0, kNone, 0}},
        {"always passes serve the vertex-lit and forward paths",
         {{{"Always"}, 100}},
         200,
         0,
         {0, kNone, 0, kNone, kNone}},
        {"vertex lightmaps are not dropped behind vertex",
         {{{"Vertex"}, 100}, {{"VertexLM"}, 100}},
         200,
         0,
         {0, 1, kNone, kNone, kNone}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shader.SetRuntimeShader(nullptr);
        for (const SubShaderLayout& layout : c.subShaders)
        {
            // Add takes an initializer list, which cannot be filled from a vector at run time, so
            // the sub-shader starts empty and its passes are appended one by one.
            SubShader& subShader = Add({}, layout.lod);
            for (const char* lightMode : layout.lightModes)
                subShader.AddPass(MakePass(lightMode, true, lightMode, &propertyIds));
        }
        // Has to follow the passes: no separate selection call is made here, so the active index
        // and paths read below depend on this call.
        Tree().SetMaximumLOD(c.maximumLOD);
        EXPECT_EQ(Tree().GetActiveSubShaderIndex(), c.active);
        for (int32_t path = 0; path < 5; ++path)
            EXPECT_EQ(Tree().GetRenderPathSubShader(path), c.paths[size_t(path)]) << "path " << path;
    }
}

TEST_F(RuntimeShaderTests, AlwaysPassesGiveVertexLitAndForwardWithoutLighting)
{
    // The second pass has no light mode and is expected to count like an Always pass.
    SubShader& subShader = Add({{"Always", true, "A"}, {nullptr, true, "B"}});
    Tree().SelectActiveSubShader();
    // Bit n stands for render path n, so 0b00101 means vertex-lit (bit 0) and forward (bit 2), the
    // same pair the Always case of the previous test expects.
    EXPECT_EQ(subShader.renderPathMask, 0b00101);
    EXPECT_FALSE(subShader.usesLightingPasses);
    EXPECT_FALSE(Tree().UsesLightingPasses());

    // The flags are derived by selection, so it has to run again after a sub-shader is added. The
    // tree's lighting answer then turns true although the first sub-shader was just shown to use
    // none.
    SubShader& lit = Add({{"ForwardBase", true, "F"}, {"ShadowCaster", true, "S"}});
    Tree().SelectActiveSubShader();
    EXPECT_EQ(lit.renderPathMask, 0b00100);
    EXPECT_TRUE(lit.usesLightingPasses);
    EXPECT_TRUE(Tree().UsesLightingPasses());
    // The value is a pass index within the sub-shader, -1 when it has no caster. The caster also
    // adds no bit to the path mask, which holds forward alone.
    EXPECT_EQ(lit.shadowCasterPass, 1);
    EXPECT_EQ(subShader.shadowCasterPass, -1);
}

TEST_F(RuntimeShaderTests, ActiveSubShaderTagsGiveQueueProjectorAndBatching)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> tags;
        int32_t queue;
        bool ignoreProjector;
        int32_t batching;
        const char* logged;
    };
    // A queue tag is a name with an optional signed offset: Transparent+1 gives 3000 + 1 = 3001,
    // and overlay-100 gives 4000 - 100 = 3900 despite the lower case. An unknown queue name is
    // logged and leaves the default of 2000, while an unknown batching value quietly leaves mode
    // 0.
    const Case cases[] = {
        {{}, 2000, false, 0, nullptr},
        {{{"Queue", "Transparent+1"}}, 3001, false, 0, nullptr},
        {{{"Queue", "overlay-100"}}, 3900, false, 0, nullptr},
        {{{"Queue", "Foo"}}, 2000, false, 0, "Undefined Queue: 'Foo'"},
        {{{"IgnoreProjector", "True"}}, 2000, true, 0, nullptr},
        {{{"IgnoreProjector", "False"}}, 2000, false, 0, nullptr},
        {{{"DisableBatching", "true"}}, 2000, false, 1, nullptr},
        {{{"DisableBatching", "LodFading"}}, 2000, false, 2, nullptr},
        {{{"DisableBatching", "Sometimes"}}, 2000, false, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // The case without tags needs its own label, because indexing the empty vector would be
        // undefined.
        SCOPED_TRACE(c.tags.empty() ? "no tags" : c.tags[0].second);
        shader.SetRuntimeShader(nullptr);
        SubShader& subShader = Add({{"Always", true, "P"}});
        // Tag names and values are both stored as ids, so both strings go through
        // ShaderTagNameToID. This must happen before selection, which is what reads them.
        for (const auto& [name, value] : c.tags)
            subShader.tags[ShaderTagNameToID(name)] = ShaderTagNameToID(value);
        LogCapture log;
        Tree().SelectActiveSubShader();
        EXPECT_EQ(Tree().GetQueue(), c.queue);
        EXPECT_EQ(Tree().GetIgnoreProjector(), c.ignoreProjector);
        EXPECT_EQ(Tree().GetBatchingMode(), c.batching);
        // The 2000 returned by GetQueue for an undefined name is therefore supplied by the tree
        // and not stored in the sub-shader.
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
            // The sub-shader's own queue stays unset.
            EXPECT_EQ(subShader.queue, -1);
        }
        else
            EXPECT_EQ(log.Text().find("Undefined Queue"), std::string::npos);
    }
}

TEST_F(RuntimeShaderTests, SubShaderQueueAndTagsAnswerPerSubShader)
{
    SubShader& first = Add({{"Always", true, "P"}});
    SubShader& second = Add({{"Always", true, "Q"}});
    second.tags[kShaderTagQueue] = ShaderTagNameToID("AlphaTest");
    const int32_t renderType = ShaderTagNameToID("RenderType");
    second.tags[renderType] = ShaderTagNameToID("Opaque");
    first.tags[kShaderTagQueue] = ShaderTagNameToID("Background");
    Tree().SelectActiveSubShader();
    EXPECT_EQ(Tree().GetQueue(), 1000);
    EXPECT_EQ(Tree().GetSubShaderQueue(1), 2450);
    // With true, only the active sub-shader is asked; it is the first, which has no RenderType, so
    // the result is -1. With false, the search goes on to the second and finds Opaque.
    EXPECT_EQ(Tree().GetTag(renderType, true), -1);
    EXPECT_EQ(Tree().GetTag(renderType, false), ShaderTagNameToID("Opaque"));
}

TEST_F(RuntimeShaderTests, UnsupportedPassesTakeTheirRenderPathOrTheWholeSubShader)
{
    struct Case
    {
        const char* what;
        std::vector<PassLayout> passes;
        bool kept;
        // Compared only when the sub-shader is kept, so the empty lists of dropped cases say
        // nothing about what is left in them.
        std::vector<std::string> remaining;
        const char* printed;
    };
    // What a failing pass takes with it depends on its light mode. A vertex-lit pass or one
    // without a light mode ends the whole sub-shader, even with runnable passes beside it. A
    // failing ForwardBase removes the forward passes on both sides of it: of Add1, Base, Deferred
    // and Add2 only Deferred remains. A sub-shader left with no passes is dropped as well, with
    // its own message.
    const Case cases[] = {
        {"a failing vertex-lit pass drops the sub-shader at once",
         {{"ForwardBase", true, "Base"}, {"Vertex", false, "Lit"}, {"Always", true, "Plain"}},
         false,
         {},
         "Unsupported: '' - Pass 'Lit' has no vertex shader\n"},
        {"a pass without a light mode drops the sub-shader",
         {{"Always", true, "A"}, {nullptr, false, "B"}},
         false,
         {},
         nullptr},
        {"a failing forward base takes the forward adds along",
         {{"ForwardAdd", true, "Add1"},
          {"ForwardBase", false, "Base"},
          {"Deferred", true, "Deferred"},
          {"ForwardAdd", true, "Add2"}},
         true,
         {"Deferred"},
         nullptr},
        {"the last pass removed",
         {{"ForwardBase", false, "Base"}},
         false,
         {},
         "Unsupported: '' - All passes removed\n"},
        {"all supported",
         {{"ForwardBase", true, "Base"}, {"ShadowCaster", true, "Caster"}},
         true,
         {"Base", "Caster"},
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shader.SetRuntimeShader(nullptr);
        SubShader& subShader = Add({});
        for (const PassLayout& layout : c.passes)
            subShader.AddPass(MakePass(layout.lightMode, layout.runnable, layout.name, &propertyIds));
        LogCapture log;
        EXPECT_EQ(subShader.RemoveUnsupportedPasses(), c.kept);
        if (c.kept)
        {
            EXPECT_EQ(PassNames(subShader), c.remaining);
        }
        if (c.printed != nullptr)
        {
            EXPECT_NE(log.Text().find(std::string("WARNING: Shader ") + c.printed), std::string::npos) << log.Text();
        }
        // A sub-shader dropped because of one decisive pass must not be reported as having run out
        // of passes.
        if (!c.kept && c.printed == nullptr)
        {
            EXPECT_EQ(log.Text().find("All passes removed"), std::string::npos);
        }
    }
}

TEST_F(RuntimeShaderTests, UnsupportedSubShadersGoAndTheCasterIsFoundAgain)
{
    Add({{"Vertex", false, "Lit"}});
    SubShader& kept =
        Add({{"ForwardBase", false, "Base"}, {"Always", true, "Plain"}, {"ShadowCaster", true, "Caster"}});
    // Set by hand to the caster's index before removal. Base at index 0 goes away, so Caster moves
    // from 2 to 1 and the stored index has to be found again, or it would point past the two
    // remaining passes.
    kept.shadowCasterPass = 2;
    LogCapture log;
    Tree().RemoveUnsupportedSubShaders();
    ASSERT_EQ(Tree().GetSubShaderCount(), 1);
    // Comparing addresses shows that the survivor is the same object moved from index 1 to 0, so
    // the reference taken earlier remains usable.
    EXPECT_EQ(&Tree().GetSubShader(0), &kept);
    EXPECT_EQ(PassNames(kept), (std::vector<std::string>{"Plain", "Caster"}));
    EXPECT_EQ(kept.shadowCasterPass, 1);
}

TEST_F(RuntimeShaderTests, SubShaderCopiesSharePassesAndStartWithoutFlags)
{
    SubShader& source = Add({{"ForwardBase", true, "Base"}, {"ForwardAdd", true, "Add"}, {"ShadowCaster", true, "C"}});
    source.tags[kShaderTagQueue] = ShaderTagNameToID("Transparent");
    source.tags[kShaderTagForceNoShadowCasting] = kShaderTagTrue;
    source.lod = 250;
    Tree().SelectActiveSubShader();
    // Confirms that selection really set the forward-add flag, otherwise finding it false in the
    // copy would prove nothing. castsShadows is false despite the caster pass because of the
    // ForceNoShadowCasting tag.
    ASSERT_TRUE(source.hasForwardAddPass);
    ASSERT_FALSE(source.castsShadows);

    // The copy holds the same Pass objects and adds a reference to them, taking the count from 1
    // to 2. Tags, LOD and caster index carry over, but the path mask, flags and queue start unset:
    // queue is -1 even though the Transparent tag was copied.
    SubShader copy(source);
    EXPECT_EQ(copy.GetPassCount(), 3);
    EXPECT_EQ(copy.GetPass(0), source.GetPass(0));
    EXPECT_EQ(source.GetPass(0)->GetReferenceCount(), 2);
    EXPECT_EQ(copy.lod, 250);
    EXPECT_EQ(copy.tags, source.tags);
    EXPECT_FALSE(copy.castsShadows);
    EXPECT_EQ(copy.shadowCasterPass, 2);
    EXPECT_EQ(copy.renderPathMask, 0);
    EXPECT_FALSE(copy.hasForwardAddPass);
    EXPECT_FALSE(copy.usesLightingPasses);
    EXPECT_EQ(copy.queue, -1);

    std::vector<Corvan::Pass*> found;
    copy.FindPassesByName("Add", found);
    // Names match by exact case, so this second search appends nothing and one entry is expected.
    copy.FindPassesByName("add", found);
    ASSERT_EQ(found.size(), 1u);
    // The search hands out a reference of its own, making three with those of source and copy. The
    // caller has to release it, as done below.
    EXPECT_EQ(found[0]->GetReferenceCount(), 3);
    found[0]->Release();
}

TEST_F(RuntimeShaderTests, MissingFallbackAndDependenciesArePrintedAndChangeNothing)
{
    Add({{"ForwardBase", true, "Base"}});
    Tree().fallbackName = "Missing/Shader";
    Tree().dependencies.push_back({"BaseMapShader", "Missing/Base"});
    std::vector<int32_t> dependencies;
    LogCapture log;
    Tree().ResolveFallback(dependencies, false);
    Tree().ResolveDependencies(dependencies, false);
    EXPECT_EQ(Tree().GetSubShaderCount(), 1);
    EXPECT_NE(log.Text().find("Shader '': fallback shader 'Missing/Shader' not found\n"), std::string::npos);
    EXPECT_NE(log.Text().find("Shader '': dependency 'BaseMapShader' shader 'Missing/Base' not found\n"),
              std::string::npos);
    // A failed lookup does not erase the dependency entry, and its key is matched by exact case.
    // The assertion stops the test before the next line would dereference null.
    ASSERT_NE(Tree().FindDependency("BaseMapShader"), nullptr);
    EXPECT_STREQ(Tree().FindDependency("BaseMapShader")->c_str(), "Missing/Base");
    EXPECT_EQ(Tree().FindDependency("basemapshader"), nullptr);
}

TEST_F(RuntimeShaderTests, DependenciesCollectStatePropertiesOfTheRemainingPasses)
{
    const int32_t srcBlend = GetPropertyID("_SrcBlend");
    const int32_t zWrite = GetPropertyID("_ZWrite");
    const int32_t gone = GetPropertyID("_GoneWithItsPass");
    SubShader& subShader = Add({{"ForwardBase", true, "Base"}, {"Always", true, "Plain"}});
    // This sub-shader's only pass cannot run, so the property assigned to it below must not show
    // up among the collected ids.
    Add({{"Vertex", false, "Lit"}});
    subShader.GetPass(0)->state.blend[Corvan::PassState::kBlendSourceColor] = Corvan::StateValue::Property(srcBlend);
    subShader.GetPass(1)->state.depth[Corvan::PassState::kDepthWrite] = Corvan::StateValue::Property(zWrite);
    subShader.GetPass(1)->state.blend[Corvan::PassState::kBlendSourceColor] = Corvan::StateValue::Property(srcBlend);
    Tree().GetSubShader(1).GetPass(0)->state.depth[0] = Corvan::StateValue::Property(gone);
    auto* defaults = MIREL_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    defaults->SetFloat(srcBlend, false, 1.0f);
    Tree().SetDefaultProperties(defaults);
    // Drops the test's own reference; the tree has to hold one by now, since the sheet is still
    // needed when dependencies are resolved.
    defaults->Release();

    std::vector<int32_t> dependencies;
    LogCapture log;
    Tree().ResolveDependencies(dependencies, false);
    // The source blend property is used by both passes but listed once. Only that property has a
    // default, so pass 0 has nothing undeclared, while pass 1 is flagged because of its depth
    // write property.
    EXPECT_EQ(Tree().GetStatePropertyIds(), (std::vector<int32_t>{srcBlend, zWrite}));
    EXPECT_FALSE(subShader.GetPass(0)->state.HasUndeclaredStateProperties());
    EXPECT_TRUE(subShader.GetPass(1)->state.HasUndeclaredStateProperties());
}

TEST(ShaderErrorsTests, KeepsErrorsBeforeWarningsAndEachMessageOnce)
{
    ShaderErrors errors;
    errors.Add("unused variable", 3, true);
    EXPECT_FALSE(errors.HasErrors());
    errors.Add("syntax error", 9, false);
    errors.Add("another", 2, false);
    errors.Add("syntax error", 9, false);
    // Severity is part of an entry's identity: the exact repeat above is dropped, but the same
    // text and line as a warning is kept as a separate entry.
    errors.Add("syntax error", 9, true);
    EXPECT_TRUE(errors.HasErrors());
    std::vector<std::pair<std::string, bool>> order;
    for (const ShaderError& error : errors.GetErrors())
        order.push_back({error.message.c_str(), error.warning});
    const std::vector<std::pair<std::string, bool>> expected = {{"another", false},
                                                                {"syntax error", false},
                                                                {"unused variable", true},
                                                                {"syntax error", true}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(errors.GetErrors().begin()->platform, -1);

    ShaderError b;
    b.file = "ab";
    ShaderError a;
    a.file = "a";
    a.line = 50;
    EXPECT_TRUE(ShaderErrors::Order()(a, b)) << "a shorter prefix sorts first, before the line";
    errors.Clear();
    EXPECT_FALSE(errors.HasErrors());
}
