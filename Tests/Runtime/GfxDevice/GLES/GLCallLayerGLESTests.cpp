/*
 * Checks how the GL call layer finds its entry points, answers extension queries, submits commands
 * and registers itself as the current layer. Most tests load a layer on a real headless context
 * and look at its function table, which is public and can be overwritten. Where the answer must
 * not depend on the driver, entries of that table are replaced by fakes with fixed replies,
 * because the layer asks GL through the table. The extension option is changed between calls on
 * one layer, so the order of SetOptions and the load or query is part of each check.
 */
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstring>
#include <sstream>

namespace
{
using GLCallLayer = HeadlessGLES;

// The names the implementation reports: from the one string on ES 2.0 contexts, else indexed.
std::vector<std::string> ReportedExtensions(const GLCallLayerGLES& layer)
{
    // Asks GL directly and not through the layer's extension test, so the list is independent of
    // the code it is compared with and unaffected by the option that hides extensions.
    std::vector<std::string> names;
    if (GetGraphicsCaps().gles.apiLevel == 1)
    {
        std::istringstream words(reinterpret_cast<const char*>(layer.gl.GetString(GL_EXTENSIONS)));
        for (std::string name; words >> name;)
            names.push_back(name);
        return names;
    }
    GLint count = 0;
    layer.gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        names.emplace_back(reinterpret_cast<const char*>(layer.gl.GetStringi(GL_EXTENSIONS, GLuint(i))));
    return names;
}

// The count given by FixedNumExtensions must equal the length of this array, since FixedStringi
// indexes it without a check.
const char* s_FixedExtensions[] = {"GL_EXT_one", "GL_OES_two"};
void FixedNumExtensions(GLenum name, GLint* value)
{
    *value = name == GL_NUM_EXTENSIONS ? 2 : 0;
}
const GLubyte* FixedStringi(GLenum, GLuint index)
{
    return reinterpret_cast<const GLubyte*>(s_FixedExtensions[index]);
}
} // namespace

// The first two lookups run before any context exists: resolving searches the loaded image, and an
// unknown name gives null instead of failing.
TEST_F(GLCallLayer, ResolvesCoreEntryPointsFromTheRunningImage)
{
    EXPECT_NE(ResolveGLSymbol("glBindTexture"), nullptr);
    EXPECT_EQ(ResolveGLSymbol("glNoSuchFunctionAtAll"), nullptr);
    GLCallLayerGLES* layer = LoadLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    EXPECT_NE(layer->gl.ActiveTexture, nullptr);
    EXPECT_NE(layer->gl.GetStringi, nullptr);
    // Compute arrived with ES 3.1, so the context behind level 3 has to offer more than plain ES
    // 3.0.
    EXPECT_NE(layer->gl.DispatchCompute, nullptr);
    // Desktop-only functions stay null on an ES implementation.
    EXPECT_EQ(layer->gl.ClearDepth, nullptr);
    EXPECT_EQ(layer->gl.DrawBuffer, nullptr);
}

// Names only an extension defines come from the platform's lookup once the extension is reported,
// and work: a label set on a texture reads back.
TEST_F(GLCallLayer, ExtensionOnlyNamesLoadWithTheirExtension)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    // If the image exported this name, a filled pointer would not show that the platform's lookup
    // had been used.
    ASSERT_EQ(ResolveGLSymbol("glLabelObjectEXT"), nullptr) << "the image exports it; nothing to show";
    ASSERT_TRUE(GetGraphicsCaps().gles.hasDebugLabel);
    EXPECT_NE(layer->gl.LabelObjectEXT, nullptr);
    EXPECT_NE(layer->gl.GetObjectLabelEXT, nullptr);
    // Compares presence with presence, so the check holds whether or not the driver has the
    // extension.
    EXPECT_EQ(layer->gl.QueryCounter != nullptr, layer->HasGLExtension("GL_EXT_disjoint_timer_query"));
    EXPECT_EQ(layer->gl.BufferStorage != nullptr, GetGraphicsCaps().gles.hasBufferStorage);

    GLuint texture = 0;
    layer->gl.GenTextures(1, &texture);
    // The generated name becomes a texture object with its first bind, and a label needs an
    // existing object.
    layer->BindTextureToUnit(0, texture, kGLTexDim2D);
    layer->SetObjectLabel(8, texture, 0, "bridge deck");
    char label[32] = {};
    GLsizei length = 0;
    layer->GetObjectLabel(8, texture, sizeof(label), &length, label);
    EXPECT_STREQ(label, "bridge deck");
    // The length leaves out the terminating zero: 6 letters, a space and 4 letters make 11.
    EXPECT_EQ(length, 11);
    layer->gl.DeleteTextures(1, &texture);

    // Without extensions none of them is looked up.
    SetOptions({"-no-extensions"});
    // A fresh layer loaded with the option already set, so no pointer from the earlier load can
    // remain. Core functions such as BindTexture still have to be there.
    GLCallLayerGLES bare;
    bare.LoadGLEntryPoints(3);
    EXPECT_EQ(bare.gl.LabelObjectEXT, nullptr);
    EXPECT_EQ(bare.gl.QueryCounter, nullptr);
    EXPECT_EQ(bare.gl.BufferStorage, nullptr);
    EXPECT_EQ(bare.gl.BlendBarrier, nullptr);
    EXPECT_NE(bare.gl.BindTexture, nullptr);
}

// "-no-extensions" answers false for every name and loads no extension-gated fallback.
TEST_F(GLCallLayer, NoExtensionsOptionHidesEveryExtension)
{
    for (int32_t level : {1, 3})
    {
        SCOPED_TRACE(level);
        SetOptions({});
        GLCallLayerGLES* layer = LoadLayer(level);
        if (layer == nullptr)
            continue;
        // Collected while the option is off; the same list then serves for the names that must be
        // found and the names that must be hidden.
        const std::vector<std::string> names = ReportedExtensions(*layer);
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names)
            EXPECT_TRUE(layer->HasGLExtension(name.c_str())) << name;
        EXPECT_TRUE(layer->HasGLExtension("GL_OES_vertex_array_object"));

        // With the option the gated fallbacks find nothing to load into an empty table.
        SetOptions({"-NO-EXTENSIONS"});
        // The layer was loaded before the option changed, so the option takes effect at the query
        // and not only at load time. Its spelling in capitals shows that case is ignored.
        for (const std::string& name : names)
            EXPECT_FALSE(layer->HasGLExtension(name.c_str())) << name;
        // Emptying the table removes what the first load put there, so a pointer found later must
        // come from LoadExtensionEntryPoints. The three getters are put back because the extension
        // test needs them to ask GL.
        layer->gl = GLEntryPointsGLES();
        layer->gl.GetString = reinterpret_cast<PFNGLGETSTRINGPROC>(ResolveGLSymbol("glGetString"));
        layer->gl.GetIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(ResolveGLSymbol("glGetIntegerv"));
        layer->gl.GetStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(ResolveGLSymbol("glGetStringi"));
        layer->LoadExtensionEntryPoints();
        EXPECT_EQ(layer->gl.BindVertexArray, nullptr);
        EXPECT_EQ(layer->gl.MapBufferRange, nullptr);
        EXPECT_EQ(layer->gl.TexImage3D, nullptr);

        // Without it the same empty table takes the OES vertex-array functions.
        SetOptions({});
        layer->LoadExtensionEntryPoints();
        EXPECT_NE(layer->gl.BindVertexArray, nullptr);
    }
}

// On ES 2.0 a name counts only as a whole word at its first occurrence.
TEST_F(GLCallLayer, LevelOneExtensionTestMatchesWholeNamesOnly)
{
    GLCallLayerGLES* layer = LoadLayer(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    // Replaces the getters in the table, so the extension string is the one chosen by each case.
    FakeGLAnswers::Install(layer->gl);
    struct Case
    {
        const char* extensions;
        const char* name;
        bool expected;
    };
    // In the fourth case the first match is at position 0 but is followed by an underscore, and
    // the search does not go on to the whole word after it. In the fifth the match starts at
    // position 3, after "WEB", so it does not begin a word. An empty name never counts as present.
    const Case cases[] = {
        {"GL_EXT_foo GL_OES_bar", "GL_EXT_foo", true},
        {"GL_OES_bar GL_EXT_foo", "GL_EXT_foo", true},
        {"GL_OES_bar GL_EXT_foo ", "GL_EXT_foo", true},
        // First as the beginning of a longer name, later on its own: only the first counts.
        {"GL_EXT_foo_bar GL_EXT_foo", "GL_EXT_foo", false},
        // Found only as the end of a longer name.
        {"WEBGL_depth_texture GL_OES_bar", "GL_depth_texture", false},
        {"GL_OES_bar", "GL_EXT_foo", false},
        {"", "GL_EXT_foo", false},
        {"GL_EXT_foo", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.extensions << "' '" << c.name << "'");
        FakeGLAnswers::extensions = c.extensions;
        EXPECT_EQ(layer->HasGLExtension(c.name), c.expected);
    }
}

// Covers the strings read from the driver, the list built from indexed names, and the GL calls
// behind each submit mode.
TEST_F(GLCallLayer, ExtensionStringAndSubmits)
{
    GLCallLayerGLES* layer = LoadLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    EXPECT_NE(layer->GetGLString(0), nullptr);
    // The suite expects Mesa's llvmpipe software renderer here; another driver fails this line.
    EXPECT_TRUE(std::strstr(layer->GetGLString(1), "llvmpipe") != nullptr);
    EXPECT_EQ(std::strncmp(layer->GetGLString(2), "OpenGL ES", 9), 0);

    // A copy of the whole table, put back before the counter is made so that the fakes do not stay
    // in use.
    GLEntryPointsGLES real = layer->gl;
    layer->gl.GetIntegerv = &FixedNumExtensions;
    layer->gl.GetStringi = &FixedStringi;
    // Each name is preceded by a space, so the string also starts with one.
    EXPECT_EQ(layer->GetGLExtensionsString(), " GL_EXT_one GL_OES_two");
    EXPECT_TRUE(layer->HasGLExtension("GL_OES_two"));
    // The beginning of a reported name is not enough on the indexed route either.
    EXPECT_FALSE(layer->HasGLExtension("GL_OES"));
    layer->gl = real;

    GLCallCounter counter(layer->gl);
    // Mode 2 must reach GL with no call at all, which is why the total is checked before the other
    // two modes run. Those give one flush and one finish between them.
    layer->SubmitGLCommands(2);
    EXPECT_EQ(GLCallCounter::Total(), 0u);
    layer->SubmitGLCommands(0);
    layer->SubmitGLCommands(1);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotFlush), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotFinish), 1u);
}

// InitLayer makes the layer the current one, tied to the host's current context. Destroying it
// must clear that pointer, or later callers would reach a dead layer.
TEST_F(GLCallLayer, CurrentLayerEndsWithIt)
{
    GLCallLayerGLES* layer = InitLayer(2);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    EXPECT_EQ(GetCurrentGLCallLayer(), layer);
    EXPECT_EQ(layer->Context(), Mirel::Host::GetCurrentGLContext());
    m_Layer.reset();
    EXPECT_EQ(GetCurrentGLCallLayer(), nullptr);
}
