#pragma once

// Which way a platform call's marshalling moves a record: the records that cannot cross refuse
// both, the others convert to and from their native form.
namespace MirelEngine
{

enum class MarshalDirection
{
    ToPlatform,
    FromPlatform,
};

} // namespace MirelEngine
