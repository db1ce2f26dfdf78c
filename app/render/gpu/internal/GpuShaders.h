#pragma once
// The GPU compositor's shader library: its source text, the fragment functions in pipeline
// order, and the uniform records the CPU fills for them. The records' byte layouts are the
// shaders' std140 blocks; the three-float fields sit in 16-byte slots.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ardel::gpu {

// The source compiled by the probe and by every compositor.
std::string shaderSource();
// From now on, shaderSource() returns this text instead (tests only: broken or partial sources).
void replaceShaderSourceForTests(std::string source);
// The built-in source again (tests only: each test starts from it).
void restoreShaderSourceForTests();

inline constexpr const char* kVertexFunction = "quadVertex";
inline constexpr std::array<const char*, 22> kFragmentFunctions = {
    "drawLayer",  "solidColour",   "downsample",  "vovarav",   "brightnessContrast",
    "blackWhite", "invertColours", "cropEdges",   "vignette",  "gaussianBlur",
    "sharpen",    "shapeMask",     "maskTexture", "chromaKey", "transformFx",
    "blendModes", "curvesLut",     "colorWheels", "lut3d",     "maskMix",
    "trackMatte", "colourFx"};

struct Down {
    float footprint[2];
    std::int32_t taps, turns, opaque, pad;
};
struct Vovarav {
    float expo, contrast, highlights, shadows;
    float gain[4];
    float sat, vib, whites, blacks, faded, pad0, pad1[2];
    float shadowTint[4], highlightTint[4];
    float hsl1[4];  // centre, range, softness, hue shift
    float hsl2[4];  // saturation, lightness, on, 0
};
struct BC {
    float brightness, contrast;
};
struct ColourFx {
    float a[4];  // mode, value, width, height
    float b[4];  // colour for black
    float c[4];  // colour for white
};
struct Crop {
    std::int32_t rect[4];  // x0, y0, x1, y1
};
struct Vig {
    float amount, inner;
    float size[2];
};
struct Blur {
    float step[2];
    float sigma;
    std::int32_t radius, stride, pad;
};
struct Mask {
    float centre[2], extent[2];
    float feather;
    std::int32_t shape, invert;
    float opacity;
    float rot[2];  // cosine, sine
};
struct Key {
    float keyCbCr[2];
    float tol, soft, spill;
    std::int32_t dom;
};
struct Xf {
    float m[4];  // the 2 × 2 part a, b, c, d
    float o[2];
    float opacity, pad;
};
struct Wheels {
    float sh[4], mid[4], hi[4];
};
struct Lut3 {
    float dmin[4];
    float n, pad0[3];
    float dmax[4];
    float intensity, pad1[3];
};
struct Matte {
    std::int32_t luma, reverse;
};

static_assert(sizeof(Down) == 24 && offsetof(Down, taps) == 8 && offsetof(Down, opaque) == 16);
static_assert(sizeof(Vovarav) == 128 && offsetof(Vovarav, gain) == 16 && offsetof(Vovarav, sat) == 32 &&
              offsetof(Vovarav, shadowTint) == 64 && offsetof(Vovarav, hsl2) == 112);
static_assert(sizeof(BC) == 8 && sizeof(ColourFx) == 48 && sizeof(Crop) == 16 && sizeof(Vig) == 16);
static_assert(sizeof(Blur) == 24 && offsetof(Blur, radius) == 12 && offsetof(Blur, stride) == 16);
static_assert(sizeof(Mask) == 40 && offsetof(Mask, shape) == 20 && offsetof(Mask, rot) == 32);
static_assert(sizeof(Key) == 24 && offsetof(Key, dom) == 20);
static_assert(sizeof(Xf) == 32 && offsetof(Xf, opacity) == 24);
static_assert(sizeof(Wheels) == 48 && sizeof(Matte) == 8);
static_assert(sizeof(Lut3) == 64 && offsetof(Lut3, n) == 16 && offsetof(Lut3, dmax) == 32 &&
              offsetof(Lut3, intensity) == 48);

}  // namespace ardel::gpu
