#pragma once
// The screen-recording back end the Editor records through, and the folder recordings go to.
// The real back end wraps morvel::ScreenRecorder; tests hand the Editor one of their own.
#include <functional>
#include <memory>

#include "framework/core/String.h"
#include "framework/graphics/image/Image.h"
#include "framework/system/File.h"
#include "framework/video/ScreenRecorder.h"

namespace ardel {

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    // True when the recording runs; on false `error` says why.
    virtual bool start(const morvel::ScreenRecorder::Options& options, morvel::String& error) = 0;
    // Ends the recording; `done` later hears an error text, empty when the file is complete.
    virtual void stop(std::function<void(morvel::String error)> done) = 0;
    virtual bool recording() const = 0;
    virtual double seconds() const = 0;
    // The newest captured frame; null when there is none.
    virtual morvel::Image preview() const = 0;

    // Installed by the owner: hears, from any thread, why a recording ended without a stop.
    std::function<void(const morvel::String& reason)> onError;
};

std::unique_ptr<CaptureBackend> makeScreenRecorderBackend();

// ARDEL_CAPTURE_DIR when set and not empty, else "Ardel Captures" in the videos folder. Neither
// made nor checked here: the recorder creates it.
morvel::File captureFolder();

}  // namespace ardel
