// Cube LUTs: the reader's rules and messages, the lookup against scipy and the LUT rule against
// ffmpeg's lut3d, the loader's cache, and the built-in folder.
#include "app/render/colour/CubeLut.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <sstream>
#include <thread>

#include "app/render/colour/ColourEffects.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/app/render/RenderTestSupport.h"

// The weak declaration lets the program link without a sanitizer runtime; the address is then
// null, and the allocation test skips itself.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace ardel {
namespace {

namespace fs = std::filesystem;

std::string parseError(std::string_view text) {
    morvel::String error;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_EQ(parseCubeLut(text, &error), nullptr) << text;
    return error.toStdString();
}

std::string cube(int size, const std::string& extra = {}) {
    std::string text = fmt::format("LUT_3D_SIZE {}\n", size) + extra;
    // Red runs fastest, then green, then blue, and each entry holds its own lattice indices
    // unscaled. With size 3, entry 5 is "2 1 0".
    for (int i = 0; i < size * size * size; ++i)
        text += fmt::format("{} {} {}\n", i % size, (i / size) % size, i / size / size);
    return text;
}

TEST(CubeLutParser, Messages) {
    // Sizes 1 and 257 lie just outside the accepted 2 to 256. 1e39 is a valid number but too large
    // for a float, so it is refused like inf. A message quotes the line without its carriage
    // return. In the last case the size is read but no data is found, since a lone carriage return
    // does not end a line.
    const struct {
        std::string text, message;
    } cases[] = {
        {"# nothing\n0 0 0\n", "LUT_3D_SIZE missing"},
        {"LUT_3D_SIZE 1\n", "Invalid LUT_3D_SIZE"},
        {"LUT_3D_SIZE 257\n", "Invalid LUT_3D_SIZE"},
        {"LUT_3D_SIZE many\n", "Invalid LUT_3D_SIZE"},
        {"LUT_3D_SIZE 99999999999999999999\n", "Invalid LUT_3D_SIZE"},
        {"LUT_1D_SIZE 16\n", "1D LUTs are not supported (3D .cube only)"},
        {"LUT_3D_SIZE 2\n0 0\n", "malformed line: 0 0"},
        {"LUT_3D_SIZE 2\r\n0 nan 0\r\n", "malformed line: 0 nan 0"},
        {"LUT_3D_SIZE 2\n0 0 inf\n", "malformed line: 0 0 inf"},
        {"LUT_3D_SIZE 2\n1e39 0 0\n", "malformed line: 1e39 0 0"},
        {"LUT_3D_SIZE 2\n-\n", "malformed line: -"},
        {"LUT_3D_SIZE 2\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n", "expected 8 lines, found 7"},
        {"LUT_3D_SIZE 2\r0 0 0\r0 0 0\r0 0 0\r0 0 0\r0 0 0\r0 0 0\r0 0 0\r0 0 0\r", "expected 8 lines, found 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.text), c.message) << c.text;
    // The error pointer may be null, also when parsing fails.
    EXPECT_EQ(parseCubeLut("LUT_3D_SIZE 0\n", nullptr), nullptr);
}

TEST(CubeLutParser, AcceptedForms) {
    // Keywords are exact, "+1" and unknown words are ignored, a third number may be followed
    // by anything, data may come before the size, and Windows line ends read like Unix ones.
    std::string text = "TITLE \"Warm \"look\"\"\nlut_3d_size 9\n+1 2 3\nLUT_3D_INPUT_RANGE 0 1\n";
    text += "\t \n  # comment\n0 0 0 trailing words\r\n.5 -0.25 +1e-1\n";
    text += "LUT_3D_SIZE 2\nDOMAIN_MIN -1 0\nDOMAIN_MAX 2 2 x\n";
    // Size 2 needs 8 triples: two came before the size line and these are the other six. Had the
    // lower-case size of 9 or the "+1 2 3" line been taken, the count would not fit.
    for (int i = 0; i < 6; ++i)
        text += "1 1 1\n";
    morvel::String error;
    const auto lut = parseCubeLut(text, &error);
    ASSERT_NE(lut, nullptr) << error.toStdString();
    EXPECT_EQ(lut->size, 2);
    EXPECT_EQ(lut->title, "Warm \"look\"");
    EXPECT_EQ(lut->domainMin, (std::array<float, 3>{-1, 0, 0}));
    // A domain number that is missing or unreadable becomes 0, so "2 2 x" ends in 0 even though
    // this is the upper bound.
    EXPECT_EQ(lut->domainMax, (std::array<float, 3>{2, 2, 0}));
    EXPECT_EQ(std::vector<float>(lut->data.begin(), lut->data.begin() + 6),
              (std::vector<float>{0, 0, 0, 0.5f, -0.25f, 0.1f}));
    // A title needs an opening and a closing quote. Without them it stays empty, and the table
    // still loads.
    for (const char* title : {"TITLE Plain\n", "TITLE \"alone\n"}) {
        const auto untitled = parseCubeLut(std::string(title) + cube(2), nullptr);
        ASSERT_NE(untitled, nullptr);
        EXPECT_EQ(untitled->title, "");
    }
}

std::size_t gLargest = 0;
std::atomic<bool> gRecording{false};
// This runs inside the allocator, so it must not allocate. It only notes the largest request made
// while recording is on.
void recordAllocation(const volatile void*, std::size_t size) {
    if (gRecording.load(std::memory_order_relaxed))
        gLargest = std::max(gLargest, size);
}
void ignoreFree(const volatile void*) {}

TEST(CubeLutParser, ReservesOnlyWhatTheTextCanHold) {
    if (__sanitizer_install_malloc_and_free_hooks == nullptr)
        GTEST_SKIP() << "allocation hooks come with the sanitizer builds";
    // Static, so the hooks are installed once per process even when the test is repeated.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(recordAllocation, ignoreFree) != 0;
    ASSERT_TRUE(installed);
    const std::string text = "TITLE \"x\"\nLUT_3D_SIZE 256\n0 0 0\n";  // 33 bytes promising 256³ triples
    gLargest = 0;
    gRecording = true;
    const std::string message = parseError(text);
    // Recording stops before the checks, so that their own allocations are not counted.
    gRecording = false;
    EXPECT_EQ(message, "expected 16777216 lines, found 1");
    // A full table would take 16777216 × 3 floats of 4 bytes, about 201 MB. Staying under 4096
    // bytes shows that the reservation follows the text's length and not the size it declares.
    EXPECT_LT(gLargest, std::size_t(4096));
}

TEST(CubeLutSample, DomainAndEdges) {
    // Nodes at 0, 1 and 2 hold the values 0, 1 and 2, so within the domain a sample returns its
    // own input.
    const auto lut = parseCubeLut(cube(3, "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\n"), nullptr);
    ASSERT_NE(lut, nullptr);
    float out[3];
    lut->sample(1, 1, 1, out);  // the middle of the lattice
    EXPECT_EQ(out[0], 1);
    // Each channel is clamped by itself: -5 goes to 0 and 9 goes to 2, while 0.5 is interpolated
    // halfway between the first two nodes.
    lut->sample(-5, 0.5f, 9, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 2);
    // NaN is neither below nor above a bound, so plain comparisons could let it through to the
    // index. It has to land on the low end.
    lut->sample(std::numeric_limits<float>::quiet_NaN(), 2, 2, out);
    EXPECT_EQ(out[0], 0);
    // A table without data passes colours through unchanged.
    CubeLut empty;
    empty.sample(0.25f, 0.5f, 0.75f, out);
    EXPECT_EQ(out[2], 0.75f);
}

fs::path makeCube(const test::TempDir& dir, const std::string& name, int size, const std::string& kind,
                  const std::vector<std::string>& flags = {}) {
    const fs::path path = dir / name;
    std::vector<std::string> args = {test::kPython, test::renderScript("colour/make_cube.py").string(), path.string(),
                                     std::to_string(size), kind};
    args.insert(args.end(), flags.begin(), flags.end());
    EXPECT_EQ(test::run(args).exitCode, 0) << name;
    return path;
}

TEST(CubeLutSample, MatchesScipyInterpolation) {
    // Required here, not skipped: without numpy and scipy this test fails.
    ASSERT_TRUE(test::havePythonModules({"numpy", "scipy"}));
    const test::TempDir dir;
    const struct {
        int size;
        const char* kind;
        std::vector<std::string> flags;
    } cases[] = {{2, "smooth", {}}, {17, "smooth", {"crlf"}}, {33, "domain2", {"data-first"}}, {65, "smooth", {}}};
    for (const auto& c : cases) {
        const fs::path file = makeCube(dir, fmt::format("s{}.cube", c.size), c.size, c.kind, c.flags);
        morvel::String error;
        const auto lut = loadCubeLut(file, &error);
        ASSERT_NE(lut, nullptr) << error.toStdString();
        // Seeding with the size gives the same points on each run.
        std::mt19937 rng(c.size);
        std::uniform_real_distribution<float> any(-0.2f, 2.2f);
        std::ostringstream points;
        std::vector<std::array<float, 3>> ours;
        for (int i = 0; i < 300; ++i) {
            // Every tenth point has blue at exactly 1, the upper edge of a 0 to 1 domain, where no
            // further node exists to interpolate towards. The other values reach past both ends of
            // that domain and so test the clamping.
            const float r = any(rng), g = any(rng), b = i % 10 == 0 ? 1.0f : any(rng);
            // fmt prints the shortest text that reads back as the same float, so scipy gets the
            // very point sampled here.
            points << fmt::format("{} {} {}\n", r, g, b);
            std::array<float, 3> out;
            lut->sample(r, g, b, out.data());
            ours.push_back(out);
        }
        // Red varies fastest in the file, so the reshaped array is indexed blue, green, red and
        // has to be transposed. Points are clipped first, because the interpolator raises an error
        // outside its grid. Its default method is linear, which over three axes is trilinear.
        const auto expected = test::runPython(R"(
import sys, numpy as np
from scipy.interpolate import RegularGridInterpolator
sys.path.insert(0, sys.argv[2])
size, data, lo, hi = 0, [], [0, 0, 0], [1, 1, 1]
for line in open(sys.argv[1]).read().replace('\r', '').split('\n'):
    w = line.split()
    if not w or w[0].startswith('#') or w[0] == 'TITLE': continue
    if w[0] == 'LUT_3D_SIZE': size = int(w[1])
    elif w[0] == 'DOMAIN_MIN': lo = list(map(float, w[1:4]))
    elif w[0] == 'DOMAIN_MAX': hi = list(map(float, w[1:4]))
    else: data.append(list(map(float, w[:3])))
lut = np.array(data).reshape(size, size, size, 3).transpose(2, 1, 0, 3)
axes = [np.linspace(lo[c], hi[c], size) for c in range(3)]
f = RegularGridInterpolator(axes, lut)
for line in sys.stdin:
    p = np.array(list(map(float, line.split())))
    p = np.clip(p, lo, hi)
    print('%.9f %.9f %.9f' % tuple(f(p)[0]))
)",
                                              {file.string(), test::renderScript("colour").string()}, points.str());
        ASSERT_EQ(expected.exitCode, 0);
        std::istringstream lines(expected.output);
        for (const auto& o : ours) {
            double r = 0, g = 0, b = 0;
            // Fails if the script printed fewer points than were sent.
            ASSERT_TRUE(lines >> r >> g >> b);
            EXPECT_NEAR(o[0], r, 1e-6) << c.size;
            EXPECT_NEAR(o[1], g, 1e-6) << c.size;
            EXPECT_NEAR(o[2], b, 1e-6) << c.size;
        }
    }
}

// An opaque picture as our image and as a PNG for ffmpeg.
morvel::Image opaquePicture(const fs::path& png, const fs::path& raw) {
    // Merging the planes as blue, green, red, alpha gives the bytes of a little-endian ARGB word.
    // The alpha plane is a constant 255, whatever the PNG had.
    const auto info = test::runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
r, g, b = im.split()
a = Image.new('L', im.size, 255)
open(sys.argv[2], 'wb').write(Image.merge('RGBA', (b, g, r, a)).tobytes())
print(im.size[0], im.size[1])
)",
                                      {png.string(), raw.string()});
    std::istringstream size(info.output);
    int w = 0, h = 0;
    size >> w >> h;
    return test::imageFromBytes(test::readFile(raw), w, h);
}

TEST(CubeLutRule, MatchesFfmpegTrilinearWithinOneLevel) {
    if (!test::haveProgram("ffmpeg") || !test::haveProgram("convert") || !test::havePythonModules({"numpy", "PIL"}))
        GTEST_SKIP() << "ffmpeg, ImageMagick and Pillow judge this";
    const test::TempDir dir;
    ASSERT_EQ(test::run({"convert", "rose:", "-resize", "400%", (dir / "photo.png").string()}).exitCode, 0);
    // A 256 × 64 ramp: red takes every level from left to right, green runs the other way, and
    // blue is the row number, 0 to 63.
    ASSERT_EQ(test::runPython(R"(
import sys, numpy as np
from PIL import Image
x = np.arange(256, dtype=np.uint8)
ramp = np.stack([np.tile(x, (64, 1)), np.tile(x[::-1], (64, 1)), np.tile(x, (64, 1)).T[:64, :64].repeat(4, 1)], -1)
Image.fromarray(ramp, 'RGB').save(sys.argv[1])
)",
                              {(dir / "ramp.png").string()})
                  .exitCode,
              0);
    const struct {
        int size;
        const char* kind;
    } luts[] = {{2, "smooth"}, {17, "identity"}, {17, "smooth"}, {33, "smooth"}, {65, "smooth"}, {33, "domain2"}};
    for (const auto& l : luts) {
        const fs::path file = makeCube(dir, fmt::format("{}{}.cube", l.kind, l.size), l.size, l.kind);
        for (const char* picture : {"ramp.png", "photo.png"}) {
            SCOPED_TRACE(fmt::format("{} {} on {}", l.kind, l.size, picture));
            // Loaded again for each LUT, since the effect overwrites the image in place.
            morvel::Image image = opaquePicture(dir / picture, dir / "in.raw");
            ASSERT_FALSE(image.isNull());
            Effect effect = Effect::make(EffectType::lut);
            effect.text = file.string();
            applyColourEffect(image, effect, 0);
            // The interpolation has to be named, as lut3d uses tetrahedral by default and that
            // gives other values between nodes.
            const auto theirs = test::run({"ffmpeg", "-v", "error", "-i", (dir / picture).string(), "-vf",
                                           "lut3d=file=" + file.string() + ":interp=trilinear", "-f", "rawvideo",
                                           "-pix_fmt", "rgb24", "-"});
            ASSERT_EQ(theirs.exitCode, 0);
            test::writeFile(dir / "theirs.rgb", theirs.output);
            test::writeFile(dir / "ours.bgra", test::pixelBytes(image));
            // Our bytes are reordered to red, green, blue and lose their alpha before the
            // comparison. A size mismatch prints 999, which fails the check below.
            const auto diff = test::runPython(R"(
import sys, numpy as np
ours = np.fromfile(sys.argv[1], np.uint8).reshape(-1, 4)[:, [2, 1, 0]].astype(int)
theirs = np.fromfile(sys.argv[2], np.uint8).reshape(-1, 3).astype(int)
print(np.abs(ours - theirs).max() if ours.shape == theirs.shape else 999)
)",
                                              {(dir / "ours.bgra").string(), (dir / "theirs.rgb").string()});
            // Passes for a largest difference of 0 or 1. Written this way, a failure shows the
            // real number: 3 is compared with min(3, 1) = 1.
            EXPECT_EQ(std::stoi(diff.output), std::min(std::stoi(diff.output), 1));
        }
    }
}

// A LUT file whose every entry is `value`.
void writeFlatCube(const fs::path& path, float value) {
    std::string text = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        text += fmt::format("{} {} {}\n", value, value, value);
    test::writeFile(path, text);
}

TEST(CubeLutLoader, CachesUntilTheFileChanges) {
    const test::TempDir dir;
    const fs::path file = dir / "flat.cube";
    writeFlatCube(file, 0.25f);
    const auto first = loadCubeLut(file, nullptr);
    ASSERT_NE(first, nullptr);
    // Comparing pointers shows that the cached table itself came back, not an equal one read
    // again.
    EXPECT_EQ(loadCubeLut(file, nullptr), first);
    writeFlatCube(file, 0.75f);
    // Both versions have the same length and may be written within one tick of the file clock, so
    // the time is moved on to make the change visible.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    const auto second = loadCubeLut(file, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->data[0], 0.75f);
    EXPECT_EQ(first->data[0], 0.25f);  // a holder keeps its table

    morvel::String error;
    EXPECT_EQ(loadCubeLut(dir / "sub" / "gone.cube", &error), nullptr);
    // The message carries the file name alone, without its folder.
    EXPECT_EQ(error.toStdString(), "could not read file: gone.cube");
    test::writeFile(dir / "bad.cube", "LUT_3D_SIZE 2\n");
    EXPECT_EQ(loadCubeLut(dir / "bad.cube", &error), nullptr);
    EXPECT_EQ(error.toStdString(), "expected 8 lines, found 0");
    // A directory fails at opening, with a message of its own.
    EXPECT_EQ(loadCubeLut(dir.path(), &error), nullptr);
    EXPECT_EQ(error.toStdString(), fmt::format("could not open file: {}", dir.path().filename().string()));
}

TEST(CubeLutLoader, StartsAfreshPastSixteenEntries) {
    const test::TempDir dir;
    int made = 0;
    const auto fresh = [&] {
        const fs::path path = dir / fmt::format("f{}.cube", made++);
        writeFlatCube(path, 0.5f);
        return path;
    };
    // Whatever the cache held before, it empties within 17 fresh loads; F0 reloaded after that
    // leaves it holding exactly two entries.
    const fs::path f0 = fresh();
    auto held = loadCubeLut(f0, nullptr);
    // The condition reloads F0 on each round. A new pointer means the last fresh load emptied the
    // cache, and that same reload has put F0 back beside the fresh file. Holding the old table
    // keeps its address from being reused, so the comparison can be relied on.
    for (int i = 0; i < 17 && loadCubeLut(f0, nullptr) == held; ++i)
        loadCubeLut(fresh(), nullptr);
    held = loadCubeLut(f0, nullptr);
    std::vector<std::pair<fs::path, std::shared_ptr<const CubeLut>>> entries = {{f0, held}};
    // Two entries plus 15 make 17. Emptying happens on an insertion that finds more than 16
    // entries, so the 17th still goes in beside the others.
    for (int i = 0; i < 15; ++i) {
        const fs::path p = fresh();
        entries.emplace_back(p, loadCubeLut(p, nullptr));
    }
    for (const auto& [path, lut] : entries)
        EXPECT_EQ(loadCubeLut(path, nullptr), lut) << "17 entries are all kept";
    // This insertion finds 17 entries and clears them first. The vector still owns the old tables,
    // so a reloaded one cannot turn up at an old address.
    loadCubeLut(fresh(), nullptr);
    for (const auto& [path, lut] : entries)
        EXPECT_NE(loadCubeLut(path, nullptr), lut) << "the 18th emptied the cache first";
}

TEST(CubeLutLoader, ConcurrentLoadsAndReloads) {
    const test::TempDir dir;
    const fs::path file = dir / "live.cube";
    writeFlatCube(file, 0.1f);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 40; ++i) {
            // The new version is written aside and renamed over the old one, which POSIX does
            // atomically, so a reader opens one whole version or the other.
            const fs::path next = dir / "next.cube";
            writeFlatCube(next, float(i % 2) * 0.5f + 0.1f);
            fs::rename(next, file);
            // Each round sets a later time than the one before, so every version looks changed to
            // the cache.
            fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(i + 1));
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int t = 0; t < 6; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const auto lut = loadCubeLut(file, nullptr);
                // A null result is tolerated. What counts as bad is an incomplete table or a first
                // value other than the two written, 0.1 for even rounds and 0.6 for odd ones.
                if (lut != nullptr && (!lut->isComplete() || (lut->data[0] != 0.1f && lut->data[0] != 0.6f)))
                    ++bad;
            }
        });
    // The writer is joined first because it sets the flag that ends the readers' loops.
    writer.join();
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad, 0);
}

TEST(BuiltinLuts, FolderReferencesAndNames) {
    test::EnvironmentScope env;
    env.set("ARDEL_LUT_DIR", nullptr);
    setBuiltinLutDir({});
    // With no folder set, the prefix is dropped and the rest stays a relative path. "builtin"
    // without its colon is an ordinary path.
    EXPECT_EQ(resolveLutPath("builtin:Creative/Teal.cube"), fs::path("Creative/Teal.cube"));
    EXPECT_EQ(resolveLutPath("/looks/Film 1.cube"), fs::path("/looks/Film 1.cube"));
    EXPECT_EQ(resolveLutPath("builtin"), fs::path("builtin"));

    const test::TempDir dir;
    for (const char* name :
         {"Creative/b.cube", "Creative/A.cube", "Camera/z.cube", "Camera/readme.txt", "Camera/Up.CUBE"}) {
        fs::create_directories((dir / name).parent_path());
        writeFlatCube(dir / name, 0.5f);
    }
    setBuiltinLutDir(dir.path());
    EXPECT_EQ(resolveLutPath("builtin:Creative/A.cube"), dir.path() / "Creative/A.cube");
    const auto luts = builtinLuts();
    // Five files but three LUTs: the text file is left out, and so is Up.CUBE, as the listing
    // wants the extension in lower case. Groups come in order, then names within each group.
    ASSERT_EQ(luts.size(), 3u);
    EXPECT_EQ(luts[0].name, "z");
    EXPECT_EQ(luts[0].group, "Camera");
    EXPECT_EQ(luts[1].name, "A");
    EXPECT_EQ(luts[1].ref, "builtin:Creative/A.cube");
    EXPECT_EQ(luts[2].name, "b");
    EXPECT_NE(loadCubeLut("builtin:Creative/b.cube", nullptr), nullptr);

    // A reference never leaves the folder, by dots, by other groups or through a link.
    const test::TempDir outside;
    writeFlatCube(outside / "outside.cube", 0.5f);
    fs::create_symlink(outside / "outside.cube", dir / "Creative/link.cube");
    // The link points to a valid cube file, so its refusal comes from resolving the reference and
    // not from reading the table. The last reference is refused for lying a folder too deep.
    for (const char* ref : {"builtin:../outside.cube", "builtin:Creative/../../outside.cube", "builtin:Other/x.cube",
                            "builtin:Creative/../Camera/../../outside.cube", "builtin:Creative/", "builtin:Camera",
                            "builtin:Creative/link.cube", "builtin:Creative/sub/z.cube"}) {
        EXPECT_EQ(resolveLutPath(ref), fs::path()) << ref;
        morvel::String error;
        EXPECT_EQ(loadCubeLut(ref, &error), nullptr) << ref;
        EXPECT_EQ(error.toStdString(), "not a built-in LUT") << ref;
    }

    const test::TempDir other;
    // The variable wins over the folder set in code, and an empty value counts as not set.
    env.set("ARDEL_LUT_DIR", other.path().string());
    EXPECT_EQ(builtinLutDir(), other.path());
    EXPECT_TRUE(builtinLuts().empty());
    env.set("ARDEL_LUT_DIR", "");
    EXPECT_EQ(builtinLutDir(), dir.path());
    // The folder setting outlives this test, while the temporary directory does not.
    setBuiltinLutDir({});

    const struct {
        const char* ref;
        const char* name;
    } names[] = {{"", ""},
                 {"builtin:", ""},
                 {"builtin:Creative/Teal.cube", "Teal"},
                 {"/x/Film 1.cube", "Film 1"},
                 {"Look.CUBE", "Look"}};
    // The display name drops the extension in either case, unlike the listing.
    for (const auto& n : names)
        EXPECT_EQ(lutDisplayName(n.ref), n.name) << n.ref;
}

}  // namespace
}  // namespace ardel
