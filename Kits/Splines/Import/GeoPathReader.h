#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>
#include <string_view>

// Reads paths recorded in geographic coordinates from a local XML file: "waypoint" records keep
// their "coordinates" text as longitude and latitude, "track" records add every
// "longitude,latitude,altitude" tuple of theirs to `points` (stored as x longitude, y altitude,
// z latitude). ToLocalMetres then turns the points into metres about their common centre. Input
// above the kit's XML limit is refused; no network, no DTD. Main thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class GeoPathReader : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GeoPathReader, System::Object, "Kits.Splines", "GeoPathReader")
    using Table = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;
    using TableList = System::Collections::Generic::List<Ref<Table>>;
    using PointList = System::Collections::Generic::List<MirelEngine::Vector3>;
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;

    static constexpr const char* kPointElement = "waypoint";
    static constexpr const char* kPathElement = "track";
    static constexpr const char* kCoordinateElement = "coordinates";
    static constexpr const char* kLongitudeKey = "longitude";
    static constexpr const char* kLatitudeKey = "latitude";
    static constexpr const char* kPointsKey = "points";
    static constexpr const char* kPathsKey = "paths";
    static constexpr const char* kMalformedPoint = "Malformed point coordinates";
    static constexpr const char* kMalformedTuple = "Malformed coordinate tuple";
    static constexpr const char* kNotWellFormed = "XML document not well formed";
    // Metres per degree at the equator.
    static constexpr double kMetresPerDegree = 111322.3167;
    static constexpr int32_t kNoKind = -1;

    GeoPathReader();

    MIREL_FIELD(Ref<TableList>, pointRecords);
    MIREL_FIELD(Ref<TableList>, pathRecords);
    MIREL_FIELD(Ref<Table>, currentPointRecord);
    MIREL_FIELD(Ref<Table>, currentPathRecord);
    MIREL_FIELD(Ref<Table>, result);
    // 0 a point record, 1 a path record, kNoKind outside records.
    MIREL_FIELD(int32_t, recordKind) = kNoKind;
    // 2 inside the coordinate element, else kNoKind.
    MIREL_FIELD(int32_t, coordinateState) = kNoKind;
    MIREL_FIELD(Ref<System::String>, lastError);
    MIREL_FIELD(Ref<PointList>, points);

    // A local path, or a "file://" address of one; any other scheme raises ArgumentException.
    // Unreadable, oversized or unfinished documents and malformed coordinates raise (a malformed
    // tuple or point also leaves its message in lastError); points read before stay.
    Ref<Table> Read(const Ref<System::String>& path);
    // The same over a document already in memory.
    Ref<Table> ReadText(std::string_view document);
    // `points` converted in place (scale divides the metres per degree); no points raises
    // ArgumentOutOfRangeException.
    Ref<PointArray> ToLocalMetres(float scale);
    Ref<System::String> GetLastError() { return lastError; }

private:
    void HandleValue(std::string_view value);
};

} // namespace Kits::Splines
