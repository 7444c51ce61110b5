#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

// What the light tests share: a stand-in lens-flare asset, registered under the name "Flare" so
// that lights' flare references resolve to it.
namespace LightTesting
{
class TestFlare : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(TestFlare, NamedObject, 326)

public:
    explicit TestFlare(MemoryLabel label) : NamedObject(label) {}
    static void RegisterClass();
};
} // namespace LightTesting
