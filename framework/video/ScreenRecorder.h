#pragma once
// Screen capture: the displays and windows that can be captured, single stills of one of them,
// and recordings of a display, a region of it or one window into an H.264 movie, with a
// preview of the latest frame and the seconds recorded so far.
//
// Asynchronous results (listSources, captureStill, onError, stop) are delivered on threads of
// the recorder, never on the caller's stack; callers that touch the user interface move them to
// the message thread. Over X11 the system's sound is the sound server's monitor of its default
// output (PulseAudio, or PipeWire through its PulseAudio service), mixed with the microphone
// into the movie's one sound track; a display recording with excludeOwnApp shows, where this
// program's windows are, what lies under them (composed from the other windows through
// XComposite).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/String.h"
#include "framework/graphics/image/Image.h"

namespace morvel {

struct ScreenCaptureSource {
    std::int32_t kind = 0;                             // 0 a display, 1 a window
    std::uint32_t id = 0;                              // the display's or the window's identifier
    String name;                                       // "Display 1 (built-in)", a window's title
    String app;                                        // a window's application; empty for a display
    std::int32_t x = 0, y = 0, width = 0, height = 0;  // in screen points
    bool isMain = false;                               // the main display

    bool operator==(const ScreenCaptureSource&) const = default;
};

class ScreenRecorder {
public:
    struct Region {
        std::int32_t x = 0, y = 0, width = 0, height = 0;  // in points, relative to the display
    };

    struct Options {
        ScreenCaptureSource source;
        Region rect;  // used for a display whose region is at least 1 × 1
        double fps = 30;
        bool showCursor = true;
        bool captureAudio = true;  // the system's sound
        bool captureMicrophone = false;
        bool excludeOwnApp = true;
        std::int32_t maxWidth = 0;  // pixels; 0 or less: no limit
        std::int32_t bitRate = 0;   // bits a second; 0 or less: chosen by the size
        String outputFile;          // ".mp4" or ".MP4": MPEG-4, else a QuickTime movie
    };

    using SourcesCallback = std::function<void(std::vector<ScreenCaptureSource> sources, String error)>;
    using StillCallback = std::function<void(Image still, String error)>;

    static bool isAvailable();
    // Whether a microphone can be recorded (the default capture device opens).
    static bool microphoneSupported();
    // "" when the system's sound can be recorded now, else why not (shown to the user).
    static String systemSoundUnavailable();
    static bool hasPermission();
    static bool requestPermission();
    // Displays first (numbered from 1), then the other programs' ordinary windows, or an
    // empty list with the error.
    static void listSources(SourcesCallback callback);
    // One still of the source at most maxWidth points wide, the aspect kept, at least 2 × 2.
    static void captureStill(const ScreenCaptureSource& source, int maxWidth, StillCallback callback);

    ScreenRecorder();
    // Stops a recording without a callback; the file is still finished in the background.
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // True when the recording is under way; false with "already recording", "no output file"
    // or "no source". Later failures come once through onError.
    bool start(const Options& options, String& error);
    // Ends the recording; the callback hears "" once the file is written, else why not.
    void stop(std::function<void(String error)> done);
    bool isRecording() const;
    double recordedSeconds() const;
    // At most 480 pixels wide; null until the first frame.
    Image latestFrame() const;

    // Set before start; called at most once a recording, with the failure.
    std::function<void(const String&)> onError;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace morvel
