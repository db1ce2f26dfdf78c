// Recording the screen: a capture thread grabs the source every 1/n s, and a serial queue of
// its own ("morvel.screenrecorder") appends the frames and one sound track (the system's sound
// and the microphone, mixed) to an H.264 movie as real-time inputs: what the queue has no room
// for is dropped, never waited for.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/video/ScreenRecorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "framework/system/Thread.h"
#include "framework/video/PixelBuffer.h"
#include "framework/video/internal/Microphone.h"
#include "framework/video/internal/RecordingSettings.h"
#include "framework/video/internal/RecordingWriter.h"
#include "framework/video/internal/ScreenGrabber.h"
#include "framework/video/internal/SoundMix.h"
#include "framework/video/internal/SystemSound.h"

namespace morvel {

namespace {

using video_detail::RecordingWriter;

// Frames waiting for the writer; more are dropped. Sound blocks (small, and a gap in them is
// heard) may wait for two seconds' worth besides.
constexpr std::size_t kQueueDepth = 6;
constexpr std::size_t kSoundQueueDepth = kQueueDepth + 96;
constexpr int kPreviewWidth = 480;
constexpr std::int64_t kPreviewEvery = 6;
constexpr int kSoundRate = 48000, kSoundChannels = 2, kSoundBitRate = 192000;

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Tasks run in order on one thread; those posted with a limit are dropped when that many wait.
class SerialQueue {
public:
    explicit SerialQueue(const char* name) : thread_([this, name] { run(name); }) {}
    ~SerialQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    bool post(std::function<void()> task, std::size_t limit = SIZE_MAX) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (tasks_.size() >= limit)
                return false;
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
        return true;
    }

    // Runs the task after everything posted before it, and waits for it.
    void sync(std::function<void()> task) {
        std::mutex doneLock;
        std::condition_variable doneWake;
        bool done = false;
        post([&] {
            task();
            std::lock_guard<std::mutex> lock(doneLock);
            done = true;
            doneWake.notify_all();
        });
        std::unique_lock<std::mutex> lock(doneLock);
        doneWake.wait(lock, [&] { return done; });
    }

private:
    void run(const char* name) {
        Thread::setCurrentThreadName(name);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool ending_ = false;
    std::thread thread_;
};

// The frame at most 480 pixels wide, nearest neighbour, opaque.
Image previewOf(const PixelBuffer& buffer) {
    if (buffer.format() != PixelBuffer::bgra)
        return {};
    const int w = buffer.width(), h = buffer.height();
    const int pw = std::min(std::max(w, 1), kPreviewWidth);
    const int ph = std::max(int(std::lround(double(h) * pw / std::max(w, 1))), 1);
    Image preview(Image::ARGB, pw, ph, false);
    const Image::BitmapData pixels = preview.getBitmapData();
    for (int y = 0; y < ph; ++y) {
        const std::uint8_t* from = buffer.row(std::min(int(std::int64_t(y) * h / ph), h - 1));
        std::uint8_t* to = pixels.getLinePointer(y);
        for (int x = 0; x < pw; ++x) {
            const std::uint8_t* pixel = from + std::min(int(std::int64_t(x) * w / pw), w - 1) * 4;
            to[x * 4] = pixel[0];
            to[x * 4 + 1] = pixel[1];
            to[x * 4 + 2] = pixel[2];
            to[x * 4 + 3] = 255;
        }
    }
    return preview;
}

// Nearest-neighbour scaling of a grab to the movie's size.
void scaleInto(const PixelBuffer& from, PixelBuffer& to) {
    for (int y = 0; y < to.height(); ++y) {
        const auto* source =
            reinterpret_cast<const std::uint32_t*>(from.row(int(std::int64_t(y) * from.height() / to.height())));
        auto* target = reinterpret_cast<std::uint32_t*>(to.row(y));
        for (int x = 0; x < to.width(); ++x)
            target[x] = source[std::int64_t(x) * from.width() / to.width()];
    }
}

}  // namespace

struct ScreenRecorder::Impl {
    std::function<void(const String&)> onFailure;
    std::atomic<bool> recording{false};
    std::atomic<bool> timelineStarted{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> stopped{false};
    std::atomic<double> seconds{0};

    mutable std::mutex previewLock;
    Image preview;

    // Touched by the starter before the capture runs, then only on the queue.
    std::unique_ptr<RecordingWriter> writer;
    double timelineStart = 0;
    std::int64_t lastStamp = -1;
    std::int64_t frameCounter = 0;
    double frameSeconds = 1.0 / 30;

    std::unique_ptr<platform::ScreenGrabber> grabber;
    bool window = false;
    std::unique_ptr<video_detail::SoundMix> mix;
    std::unique_ptr<platform::SystemSound> systemSound;
    std::unique_ptr<platform::Microphone> microphone;
    int width = 0, height = 0;

    SerialQueue queue{"morvel.screenrecorder"};
    std::thread starter;
    std::thread capturer;

    ~Impl() {
        // Both run only on a pointer to this object and are joined by stop; a recorder dropped
        // without stop ends here.
        recording.store(false);
        for (std::thread* thread : {&starter, &capturer})
            if (thread->joinable())
                thread->join();
        closeSound();
    }

    // No block arrives after this returns.
    void closeSound() {
        systemSound.reset();
        microphone.reset();
    }

    void fail(const String& text) {
        if (failed.exchange(true))
            return;
        recording.store(false);
        if (onFailure)
            onFailure(text);
    }

    void begin(const Options& options);
    void capture(double fps);
    void appendFrame(const std::shared_ptr<PixelBuffer>& frame, double time);
    platform::Microphone::Block soundLane(int lane);
    void appendSound(int lane, std::vector<float> interleaved, int frames, double time);
    String finish(bool failedBefore);
};

void ScreenRecorder::Impl::begin(const Options& options) {
    if (!recording.load())
        return;
    auto opened = platform::ScreenGrabber::open(options.source, options.source.kind == 0 ? options.rect : Region{},
                                                options.showCursor, options.excludeOwnApp);
    if (!opened) {
        const String& why = opened.error().text;
        fail(why == platform::kWindowGone || why == platform::kDisplayGone ? why : "cannot list screens: " + why);
        return;
    }
    grabber = std::move(opened.getValue());
    window = options.source.kind == 1;

    // One point is one pixel here (scale 1).
    const recording::Size size = recording::recordingSize(grabber->width(), grabber->height(), 1, options.maxWidth);
    width = size.width;
    height = size.height;
    const double fps = recording::captureRate(options.fps);
    frameSeconds = 1 / fps;

    const bool wantSystemSound = options.captureAudio && platform::systemSoundUnavailable().isEmpty();
    const bool wantMicrophone = options.captureMicrophone && platform::microphoneOpens();
    RecordingWriter::Settings settings;
    settings.width = width;
    settings.height = height;
    settings.fps = options.fps;
    settings.bitRate = options.bitRate >= 1 ? double(options.bitRate) : recording::autoBitRate(width, height);
    settings.keyFrameInterval = recording::keyFrameInterval(options.fps);
    settings.sound = wantSystemSound || wantMicrophone;
    settings.soundRate = kSoundRate;
    settings.soundChannels = kSoundChannels;
    settings.soundBitRate = kSoundBitRate;
    auto created = RecordingWriter::create(options.outputFile, recording::isMpeg4Name(options.outputFile), settings);
    if (!created) {
        fail(created.error().text);
        return;
    }
    writer = created.takeValue();
    if (writer->hasSound()) {
        mix = std::make_unique<video_detail::SoundMix>(kSoundRate, kSoundChannels,
                                                       int(wantSystemSound) + int(wantMicrophone));
        int lane = 0;
        if (wantSystemSound)
            systemSound = platform::SystemSound::open(kSoundRate, kSoundChannels, soundLane(lane++));
        if (wantMicrophone)
            microphone = platform::Microphone::open(kSoundRate, kSoundChannels, soundLane(lane++));
        if (!systemSound && !microphone)
            writer->endSound();
    }
    capturer = std::thread([this, fps] { capture(fps); });
}

void ScreenRecorder::Impl::capture(double fps) {
    const auto period = std::chrono::duration<double>(1 / fps);
    auto next = std::chrono::steady_clock::now();
    while (recording.load()) {
        auto grabbed = PixelBuffer::create(PixelBuffer::bgra, grabber->width(), grabber->height());
        const double time = monotonicSeconds();
        if (!grabbed || !grabber->grab(grabbed->data(), grabbed->stride())) {
            fail("recording stopped: " + String(window ? platform::kWindowGone : platform::kDisplayGone));
            return;
        }
        std::shared_ptr<PixelBuffer> frame = grabbed;
        if (grabbed->width() != width || grabbed->height() != height) {
            frame = PixelBuffer::create(PixelBuffer::bgra, width, height);
            if (frame)
                scaleInto(*grabbed, *frame);
        }
        if (frame)
            queue.post([this, frame, time] { appendFrame(frame, time); }, kQueueDepth);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now;  // a slow grab does not make the next ones come in a burst
        std::this_thread::sleep_until(next);
    }
}

void ScreenRecorder::Impl::appendFrame(const std::shared_ptr<PixelBuffer>& frame, double time) {
    if (!recording.load() || failed.load())
        return;
    if (writer->failed()) {
        fail("writing failed: " + writer->error());
        return;
    }
    if (!timelineStarted.load()) {
        timelineStart = time;
        timelineStarted.store(true);
    }
    const std::int64_t stamp = std::llround((time - timelineStart) * RecordingWriter::kTimeScale);
    if (stamp <= lastStamp)
        return;
    if (!writer->appendFrame(*frame, stamp)) {
        fail("writing a frame failed: " + writer->error());
        return;
    }
    lastStamp = stamp;
    seconds.store(time - timelineStart);
    if (frameCounter % kPreviewEvery == 0) {
        Image latest = previewOf(*frame);
        std::lock_guard<std::mutex> lock(previewLock);
        preview = std::move(latest);
    }
    ++frameCounter;
}

platform::Microphone::Block ScreenRecorder::Impl::soundLane(int lane) {
    return [this, lane](const float* samples, int frames, double time) {
        std::vector<float> block(samples, samples + frames * kSoundChannels);
        queue.post([this, lane, block = std::move(block), frames,
                    time]() mutable { appendSound(lane, std::move(block), frames, time); },
                   kSoundQueueDepth);
    };
}

void ScreenRecorder::Impl::appendSound(int lane, std::vector<float> interleaved, int frames, double time) {
    if (!recording.load() || failed.load() || !timelineStarted.load() || !writer->hasSound())
        return;
    mix->add(lane, interleaved.data(), frames, time, timelineStart);
    const std::vector<float> ready = mix->take();
    if (!ready.empty() && !writer->appendSound(ready.data(), int(ready.size()) / kSoundChannels))
        fail("writing failed: " + writer->error());
}

String ScreenRecorder::Impl::finish(bool failedBefore) {
    closeSound();
    if (writer && timelineStarted.load()) {
        if (mix && writer->hasSound() && !failed.load()) {
            const std::vector<float> rest = mix->drain();
            if (!rest.empty())
                writer->appendSound(rest.data(), int(rest.size()) / kSoundChannels);
        }
        if (writer->finish(lastStamp + std::llround(frameSeconds * RecordingWriter::kTimeScale)))
            return {};
        return "finishing the file failed: " + writer->error();
    }
    if (writer)
        writer->cancel();
    return failedBefore ? "recording failed" : "nothing was recorded (no frames)";
}

ScreenRecorder::ScreenRecorder() : impl_(std::make_shared<Impl>()) {}

ScreenRecorder::~ScreenRecorder() {
    if (!impl_->stopped.load() && (impl_->recording.load() || impl_->failed.load() || impl_->starter.joinable()))
        stop({});
}

bool ScreenRecorder::start(const Options& options, String& error) {
    if (impl_->recording.load()) {
        error = "already recording";
        return false;
    }
    if (options.outputFile.isEmpty()) {
        error = "no output file";
        return false;
    }
    if (options.source.width <= 0 || options.source.height <= 0) {
        error = "no source";
        return false;
    }
    const std::filesystem::path output(options.outputFile.toStdString());
    std::error_code ignored;
    std::filesystem::create_directories(output.parent_path(), ignored);
    std::filesystem::remove(output, ignored);

    // The earlier recording, if any, lives on in its own finishing.
    if (!impl_->stopped.load() && (impl_->failed.load() || impl_->starter.joinable()))
        stop({});
    impl_ = std::make_shared<Impl>();
    impl_->onFailure = onError;
    impl_->recording.store(true);
    Impl* impl = impl_.get();
    impl->starter = std::thread([impl, options] { impl->begin(options); });
    return true;
}

void ScreenRecorder::stop(std::function<void(String)> done) {
    std::shared_ptr<Impl> impl = impl_;
    if (impl->stopped.exchange(true)) {
        if (done)
            done("recording failed");
        return;
    }
    const bool failedBefore = impl->failed.load();
    impl->recording.store(false);
    std::thread([impl, failedBefore, done = std::move(done)] {
        if (impl->starter.joinable())
            impl->starter.join();
        if (impl->capturer.joinable())
            impl->capturer.join();
        impl->closeSound();
        String outcome;
        impl->queue.sync([&] { outcome = impl->finish(failedBefore); });
        if (done)
            done(outcome);
    }).detach();
}

bool ScreenRecorder::isRecording() const {
    return impl_->recording.load();
}

double ScreenRecorder::recordedSeconds() const {
    return impl_->seconds.load();
}

Image ScreenRecorder::latestFrame() const {
    std::lock_guard<std::mutex> lock(impl_->previewLock);
    return impl_->preview;
}

}  // namespace morvel
