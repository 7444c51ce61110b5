// Writes the animation fixtures (the runtime records and the clip assets) into a folder: for each stored form, NAME.bytes in native order
// and NAME.swapped.bytes in the other byte order; for each relocatable image, NAME.image and
// NAME.swapped.image.
//
//   MirelAnimationBaker OUTPUT_FOLDER
#include "Tools/AnimationBaker/AnimationBaker.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"
#include "Tools/AnimationBaker/ClipFixtures.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include <cstdio>
#include <string>

namespace
{
// Creates or overwrites the file and reports success only if every byte reached it. An empty array
// gives an empty file and still succeeds.
bool WriteFile(const std::string& path, const dynamic_array<uint8_t>& bytes)
{
    // Binary mode keeps newline bytes untranslated on Windows. fopen does not create folders, so
    // the output folder must already exist.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may fail only when flushed.
    return std::fclose(file) == 0 && written;
}
}

// Returns 2 for wrong usage, 1 at the first file that cannot be written and 0 otherwise. Files
// written before a failure stay in place.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<animationbaker::Fixture> fixtures = animationbaker::BakeFixtures();
    for (animationbaker::Fixture& clip : animationbaker::BakeClipFixtures())
        fixtures.push_back(std::move(clip));
    // Old fixtures are reduced to name and bytes, so that one loop can write everything. Names
    // become file names, and a repeated one would overwrite the earlier file.
    for (animationbaker::OldAvatarFixture& old : animationbaker::BakeOldAvatarFixtures())
        fixtures.push_back(animationbaker::Fixture{old.name, std::move(old.native), std::move(old.swapped)});
    for (animationbaker::OldControllerFixture& old : animationbaker::BakeOldControllerFixtures())
        fixtures.push_back(animationbaker::Fixture{old.name, std::move(old.native), std::move(old.swapped)});
    for (const animationbaker::Fixture& fixture : fixtures)
    {
        if (!WriteFile(folder + "/" + fixture.name + ".bytes", fixture.native) ||
            !WriteFile(folder + "/" + fixture.name + ".swapped.bytes", fixture.swapped))
        {
            std::fprintf(stderr, "cannot write %s into %s\n", fixture.name.c_str(), folder.c_str());
            return 1;
        }
    }
    // Images are baked only after all the stored forms have been written.
    for (const animationbaker::Fixture& image : animationbaker::BakeImages())
    {
        if (!WriteFile(folder + "/" + image.name + ".image", image.native) ||
            !WriteFile(folder + "/" + image.name + ".swapped.image", image.swapped))
        {
            std::fprintf(stderr, "cannot write %s into %s\n", image.name.c_str(), folder.c_str());
            return 1;
        }
    }
    return 0;
}
