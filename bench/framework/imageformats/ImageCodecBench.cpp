// PNG against libpng and libspng, JPEG against libjpeg-turbo's float and default (islow) paths:
// decode and encode side by side on the same generated pictures (a 24-megapixel photo-like
// image, a 1080p frame and a screenshot-like one), in the quick pass as in a long one, so that
// the two can be held against each other. Encoders also report their output size
// relative to ours ("size_vs_ours").
#include <benchmark/benchmark.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <spng.h>

#include "bench/support/SharedFixtures.h"
#include "framework/imageformats/JpegFormat.h"
#include "framework/imageformats/PngFormat.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Picture {
    std::string name;
    int width, height;
    Bytes rgb;  // three bytes a pixel
    morvel::Image image;
};

std::uint32_t noise(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Smooth light and shade with fine texture and sensor-like noise.
Picture photo(const std::string& name, int w, int h) {
    Picture p{name, w, h, Bytes(size_t(w) * size_t(h) * 3), {}};
    std::uint32_t state = 0x1234567;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            const double light = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * std::cos(5.0 * v));
            const double texture = 12.0 * std::sin(x * 0.21 + std::sin(y * 0.13) * 3.0);
            std::uint8_t* px = p.rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
            const double base[3] = {200 * light + 30 * v, 150 * light + 60 * u, 90 + 100 * (1 - light)};
            for (int c = 0; c < 3; ++c)
                px[c] = std::uint8_t(std::clamp(base[c] + texture + double(noise(state) % 9) - 4.0, 0.0, 255.0));
        }
    return p;
}

// Flat panels, hairlines and glyph-like marks in a few colours.
Picture screenshot(const std::string& name, int w, int h) {
    Picture p{name, w, h, Bytes(size_t(w) * size_t(h) * 3), {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
            std::uint8_t c[3] = {236, 236, 240};
            if (x < 260)
                c[0] = 38, c[1] = 40, c[2] = 46;
            if (y < 48)
                c[0] = 28, c[1] = 30, c[2] = 34;
            const bool textRow = (y % 22) > 6 && (y % 22) < 18 && x > 300 && x < w - 200;
            if (textRow && ((x * 7 + y * 3) % 11 < 4 || (x / 6 + y / 22) % 9 == 0))
                c[0] = c[1] = c[2] = 20;
            if (x % 240 == 0 || y % 180 == 0)
                c[0] = 120, c[1] = 160, c[2] = 220;
            std::memcpy(px, c, 3);
        }
    return p;
}

std::vector<Picture>& pictures() {
    static std::vector<Picture> all = [] {
        std::vector<Picture> list;
        list.push_back(photo("photo24mp", 6000, 4000));
        list.push_back(photo("frame1080p", 1920, 1080));
        list.push_back(screenshot("screenshot", 1920, 1080));
        for (Picture& p : list) {
            p.image = morvel::Image(morvel::Image::RGB, p.width, p.height, true);
            const auto data = p.image.getBitmapData();
            for (int y = 0; y < p.height; ++y)
                std::memcpy(data.getLinePointer(y), p.rgb.data() + size_t(y) * size_t(p.width) * 3,
                            size_t(p.width) * 3);
        }
        return list;
    }();
    return all;
}

// ---- libpng (simplified API) and libspng

Bytes libpngEncode(const Picture& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(p.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, p.rgb.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, p.rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
}

Bytes libpngDecode(const Bytes& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_RGB;
    Bytes out(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    return out;
}

Bytes spngDecode(const Bytes& file) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    size_t size = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size);
    Bytes out(size);
    spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGB8, 0);
    spng_ctx_free(ctx);
    return out;
}

Bytes spngEncode(const Picture& p) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(p.width);
    ihdr.height = std::uint32_t(p.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    spng_encode_image(ctx, p.rgb.data(), p.rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx, &size, &error);
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    std::free(buffer);
    spng_ctx_free(ctx);
    return out;
}

// ---- libjpeg-turbo through the libjpeg API, where the DCT method can be chosen

Bytes libjpegEncode(const Picture& p, J_DCT_METHOD method) {
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(p.width);
    c.image_height = JDIMENSION(p.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    c.dct_method = method;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(p.rgb.data() + size_t(c.next_scanline) * size_t(p.width) * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

Bytes libjpegDecode(const Bytes& file, J_DCT_METHOD method) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr error{};
    d.err = jpeg_std_error(&error);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), file.size());
    jpeg_read_header(&d, TRUE);
    d.dct_method = method;
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    Bytes out(size_t(d.output_width) * d.output_height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = out.data() + size_t(d.output_scanline) * d.output_width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return out;
}

// The files the decoders read and the sizes of ours that the encoders' files are held against,
// made on first use (not while registering: the photo alone takes seconds to encode) and
// shared by the rounds of a run.
struct Files {
    bool made = false;
    Bytes png, jpeg;
    double ourPng = 0, ourJpeg = 0;
};

const Files& filesOf(const Picture& p, Files& files) {
    if (!files.made) {
        files.png = benchpeer::sharedBytes(p.name + "-libpng.png", [&] { return libpngEncode(p); });
        files.jpeg = benchpeer::sharedBytes(p.name + "-turbo-islow.jpg", [&] { return libjpegEncode(p, JDCT_ISLOW); });
        const Bytes sizes = benchpeer::sharedBytes(p.name + "-our-sizes.txt", [&] {
            const std::string text = std::to_string(morvel::PngFormat(6).encode(p.image).size()) + " " +
                                     std::to_string(morvel::JpegFormat(90, true).encode(p.image).size());
            return Bytes(text.begin(), text.end());
        });
        std::sscanf(std::string(sizes.begin(), sizes.end()).c_str(), "%lf %lf", &files.ourPng, &files.ourJpeg);
        files.made = true;
    }
    return files;
}

void registerAll() {
    for (const Picture& p : pictures()) {
        const Picture* picture = &p;
        const auto files = std::make_shared<Files>();
        auto decode = [&](const char* kind, const char* impl, std::function<void(const Files&)> work) {
            benchmark::RegisterBenchmark((std::string(kind) + ":" + impl + "/" + p.name).c_str(),
                                         [work, files, picture](benchmark::State& state) {
                                             const Files& f = filesOf(*picture, *files);
                                             for (auto _ : state)
                                                 work(f);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        decode("PngDecode", "morvel",
               [](const Files& f) { benchmark::DoNotOptimize(morvel::PngFormat().decode(f.png, nullptr)); });
        decode("PngDecode", "libpng", [](const Files& f) { benchmark::DoNotOptimize(libpngDecode(f.png)); });
        decode("PngDecode", "spng", [](const Files& f) { benchmark::DoNotOptimize(spngDecode(f.png)); });
        decode("JpegDecode", "morvel",
               [](const Files& f) { benchmark::DoNotOptimize(morvel::JpegFormat().decode(f.jpeg, nullptr)); });
        decode("JpegDecode", "turbo-float",
               [](const Files& f) { benchmark::DoNotOptimize(libjpegDecode(f.jpeg, JDCT_FLOAT)); });
        decode("JpegDecode", "turbo-islow",
               [](const Files& f) { benchmark::DoNotOptimize(libjpegDecode(f.jpeg, JDCT_ISLOW)); });

        auto encode = [&](const char* kind, const char* impl, double Files::*ourSize, std::function<Bytes()> work) {
            benchmark::RegisterBenchmark((std::string(kind) + ":" + impl + "/" + p.name).c_str(),
                                         [work, ourSize, files, picture](benchmark::State& state) {
                                             const double ours = filesOf(*picture, *files).*ourSize;
                                             size_t size = 0;
                                             for (auto _ : state)
                                                 size = work().size();
                                             state.counters["size_vs_ours"] = double(size) / ours;
                                             // The ratio table shows it beside the time.
                                             char label[48];
                                             std::snprintf(label, sizeof label, "file size: peer / ours %.3f",
                                                           double(size) / ours);
                                             state.SetLabel(label);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        encode("PngEncode", "morvel", &Files::ourPng,
               [picture] { return morvel::PngFormat(6).encode(picture->image); });
        encode("PngEncode", "libpng", &Files::ourPng, [picture] { return libpngEncode(*picture); });
        encode("PngEncode", "spng", &Files::ourPng, [picture] { return spngEncode(*picture); });
        encode("JpegEncode", "morvel", &Files::ourJpeg,
               [picture] { return morvel::JpegFormat(90, true).encode(picture->image); });
        encode("JpegEncode", "turbo-float", &Files::ourJpeg, [picture] { return libjpegEncode(*picture, JDCT_FLOAT); });
        encode("JpegEncode", "turbo-islow", &Files::ourJpeg, [picture] { return libjpegEncode(*picture, JDCT_ISLOW); });
    }
}

const bool registered = (registerAll(), true);

}  // namespace
