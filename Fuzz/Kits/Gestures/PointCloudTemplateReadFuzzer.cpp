// Reads the input as the stored fields of a point-cloud gesture template, as an asset load does
// (first byte: bit 0 the byte-swapped read; bit 1 reads the stored fields of a two-stroke cross,
// written at start-up, with the rest of the input laid over it by exclusive or), then prepares it
// as a recognizer does: normalised, added to a recognizer and matched against a drawn square.
// Whatever the bytes, none of it raises, an added template holds no more than the recognizer's
// point count (fewer where its path has no length), and the match gives a score in 0 ... 1.
#include "Fuzz/Kits/StoredScriptObject.h"
#include "Game/UI/Input/PointCloudRecognizer.h"
#include "Kits/Gestures/PointCloudNormalizer.h"
#include "Kits/Gestures/PointCloudTemplate.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/GameObject.h"

#include <cmath>
#include <cstdint>

namespace point_cloud_fuzz
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace KG = Kits::Gestures;
using Game::PointCloudGesture;
using Game::PointCloudRecognizer;
using SR::Ref;

dynamic_array<uint8_t>* s_Stored = nullptr;
Ref<ME::GameObject>* s_Object = nullptr;

void WriteCross()
{
    Ref<KG::PointCloudTemplate> cross = ME::ScriptableObject::CreateInstance<KG::PointCloudTemplate>();
    for (int32_t i = 0; i <= 8; ++i)
        cross->AddPoint(0, float(i), float(i));
    for (int32_t i = 0; i <= 8; ++i)
        cross->AddPoint(1, float(i), float(8 - i));
    s_Stored = fuzz::KeepStoredFields(cross.Get());
    ME::Object::DestroyImmediate(Ref<ME::Object>(cross.Get()), false);
}

// A recognizer as its start leaves it, on an object that never wakes.
Ref<PointCloudRecognizer> MakeRecognizer()
{
    Ref<PointCloudRecognizer> recognizer =
        SR::RefCast<PointCloudRecognizer>((*s_Object)->AddComponent(SR::TypeOf<PointCloudRecognizer>()));
    fuzz::Require(!recognizer.IsNull());
    recognizer->normalizer = SR::New<KG::PointCloudNormalizer>();
    recognizer->entries = PointCloudRecognizer::EntryList::New();
    return recognizer;
}

Ref<PointCloudGesture> DrawnSquare()
{
    Ref<PointCloudGesture> gesture = SR::New<PointCloudGesture>();
    const float corners[5][2] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
    for (int32_t side = 0; side < 4; ++side)
        for (int32_t step = 0; step < 10; ++step)
        {
            const float t = float(step) / 10.0f;
            gesture->RawPoints->Add(KG::PointCloudPoint(
                0, corners[side][0] + (corners[side + 1][0] - corners[side][0]) * t,
                corners[side][1] + (corners[side + 1][1] - corners[side][1]) * t));
        }
    return gesture;
}
} // namespace point_cloud_fuzz

using namespace point_cloud_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "PointCloudTemplateReadFuzz");
    fuzz::StartKitScripts({KG::PointCloudTemplate::StaticClass(), PointCloudRecognizer::StaticClass()});
    WriteCross();
    ::GameObject& made = CreateGameObjectFromScript("Shapes");
    s_Object = new Ref<ME::GameObject>(Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&made)));
    (*s_Object)->SetActive(false);
    SR::RuntimeApiGCHandleNew(s_Object->Get(), false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::InputOrOverlay(data, size, (selector & 2) != 0, *s_Stored);
    Ref<KG::PointCloudTemplate> shape = ME::ScriptableObject::CreateInstance<KG::PointCloudTemplate>();
    Ref<PointCloudRecognizer> recognizer = MakeRecognizer();
    try
    {
        fuzz::ReadScriptFields(shape.Get(), input, (selector & 1) != 0);
        shape->Normalize();
        if (recognizer->AddTemplate(shape))
            fuzz::Require(recognizer->FindTemplate(shape)->Points->get_Count() <= PointCloudRecognizer::kPointCount);
        Ref<PointCloudGesture> gesture = DrawnSquare();
        recognizer->Recognize(gesture);
        fuzz::Require(gesture->MatchScore >= 0.0f && gesture->MatchScore <= 1.0f);
    }
    catch (const SR::ManagedException& raised)
    {
        fuzz::FailOnRaised(raised);
    }
    ME::Object::DestroyImmediate(Ref<ME::Object>(recognizer.Get()), false);
    ME::Object::DestroyImmediate(Ref<ME::Object>(shape.Get()), false);
    // The destroyed objects' twins are garbage from here; a collection now and then keeps the
    // managed heap at what one input needs.
    static uint32_t s_Runs = 0;
    if (++s_Runs % 256 == 0)
        SR::RuntimeApiCollect();
    return 0;
}
