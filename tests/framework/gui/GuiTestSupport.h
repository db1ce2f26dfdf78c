#pragma once
// The recording platform of the GUI tests: native views and a frame presenter that write
// down what reaches them, screens and a mouse position set by the test, and a small
// look-and-feel behind the component layer's seam. No display is needed.
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/gui/Component.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/LookAndFeelBase.h"
#include "framework/gui/NativeFramePresenter.h"
#include "framework/gui/NativePlatform.h"
#include "framework/system/MessageLoop.h"

namespace guitest {

using namespace morvel;

class RecordingPresenter final : public NativeFramePresenter {
public:
    bool presentFrame(const Image& frame, std::span<const Rectangle<int>> changed) override {
        frames.push_back(frame);
        changes.emplace_back(changed.begin(), changed.end());
        ++stats_.framesPresented;
        std::uint64_t pixels = 0;
        for (const auto& r : changed)
            pixels += std::uint64_t(r.width) * std::uint64_t(r.height);
        stats_.pixelsUploaded = pixels;
        return true;
    }
    void presentAgain() override { ++presentedAgain; }
    PresenterStats stats() const override { return stats_; }
    const char* name() const override { return "Recording"; }
    void setCaptureEnabled(bool) override {}
    Image capturePresentedFrame() override { return frames.empty() ? Image() : frames.back(); }

    std::vector<Image> frames;
    std::vector<std::vector<Rectangle<int>>> changes;
    int presentedAgain = 0;

private:
    PresenterStats stats_;
};

// Every call as one line of text ("setTitle Main", "show", ...).
class RecordingView final : public NativeView {
public:
    RecordingView(const WindowOptions& o, NativeViewListener* l, bool child)
        : options(o), listener(l), isChild(child) {}

    void* nativeHandle() const override { return const_cast<RecordingView*>(this); }
    float width() const override { return options.width; }
    float height() const override { return options.height; }
    float scale() const override { return scale_; }
    void setSize(float w, float h) override { log("setSize " + num(w) + " " + num(h)); }
    void setMinSize(float w, float h) override { log("setMinSize " + num(w) + " " + num(h)); }
    void setResizable(bool r) override { log(std::string("setResizable ") + (r ? "1" : "0")); }
    bool isResizable() const override { return options.resizable; }
    void setAspectRatio(float r) override { log("setAspectRatio " + num(r)); }
    void setTitle(const std::string& t) override { log("setTitle " + t); }
    Point<float> position() const override { return position_; }
    void setPosition(float x, float y) override {
        position_ = {x, y};
        log("setPosition " + num(x) + " " + num(y));
    }
    void show() override { log("show"); }
    void setMinimised(bool m) override {
        minimised_ = m;
        log(std::string("setMinimised ") + (m ? "1" : "0"));
    }
    bool isMinimised() const override { return minimised_; }
    void setFullScreen(bool f) override {
        fullScreen_ = f;
        log(std::string("setFullScreen ") + (f ? "1" : "0"));
    }
    bool isFullScreen() const override { return fullScreen_; }
    void close() override { log("close"); }
    void focus() override { log("focus"); }
    void setLevel(WindowLevel l) override {
        level_ = l;
        log("setLevel " + std::to_string(int(l)));
    }
    WindowLevel level() const override { return level_; }
    void setOwner(NativeView* o) override {
        owner = o;
        log(o == nullptr ? "setOwner null" : "setOwner view");
    }
    void setModal(bool m) override { log(std::string("setModal ") + (m ? "1" : "0")); }
    void setTransparent(bool t) override { log(std::string("setTransparent ") + (t ? "1" : "0")); }
    bool isTransparent() const override { return options.transparent; }
    void setAlpha(float a) override {
        alpha_ = a;
        log("setAlpha " + num(a));
    }
    float alpha() const override { return alpha_; }
    NativeWindowState queryNativeState() const override { return {true, 3, true, false, alpha_, owner}; }
    void simulateMouseEvent(int, float, float, Modifiers) override {}
    void simulateKeyEvent(bool, int, const char*, Modifiers) override {}
    void setContinuousFrames(bool) override {}
    void requestFrame() override { ++frameRequests; }
    void setCursor(Cursor c) override {
        cursor = c;
        log("setCursor " + std::to_string(int(c)));
    }
    NativeSurface surface() const override { return surface_; }
    bool supportsSurface(NativeSurface) const override { return true; }
    void setSurface(NativeSurface s) override {
        surface_ = s;
        log("setSurface " + std::to_string(int(s)));
    }
    NativeFramePresenter* framePresenter() override {
        if (surface_ != NativeSurface::software)
            return nullptr;
        return customPresenter != nullptr ? customPresenter : &presenter;
    }
    bool renderNow() override { return false; }
    double lastSwapSeconds() const override { return 0.0; }
    void setScaleOverride(float s) override { scale_ = s; }
    void makeCurrent() override {}
    void* glProcAddress(const char* name) const override { return glLookup ? glLookup(name) : nullptr; }
    unsigned glFrameBuffer() const override { return glTarget; }

    void log(const std::string& line) { calls.push_back(line); }
    static std::string num(float v) { return v == std::floor(v) ? std::to_string(int(v)) : std::to_string(v); }

    WindowOptions options;
    NativeViewListener* listener;
    bool isChild;
    std::vector<std::string> calls;
    int frameRequests = 0;
    NativeView* owner = nullptr;
    Cursor cursor = Cursor::arrow;
    RecordingPresenter presenter;
    NativeFramePresenter* customPresenter = nullptr;  // in place of the recording one
    float scale_ = 1.0f;
    std::function<void*(const char*)> glLookup;  // the OpenGL surface's entry points (none when empty)
    unsigned glTarget = 0;                       // the frame buffer its frames are drawn into

private:
    Point<float> position_;
    bool minimised_ = false, fullScreen_ = false;
    WindowLevel level_ = WindowLevel::normal;
    float alpha_ = 1.0f;
    NativeSurface surface_ = NativeSurface::software;
};

// Installed for the life of a test; restores the headless platform after.
class RecordingPlatform final : public NativePlatform {
public:
    RecordingPlatform() { NativePlatform::set(this); }
    ~RecordingPlatform() override { NativePlatform::set(nullptr); }

    std::vector<NativeDisplay> displays() override { return screens; }
    Point<float> mousePosition() override { return mouse; }
    void setApplicationIdentity(const String& name, const Image& icon) override {
        identityName = name.toStdString();
        identityIcon = icon;
    }
    std::unique_ptr<NativeView> createWindow(const WindowOptions& options, NativeViewListener* listener) override {
        auto view = std::make_unique<RecordingView>(options, listener, false);
        views.push_back(view.get());
        return view;
    }
    std::unique_ptr<NativeView> createChild(void*, float width, float height, NativeViewListener* listener) override {
        WindowOptions options;
        options.width = width;
        options.height = height;
        auto view = std::make_unique<RecordingView>(options, listener, true);
        views.push_back(view.get());
        return view;
    }
    void simulateAppActivation(bool) override {}

    // The view of a component's peer.
    static RecordingView* viewOf(const Component& c) {
        return c.getPeer() != nullptr ? dynamic_cast<RecordingView*>(c.getPeer()->getView()) : nullptr;
    }

    std::vector<NativeDisplay> screens;
    Point<float> mouse;
    std::string identityName;
    Image identityIcon;
    std::vector<RecordingView*> views;  // in creation order; entries may be destroyed
};

// Holds a table of colours behind the component layer's seam.
class TestLookAndFeel final : public LookAndFeelBase {
public:
    std::map<int, Colour> colours;
    std::optional<Colour> windowBackground;  // answered for every component

    std::optional<Colour> getWindowBackgroundColour(const Component&) const override { return windowBackground; }

protected:
    std::optional<Colour> lookUpColour(int id) const override {
        const auto it = colours.find(id);
        return it == colours.end() ? std::nullopt : std::optional<Colour>(it->second);
    }
};

// Runs what the message loop has queued (and what that queues) until nothing is left.
inline void drainMessages() {
    for (int i = 0; i < 100 && MessageLoop::getInstance().dispatchPending() > 0; ++i) {
    }
}

}  // namespace guitest
