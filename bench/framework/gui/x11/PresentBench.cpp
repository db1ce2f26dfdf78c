// Presenting a 3840 x 2160 window image on the benchmarks' Xvfb: a full frame through XShm
// against the pixel rate x11perf -shmput500 measures on the same server, the same through
// XPutImage against -putimage500, and a 1 % dirty region against a full frame (the ratio is
// how many such regions cost one full frame: 50 or more meets the 2 % bound). Each present is
// waited for to the end, so the server's copy is counted.
//
// The window renderer paints into the segment the presenter lends (Present, PresentStream,
// PresentDirtyOnePercent): what is timed is the presenter's part, the lending (its wait and
// catching up) and the put; the painting is the renderer's and is not, as the frames of the
// copied rows are made beforehand. The PresentCopied rows hand over a frame painted elsewhere,
// which the presenter copies in.
//
// x11perf's 500 x 500 square stays in the caches; a 33 MB frame does not. So the XShm rows
// also have a peer of the same size: a plain XShmPutImage of a ready 3840 x 2160 segment, the
// least any client pays the server for a frame. The stream rows present frames back to back
// and wait once at the end, as x11perf does, so one segment is lent or copied into while the
// server reads the other.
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

// Frames each stream iteration presents before it waits.
constexpr int kStreamFrames = 8;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One frame through a presenter, waited for until the server has done it.
void presentOnce(morvel::NativeFramePresenter& presenter, const morvel::Image& frame, const Rectangle<int>& area) {
    presenter.presentFrame(frame, {&area, 1});
    XSync(Present::d(), False);
}

// One frame painted in place over `area` (the painting in `paint`, not timed); the seconds
// the presenter took, or a negative figure when it lent nothing.
template <typename Paint>
double presentInPlace(morvel::NativeFramePresenter& presenter, const Rectangle<int>& area, bool wait, Paint paint) {
    auto start = Clock::now();
    const morvel::InPlaceFrame lent =
        presenter.frameToPaint(x11bench::kScreenWidth, x11bench::kScreenHeight, {&area, 1});
    double seconds = secondsSince(start);
    if (lent.image.isNull())
        return -1.0;
    morvel::Image target = lent.image;
    paint(target);
    start = Clock::now();
    presenter.presentFrame(target, {&area, 1});
    if (wait)
        XSync(Present::d(), False);
    return seconds + secondsSince(start);
}

// Fills the area with one of two colours in turn.
auto fillingWith(int& turn, const Rectangle<int>& area) {
    return [&turn, area](morvel::Image& target) {
        target.clear(area, morvel::Colour(++turn % 2 == 0 ? 0xFF3060C0u : 0xFFC06030u));
    };
}

// Rows of frames painted in place, each `frames` presents and one wait; false when the
// presenter lends nothing.
template <typename Paint>
void inPlaceRows(benchmark::State& state, const Rectangle<int>& area, int frames, Paint paint) {
    morvel::NativeFramePresenter& presenter = *present().view->framePresenter();
    for (auto _ : state) {
        double seconds = 0;
        for (int f = 0; f < frames; ++f) {
            const double s = presentInPlace(presenter, area, frames == 1, paint);
            if (s < 0) {
                state.SkipWithError("the presenter lends no segment");
                return;
            }
            seconds += s;
        }
        if (frames > 1) {
            const auto start = Clock::now();
            XSync(Present::d(), False);
            seconds += secondsSince(start);
        }
        state.SetIterationTime(seconds / frames);
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * area.width * area.height / 1e6, benchmark::Counter::kIsRate);
}

constexpr Rectangle<int> kWholeFrame{0, 0, x11bench::kScreenWidth, x11bench::kScreenHeight};
// 384 x 216: one hundredth of the frame's pixels.
constexpr Rectangle<int> kOnePercent{1200, 900, x11bench::kScreenWidth / 10, x11bench::kScreenHeight / 10};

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

void ShmCopiedFull(benchmark::State& state) {
    fullFrames(state, *present().view->framePresenter());
}

void ShmFull(benchmark::State& state) {
    int turn = 0;
    inPlaceRows(state, kWholeFrame, 1, fillingWith(turn, kWholeFrame));
}

// Frames back to back, their content left as it is: the presenter alone.
void ShmStream(benchmark::State& state) {
    inPlaceRows(state, kWholeFrame, kStreamFrames, [](morvel::Image&) {});
}

void ShmDirtyOnePercent(benchmark::State& state) {
    int turn = 0;
    inPlaceRows(state, kOnePercent, 1, fillingWith(turn, kOnePercent));
}

void PutImageFull(benchmark::State& state) {
    fullFrames(state, *present().putImage->presenter());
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

void ShmCopiedStream(benchmark::State& state) {
    Present& p = present();
    int i = 0;
    streamed(state, kStreamFrames, [&](int) {
        p.view->framePresenter()->presentFrame(p.frames[++i % 2], {&kWholeFrame, 1});
    });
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
BENCHMARK(ShmCopiedFull)->Name("PresentCopied3840x2160:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainShmPutOnce)->Name("PresentCopied3840x2160:shmput4k")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShmCopiedStream)->Name("PresentCopiedStream3840x2160:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainShmPutStream)
    ->Name("PresentCopiedStream3840x2160:shmput4k")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PutImageFull)->Name("PutImage3840x2160:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PutImagePeer)->Name("PutImage3840x2160:x11perf")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShmDirtyOnePercent)->Name("PresentDirtyOnePercent:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShmFull)->Name("PresentDirtyOnePercent:fullFrame")->UseManualTime()->Unit(benchmark::kMillisecond);
