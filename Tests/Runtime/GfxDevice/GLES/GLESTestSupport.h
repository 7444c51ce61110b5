#pragma once

// What the OpenGL ES backend's suites share: a headless context on Mesa for each test, the
// process's command line swapped for one test, the capability record back at its defaults, and
// the entry-point table as the seam — wrapped to count GL calls, or answering fixed strings and
// integers in place of the driver's.
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostGraphics.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Counts the calls through every entry of a table, by entry.
class GLCallCounter
{
public:
    enum Slot : size_t
    {
#define MIREL_GLES_TEST_SLOT(member, type, name) kSlot##member,
        MIREL_GLES_ENTRY_POINTS(MIREL_GLES_TEST_SLOT)
#undef MIREL_GLES_TEST_SLOT
        kSlotCount
    };
    static_assert(kSlotCount == kGLEntryPointCount, "one slot per entry point");

    // Wraps every non-null entry for as long as the counter lives; one counter at a time.
    explicit GLCallCounter(GLEntryPointsGLES& table)
        : m_Table(table)
    {
        s_Counts.fill(0);
#define MIREL_GLES_TEST_WRAP(member, type, name) Wrap<kSlot##member>(table.member);
        MIREL_GLES_ENTRY_POINTS(MIREL_GLES_TEST_WRAP)
#undef MIREL_GLES_TEST_WRAP
    }
    ~GLCallCounter()
    {
#define MIREL_GLES_TEST_UNWRAP(member, type, name) Unwrap<kSlot##member>(m_Table.member);
        MIREL_GLES_ENTRY_POINTS(MIREL_GLES_TEST_UNWRAP)
#undef MIREL_GLES_TEST_UNWRAP
    }
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    static uint64_t Count(Slot slot) { return s_Counts[slot]; }
    static uint64_t Total()
    {
        uint64_t total = 0;
        for (uint64_t count : s_Counts)
            total += count;
        return total;
    }
    static void Reset() { s_Counts.fill(0); }

private:
    template <size_t S, typename R, typename... A> static R Thunk(A... arguments)
    {
        ++s_Counts[S];
        return reinterpret_cast<R (*)(A...)>(s_Originals[S])(arguments...);
    }
    template <size_t S, typename R, typename... A> static void Wrap(R (*&entry)(A...))
    {
        s_Originals[S] = reinterpret_cast<void*>(entry);
        if (entry != nullptr)
            entry = &Thunk<S, R, A...>;
    }

    template <size_t S, typename R, typename... A> static void Unwrap(R (*&entry)(A...))
    {
        if (entry == &Thunk<S, R, A...>)
            entry = reinterpret_cast<R (*)(A...)>(s_Originals[S]);
    }

    GLEntryPointsGLES& m_Table;
    static inline std::array<void*, kSlotCount> s_Originals{};
    static inline std::array<uint64_t, kSlotCount> s_Counts{};
};

// Fixed answers in place of the driver's: the strings (the extension strings come from the driver
// unless `extensions` is set) and any integer named in `integers`.
struct FakeGLAnswers
{
    static inline std::string vendor;
    static inline std::string renderer;
    static inline std::string version;
    static inline const char* extensions = nullptr;
    static inline std::map<GLenum, GLint> integers;
    static inline PFNGLGETSTRINGPROC realGetString = nullptr;
    static inline PFNGLGETINTEGERVPROC realGetIntegerv = nullptr;

    static void Install(GLEntryPointsGLES& table)
    {
        realGetString = table.GetString;
        realGetIntegerv = table.GetIntegerv;
        table.GetString = &GetString;
        table.GetIntegerv = &GetIntegerv;
    }
    static void Clear()
    {
        vendor.clear();
        renderer.clear();
        version.clear();
        extensions = nullptr;
        integers.clear();
    }

private:
    static const GLubyte* GetString(GLenum name)
    {
        const std::string* fixed = name == GL_VENDOR ? &vendor : name == GL_RENDERER ? &renderer
                                                              : name == GL_VERSION  ? &version
                                                                                    : nullptr;
        if (fixed != nullptr && !fixed->empty())
            return reinterpret_cast<const GLubyte*>(fixed->c_str());
        if (name == GL_EXTENSIONS && extensions != nullptr)
            return reinterpret_cast<const GLubyte*>(extensions);
        return realGetString(name);
    }
    static void GetIntegerv(GLenum name, GLint* value)
    {
        const auto found = integers.find(name);
        if (found != integers.end())
            *value = found->second;
        else
            realGetIntegerv(name, value);
    }
};

// Each test gets a current headless context of the API its level needs (ES 2 for level 1), its
// own command line and capability defaults. Skips when the machine has no headless GL.
class HeadlessGLES : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Mirel::Host::ApplicationOptions options;
        options.headless = true;
        s_HostStarted = Mirel::Host::StartApplicationHost(options, s_HostError);
    }
    static void TearDownTestSuite()
    {
        if (s_HostStarted)
            Mirel::Host::StopApplicationHost();
        s_HostStarted = false;
    }

    void SetUp() override
    {
        m_SavedCount = GetCommandLineArgumentCount();
        m_SavedArguments = GetCommandLineArguments();
        GetGraphicsCaps() = GraphicsCapabilities();
        FakeGLAnswers::Clear();
        if (!s_HostStarted)
            GTEST_SKIP() << "no headless host: " << s_HostError;
    }
    void TearDown() override
    {
        m_Layer.reset();
        DropContext();
        SetupCommandLine(m_SavedCount, m_SavedArguments);
        GetGraphicsCaps() = GraphicsCapabilities();
        FakeGLAnswers::Clear();
    }

    // The arguments after the program name, each "-" and an option.
    void SetOptions(std::vector<const char*> options)
    {
        m_Arguments = {"tests"};
        m_Arguments.insert(m_Arguments.end(), options.begin(), options.end());
        SetupCommandLine(int(m_Arguments.size()), m_Arguments.data());
    }

    // A current context for the level; false (the test should return) when none can be made.
    bool MakeContext(int32_t level)
    {
        DropContext();
        const int32_t api = level == 1 ? Mirel::Host::kGLContextAPIES2 : Mirel::Host::kGLContextAPIES3;
        m_Context = Mirel::Host::CreateGLContext(api, nullptr);
        return m_Context != nullptr && Mirel::Host::SetCurrentGLContext(m_Context);
    }

    // A fresh layer on a fresh context, initialised for the level. The detection's log is kept
    // off the output unless the test captures it itself (captures do not nest).
    GLCallLayerGLES* InitLayer(int32_t level, bool quiet = true)
    {
        if (!MakeContext(level))
            return nullptr;
        m_Layer = std::make_unique<GLCallLayerGLES>();
        if (quiet)
        {
            LogCapture capture;
            m_Layer->Init(level);
        }
        else
        {
            m_Layer->Init(level);
        }
        return m_Layer.get();
    }

    // A layer whose entry points are loaded but whose detection has not run, so that a test can
    // put its answers into the table first.
    GLCallLayerGLES* LoadLayer(int32_t level)
    {
        if (!MakeContext(level))
            return nullptr;
        m_Layer = std::make_unique<GLCallLayerGLES>();
        GetGraphicsCaps().gles.apiLevel = level;
        m_Layer->LoadGLEntryPoints(level);
        return m_Layer.get();
    }

    std::unique_ptr<GLCallLayerGLES> m_Layer;

private:
    void DropContext()
    {
        if (m_Context == nullptr)
            return;
        Mirel::Host::SetCurrentGLContext(nullptr);
        Mirel::Host::DestroyGLContext(m_Context);
        m_Context = nullptr;
    }

    static inline bool s_HostStarted = false;
    static inline std::string s_HostError;
    Mirel::Host::GLContext* m_Context = nullptr;
    std::vector<const char*> m_Arguments;
    int m_SavedCount = 0;
    const char* const* m_SavedArguments = nullptr;
};
