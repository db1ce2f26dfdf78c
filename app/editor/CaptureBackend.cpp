/*
 * Passes recording calls straight to one ScreenRecorder that lives as long as its backend, and
 * picks the capture folder. Errors travel the other way, through the handler that start installs
 * before recording begins.
 */
#include "app/editor/CaptureBackend.h"

#include <cstdlib>

#include "app/base/AppFolders.h"

namespace ardel {

namespace {

class RecorderBackend final : public CaptureBackend {
public:
    bool start(const morvel::ScreenRecorder::Options& options, morvel::String& error) override {
        // The recorder calls from its own threads; the owner's handler may change between takes.
        recorder_.onError = [this](const morvel::String& message) {
            // This is the inherited onError, read when the message arrives; with none installed
            // the message is dropped.
            if (onError)
                onError(message);
        };
        return recorder_.start(options, error);
    }
    void stop(std::function<void(morvel::String error)> done) override { recorder_.stop(std::move(done)); }
    bool recording() const override { return recorder_.isRecording(); }
    double seconds() const override { return recorder_.recordedSeconds(); }
    morvel::Image preview() const override { return recorder_.latestFrame(); }

private:
    morvel::ScreenRecorder recorder_;
};

}  // namespace

std::unique_ptr<CaptureBackend> makeScreenRecorderBackend() {
    return std::make_unique<RecorderBackend>();
}

morvel::File captureFolder() {
    const char* folder = std::getenv("ARDEL_CAPTURE_DIR");
    // The null test comes first because getenv returns null for an unset variable, which must not
    // be dereferenced.
    if (folder != nullptr && *folder != '\0')
        return morvel::File(folder);
    return videosDir().getChildFile("Ardel Captures");
}

}  // namespace ardel
