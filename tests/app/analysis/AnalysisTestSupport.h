#pragma once
// Pictures and sources for the analysis tests: raw pixels from ImageMagick and from scipy's
// photograph, the PSNR of two pictures, an in-memory video reader that counts decodes and
// keeps the read-ahead plan it was given, and a movie reader that ignores plans.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/image/Image.h"
#include "framework/video/VideoReader.h"
#include "tests/app/render/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::test {

inline std::uint32_t pixelOf(const morvel::Image& image, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.getBitmapDataForReading().getLinePointer(y))[x];
}

// A picture of one premultiplied ARGB word.
inline morvel::Image filledImage(int width, int height, std::uint32_t word) {
    morvel::Image image(morvel::Image::ARGB, width, height, false);
    const auto bd = image.getBitmapData();
    for (int y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y)), width, word);
    return image;
}

// ImageMagick's `convert ARGS...` of an opaque width × height picture, read back as raw BGRA;
// null when convert fails.
inline morvel::Image magick(const std::vector<std::string>& args, int width, int height) {
    std::vector<std::string> command{"convert"};
    command.insert(command.end(), args.begin(), args.end());
    command.insert(command.end(), {"-alpha", "off", "-alpha", "opaque", "-depth", "8", "bgra:-"});
    const CommandResult r = run(command);
    if (r.exitCode != 0)
        return {};
    return imageFromBytes(r.output, width, height);
}

// scipy's photograph (a raccoon's face, 1024 × 768) resized to width × height, opaque.
inline morvel::Image photo(int width, int height) {
    const CommandResult r = runPythonScript("app/analysis/photo.py", {std::to_string(width), std::to_string(height)});
    return r.exitCode == 0 ? imageFromBytes(r.output, width, height) : morvel::Image();
}

// The PSNR of the colour channels of two opaque pictures of one size, in dB.
inline double psnr(const morvel::Image& a, const morvel::Image& b) {
    const std::string x = pixelBytes(a), y = pixelBytes(b);
    if (x.size() != y.size() || x.empty())
        return 0;
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i % 4 == 3)
            continue;
        const double d = double(std::uint8_t(x[i])) - double(std::uint8_t(y[i]));
        sum += d * d;
        ++n;
    }
    const double mse = sum / double(n);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Frames held in memory at `fps`, frame i covering [i / fps, (i + 1) / fps); every frameAt
// that returns a picture counts as a decode.
class MemoryVideoReader : public morvel::VideoReader {
public:
    MemoryVideoReader(std::vector<morvel::Image> frames, double fps) : frames_(std::move(frames)) {
        info.fps = fps;
        info.duration = fps > 0 ? double(frames_.size()) / fps : 0;
        info.width = frames_.empty() ? 0 : frames_[0].getWidth();
        info.height = frames_.empty() ? 0 : frames_[0].getHeight();
    }

    morvel::Image frameAt(double t, int w, int h) override {
        if (log != nullptr)
            log->asked.push_back({t, w, h});
        if (!(t >= 0) || t >= info.duration)
            return {};
        const auto index = std::size_t(frameIndexAt(t));
        if (index >= frames_.size() || frames_[index].isNull())
            return {};
        ++decodes;
        lastIndex = std::int64_t(index);
        return frames_[index];
    }
    morvel::Image thumbnailAt(double t, int w, int h) override { return frameAt(t, w, h); }
    void readAhead(morvel::FramePlan plan) override {
        if (log != nullptr)
            log->plans.push_back(std::move(plan));
    }

    // What a scan asked of the reader, kept beyond the reader's life.
    struct Log {
        struct Request {
            double t;
            int width, height;
        };
        std::vector<Request> asked;
        std::vector<morvel::FramePlan> plans;
        // Whether the one plan given names every request in order, bit for bit.
        bool plannedEveryRequest() const {
            if (plans.size() != 1 || std::int64_t(asked.size()) > plans[0].count)
                return false;
            for (std::size_t k = 0; k < asked.size(); ++k)
                if (asked[k].t != plans[0].timeOf(std::int64_t(k)) || asked[k].width != plans[0].boxWidth ||
                    asked[k].height != plans[0].boxHeight)
                    return false;
            return true;
        }
    };
    Log* log = nullptr;
    int decodes = 0;
    std::int64_t lastIndex = -1;

private:
    std::vector<morvel::Image> frames_;
};

// A movie reader whose plans go unheeded: the plain path, to hold a read-ahead scan against.
class PlainMovieReader : public morvel::VideoReader {
public:
    explicit PlainMovieReader(const std::filesystem::path& movie) {
        morvel::String error;
        movie_ = morvel::VideoReader::open(morvel::String(movie.string()), error);
        if (movie_ != nullptr)
            info = movie_->info;
    }
    bool isOpen() const { return movie_ != nullptr; }
    morvel::Image frameAt(double t, int w, int h) override { return movie_->frameAt(t, w, h); }
    morvel::Image thumbnailAt(double t, int w, int h) override { return movie_->thumbnailAt(t, w, h); }

private:
    std::unique_ptr<morvel::VideoReader> movie_;
};

}  // namespace ardel::test
