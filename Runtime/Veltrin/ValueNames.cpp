/*
 * Pairs each name in a fixed list with the CRC32 of its characters; the table is built on the
 * first request, and both accessors read that one shared copy.
 */
#include "Runtime/Veltrin/ValueNames.h"

#include "Runtime/Utilities/Hash.h"

#include <cstring>

namespace veltrin
{
namespace
{
// A name's position is the index GetValueNameId takes, so inserting one shifts the index of those
// after it but not their ids. More names than kValueNameCount won't compile; fewer leave null
// pointers at the end, which strlen can't take.
const char* const kValueNames[kValueNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
};

struct ValueNameTable
{
    ValueNameEntry entries[kValueNameCount];
    ValueNameTable()
    {
        for (uint32_t i = 0; i < kValueNameCount; ++i)
        {
            const char* name = kValueNames[i];
            // The hash covers strlen bytes without the terminating zero, so "T" feeds in a single
            // byte.
            entries[i] = ValueNameEntry{CRC32Finish(CRC32Update(CRC32Init(), name, std::strlen(name))), name};
        }
    }
};
}

const ValueNameEntry* GetValueNameTable()
{
    // A function-local static: one guarded construction, published complete.
    static const ValueNameTable table;
    return table.entries;
}

// The index is used unchecked and must be below kValueNameCount; 0 gives the hash of "T", 12 that
// of "Result".
uint32_t GetValueNameId(uint32_t index)
{
    return GetValueNameTable()[index].id;
}
} // namespace veltrin
