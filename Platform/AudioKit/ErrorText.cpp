// The kit's texts for its result codes, and the small value helpers of AudioKitTypes.h.
#include "Platform/AudioKit/AudioKitTypes.h"

#include <cstring>

namespace Mirel::AudioKit
{
namespace
{
// One text per code, indexed by the code; callers print them after their own message.
constexpr const char* kErrorTexts[kResultCodeCount] = {
    "No errors.",                                                              // 0
    "The sound's data is already locked.",                                     // 1
    "The object does not allow this call in its current state.",               // 2
    "The disc audio driver is missing.",                                       // 3
    "The disc audio format is not supported.",                                 // 4
    "The disc audio device could not be read.",                                // 5
    "The channel is no longer valid.",                                         // 6
    "The channel has no sound playing.",                                       // 7
    "The channel group is not valid.",                                         // 8
    "The channel is not in the expected group.",                               // 9
    "There is no free channel to play on.",                                    // 10
    "The channel was taken by another play.",                                  // 11
    "The units cannot be connected this way.",                                 // 12
    "The unit is already connected there.",                                    // 13
    "The unit was not found.",                                                 // 14
    "The unit's format is not supported.",                                     // 15
    "The unit is already running.",                                            // 16
    "The unit has too many inputs.",                                           // 17
    "The unit is not running.",                                                // 18
    "Error loading file.",                                                     // 19
    "The file could not be seeked.",                                           // 20
    "The file is already open.",                                               // 21
    "The end of the file was reached before the data asked for.",              // 22
    "File not found.",                                                         // 23
    "The file is not a known audio format.",                                   // 24
    "The audio format is not supported.",                                      // 25
    "The file's header is damaged.",                                           // 26
    "The file's data is damaged.",                                             // 27
    "The kit failed to initialise.",                                           // 28
    "The kit is already initialised; call this before init.",                  // 29
    "An internal error occurred in the kit.",                                  // 30
    "A floating-point value was not a finite number.",                         // 31
    "The address given is not valid.",                                         // 32
    "The file handle is not valid.",                                           // 33
    "The buffer given is not valid.",                                          // 34
    "The callback given is not valid.",                                        // 35
    "An invalid object handle was used.",                                      // 36
    "An invalid parameter was passed to this function.",                       // 37
    "The position is outside the sound.",                                      // 38
    "The speaker is not part of the speaker mode.",                            // 39
    "The sync point is not valid.",                                            // 40
    "The vector is not valid.",                                                // 41
    "The hardware limit of the output was reached.",                           // 42
    "Not enough memory or resources.",                                         // 43
    "The memory block is not aligned as required.",                            // 44
    "The memory block is not in the right place.",                             // 45
    "The call needs a software-mixed sound or channel.",                       // 46
    "The network connection failed.",                                          // 47
    "The network host could not be reached.",                                  // 48
    "The network socket failed.",                                              // 49
    "The network request was refused.",                                        // 50
    "The network request timed out.",                                          // 51
    "The network data was not understood.",                                    // 52
    "The kit is already busy with this request.",                              // 53
    "The sound is not ready yet; try again later.",                            // 54
    "The output channel count is not supported.",                              // 55
    "The output could not be opened for recording.",                           // 56
    "The output is already in use.",                                           // 57
    "The output's buffer could not be made.",                                  // 58
    "The output driver refused a call.",                                       // 59
    "Error initializing output device.",                                       // 60
    "The output does not support this sample rate.",                           // 61
    "The output does not support this sample format.",                         // 62
    "The output lost its device.",                                             // 63
    "The plugin failed.",                                                      // 64
    "The plugin is missing a function the kit needs.",                         // 65
    "The plugin is missing.",                                                  // 66
    "The plugin's resource could not be found.",                               // 67
    "The plugin's version is not supported.",                                  // 68
    "The recording device failed.",                                            // 69
    "The reverb setting is not valid.",                                        // 70
    "The reverb instance is not valid.",                                       // 71
    "The sound's subsounds are not all of one format.",                        // 72
    "The subsound is already in use.",                                         // 73
    "The subsound cannot be played while its parent is open.",                 // 74
    "The tag was not found.",                                                  // 75
    "The sound has too many channels.",                                        // 76
    "The object is no longer valid.",                                          // 77
    "The kit is not initialised; call init first.",                            // 78
    "The object has not been set up.",                                         // 79
    "A command issued was not supported by this object.  Possibly a plugin without certain callbacks specified.", // 80
    "update was called too often.",                                            // 81
    "The version is not supported.",                                           // 82
    "An event failed.",                                                        // 83
    "The event's data is not valid.",                                          // 84
    "The event's project is damaged.",                                         // 85
    "The subsound was not found.",                                             // 86
    "The event has no free instance.",                                         // 87
    "The event was not found.",                                                // 88
    "The event is still loading.",                                             // 89
    "The music piece has no callback.",                                        // 90
    "The music piece was not found.",                                          // 91
    "The music cue is not valid.",                                             // 92
    "The media file could not be found.",                                      // 93
    "The media file is in use.",                                               // 94
    "The media file is damaged.",                                              // 95
};
} // namespace

// Turns a result code into a text by using the code itself as the index into kErrorTexts, so 23
// gives "File not found.". The order of the table is therefore part of the contract: a text put in
// or taken out in the middle shifts the meaning of each code after it. The pointer returned is to
// a string literal, which lives as long as the program, so callers may keep it and must not free
// it.
const char* ErrorString(int result)
{
    // The code arrives as a plain int, so both ends are checked before it is used as an index. -1
    // and kResultCodeCount itself both take the fallback text, while kResultCodeCount - 1 is the
    // last code with a place in the table. A caller with an unknown code still gets a printable
    // string instead of a null pointer.
    if (result < 0 || result >= kResultCodeCount)
        return "Unknown error.";
    // The array is sized by kResultCodeCount and not by its list of texts. If the count is raised
    // without a new text, the extra slots are filled with null pointers, the bounds check lets
    // their codes through, and this line hands out null. Raise the count and add the text
    // together.
    return kErrorTexts[result];
}

// Maps a speaker layout to the number of interleaved channels in one frame. The answer lies
// between 1 and 8 for any input and is never zero, so it can be used as a divisor or to size a
// buffer: 512 frames in a layout of 6 channels need 3072 floats.
int SpeakerModeChannels(SpeakerMode mode)
{
    // A new mode with any count other than two needs its own case here. Without one it falls to
    // the default and is treated as a stereo layout, with no error to show for it.
    switch (mode)
    {
    case kSpeakerModeMono: return 1;
    case kSpeakerModeQuad: return 4;
    // Five full channels without a separate low-frequency one, which is what sets this apart from
    // the six of the next case.
    case kSpeakerModeSurround: return 5;
    // The low-frequency channel counts as a whole channel: five and one make six.
    case kSpeakerMode5Point1: return 6;
    // Counted the same way, seven and one make eight, the largest answer given here.
    case kSpeakerMode7Point1: return 8;
    // Two channels is the answer for each mode not named above, and also for a value outside the
    // enumeration, such as one cast from a bad integer.
    default: return 2;
    }
}

// Two ids are equal when all four parts are equal; there is no special case for an id of zeros,
// which equals another id of zeros. Both arguments are references, so a caller that holds pointers
// has to check them for null before it compares.
bool operator==(const Guid& a, const Guid& b)
{
    // The parts are compared one by one instead of as one block of memory, so padding bytes in the
    // struct, if there are any, cannot make equal ids differ. The && stops at the first
    // difference, so ids that differ in data1 never reach the memcmp. memcmp looks at all eight
    // bytes of data4, zero bytes included, where a string comparison would stop at the first zero.
    // The 8 has to follow the size of data4 if that changes.
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 && std::memcmp(a.data4, b.data4, 8) == 0;
}
} // namespace Mirel::AudioKit
