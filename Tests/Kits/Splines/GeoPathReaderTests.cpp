/*
 * Feeds in-memory documents and one temporary file to an XML walk and to the reader built on it,
 * and checks what they leave behind. The walk hands node kinds and values to a callback and
 * returns false on broken markup, where the reader raises. A read fills the reader's records and
 * points, and the metre conversion then works on those points, so a read has to come first.
 */
#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Kits/Splines/Import/GeoPathReader.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// The geographic path reader over the kit's XML walk: records, tuples and local metres.
namespace spline_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using GeoPathReading = SplineTest;
using GeoPathXmlWalk = SplineTest;

Ref<System::String> GeoText(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

std::string GeoTrack(const std::string& coordinates)
{
    return "<?xml version=\"1.0\"?><doc><track><name>t</name><coordinates>" + coordinates +
           "</coordinates></track></doc>";
}

TEST_F(GeoPathXmlWalk, VisitsEveryNodeKindInOrder)
{
    // The attribute holds a quoted > and the DOCTYPE an entity declaration with its own >, so a
    // walk that stopped at the first > would cut both short.
    const std::string document = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"x\">]><d a=\"1>2\">"
                                 "text<!-- c --><![CDATA[<raw>]]><e/>  <?other pi?></d>";
    std::vector<std::pair<DavoXmlNodeKind, std::string>> seen;
    ASSERT_TRUE(DavoXmlReader::Walk(document, [&](DavoXmlNodeKind kind, std::string_view value) {
        seen.emplace_back(kind, std::string(value));
    }));
    using K = DavoXmlNodeKind;
    // The DOCTYPE, the blanks before the second instruction and that instruction itself are not
    // reported. The self-closing e gives a start and an end, so the two stay paired.
    const std::vector<std::pair<DavoXmlNodeKind, std::string>> expected = {{K::Declaration, "version=\"1.0\""},
                                                                           {K::ElementStart, "d"},
                                                                           {K::Text, "text"},
                                                                           {K::Comment, " c "},
                                                                           {K::CData, "<raw>"},
                                                                           {K::ElementStart, "e"},
                                                                           {K::ElementEnd, "e"},
                                                                           {K::ElementEnd, "d"}};
    EXPECT_EQ(seen, expected);

    for (const char* unfinished :
         {"<a><b", "<a><!-- open", "<a><![CDATA[x", "<!DOCTYPE [ x", "<a>", "<a></b>", "</a>", "< >"})
        EXPECT_FALSE(DavoXmlReader::Walk(unfinished, [](DavoXmlNodeKind, std::string_view) {})) << unfinished;
    EXPECT_FALSE(DavoXmlReader::Walk(std::string(DavoXmlReader::kMaxBytes + 1, ' '),
                                     [](DavoXmlNodeKind, std::string_view) { FAIL(); }));
}

TEST_F(GeoPathReading, TuplesBecomeLongitudeAltitudeLatitudeAcrossRunsOfWhiteSpace)
{
    Ref<GeoPathReader> reader(SR::New<GeoPathReader>());
    // The text gives longitude, latitude, altitude, and the last two swap places: 10,20,30 is
    // stored as (10, 30, 20). White space before, between and after the tuples makes no empty
    // ones.
    const Ref<GeoPathReader::Table> result = reader->ReadText(GeoTrack("\n  10,20,30   1,2,3\t\n4,5,6  "));
    ASSERT_EQ(reader->points->Count(), 3);
    EXPECT_EQ((*reader->points)[0], (Vector3{10, 30, 20}));
    EXPECT_EQ((*reader->points)[1], (Vector3{1, 3, 2}));
    EXPECT_EQ((*reader->points)[2], (Vector3{4, 6, 5}));
    Ref<System::Object> paths;
    ASSERT_TRUE(result->TryGetValue(GeoText(GeoPathReader::kPathsKey), paths));
    EXPECT_FALSE(result->TryGetValue(GeoText(GeoPathReader::kPointsKey), paths));
    EXPECT_EQ(reader->pathRecords->Count(), 1);

    // A second read starts a new point list.
    reader->ReadText(GeoTrack("7,8,9"));
    ASSERT_EQ(reader->points->Count(), 1);
    EXPECT_EQ((*reader->points)[0], (Vector3{7, 9, 8}));
}

TEST_F(GeoPathReading, PointRecordsKeepTheirCoordinatesAsText)
{
    Ref<GeoPathReader> reader(SR::New<GeoPathReader>());
    // CDATA counts as coordinate text, and the blanks around each number are trimmed. The second
    // waypoint has nothing in it yet keeps its place as an empty record.
    reader->ReadText("<d><waypoint><coordinates><![CDATA[ 1.5 , -2 ,0]]></coordinates></waypoint>"
                     "<waypoint></waypoint></d>");
    ASSERT_EQ(reader->pointRecords->Count(), 2);
    Ref<System::Object> value;
    ASSERT_TRUE((*reader->pointRecords)[0]->TryGetValue(GeoText(GeoPathReader::kCoordinateElement), value));
    auto* point = static_cast<GeoPathReader::Table*>(value.GetObject());
    Ref<System::Object> longitude, latitude;
    ASSERT_TRUE(point->TryGetValue(GeoText(GeoPathReader::kLongitudeKey), longitude));
    ASSERT_TRUE(point->TryGetValue(GeoText(GeoPathReader::kLatitudeKey), latitude));
    EXPECT_EQ(static_cast<System::String*>(longitude.GetObject())->ToUTF8(), "1.5");
    EXPECT_EQ(static_cast<System::String*>(latitude.GetObject())->ToUTF8(), "-2");
    EXPECT_EQ((*reader->pointRecords)[1]->Count(), 0);
    EXPECT_EQ(reader->points->Count(), 0);
}

TEST_F(GeoPathReading, MalformedInputRaisesAndKeepsWhatWasRead)
{
    // An empty lastError means the read raises without setting that message; pointsKept counts the
    // tuples stored before the failure.
    struct Case
    {
        std::string document;
        const char* lastError;
        int32_t pointsKept;
    };
    // In the first row 1,2,3 is stored, the lone 4 raises and 5,6,7 is not reached, which leaves
    // one point. In the last two the markup breaks only after the coordinate text, so its tuple is
    // already stored.
    const Case cases[] = {
        {GeoTrack("1,2,3 4 5,6,7"), GeoPathReader::kMalformedTuple, 1},
        {GeoTrack("1,2"), "", 0},
        {GeoTrack("1,x,3"), "", 0},
        {"<d><waypoint><coordinates>12</coordinates></waypoint></d>", GeoPathReader::kMalformedPoint, 0},
        {"<d><track><coordinates>1,2,3", "", 1},
        {"<d><track><coordinates>1,2,3</track></coordinates></d>", "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.document);
        Ref<GeoPathReader> reader(SR::New<GeoPathReader>());
        EXPECT_THROW(reader->ReadText(c.document), SR::ManagedException);
        EXPECT_EQ(reader->GetLastError()->ToUTF8(), c.lastError);
        EXPECT_EQ(reader->points->Count(), c.pointsKept);
    }
}

TEST_F(GeoPathReading, LocalMetresAboutTheCentre)
{
    Ref<GeoPathReader> reader(SR::New<GeoPathReader>());
    EXPECT_THROW(reader->ToLocalMetres(1.0f), SR::ManagedException);
    // The centre is longitude 1, so both points lie one degree away, about 111322 metres.
    // Longitude runs along negative Z: the western point gets the positive value.
    reader->ReadText(GeoTrack("0,0,0 2,0,0"));
    // Stored as (longitude, altitude, latitude): (0,0,0) and (2,0,0).
    Ref<GeoPathReader::PointArray> metres = reader->ToLocalMetres(1.0f);
    ASSERT_EQ(metres->GetLength(), 2);
    EXPECT_TRUE(Near((*metres)[0], Vector3{0, 0, 111322.3167f}, 0.02f));
    EXPECT_TRUE(Near((*metres)[1], Vector3{0, 0, -111322.3167f}, 0.02f));
    // The conversion overwrites the reader's own points, so they hold metres from here on and a
    // new read is needed to get degrees back.
    EXPECT_EQ((*reader->points)[1], (*metres)[1]);

    reader->ReadText(GeoTrack("5,1,100 5,3,300"));
    // The scale divides the horizontal distances only. Latitudes 1 and 3 lie one degree either
    // side of 2 and come out halved along X, while altitudes 100 and 300 become -100 and 100
    // undivided.
    metres = reader->ToLocalMetres(2.0f);
    EXPECT_TRUE(Near((*metres)[0], Vector3{-111322.3167f / 2.0f, -100.0f, 0.0f}, 0.02f));
    EXPECT_TRUE(Near((*metres)[1], Vector3{111322.3167f / 2.0f, 100.0f, 0.0f}, 0.02f));
}

TEST_F(GeoPathReading, ReadsLocalFilesOnly)
{
    char path[] = "/tmp/geopathXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string document = GeoTrack("1,2,3");
    ASSERT_EQ(write(fd, document.data(), document.size()), ssize_t(document.size()));
    close(fd);
    Ref<GeoPathReader> reader(SR::New<GeoPathReader>());
    reader->Read(GeoText(path));
    EXPECT_EQ(reader->points->Count(), 1);
    reader->Read(GeoText(std::string("file://") + path));
    // Still one point, as the second read replaced the list instead of adding to it.
    EXPECT_EQ(reader->points->Count(), 1);
    EXPECT_THROW(reader->Read(GeoText("https://127.0.0.1/track.xml")), SR::ManagedException);
    EXPECT_THROW(reader->Read(GeoText(std::string(path) + ".missing")), SR::ManagedException);
    std::remove(path);
}

} // namespace
} // namespace spline_test
