#pragma once

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// Classes that exist only in these tests, registered beside the engine's list by the tests'
// global environment (TestClasses.cpp) before the registry is initialised.

// A concrete class with two stored fields, at an id the engine leaves free.
class TestWidget : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(TestWidget, Object, 326)

public:
    explicit TestWidget(MemoryLabel label) : Object(label) {}

    int32_t m_Count = 0;
    core::string m_Name;
};

// A component with a stored reference to any object and a stored number.
class TestLinkComponent : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(TestLinkComponent, Component, 323)

public:
    explicit TestLinkComponent(MemoryLabel label) : Component(label) {}

    PPtr<Object> m_Link;
    int32_t m_Value = 0;
};

// A named asset with one stored number.
class TestAsset : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(TestAsset, NamedObject, 322)

public:
    explicit TestAsset(MemoryLabel label) : NamedObject(label) {}

    int32_t m_Value = 0;
};

// A registered class with a factory that yields nothing.
constexpr ClassID kRefusingClassID = 325;
// A registered component class without a factory.
constexpr ClassID kUnproducibleComponentClassID = 321;

// The id whose registration table entry the duplicate-registration test overwrites.
constexpr ClassID kDuplicateRegistrationClassID = 324;
