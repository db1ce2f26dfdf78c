#pragma once
// What the capture panel's headless tests share: sources of two displays and a window, the
// recorder's system calls answered when the test says so (each from a thread of its own, as the
// recorder's queue would), and a back end of the test's own in the Editor.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "app/editor/CaptureBackend.h"
#include "app/panels/CapturePanel.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace ardel::test::panels {

using morvel::Rectangle;
using morvel::ScreenCaptureSource;

inline ScreenCaptureSource source(std::int32_t kind, std::uint32_t id, Rectangle<int> r, bool isMain = false,
                                  const char* name = "Display", const char* app = "") {
    ScreenCaptureSource s;
    s.kind = kind;
    s.id = id;
    s.name = name;
    s.app = app;
    s.x = r.x;
    s.y = r.y;
    s.width = r.width;
    s.height = r.height;
    s.isMain = isMain;
    return s;
}

inline const ScreenCaptureSource kMain = source(0, 1, {0, 0, 1280, 720}, true, "Display 1");
inline const ScreenCaptureSource kSide = source(0, 2, {1280, 0, 1920, 1080}, false, "Display 2");
inline const ScreenCaptureSource kTerminal = source(1, 77, {100, 100, 800, 600}, false, "Terminal", "xterm");

// The recorder's system calls, answered when the test says so, each from a thread of its own.
struct FakeSystem {
    bool available = true, permission = true, microphone = false;
    morvel::String systemSoundWhy;  // "": a sound server answers
    std::vector<morvel::ScreenRecorder::SourcesCallback> listings;
    std::vector<std::pair<std::uint32_t, morvel::ScreenRecorder::StillCallback>> stills;
    int permissionRequests = 0;

    CaptureSystem system() {
        CaptureSystem s;
        s.isAvailable = [this] { return available; };
        s.hasPermission = [this] { return permission; };
        s.requestPermission = [this] { return ++permissionRequests, permission; };
        s.microphoneSupported = [this] { return microphone; };
        s.systemSoundUnavailable = [this] { return systemSoundWhy; };
        s.listSources = [this](morvel::ScreenRecorder::SourcesCallback done) { listings.push_back(std::move(done)); };
        s.captureStill = [this](const ScreenCaptureSource& of, int size, morvel::ScreenRecorder::StillCallback done) {
            EXPECT_EQ(size, 640);
            stills.emplace_back(of.id, std::move(done));
        };
        return s;
    }
    void answerListing(std::vector<ScreenCaptureSource> list, morvel::String error = {}) {
        ASSERT_FALSE(listings.empty());
        auto done = std::move(listings.front());
        listings.erase(listings.begin());
        std::thread([&] { done(std::move(list), error); }).join();
        guitest::drainMessages();
    }
    // A still of `width` pixels for the request at `index`.
    void answerStill(std::size_t index, int width = 64) {
        answerStill(index, morvel::Image(morvel::Image::ARGB, width, width / 2, true));
    }
    void answerStill(std::size_t index, const morvel::Image& still) {
        ASSERT_LT(index, stills.size());
        auto done = stills[index].second;
        std::thread([&] { done(still, {}); }).join();
        guitest::drainMessages();
    }
};

// What the back end shares with the test; the Editor owns the back end.
struct Studio {
    morvel::String startError;
    bool recording = false;
    double seconds = 0;
    int starts = 0;
    morvel::ScreenRecorder::Options options;
    std::function<void(morvel::String)> done;
    morvel::Image preview;  // the live picture
};

class FakeBackend : public CaptureBackend {
public:
    explicit FakeBackend(Studio& studio) : studio_(studio) {}
    bool start(const morvel::ScreenRecorder::Options& options, morvel::String& error) override {
        ++studio_.starts;
        studio_.options = options;
        if (studio_.startError.isNotEmpty()) {
            error = studio_.startError;
            return false;
        }
        studio_.recording = true;
        return true;
    }
    void stop(std::function<void(morvel::String)> done) override {
        studio_.recording = false;
        studio_.done = std::move(done);
    }
    bool recording() const override { return studio_.recording; }
    double seconds() const override { return studio_.seconds; }
    morvel::Image preview() const override { return studio_.preview; }

private:
    Studio& studio_;
};

}  // namespace ardel::test::panels
