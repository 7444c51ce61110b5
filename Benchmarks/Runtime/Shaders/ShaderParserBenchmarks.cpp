// Parsing a large shader text against scanning it alone: the grammar, its records and the state
// copies at each block must stay within a small multiple of the token stream itself, and take no
// heap allocation per token beyond the records (texts live in the parse's string arena).
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/Parser/ShaderParseContext.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// About 200 KB: sub-shaders of many passes, each with state commands, tags and two stage programs
// of several variants with parameters and keywords.
std::string MakeShaderText()
{
    // The Properties block is closed here, but the outer Shader brace stays open until the
    // Fallback line closes it.
    std::string text = "Shader \"Bench/Large\" {\nProperties {\n"
                       "  _Color (\"Color\", Color) = (1, 1, 1, 1)\n  _MainTex (\"Base\", 2D) = \"white\" { }\n"
                       "  [HDR] _Glow (\"Glow\", Range(0, 4)) = 1.5\n}\n";
    // Unlike p, this counter is not reset for each sub-shader, which keeps pass names and program
    // IDs unique: the first sub-shader holds PASS0 to PASS5, the second PASS6 to PASS11.
    int pass = 0;
    // The size is tested only between whole sub-shaders, so the text runs somewhat past 204,800
    // characters but its braces always balance.
    while (text.size() < 200 * 1024)
    {
        text += "SubShader {\n  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n  LOD 200\n";
        for (int p = 0; p < 6; ++p, ++pass)
        {
            text += "  Pass {\n    Name \"PASS" + std::to_string(pass) + "\"\n"
                    "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
                    "    Blend SrcAlpha OneMinusSrcAlpha ZWrite Off ZTest LEqual Cull Back\n"
                    "    Stencil { Ref [_Ref] Comp Always Pass Replace }\n    GpuProgramID " + std::to_string(pass) + "\n";
            for (const char* stage : {"vp", "fp"})
            {
                // The std::string is needed because stage is a plain character pointer, and two of
                // those cannot be joined with +.
                text += std::string("    Program \"") + stage + "\" {\n";
                for (int v = 0; v < 3; ++v)
                {
                    text += "      SubProgram \"gles3\" {\n        Keywords { \"DIRECTIONAL\" \"SHADOWS_SCREEN\" }\n"
                            "        Bind \"vertex\" Vertex\n        Bind \"texcoord\" TexCoord0\n"
                            "        Vector 0 [_Color]\n        Matrix 4 [_Object2World]\n        Float 8 [_Glow]\n"
                            "        GpuProgramIndex " + std::to_string(pass * 6 + v) + "\n"
                            "        \"void main() { gl_Position = vec4(0.0); }\"\n      }\n";
                }
                text += "    }\n";
            }
            text += "  }\n";
        }
        text += "}\n";
    }
    text += "Fallback \"Diffuse\"\n}\n";
    return text;
}

void ParseAgainstTokenLoop(benchmark::State& state)
{
    const std::string text = MakeShaderText();
    // Tokens are counted in a pass of their own, ahead of both allocation windows, and serve only
    // as the divisor and a reported counter.
    size_t tokens = 0;
    {
        ShaderErrors errors;
        Corvan::ShaderTokenScan scan(text.data(), text.size(), errors);
        Corvan::ShaderTokenValue value;
        // A positive result is a token; zero or below ends the loop.
        while (scan.Next(value) > 0)
            ++tokens;
    }

    // The count is read outside the braces on both sides, so the window takes in the error list's
    // construction and destruction as well as the tree's.
    const uint64_t parseBefore = GetThreadAllocationCount();
    {
        ShaderErrors errors;
        Corvan::ParserShader* tree = ParseShaderSource(text.data(), text.size(), 0, errors);
        // Returning here keeps a failed parse out of the timing. The timed parse reads the same
        // unchanged text, so it does not repeat the check.
        if (tree == nullptr)
        {
            state.SkipWithError("the generated shader does not parse");
            return;
        }
        Corvan::DestroyParserShader(tree);
    }
    const uint64_t parseAllocations = GetThreadAllocationCount() - parseBefore;
    // Taken after the parse window has closed, so the two windows do not overlap and the scan's
    // figure holds nothing of the parse.
    const uint64_t scanBefore = GetThreadAllocationCount();
    {
        ShaderErrors errors;
        Corvan::ShaderTokenScan scan(text.data(), text.size(), errors);
        Corvan::ShaderTokenValue value;
        while (scan.Next(value) > 0)
        {
        }
    }
    const uint64_t scanAllocations = GetThreadAllocationCount() - scanBefore;

    // A unit is one whole text, so the times are per text, while the allocation counters below are
    // per token.
    CompareWithReference(
        state, {.ours = "parse", .reference = "tokens", .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds},
        [&] {
            ShaderErrors errors;
            Corvan::ParserShader* tree = ParseShaderSource(text.data(), text.size(), 0, errors);
            benchmark::DoNotOptimize(tree);
            // Freeing the tree is part of the timed parse. Without it every round would leave a
            // whole tree behind and memory would grow with the iterations.
            Corvan::DestroyParserShader(tree);
        },
        [&] {
            ShaderErrors errors;
            Corvan::ShaderTokenScan scan(text.data(), text.size(), errors);
            Corvan::ShaderTokenValue value;
            // Keeping the result in a variable lets each token be passed to DoNotOptimize, so the
            // compiler cannot drop the otherwise unused scan.
            int last = 0;
            while ((last = scan.Next(value)) > 0)
                benchmark::DoNotOptimize(last);
        });
    state.counters["bytes"] = double(text.size());
    state.counters["tokens"] = double(tokens);
    // Values well below 1 mean that most tokens cost no allocation: 500 allocations over 50,000
    // tokens would give 0.01.
    state.counters["parse_heap_allocations_per_token"] = double(parseAllocations) / double(tokens);
    state.counters["scan_heap_allocations_per_token"] = double(scanAllocations) / double(tokens);
}
BENCHMARK(ParseAgainstTokenLoop)->Unit(benchmark::kMillisecond);
} // namespace
