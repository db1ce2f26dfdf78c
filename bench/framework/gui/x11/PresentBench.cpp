// Presenting a 3840 x 2160 window image on the benchmarks' Xvfb: a full frame through XShm
// against the pixel rate x11perf -shmput500 measures on the same server, the same through
// XPutImage against -putimage500, and a 1 % dirty region against a full frame (the ratio is
// how many such regions cost one full frame: 50 or more meets the 2 % bound). Each present is
// waited for to the end, so the server's copy is counted.
//
// x11perf's 500 x 500 square stays in the caches; a 33 MB frame does not. So both XShm rows
// also have a peer of the same size: a plain XShmPutImage of a ready 3840 x 2160 segment, the
// least any client pays the server for a frame (ours copies the frame in besides). The stream
// row presents frames back to back and waits once at the end, as x11perf does, so the copy
// into one segment overlaps the server's read of the other.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstring>
#include <map>
#include <regex>
#include <string>

#include "bench/framework/gui/x11/BenchServer.h"
#include "framework/gui/x11/X11View.h"
#include "framework/gui/x11/internal/ViewBackend.h"

namespace {

using morvel::Rectangle;

struct NullListener : morvel::NativeViewListener {
    void onResize(float, float, float) override {}
    void onFrame() override {}
};

struct Present {
    NullListener listener;
    std::unique_ptr<morvel::x11::X11View> view;
    std::unique_ptr<morvel::x11::ViewBackend> putImage;
    morvel::Image frames[2];
    Present() {
        x11bench::server();
        morvel::WindowOptions o;
        o.x = 0;
        o.y = 0;
        o.width = x11bench::kScreenWidth;
        o.height = x11bench::kScreenHeight;
        o.popup = true;  // override-redirect: nothing may move or shrink it
        view = std::make_unique<morvel::x11::X11View>(0, o, &listener);
        view->show();
        for (int i = 0; i < 100; ++i)
            morvel::MessageLoop::getInstance().runFor(5);
        putImage = morvel::x11::createSoftwareBackend(
            {view->window(), DefaultVisual(d(), DefaultScreen(d())), DefaultDepth(d(), DefaultScreen(d()))}, false);
        for (int i = 0; i < 2; ++i) {
            frames[i] = morvel::Image(morvel::Image::ARGB, x11bench::kScreenWidth, x11bench::kScreenHeight, true);
            frames[i].clear(frames[i].getBounds(), morvel::Colour(i == 0 ? 0xFF3060C0u : 0xFFC06030u));
        }
    }
    static ::Display* d() { return morvel::x11::Display::get().handle(); }
};

Present& present() {
    static Present p;
    return p;
}

// One frame through a presenter, waited for until the server has done it.
void presentOnce(morvel::NativeFramePresenter& presenter, const morvel::Image& frame, const Rectangle<int>& area) {
    presenter.presentFrame(frame, {&area, 1});
    XSync(Present::d(), False);
}

// Milliseconds a 500 x 500 put takes in x11perf on our server.
double x11perfMsPerPut(const char* test) {
    const std::string output =
        x11bench::outputOf({"x11perf", "-display", x11bench::server().display(), "-repeat", "2", "-time", "1", test});
    double ms = 0;
    const std::regex line(R"(reps @\s+([0-9.]+) msec)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        ms = std::stod((*it)[1].str());  // the last (the mean of the repeats)
    return ms;
}

// The time x11perf's pixel rate gives for one full 3840 x 2160 frame.
void fromX11perf(benchmark::State& state, const char* test) {
    static std::map<std::string, double> measured;
    if (!measured.count(test))
        measured[test] = x11perfMsPerPut(test);
    const double ms = measured[test];
    if (ms <= 0) {
        state.SkipWithError("x11perf gave no figure");
        return;
    }
    const double seconds = ms / 1000.0 * (double(x11bench::kScreenWidth) * x11bench::kScreenHeight) / (500.0 * 500.0);
    for (auto _ : state)
        state.SetIterationTime(seconds);
    state.SetLabel(std::string("x11perf ") + test + ", per pixel");
}

void fullFrames(benchmark::State& state, morvel::NativeFramePresenter& presenter) {
    Present& p = present();
    const Rectangle<int> all{0, 0, x11bench::kScreenWidth, x11bench::kScreenHeight};
    int i = 0;
    // Timed by hand, as the x11perf rows are, so that the two pair up.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        presentOnce(presenter, p.frames[++i % 2], all);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * all.width * all.height / 1e6, benchmark::Counter::kIsRate);
    // The copy into the image in the window's layout; the rest is the server's put.
    state.counters["copy_ms"] = presenter.stats().uploadSeconds * 1e3;
}

void ShmFull(benchmark::State& state) {
    fullFrames(state, *present().view->framePresenter());
}

// The same, timed as the dirty region is.
void ShmFullAuto(benchmark::State& state) {
    Present& p = present();
    const Rectangle<int> all{0, 0, x11bench::kScreenWidth, x11bench::kScreenHeight};
    int i = 0;
    for (auto _ : state)
        presentOnce(*p.view->framePresenter(), p.frames[++i % 2], all);
}

void PutImageFull(benchmark::State& state) {
    fullFrames(state, *present().putImage->presenter());
}

void ShmDirtyOnePercent(benchmark::State& state) {
    Present& p = present();
    // 384 x 216: one hundredth of the frame's pixels.
    const Rectangle<int> dirty{1200, 900, x11bench::kScreenWidth / 10, x11bench::kScreenHeight / 10};
    int i = 0;
    for (auto _ : state)
        presentOnce(*p.view->framePresenter(), p.frames[++i % 2], dirty);
}

void ShmAgain(benchmark::State& state) {
    Present& p = present();
    presentOnce(*p.view->framePresenter(), p.frames[0], {0, 0, x11bench::kScreenWidth, x11bench::kScreenHeight});
    for (auto _ : state) {
        p.view->framePresenter()->presentAgain();
        XSync(Present::d(), False);
    }
}

// A ready 3840 x 2160 shared segment of the window's layout, put by plain XShmPutImage.
struct PlainShmPut {
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    PlainShmPut() {
        ::Display* d = Present::d();
        const int screen = DefaultScreen(d);
        image = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, nullptr, &shm,
                                x11bench::kScreenWidth, x11bench::kScreenHeight);
        if (image == nullptr)
            return;
        shm.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * x11bench::kScreenHeight, IPC_CREAT | 0600);
        shm.shmaddr = shm.shmid >= 0 ? static_cast<char*>(shmat(shm.shmid, nullptr, 0)) : nullptr;
        if (shm.shmid >= 0)
            shmctl(shm.shmid, IPC_RMID, nullptr);
        if (shm.shmaddr == nullptr || shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(d, &shm)) {
            image = nullptr;
            return;
        }
        image->data = shm.shmaddr;
        std::memset(image->data, 0x60, std::size_t(image->bytes_per_line) * x11bench::kScreenHeight);
        XSync(d, False);
    }
    void put() const {
        XShmPutImage(Present::d(), present().view->window(), DefaultGC(Present::d(), DefaultScreen(Present::d())),
                     image, 0, 0, 0, 0, x11bench::kScreenWidth, x11bench::kScreenHeight, False);
    }
};

const PlainShmPut& plainShmPut() {
    present();
    static const PlainShmPut p;
    return p;
}

// Frames each stream iteration presents before it waits.
constexpr int kStreamFrames = 8;

// `frames` presents in a row, then one wait; the time per frame.
template <typename PresentOne>
void streamed(benchmark::State& state, int frames, PresentOne presentOne) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f)
            presentOne(f);
        XSync(Present::d(), False);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                               frames);
    }
}

void ShmStream(benchmark::State& state) {
    Present& p = present();
    const Rectangle<int> all{0, 0, x11bench::kScreenWidth, x11bench::kScreenHeight};
    int i = 0;
    streamed(state, kStreamFrames, [&](int) { p.view->framePresenter()->presentFrame(p.frames[++i % 2], {&all, 1}); });
}

void PlainShmPutOnce(benchmark::State& state) {
    if (plainShmPut().image == nullptr) {
        state.SkipWithError("no shared segment");
        return;
    }
    streamed(state, 1, [](int) { plainShmPut().put(); });
    state.SetLabel("plain XShmPutImage of a 3840x2160 segment");
}

void PlainShmPutStream(benchmark::State& state) {
    if (plainShmPut().image == nullptr) {
        state.SkipWithError("no shared segment");
        return;
    }
    streamed(state, kStreamFrames, [](int) { plainShmPut().put(); });
    state.SetLabel("plain XShmPutImage of a 3840x2160 segment");
}

void ShmPeer(benchmark::State& state) {
    fromX11perf(state, "-shmput500");
}

void PutImagePeer(benchmark::State& state) {
    fromX11perf(state, "-putimage500");
}

}  // namespace

BENCHMARK(ShmFull)->Name("Present3840x2160:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShmAgain)->Name("PresentAgain3840x2160:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(ShmPeer)->Name("Present3840x2160:x11perf")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainShmPutOnce)->Name("Present3840x2160:shmput4k")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShmStream)->Name("PresentStream3840x2160:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShmPeer)->Name("PresentStream3840x2160:x11perf")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainShmPutStream)->Name("PresentStream3840x2160:shmput4k")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PutImageFull)->Name("PutImage3840x2160:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PutImagePeer)->Name("PutImage3840x2160:x11perf")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShmDirtyOnePercent)->Name("PresentDirtyOnePercent:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(ShmFullAuto)->Name("PresentDirtyOnePercent:fullFrame")->Unit(benchmark::kMillisecond);
