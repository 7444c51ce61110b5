/*
 * Sets up what the material tests run on: the engine's class and message tables for the whole
 * program, and for each test a recording device plus shaders and materials that are destroyed with
 * it. MakeTree assembles a shader tree from declared properties, MakeShader puts it into a shader
 * object, and the fixture's NewShader and NewMaterial register the results for destruction. The
 * environment has to be registered once by a source of the test program, since making objects
 * relies on its tables.
 */
#pragma once

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

// Shared by the material suites: the class registry, a recording device whose programs run, and
// shaders built by hand with the properties a test declares.
namespace MaterialTesting
{
class MaterialEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: classes are registered before the registry is initialized from them,
        // the handler exists before the class callbacks run, and the message tables are built
        // last, from what those callbacks added.
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse, with the class callbacks run while the message handler
        // still exists.
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};

class RunnableProgram : public GpuProgram
{
public:
    // Does nothing, so a pass can be applied without a graphics API behind it.
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

class ProgramDevice : public RecordingGfxDevice
{
public:
    // Ignores its arguments and succeeds with a new program each time, so the code given to a
    // sub-program need not be valid.
    GpuProgram* CreateGpuProgram(int32_t, const char*, GpuProgramOutput&) override { return new RunnableProgram; }
};

// A property a hand-made shader declares: its kind, default and colour flag.
struct Declared
{
    const char* name;
    ShaderPropertyKind kind;
    // A float property uses the first value only, and a texture property uses none.
    float value[4];
    // Marks the value as a colour, which makes it subject to the project's colour space when it
    // enters a sheet.
    bool colour = false;
};

inline int32_t Id(const char* name)
{
    return GetPropertyID(name);
}

// passCount passes; pass 0 gets a vertex and a fragment program when runnable, so that its
// application answers channel bindings.
// With depthWriteProperty, pass 0's depth write reads that float property: the shader's state
// then depends on it.
inline Corvan::RuntimeShader* MakeTree(std::initializer_list<Declared> properties, int32_t passCount = 1,
                                       bool runnable = false, const char* depthWriteProperty = nullptr)
{
    auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
    for (int32_t i = 0; i < passCount; ++i)
    {
        auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
        if (i == 0 && runnable)
        {
            std::vector<int32_t> ids;
            // One arbitrary byte is enough, as ProgramDevice does not look at the code.
            const std::vector<uint8_t> code = {'c'};
            for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
            {
                auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
                program->AddSubProgram(MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst + 3, code, &ids));
                pass->state.AddStageProgram(stage, program);
                // Gives up the reference from creation; the pass state holds the program from here
                // on. The defaults sheet below is handled the same way.
                program->Release();
            }
        }
        subShader->AddPass(pass);
    }
    tree->AddSubShader(subShader);
    // The first label is for the allocation, the second is the constructor's argument.
    auto* defaults = MIREL_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    for (const Declared& p : properties)
    {
        const int32_t id = Id(p.name);
        if (p.kind == kShaderPropertyFloat)
            defaults->SetFloat(id, p.colour, p.value[0]);
        else if (p.kind == kShaderPropertyVector)
            defaults->SetVector(id, p.value, p.colour);
        else if (p.kind == kShaderPropertyTexture)
            defaults->AddTextureProperty(id, nullptr);
    }
    tree->SetDefaultProperties(defaults);
    defaults->Release();
    if (depthWriteProperty != nullptr)
    {
        // Needs at least one pass. The depth write becomes a reference to a property instead of a
        // constant, and the dependencies are resolved afterwards so that the tree lists that
        // property among its state properties.
        subShader->GetPass(0)->state.depth[Corvan::PassState::kDepthWrite] =
            Corvan::StateValue::Property(Id(depthWriteProperty));
        std::vector<int32_t> dependencies;
        tree->ResolveDependencies(dependencies, false);
    }
    // Comes last, when the sub-shader and its passes are complete.
    tree->SelectActiveSubShader();
    return tree;
}

inline Shader* MakeShader(std::initializer_list<Declared> properties, int32_t passCount = 1, bool runnable = false)
{
    // The result belongs to the caller, who must either hand it to Keep or destroy it.
    Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    shader->SetRuntimeShader(MakeTree(properties, passCount, runnable));
    return shader;
}

// The device installed and every object a test made destroyed at its end.
class MaterialTest : public testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override
    {
        // Destroyed in the order of creation and while the device is still installed, since
        // releasing an object may call the device.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        ClearImmediateModeState();
        // The device is a member and dies with the fixture, so the global pointer must not outlive
        // this call.
        SetGfxDevice(nullptr);
    }

    template <class T>
    T* Keep(T* object)
    {
        // An object may be kept once only, and not at all if the test destroys it itself;
        // otherwise TearDown destroys it twice.
        m_Objects.push_back(object);
        return object;
    }
    Shader* NewShader(std::initializer_list<Declared> properties, int32_t passCount = 1, bool runnable = false)
    {
        return Keep(MakeShader(properties, passCount, runnable));
    }
    Mirel::Material* NewMaterial(Shader* shader)
    {
        // Without a shader the material starts unbuilt; with one it is built from the shader's
        // defaults at once.
        return Keep(shader != nullptr ? Mirel::Material::CreateMaterial(*shader, 0) : Mirel::Material::Create());
    }

    ProgramDevice device;

private:
    std::vector<Object*> m_Objects;
};
} // namespace MaterialTesting
