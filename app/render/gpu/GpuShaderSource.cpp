/*
 * Holds the GLSL for the compositor's passes as one text and hands it out, or a replacement set by
 * a test. Macros select the vertex or fragment stage, and a pass names the function it wants, such
 * as "drawLayer" or "trackMatte". Pixels travel with premultiplied alpha: shaders that change
 * colour in a nonlinear way divide by alpha first and multiply again at the end, while those that
 * only scale or average work on the values directly. The text and the test's replacement share a
 * mutex, so they can be used from different threads.
 */
#include "app/render/gpu/internal/GpuShaders.h"

#include <mutex>
#include <string>

namespace ardel::gpu {

namespace {

// GLSL 4.50 in the GPU layer's layout (both stages, each entry point a `void name()`).
// Device positions are texture rows without a flip: gl_FragCoord is the pixel position from
// the top-left, and the compositor gives clip-space y growing downwards. "Read" is a texelFetch
// at the fragment's pixel, "sample" a filtered lookup through the sampler bound with the unit.
constexpr const char* kSource = R"GLSL(
#ifdef MORVEL_VERTEX
layout(location = 0) in vec4 vertexIn;  // clip x, y; texture u, v
out vec2 uv;

void quadVertex() {
    gl_Position = vec4(vertexIn.xy, 0.0, 1.0);
    uv = vertexIn.zw;
}
#endif

#ifdef MORVEL_FRAGMENT
in vec2 uv;
layout(location = 0) out vec4 result;
layout(binding = 0) uniform sampler2D tex0;
layout(binding = 1) uniform sampler2D tex1;
layout(binding = 2) uniform sampler2D tex2;

// The one uniform block: the record of the function being run, as 32 words. Each record is
// read out by its loader below, at the word offsets the CPU writes it with.
layout(std140, binding = 0) uniform Record { vec4 words[8]; } record;
float F(int i) { return record.words[i >> 2][i & 3]; }
int I(int i) { return floatBitsToInt(F(i)); }
vec2 F2(int i) { return vec2(F(i), F(i + 1)); }
vec4 F4(int i) { return vec4(F(i), F(i + 1), F(i + 2), F(i + 3)); }

struct Down { vec2 footprint; int taps, turns, opaque; };
struct Vovarav {
    float expo, contrast, highlights, shadows;
    vec4 gain;
    float sat, vib, whites, blacks, faded;
    vec4 shadowTint, highlightTint;
    vec4 hsl1;  // centre, range, softness, hue shift
    vec4 hsl2;  // saturation, lightness, on
};
struct BC { float brightness, contrast; };
struct ColourFx { vec4 a, b, c; };
struct Crop { ivec4 rect; };
struct Vig { float amount, inner; vec2 size; };
struct Blur { vec2 step; float sigma; int radius, stride; };
struct Mask { vec2 centre, extent; float feather; int shape, invert; float opacity; vec2 rot; };
struct Key { vec2 keyCbCr; float tol, soft, spill; int dom; };
struct Xf { vec4 m; vec2 o; float opacity; };
struct Wheels { vec4 sh, mid, hi; };
struct Lut3 { vec4 dmin; float n; vec4 dmax; float intensity; };
struct Matte { int luma, reverse; };

Down loadDown() { return Down(F2(0), I(2), I(3), I(4)); }
Vovarav loadVovarav() {
    return Vovarav(F(0), F(1), F(2), F(3), F4(4), F(8), F(9), F(10), F(11), F(12), F4(16), F4(20), F4(24), F4(28));
}
BC loadBC() { return BC(F(0), F(1)); }
ColourFx loadColourFx() { return ColourFx(F4(0), F4(4), F4(8)); }
Crop loadCrop() { return Crop(ivec4(I(0), I(1), I(2), I(3))); }
Vig loadVig() { return Vig(F(0), F(1), F2(2)); }
Blur loadBlur() { return Blur(F2(0), F(2), I(3), I(4)); }
Mask loadMask() { return Mask(F2(0), F2(2), F(4), I(5), I(6), F(7), F2(8)); }
Key loadKey() { return Key(F2(0), F(2), F(3), F(4), I(5)); }
Xf loadXf() { return Xf(F4(0), F2(4), F(6)); }
Wheels loadWheels() { return Wheels(F4(0), F4(4), F4(8)); }
Lut3 loadLut3() { return Lut3(F4(0), F(4), F4(8), F(12)); }
Matte loadMatte() { return Matte(I(0), I(1)); }

const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);

ivec2 pixel() { return ivec2(gl_FragCoord.xy); }
vec4 readTex(sampler2D t) { return texelFetch(t, pixel(), 0); }
float luma(vec3 c) { return dot(c, kLuma); }
vec3 unpremul(vec4 p) { return p.a > 0.0 ? p.rgb / p.a : vec3(0.0); }
vec4 premul(vec3 c, float a) { return vec4(clamp(c, 0.0, 1.0) * a, a); }

// The layer's edges are antialiased by coverage, as the software renderer draws them: the
// quad reaches a pixel beyond the picture, and a pixel is covered by its distance (in pixels)
// inside the nearest edge. Pixel-aligned quads are fully covered.
void drawLayer() {
    vec2 size = vec2(textureSize(tex0, 0));
    vec2 texels = uv * size;
    vec2 perPixel = max(fwidth(texels), vec2(1e-6));
    vec2 inside = min(texels, size - texels) / perPixel;
    float coverage = clamp(0.5 + min(inside.x, inside.y), 0.0, 1.0);
    result = texture(tex0, clamp(uv, vec2(0.0), vec2(1.0))) * (F(0) * coverage);
}
void solidColour() { result = F4(0); }

vec2 rotateUV(vec2 p, int turns) {
    if (turns == 1) return vec2(p.y, 1.0 - p.x);
    if (turns == 2) return vec2(1.0 - p.x, 1.0 - p.y);
    if (turns == 3) return vec2(1.0 - p.y, p.x);
    return p;
}

void downsample() {
    Down down = loadDown();
    int n = max(down.taps, 1);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            vec2 off = vec2(((float(i) + 0.5) / float(n) - 0.5) * down.footprint.x,
                            ((float(j) + 0.5) / float(n) - 0.5) * down.footprint.y);
            sum += texture(tex0, rotateUV(uv + off, down.turns));
        }
    vec4 c = clamp(sum / float(n * n), 0.0, 1.0);
    if (down.opaque != 0) c.a = 1.0;
    c.rgb = min(c.rgb, vec3(c.a));
    result = c;
}

float tone(Vovarav vv, float v) {
    v = 0.5 + (v - 0.5) * (1.0 + vv.contrast);
    if (vv.shadows != 0.0) { float w = clamp(1.0 - 2.0 * v, 0.0, 1.0); v += vv.shadows * 0.35 * w * w; }
    if (vv.highlights != 0.0) { float w = clamp(2.0 * v - 1.0, 0.0, 1.0); v += vv.highlights * 0.35 * w * w; }
    v = clamp(v, 0.0, 1.0);
    if (vv.whites != 0.0) v += vv.whites * 0.25 * v * v * (1.0 - 0.5 * v);
    // A cube, not pow(): the whites may have lifted v above 1, and pow of a negative base is undefined.
    if (vv.blacks != 0.0) { float k = 1.0 - v; v += vv.blacks * 0.2 * k * k * k; }
    if (vv.faded > 0.0) v = vv.faded * 0.14 + v * (1.0 - vv.faded * 0.24);
    return clamp(v, 0.0, 1.0);
}

vec3 rgbToHsv(vec3 c) {
    float mx = max(c.r, max(c.g, c.b)), mn = min(c.r, min(c.g, c.b)), d = mx - mn;
    float h = 0.0;
    if (d >= 0.000001) {
        if (mx == c.r) h = 60.0 * mod((c.g - c.b) / d + 6.0, 6.0);
        else if (mx == c.g) h = 60.0 * ((c.b - c.r) / d + 2.0);
        else h = 60.0 * ((c.r - c.g) / d + 4.0);
    }
    return vec3(h, mx > 0.000001 ? d / mx : 0.0, mx);
}

vec3 hsvToRgb(vec3 hsv) {
    float h6 = mod(hsv.x, 360.0) / 60.0;
    float c = hsv.z * hsv.y, x = c * (1.0 - abs(mod(h6, 2.0) - 1.0)), m = hsv.z - c;
    int k = int(h6);
    vec3 o = k == 0 ? vec3(c, x, 0.0) : k == 1 ? vec3(x, c, 0.0) : k == 2 ? vec3(0.0, c, x)
           : k == 3 ? vec3(0.0, x, c) : k == 4 ? vec3(x, 0.0, c) : vec3(c, 0.0, x);
    return o + m;
}

void vovarav() {
    Vovarav vv = loadVovarav();
    vec4 p = readTex(tex0);
    if (p.a <= 0.0) { result = p; return; }
    vec3 x = unpremul(p) * vv.expo * vv.gain.rgb;
    vec3 r = vec3(tone(vv, x.r), tone(vv, x.g), tone(vv, x.b));
    float lum = luma(r), s = vv.sat;
    if (vv.vib != 0.0) {
        float mx = max(r.r, max(r.g, r.b)), mn = min(r.r, min(r.g, r.b));
        float cur = mx > 0.0 ? (mx - mn) / mx : 0.0;
        s = s * (1.0 + vv.vib * (1.0 - cur));
    }
    vec3 o = clamp(lum + (r - lum) * s, 0.0, 1.0);
    if (vv.shadowTint.w > 0.0 || vv.highlightTint.w > 0.0) {
        float l = clamp(luma(o), 0.0, 1.0);
        o += vv.shadowTint.rgb * (1.0 - l) * (1.0 - l) + vv.highlightTint.rgb * l * l;
    }
    if (vv.hsl2.z > 0.0) {
        vec3 hsv = rgbToHsv(clamp(o, 0.0, 1.0));
        float d = abs(hsv.x - vv.hsl1.x);
        d = min(d, 360.0 - d);
        float w = d <= vv.hsl1.y ? 1.0 : vv.hsl1.z > 0.0 ? clamp(1.0 - (d - vv.hsl1.y) / vv.hsl1.z, 0.0, 1.0) : 0.0;
        w *= clamp((hsv.y - 0.04) / 0.12, 0.0, 1.0);
        if (w > 0.0) {
            hsv.x += vv.hsl1.w * w;
            hsv.y = clamp(hsv.y * (1.0 + vv.hsl2.x * w), 0.0, 1.0);
            hsv.z = clamp(hsv.z * (1.0 + vv.hsl2.y * 0.6 * w), 0.0, 1.0);
            o = hsvToRgb(hsv);
        }
    }
    result = premul(o, p.a);
}

void brightnessContrast() {
    BC bc = loadBC();
    vec4 p = readTex(tex0);
    if (p.a <= 0.0) { result = p; return; }
    vec3 x = unpremul(p) + bc.brightness * 0.5;
    float k = bc.contrast >= 0.0 ? 1.0 + 2.0 * bc.contrast : 1.0 + bc.contrast;
    result = premul(0.5 + (x - 0.5) * k, p.a);
}

void blackWhite() {
    vec4 p = readTex(tex0);
    float l = luma(p.rgb);
    result = vec4(l, l, l, p.a);
}

void invertColours() {
    vec4 p = readTex(tex0);
    if (p.a <= 0.0) { result = p; return; }
    vec3 x = unpremul(p);
    result = premul(x + (1.0 - 2.0 * x) * F(0), p.a);
}

void cropEdges() {
    Crop crop = loadCrop();
    ivec2 q = pixel();
    bool inside = q.x >= crop.rect.x && q.y >= crop.rect.y && q.x < crop.rect.z && q.y < crop.rect.w;
    result = inside ? readTex(tex0) : vec4(0.0);
}

void vignette() {
    Vig vig = loadVig();
    vec4 p = readTex(tex0);
    vec2 c = vig.size * 0.5;
    float d = length((floor(gl_FragCoord.xy) - c) / c) / 1.4142;
    float k = clamp((d - vig.inner) / max(0.05, 1.0 - vig.inner), 0.0, 1.0);
    result = vec4(p.rgb * (1.0 - vig.amount * k * k), p.a);
}

// Each tap on either side reads two neighbouring texels, placed so that the linear filter weighs
// them as the Gaussian does, so no texel is skipped up to stride 1; beyond it a tap stands for
// `stride` such pairs.
void gaussianBlur() {
    Blur blur = loadBlur();
    int stride = max(blur.stride, 1);
    float k = -0.5 / (blur.sigma * blur.sigma);
    vec4 sum = texture(tex0, uv);
    float total = 1.0;
    for (int i = 1; i <= blur.radius; i += 2 * stride) {
        float a = exp(k * float(i * i));
        float b = i < blur.radius ? exp(k * float((i + 1) * (i + 1))) : 0.0;
        vec2 at = blur.step * (float(i) + b / (a + b));
        float w = (a + b) * float(stride);
        sum += w * (texture(tex0, uv + at) + texture(tex0, uv - at));
        total += 2.0 * w;
    }
    result = sum / total;
}

void sharpen() {
    const float k[7] = float[7](1.0, 3.0, 6.0, 7.0, 6.0, 3.0, 1.0);
    ivec2 size = textureSize(tex0, 0), q = pixel();
    vec4 b = vec4(0.0);
    for (int j = -3; j <= 3; ++j)
        for (int i = -3; i <= 3; ++i)
            b += texelFetch(tex0, clamp(q + ivec2(i, j), ivec2(0), size - 1), 0) * (k[i + 3] * k[j + 3]);
    b /= 729.0;
    vec4 o = readTex(tex0);
    result = vec4(clamp(o.rgb + (o.rgb - b.rgb) * F(0), 0.0, o.a), o.a);
}

void shapeMask() {
    Mask mask = loadMask();
    vec2 o = gl_FragCoord.xy - mask.centre;
    vec2 d = vec2(o.x * mask.rot.x + o.y * mask.rot.y, -o.x * mask.rot.y + o.y * mask.rot.x);
    float sd = mask.shape == 0 ? (length(d / mask.extent) - 1.0) * min(mask.extent.x, mask.extent.y)
                               : max(abs(d.x) - mask.extent.x, abs(d.y) - mask.extent.y);
    float a = smoothstep(0.0, 1.0, 0.5 - sd / mask.feather) * mask.opacity;
    if (mask.invert != 0) a = 1.0 - a;
    result = readTex(tex0) * a;
}

void maskTexture() { result = readTex(tex0) * readTex(tex1).a; }

void chromaKey() {
    Key key = loadKey();
    vec4 p = readTex(tex0);
    if (p.a <= 0.0) { result = p; return; }
    vec3 c = unpremul(p);
    vec2 cbcr = vec2(-0.1146 * c.r - 0.3854 * c.g + 0.5 * c.b, 0.5 * c.r - 0.4542 * c.g - 0.0458 * c.b);
    float k = smoothstep(0.0, 1.0, clamp((distance(cbcr, key.keyCbCr) - key.tol) / key.soft, 0.0, 1.0));
    int dom = clamp(key.dom, 0, 2);
    float others = dom == 0 ? max(c.g, c.b) : dom == 1 ? max(c.r, c.b) : max(c.r, c.g);
    float v = c[dom];
    if (v > others) c[dom] = v + (others - v) * key.spill;
    float a = p.a * k;
    result = vec4(clamp(c, 0.0, 1.0) * a, a);
}

// Bilinear with transparent texels outside the picture (the sampler can only clamp to edge).
vec4 sampleTransparentBorder(sampler2D t, vec2 at) {
    ivec2 size = textureSize(t, 0);
    vec2 st = at - 0.5;
    ivec2 i0 = ivec2(floor(st));
    vec2 f = st - vec2(i0);
    vec4 c[4];
    for (int k = 0; k < 4; ++k) {
        ivec2 q = i0 + ivec2(k & 1, k >> 1);
        bool inside = q.x >= 0 && q.y >= 0 && q.x < size.x && q.y < size.y;
        c[k] = inside ? texelFetch(t, q, 0) : vec4(0.0);
    }
    return mix(mix(c[0], c[1], f.x), mix(c[2], c[3], f.x), f.y);
}

void transformFx() {
    Xf xf = loadXf();
    vec2 p = gl_FragCoord.xy;
    vec2 s = vec2(xf.m.x * p.x + xf.m.y * p.y + xf.o.x, xf.m.z * p.x + xf.m.w * p.y + xf.o.y);
    vec2 size = vec2(textureSize(tex0, 0));
    if (s.x < 0.0 || s.y < 0.0 || s.x > size.x || s.y > size.y) { result = vec4(0.0); return; }
    result = sampleTransparentBorder(tex0, s) * xf.opacity;
}

float blendCh(float s, float d, int mode) {
    if (mode == 1) return s * d;
    if (mode == 2) return s + d - s * d;
    if (mode == 3) return d < 0.5 ? 2.0 * s * d : 1.0 - 2.0 * (1.0 - s) * (1.0 - d);
    if (mode == 4) return min(1.0, s + d);
    if (mode == 5) return min(s, d);
    if (mode == 6) return max(s, d);
    if (mode == 7) return abs(s - d);
    if (mode == 8) {
        if (s < 0.5) return d - (1.0 - 2.0 * s) * d * (1.0 - d);
        float dd = d < 0.25 ? ((16.0 * d - 12.0) * d + 4.0) * d : sqrt(d);
        return d + (2.0 * s - 1.0) * (dd - d);
    }
    return s;
}

void blendModes() {
    vec4 d = readTex(tex0), s = readTex(tex1);
    if (s.a <= 0.0) { result = d; return; }
    vec3 su = s.rgb / s.a, du = d.a > 0.0 ? d.rgb / d.a : vec3(0.0);
    int mode = I(0);
    vec3 b = vec3(blendCh(su.r, du.r, mode), blendCh(su.g, du.g, mode), blendCh(su.b, du.b, mode));
    if (mode == 9) {
        vec3 lin = mix(pow(max(du, 0.0), vec3(2.2)), pow(max(su, 0.0), vec3(2.2)), s.a);
        b = (pow(lin, vec3(1.0 / 2.2)) - (1.0 - s.a) * du) / s.a;
    }
    result = vec4(s.a * (1.0 - d.a) * su + s.a * d.a * b + (1.0 - s.a) * d.rgb, s.a + d.a * (1.0 - s.a));
}

void curvesLut() {
    vec4 p = readTex(tex0);
    if (p.a <= 0.0) { result = p; return; }
    vec3 u = (clamp(unpremul(p), 0.0, 1.0) * 255.0 + 0.5) / 256.0;
    vec3 c = vec3(texture(tex1, vec2(u.r, 0.5)).r, texture(tex1, vec2(u.g, 0.5)).g, texture(tex1, vec2(u.b, 0.5)).b);
    result = vec4(c * p.a, p.a);
}

void colorWheels() {
    Wheels wheels = loadWheels();
    vec4 p = readTex(tex0);
    if (p.a <= 0.0) { result = p; return; }
    vec3 x = unpremul(p);
    float l = clamp(luma(x), 0.0, 1.0);
    x += (1.0 - l) * (1.0 - l) * wheels.sh.rgb + 2.0 * l * (1.0 - l) * wheels.mid.rgb + l * l * wheels.hi.rgb;
    result = vec4(clamp(x, 0.0, 1.0) * p.a, p.a);
}

void lut3d() {
    Lut3 lut = loadLut3();
    vec4 p = readTex(tex0);
    if (p.a <= 0.0) { result = p; return; }
    vec3 x = clamp(unpremul(p), 0.0, 1.0);
    float n = lut.n;
    vec3 f = clamp((x - lut.dmin.xyz) / max(lut.dmax.xyz - lut.dmin.xyz, vec3(0.000001)), 0.0, 1.0) * (n - 1.0);
    float b0 = max(min(floor(f.b), n - 2.0), 0.0);
    float tb = f.b - b0;
    vec2 g = vec2(f.r + 0.5, f.g + 0.5);
    vec4 s0 = texture(tex1, vec2((g.x + b0 * n) / (n * n), g.y / n));
    vec4 s1 = texture(tex1, vec2((g.x + (b0 + 1.0) * n) / (n * n), g.y / n));
    vec3 o = mix(s0, s1, tb).rgb;
    result = vec4(mix(x, o, lut.intensity) * p.a, p.a);
}

void maskMix() { result = mix(readTex(tex1), readTex(tex0), readTex(tex2).a); }

void trackMatte() {
    Matte matte = loadMatte();
    vec4 m = readTex(tex1);
    float l = luma(m.rgb);
    float f = l != 0.0 ? l : m.a;
    if (matte.reverse != 0) f = 1.0 - f;
    result = readTex(tex0) * f;
}

void colourFx() {
    ColourFx cfx = loadColourFx();
    int mode = int(cfx.a.x);
    ivec2 q = pixel();
    if (mode == 3) {
        int dir = int(cfx.a.y);
        if (dir != 1) q.x = int(cfx.a.z) - 1 - q.x;
        if (dir != 0) q.y = int(cfx.a.w) - 1 - q.y;
        result = texelFetch(tex0, q, 0);
        return;
    }
    vec4 p = readTex(tex0);
    if (p.a <= 0.0) { result = p; return; }
    vec3 x = unpremul(p);
    if (mode == 1) {
        float n = max(1.0, cfx.a.y - 1.0);
        // Halves round up, also when the division by alpha lands just below one (1 / 2 as
        // 0.49999997): the nudge is far below a level of any input.
        x = floor(clamp(x, 0.0, 1.0) * n + 0.5 + 1e-5) / n;
    } else if (mode == 2) {
        x = mix(x, mix(cfx.b.rgb, cfx.c.rgb, luma(x)), cfx.a.y);
    }
    result = premul(x, p.a);
}
#endif
)GLSL";

// Guards both the pointer below and the replacement string it points to. The three functions take
// it for their whole body, so a reader never copies a string that is being replaced.
std::mutex overrideMutex;
// Null means that the built-in text is in use. Otherwise it points to the static string inside
// replaceShaderSourceForTests, which lives until the program ends, so nothing has to be freed
// here.
std::string* overrideSource = nullptr;

}  // namespace

// Returns the text in use at the moment of the call. A change to a record in it has to be made in
// the matching gpu:: struct as well, because the loaders read fixed word positions: loadBlur, for
// example, takes the step from words 0 and 1, sigma from 2, and radius and stride as integers from
// 3 and 4. A vec4 starts at a multiple of four words, which is why loadVovarav goes from word 12
// straight to 16, and loadLut3 from 4 to 8.
std::string shaderSource() {
    std::lock_guard<std::mutex> lock(overrideMutex);
    // A copy is returned rather than a reference, because a later replacement overwrites the
    // shared string after the lock is gone. The copy is made before the lock is released.
    return overrideSource != nullptr ? *overrideSource : std::string(kSource);
}

// Makes later calls of shaderSource() return the given text instead of the built-in one. It
// replaces the text as a whole, so it has to bring its own stage sections, uniform block and
// functions for the passes that will be run with it. Copies handed out earlier do not change.
void replaceShaderSourceForTests(std::string source) {
    std::lock_guard<std::mutex> lock(overrideMutex);
    // Static, so that the pointer stays valid after the function returns. A second replacement
    // reuses the same string, and only the latest text is kept.
    static std::string held;
    held = std::move(source);
    // Set after the text is in place, though under the lock the order cannot be seen from outside.
    // An empty replacement counts as a replacement too, since shaderSource() tests the pointer and
    // not the contents.
    overrideSource = &held;
}

// Goes back to the built-in text for later calls, and does no harm when nothing was replaced. A
// test that replaces the source should call it at the end, because the replacement is global and
// would otherwise reach the tests after it.
void restoreShaderSourceForTests() {
    std::lock_guard<std::mutex> lock(overrideMutex);
    // Only the pointer is reset. The replaced text stays in its static string, unused, until the
    // next replacement overwrites it.
    overrideSource = nullptr;
}

}  // namespace ardel::gpu
