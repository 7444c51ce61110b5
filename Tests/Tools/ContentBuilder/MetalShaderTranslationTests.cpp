// The Metal dialect derived from the OpenGL ES programs: every built-in program of the committed
// content translates and compiles on the device over Mesa's CPU driver, and what the translation
// cannot carry over is refused by name.
#include "Platform/Metal/MetalBundle.h"
#include "Tools/ContentBuilder/ContentError.h"
#include "Tools/ContentBuilder/ShaderBaker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace MirelMetal;

namespace
{
ContentJson ReadJson(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return ContentJson::parse(in);
}

// Joins the record's lines into one text, each ending in a newline, so that a directive can be
// searched for in the whole program.
std::string Code(const ContentJson& record)
{
    std::string code;
    for (const ContentJson& line : record["code"])
        code += line.get<std::string>() + "\n";
    return code;
}

// Wraps the lines in a type 5 record, translates it and returns the refusal's message. A
// translation that goes through gives "(accepted)", which holds none of the expected messages, so
// a missing refusal fails with readable output. Only ContentError is caught; another exception
// ends the test.
std::string RefusalOf(const std::vector<std::string>& lines)
{
    ContentJson record = {{"type", 5}, {"code", lines}};
    try
    {
        TranslateGLSLRecordToMetal(record, "S.programs.json: program 0");
    }
    catch (const ContentError& e)
    {
        return e.message;
    }
    return "(accepted)";
}
} // namespace

// Translates the first Standard program and checks the text and the described layout of both
// stages against each other: the offsets in parameterGroups have to match where std140 places the
// members declared in the generated code.
TEST(MetalShaderTranslation, StandardGathersItsUniformsIntoStd140BlocksAtTheirOffsets)
{
    const ContentJson programs = ReadJson(std::filesystem::path(MIREL_CONTENT_DIR) / "Standard.programs.json");
    const std::vector<ContentJson> records = TranslateGLSLRecordToMetal(programs[0], "Standard");
    // One GLSL record holds both stages and becomes two records, vertex first and fragment second.
    // The tests below rely on that order when they index the result.
    ASSERT_EQ(records.size(), 2u);
    const ContentJson& vertex = records[0];
    const ContentJson& fragment = records[1];
    EXPECT_EQ(vertex["type"], 23);
    EXPECT_EQ(fragment["type"], 24);
    const std::string vertexCode = vertex["code"].get<std::string>();
    EXPECT_EQ(vertexCode.rfind("#pragma function xlatMtlMain vertex\n", 0), 0u);
    EXPECT_NE(vertexCode.find("layout(set = 0, binding = 0, std140) uniform VGlobals {\n    mat4 glstate_matrix_mvp;"),
              std::string::npos);
    EXPECT_NE(vertexCode.find("layout(location = 1) in vec3 _glesNormal;"), std::string::npos);
    EXPECT_NE(vertexCode.find("layout(location = 3) in vec4 _glesMultiTexCoord0;"), std::string::npos);
    EXPECT_NE(vertexCode.find("layout(location = 1) out vec3 worldNormal;"), std::string::npos) << vertexCode;
    // The precision qualifiers of OpenGL ES are gone from the translated text.
    EXPECT_EQ(vertexCode.find("highp"), std::string::npos);

    const ContentJson& block = vertex["parameterGroups"][1];
    EXPECT_EQ(block["name"], "VGlobals");
    // Two mat4 of 64 bytes each and one vec4 of 16: 64 + 64 + 16 = 144.
    EXPECT_EQ(block["size"], 144);
    // Each offset is the sum of the sizes before it: the second matrix starts at 64 and the vec4
    // at 64 + 64 = 128. std140 needs no padding here, since each of these sizes is a multiple of
    // 16.
    const std::vector<std::pair<std::string, int>> offsets = {
        {"glstate_matrix_mvp", 0}, {"_Object2World", 64}, {"_MainTex_ST", 128}};
    // Stops the test on a different count, as the loop below indexes the parameters by the length
    // of the expected list.
    ASSERT_EQ(block["parameters"].size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i)
    {
        EXPECT_EQ(block["parameters"][i]["name"], offsets[i].first);
        EXPECT_EQ(block["parameters"][i]["index"], offsets[i].second);
    }
    EXPECT_TRUE(block["parameters"][0]["matrix"].get<bool>());

    const std::string fragmentCode = fragment["code"].get<std::string>();
    // Samplers stay outside the uniform block and get a descriptor set of their own, 2 here,
    // against set 0 for the vertex globals.
    EXPECT_NE(fragmentCode.find("layout(set = 2, binding = 0) uniform sampler2D _MainTex;"), std::string::npos);
    EXPECT_NE(fragmentCode.find("layout(location = 0) out vec4 frag_data;"), std::string::npos);
    // The call has the overloaded texture() form in place of texture2D of OpenGL ES 2.
    EXPECT_NE(fragmentCode.find("texture(_MainTex, uv)"), std::string::npos);
    EXPECT_EQ(fragment["parameterGroups"][1]["size"], 96);
    EXPECT_EQ(fragment["resources"][0]["name"], "_MainTex");
    EXPECT_EQ(fragment["resources"][0]["dimension"], 2);
    // Both records bake.
    for (const ContentJson& record : records)
        EXPECT_FALSE(EncodeSubProgramRecord(record, "Standard").empty());
}

// Preprocessor conditions are settled during translation from the record's keyword list, so the
// output holds just the branch that applies.
TEST(MetalShaderTranslation, ConditionalsResolveForTheRecordsKeywords)
{
    // SPOT is listed and POINT is not, so the #if is true and its uniform _Spot stays. The #elif
    // and #else branches after it are dropped, although each would declare a uniform.
    ContentJson record = {{"type", 5},
                          {"keywords", {"SPOT"}},
                          {"code",
                           {"#ifdef VERTEX", "void main() { gl_Position = vec4(0.0); }", "#endif", "#ifdef FRAGMENT",
                            "#if defined(SPOT) && !defined(POINT)", "uniform vec4 _Spot;", "#elif defined(POINT)",
                            "uniform vec4 _Point;", "#else", "uniform vec4 _None;", "#endif",
                            "void main() { gl_FragColor = vec4(1.0); }", "#endif"}}};
    const std::vector<ContentJson> records = TranslateGLSLRecordToMetal(record, "S");
    // Index 1 is the fragment record, the stage that holds the conditional block.
    const std::string code = records[1]["code"].get<std::string>();
    EXPECT_NE(code.find("vec4 _Spot;"), std::string::npos) << code;
    EXPECT_EQ(code.find("_Point"), std::string::npos);
    EXPECT_EQ(code.find("_None"), std::string::npos);
    EXPECT_EQ(code.find("#if"), std::string::npos);
    // The keywords are carried over unchanged, so the translated record still stands for the same
    // variant.
    EXPECT_EQ(records[1]["keywords"], record["keywords"]);
}

// Each case holds one construct the translation does not carry over, and the refusal has to say
// which one it was.
TEST(MetalShaderTranslation, WhatHasNoFormIsRefusedByName)
{
    // The message is a fragment to be found in the refusal, not its whole text. The case with 100
    // nested parentheses around a 1 is a valid condition, refused for its depth alone.
    const struct
    {
        std::vector<std::string> lines;
        const char* message;
    } cases[] = {
        {{"#ifdef VERTEX", "uniform vec4 _Bones[4];", "void main() {}", "#endif"}, "names an array"},
        {{"#ifdef VERTEX", "uniform mat3 _Rotation;", "void main() {}", "#endif"}, "type 'mat3'"},
        {{"#ifdef VERTEX", "uniform bool _Flag;", "void main() {}", "#endif"}, "type 'bool'"},
        {{"#ifdef VERTEX", "void main() {}", "#endif", "#ifdef FRAGMENT", "void main() { gl_FragData[0] = vec4(1.0); }",
          "#endif"},
         "gl_FragData"},
        {{"#ifdef VERTEX", "attribute vec4 _glesWeights;", "void main() {}", "#endif"}, "no shader channel"},
        {{"#ifdef VERTEX", "#if MIREL_LEVEL > 2", "#endif", "void main() {}", "#endif"}, "cannot be resolved"},
        {{"#ifdef VERTEX", "#version 300 es", "void main() {}", "#endif"}, "no #version"},
        {{"#ifdef VERTEX", "#if " + std::string(100, '(') + "1" + std::string(100, ')'), "#endif", "void main() {}",
          "#endif"},
         "nests too deeply"},
        {{"#ifdef VERTEX", "uniform vec4 _A;", "#endif"}, "no main function"},
    };
    for (const auto& entry : cases)
    {
        const std::string message = RefusalOf(entry.lines);
        EXPECT_NE(message.find(entry.message), std::string::npos) << message;
        // The caller's description of the record has to lead the message, so that a refusal can be
        // traced to its file and program.
        EXPECT_EQ(message.rfind("S.programs.json: program 0", 0), 0u) << message;
    }
}

// Every OpenGL ES 2 level program of the committed content, translated and compiled by the Metal
// device over Vulkan (shaderc).
TEST(MetalShaderTranslation, EveryBuiltinProgramCompiles)
{
    // The Vulkan loader reads this variable when it looks for drivers, so it is set before the
    // bundle is opened. The last argument 0 keeps a value the environment already has, which lets
    // a run choose another driver.
    setenv("VK_DRIVER_FILES", MIREL_LAVAPIPE_ICD, 0);
    MetalBundleLibrary metal;
    std::string error;
    ASSERT_TRUE(metal.Open(MIREL_METAL_VULKAN_BUNDLE, &error)) << error;
    MTLDevice* device = metal.createSystemDefaultDevice();
    ASSERT_NE(device, nullptr);
    int translated = 0;
    // Refusals are gathered instead of failing at once, so one run lists all of them before the
    // check at the end.
    std::vector<std::string> leftOut;
    for (const auto& entry : std::filesystem::directory_iterator(MIREL_CONTENT_DIR))
    {
        const std::string file = entry.path().filename().string();
        // 14 is the length of ".programs.json". The size is tested first because a shorter name
        // would make the unsigned subtraction wrap around.
        if (file.size() < 14 || file.compare(file.size() - 14, 14, ".programs.json") != 0)
            continue;
        const ContentJson programs = ReadJson(entry.path());
        for (size_t i = 0; i < programs.size(); ++i)
        {
            // Only type 5 records without a #version line are taken. The translation refuses a
            // program that has one, so such a record would otherwise land among those left out.
            if (programs[i].value("type", 0) != 5 || Code(programs[i]).find("#version") != std::string::npos)
                continue;
            const std::string where = file + ": program " + std::to_string(i);
            std::vector<ContentJson> records;
            try
            {
                records = TranslateGLSLRecordToMetal(programs[i], where);
            }
            catch (const ContentError& e)
            {
                leftOut.push_back(e.message);
                continue;
            }
            for (const ContentJson& record : records)
            {
                EXPECT_NO_THROW(EncodeSubProgramRecord(record, where)) << where;
                // One pool per record, so that autoreleased objects do not pile up over the whole
                // content. The error's text is read further down while the pool is still in scope.
                AutoreleasePool pool(*metal.bundle);
                NSError* compileError = nullptr;
                const std::string code = record["code"].get<std::string>();
                MTLLibrary* library = device->newLibraryWithSource(code, nullptr, &compileError);
                // A compile failure is recorded with the full source and the loop goes on, so that
                // one run reports each program that fails.
                if (library == nullptr)
                {
                    ADD_FAILURE() << where << " (" << record["type"] << "): "
                                            << (compileError ? compileError->localizedFailureReason() : "") << "\n"
                                  << code;
                    continue;
                }
                // Both stages use the same entry name, which is enough because each record is
                // compiled into a library of its own.
                MTLFunction* function = library->newFunctionWithName("xlatMtlMain");
                EXPECT_NE(function, nullptr) << where;
                Release(function);
                library->release();
            }
            // Counts source programs whose translation went through, not the records made from
            // them: a program with two stages adds one, even if the device then rejected its code.
            ++translated;
        }
    }
    for (const std::string& message : leftOut)
        std::printf("left out: %s\n", message.c_str());
    // Keeps the test from passing on an empty or wrong content folder, where the loop would find
    // nothing to check.
    EXPECT_GT(translated, 100);
    EXPECT_TRUE(leftOut.empty());
    Release(device);
}

// The Metal records follow the described ones, and each program block names its own stage's
// record once for every program it names, on either level, that has them.
TEST(MetalShaderTranslation, TheShaderTextNamesTheAppendedRecordsPerStage)
{
    const std::vector<std::string> glsl = {"#ifdef VERTEX", "void main() { gl_Position = vec4(0.0); }", "#endif",
                                           "#ifdef FRAGMENT", "void main() { gl_FragColor = vec4(1.0); }", "#endif"};
    std::vector<std::string> es3 = glsl;
    // Position 1 puts the #version line just inside the vertex block, which makes this the program
    // the translation refuses.
    es3.insert(es3.begin() + 1, "#version 300 es");
    // Only record 0 can be translated. Record 1 has a #version line, and record 2 declares a mat3
    // uniform and lacks a main function.
    const ContentJson records = {{{"type", 5}, {"code", glsl}},
                                 {{"type", 5}, {"code", es3}},
                                 {{"type", 5}, {"code", {"#ifdef VERTEX", "uniform mat3 _M;", "#endif"}}}};
    std::map<int32_t, int32_t> indices;
    const ContentJson all = AppendMetalRecords(records, "S", &indices);
    // Three given records plus the vertex and fragment records made from record 0. Records 1 and 2
    // add nothing and raise no error here.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3]["type"], 23);
    EXPECT_EQ(all[4]["type"], 24);
    // The map leads from a described record to its vertex record. The fragment record follows
    // directly, so 0 maps to 3 and the fragment stage is found at 3 + 1 = 4.
    EXPECT_EQ(indices, (std::map<int32_t, int32_t>{{0, 3}}));

    // The vertex block names program 0 under both "gles" and "gles3", and also program 2, which
    // has no Metal records.
    const std::string text = "Pass { Program \"vp\" { SubProgram \"gles\" { GpuProgramIndex 0 } SubProgram \"gles3\" "
                             "{ GpuProgramIndex 0 } SubProgram \"gles\" { GpuProgramIndex 2 } }\n"
                             "Program \"fp\" {\n    SubProgram \"gles\" { GpuProgramIndex 0 }\n} }";
    // The new entry goes in front of the closing brace of each Program block. "vp" gets a single
    // entry with index 3 although it names program 0 twice, and nothing for program 2; "fp" gets
    // index 4.
    EXPECT_EQ(AddMetalSubPrograms(text, indices),
              "Pass { Program \"vp\" { SubProgram \"gles\" { GpuProgramIndex 0 } SubProgram \"gles3\" "
              "{ GpuProgramIndex 0 } SubProgram \"gles\" { GpuProgramIndex 2 } SubProgram \"metal\" { "
              "GpuProgramIndex 3 } }\nProgram \"fp\" {\n    SubProgram \"gles\" { GpuProgramIndex 0 }\nSubProgram "
              "\"metal\" { GpuProgramIndex 4 } } }");
}
