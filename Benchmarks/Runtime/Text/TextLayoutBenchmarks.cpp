#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using TextRenderingPrivate::Font;

namespace
{
constexpr int32_t kSize = 32;
constexpr const char kFaceFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Glyph uploads cost what the device makes of them, not what a recording would keep of them.
class UploadlessDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureId, int32_t, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                         int32_t) override
    {
    }
    void UploadTextureSubData2D(TextureId, const uint8_t*, size_t, int32_t, const RectInt&, int32_t, int32_t) override
    {
    }
};

std::vector<char> FaceBytes()
{
    std::ifstream file(kFaceFile, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Running text of the given number of characters: words, spaces and punctuation.
std::string RunningText(int characters)
{
    const std::string sentence = "The quick brown fox jumps over the lazy dog, 0123456789 times. ";
    std::string text;
    while (text.size() < size_t(characters))
        text += sentence;
    text.resize(size_t(characters));
    return text;
}

// A dynamic font over Liberation Sans at size 32 with its glyph texture, as after load, and the
// same face opened by FreeType on its own for the reference.
struct TextScene
{
    UploadlessDevice device;
    std::vector<char> face = FaceBytes();
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    FT_Library library = nullptr;
    FT_Face referenceFace = nullptr;

    TextScene()
    {
        if (face.empty())
        {
            std::fprintf(stderr, "%s is missing\n", kFaceFile);
            std::abort();
        }
        StartEngineClasses();
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        font = static_cast<Font*>(ProduceObject(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        font->ResetToDefaults();
        font->SetName("Benchmark");
        font->SetConvertCase(TextRenderingPrivate::kDynamicFontConvertCase);
        font->SetFontSize(kSize);
        font->SetFontData(face);
        font->SetFontNames({"Liberation Sans"});
        font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        font->InitializeAfterLoad(1);

        if (FT_Init_FreeType(&library) != 0 ||
            FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(face.data()), FT_Long(face.size()), 0,
                               &referenceFace) != 0 ||
            FT_Set_Pixel_Sizes(referenceFace, 0, kSize) != 0)
        {
            std::fprintf(stderr, "FreeType cannot open %s\n", kFaceFile);
            std::abort();
        }
    }

    // The script generator's layout: wrapped at 800 wide, no height limit.
    static TextPopulateSettings Settings()
    {
        TextPopulateSettings settings;
        settings.fontSize = kSize;
        settings.richText = false;
        settings.horizontalOverflow = kHorizontalWrap;
        settings.verticalOverflow = kVerticalOverflow;
        settings.extents = Vector2f(800.0f, 600.0f);
        return settings;
    }

    // What the reference does for every character: its glyph and FreeType's advance for it, with
    // the load flags the glyph cache renders with.
    FT_Fixed SumOfAdvances(const std::string& text) const
    {
        FT_Fixed sum = 0;
        for (const char c : text)
        {
            FT_Fixed advance = 0;
            FT_Get_Advance(referenceFace, FT_Get_Char_Index(referenceFace, FT_ULong(uint8_t(c))), FT_LOAD_NO_HINTING,
                           &advance);
            sum += advance;
        }
        return sum;
    }
};

// Made on first use and kept for the process: the engine's classes it started are not shut down
// before exit either.
TextScene& Scene()
{
    static TextScene* scene = new TextScene();
    return *scene;
}

// Every benchmark runs at these numbers of characters (its argument), to show how the costs grow
// with the text; the counters are the time of one whole round, not per character.
void TextSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("characters")->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
}

} // namespace

// The layout of the text whose glyphs are all in the texture against FreeType's advances of the
// same characters summed in a bare loop.
static void BM_PopulateWithGlyphsPresent(benchmark::State& state)
{
    TextScene& scene = Scene();
    const int characters = int(state.range(0));
    const std::string text = RunningText(characters);
    TextGeneratorRecord record;
    const TextPopulateSettings settings = TextScene::Settings();
    PopulateTextGenerator(record, text, scene.font, settings);
    if (!record.success || record.vertexCount != (characters + 1) * 4)
    {
        state.SkipWithError("the text was not laid out whole");
        return;
    }
    state.counters["lines"] = double(record.lines.size());
    FT_Fixed sum = 0;
    CompareWithReference(
        state, {.ours = "populate", .reference = "ft_advances", .unitsPerRound = 1,
                .unit = BenchmarkUnit::kMicroseconds, .roundsPerIteration = 20},
        [&] {
            PopulateTextGenerator(record, text, scene.font, settings);
            benchmark::DoNotOptimize(record.vertices.data());
        },
        [&] {
            sum += scene.SumOfAdvances(text);
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_PopulateWithGlyphsPresent)->Apply(TextSizes);

// Laid-out text the text mesh cache already holds against the same request made after a flush, which
// lays it out and builds its mesh.
static void BM_CachedTextAgainstLayingItOut(benchmark::State& state)
{
    TextScene& scene = Scene();
    const std::string text = RunningText(int(state.range(0)));
    TextRenderingPrivate::TextGeneratorCache cache;
    TextRenderingPrivate::TextMeshRequest request;
    request.text.assign(text.begin(), text.end());
    request.font = scene.font;
    request.fontSize = kSize;
    request.wrapWidth = 800.0f;
    if (cache.Get(request, 1) == nullptr)
    {
        state.SkipWithError("no cache entry");
        return;
    }
    CompareWithReference(
        state, {.ours = "cached", .reference = "uncached", .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds,
                .roundsPerIteration = 20},
        [&] { benchmark::DoNotOptimize(cache.Get(request, 1)); },
        [&] {
            cache.Flush();
            benchmark::DoNotOptimize(cache.Get(request, 1));
        });
}
BENCHMARK(BM_CachedTextAgainstLayingItOut)->Apply(TextSizes);

// The same layout with its glyphs in the texture against one after the glyph texture was cleared,
// which renders and packs every distinct glyph first.
static void BM_PopulateWithGlyphsPresentAgainstRendered(benchmark::State& state)
{
    TextScene& scene = Scene();
    const std::string text = RunningText(int(state.range(0)));
    TextGeneratorRecord record;
    const TextPopulateSettings settings = TextScene::Settings();
    PopulateTextGenerator(record, text, scene.font, settings);
    CompareWithReference(
        state, {.ours = "glyphs_present", .reference = "glyphs_rendered", .unitsPerRound = 1,
                .unit = BenchmarkUnit::kMicroseconds, .roundsPerIteration = 5},
        [&] {
            PopulateTextGenerator(record, text, scene.font, settings);
            benchmark::DoNotOptimize(record.vertices.data());
        },
        [&] {
            TextRenderingPrivate::ResetGlyphTexture(*scene.font);
            PopulateTextGenerator(record, text, scene.font, settings);
            benchmark::DoNotOptimize(record.vertices.data());
        });
}
BENCHMARK(BM_PopulateWithGlyphsPresentAgainstRendered)->Apply(TextSizes);
