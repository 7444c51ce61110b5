// A script text generator's Populate of 1,000 characters whose text and settings equal the last
// call's, against the same Populate after the generator forgot its last result, which lays the
// text out natively (its glyphs already in the font's texture).
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/Text/TextGenerator.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using SR::Ref;
using NativeFont = TextRenderingPrivate::Font;

constexpr int kCharacters = 1000;
constexpr const char kFaceFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Glyph uploads cost what the device makes of them, not what a recording would keep of them.
class UploadlessDevice : public RecordingGfxDevice
{
public:
    // Both overrides do nothing, so the pixel data is dropped here; other device calls still reach
    // the recording base.
    void UploadTexture2D(TextureId, int32_t, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                         int32_t) override
    {
    }
    void UploadTextureSubData2D(TextureId, const uint8_t*, size_t, int32_t, const RectInt&, int32_t, int32_t) override
    {
    }
};

struct Fixture
{
    UploadlessDevice device;
    NativeFont* font = nullptr;
    Ref<Script::TextGenerator> generator;
    Script::TextGenerationSettings settings{};
    // Two strings of the same characters: the cached side compares them character by character.
    Ref<System::String> text;
    Ref<System::String> sameText;
};

Fixture& GetFixture()
{
    // Held by pointer and not destroyed at exit: the device's address is handed to SetGfxDevice,
    // so the fixture has to stay in place for the whole run.
    static Fixture* fixture = [] {
        StartScriptAPIBenchmarkProcess("Text Generator Benchmarks");
        auto* f = new Fixture();
        SetGfxDevice(&f->device);
        GetGraphicsCaps().maxTextureSize = 4096;
        std::ifstream file(kFaceFile, std::ios::binary);
        // A file that cannot be opened gives an empty face here and no error; a text that was not
        // laid out shows up in the benchmark's vertex check.
        std::vector<char> face{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        f->font = static_cast<NativeFont*>(ProduceObject(NativeFont::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        f->font->ResetToDefaults();
        f->font->SetName("Benchmark");
        f->font->SetConvertCase(TextRenderingPrivate::kDynamicFontConvertCase);
        f->font->SetFontSize(32);
        f->font->SetFontData(std::move(face));
        f->font->SetFontNames({"Liberation Sans"});
        // The font refers to its texture by instance id, which is why the texture is produced
        // first.
        f->font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        // Comes after the setters, so that the font initialises with the face data, size and
        // texture given above.
        f->font->InitializeAfterLoad(1);

        const std::string sentence = "The quick brown fox jumps over the lazy dog, 0123456789 times. ";
        std::string characters;
        // The sentence has 63 characters, so the loop stops after 16 copies at 1008, and the
        // resize cuts that to exactly 1000, the count the vertex check relies on.
        while (characters.size() < size_t(kCharacters))
            characters += sentence;
        characters.resize(size_t(kCharacters));
        f->text = System::String::New(characters.c_str());
        f->sameText = System::String::New(characters.c_str());
        f->generator = SR::New<Script::TextGenerator>();
        f->settings.font = Ref<Script::Font>::FromObject(ObjectToScriptingObject(f->font));
        f->settings.color = Script::Color{1.0f, 1.0f, 1.0f, 1.0f};
        f->settings.fontSize = 32;
        f->settings.lineSpacing = 1.0f;
        f->settings.scaleFactor = 1.0f;
        f->settings.extents = Script::Vector2{800.0f, 600.0f};
        // Lets lines run below the 600-high box, since the check expects vertices for the whole
        // text.
        f->settings.verticalOverflow = Script::VerticalOverflowMode::Overflow;
        return f;
    }();
    return *fixture;
}

void BM_ScriptPopulateCachedAgainstLaidOut(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // Four vertices per character and one further set of four: 1001 x 4 = 4004. This call also
    // leaves a remembered result, so the first cached round already has one to match.
    if (!f.generator->Populate(f.text, f.settings) || f.generator->get_vertexCount() != (kCharacters + 1) * 4)
    {
        state.SkipWithError("the text was not laid out whole");
        return;
    }
    CompareWithReference(
        state, {.ours = "cached", .reference = "laid_out", .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds,
                .roundsPerIteration = 20},
        [&f] { benchmark::DoNotOptimize(f.generator->Populate(f.sameText, f.settings)); },
        [&f] {
            // Without this the reference would be answered from the remembered result too. The
            // Populate after it leaves a fresh result, which the next cached round needs.
            f.generator->ForgetLastResult();
            benchmark::DoNotOptimize(f.generator->Populate(f.text, f.settings));
        });
}
BENCHMARK(BM_ScriptPopulateCachedAgainstLaidOut)->Unit(benchmark::kMicrosecond);
} // namespace
