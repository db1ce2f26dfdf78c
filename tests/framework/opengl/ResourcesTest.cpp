// The OpenGL building blocks: the entry-point table, shader compilation and its error texts,
// the glyph atlas's packing and resets (read back from the texture), and the texture cache's
// uploads, hits and evictions (over recording entry points, so that no GPU memory is needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "framework/opengl/GlyphAtlas.h"
#include "framework/opengl/GlyphPacker.h"
#include "framework/opengl/ShaderProgram.h"
#include "framework/opengl/TextureCache.h"
#include "tests/framework/opengl/GLTestEnvironment.h"

using namespace morvel;
using namespace gltest;

// ---- Entry points ----

TEST(GLFunctions, LoadNamesTheFirstMissingEntryPoint) {
    REQUIRE_GL();
    const auto names = gl::GLFunctions::names(), names45 = gl::GLFunctions::names45();
    ASSERT_EQ(names.size(), 75u);
    const auto byName = [](const char* a, const char* b) { return std::string_view(a) < std::string_view(b); };
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), byName));
    EXPECT_TRUE(std::is_sorted(names45.begin(), names45.end(), byName));
    for (const char* name : names45)
        EXPECT_FALSE(std::binary_search(names.begin(), names.end(), name, byName)) << name << " is in both lists";
    struct Case {
        std::vector<std::string> missing;
        std::string reported;
        bool loaded, loaded45;
    };
    const Case cases[] = {
        {{}, "", true, true},
        {{"glActiveTexture"}, "glActiveTexture", false, false},
        {{"glStencilOpSeparate"}, "glStencilOpSeparate", false, false},
        {{"glViewport"}, "glViewport", false, false},
        {{"glDrawArrays", "glUniform1f"}, "glDrawArrays", false, false},
        // The GPU device's entry points do not hold back the renderers'.
        {{"glTextureStorage2D"}, "glTextureStorage2D", true, false},
        {{"glBindSampler", "glViewport"}, "glViewport", false, false},
    };
    for (const Case& c : cases) {
        const gl::ProcLookup real = environment().lookup();
        gl::GLFunctions functions;
        std::string missing;
        const bool loaded = functions.load(
            [&](const char* name) -> void* {
                return std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end() ? nullptr : real(name);
            },
            &missing);
        EXPECT_EQ(loaded, c.loaded) << c.reported;
        EXPECT_EQ(functions.loaded, c.loaded);
        EXPECT_EQ(functions.loaded45, c.loaded45);
        EXPECT_EQ(missing, c.reported);
        EXPECT_EQ(functions.glViewport != nullptr, c.reported != "glViewport");
    }
    gl::GLFunctions none;
    std::string missing;
    EXPECT_FALSE(none.load({}, &missing));
    EXPECT_EQ(missing, "glActiveTexture");
}

// ---- Shaders ----

namespace {

constexpr const char* kVertex = "in vec2 aPos;\nvoid main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n";
constexpr const char* kFragment = "out vec4 colour;\nvoid main() { colour = vec4(1.0); }\n";

}  // namespace

TEST(ShaderProgram, ErrorsNameTheStage) {
    REQUIRE_GL();
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* prefix;
    };
    const Case cases[] = {
        {"void main() { gl_Position = undeclared; }", kFragment, "vertex: "},
        {kVertex, "out vec4 colour;\nvoid main() { colour = 1.0 +; }", "fragment: "},
        // Each stage compiles, but the fragment stage has no main function.
        {kVertex, "out vec4 colour;\nvoid helper() { colour = vec4(1.0); }", "link: "},
    };
    for (const Case& c : cases) {
        gl::ShaderProgram program(environment().functions);
        std::string error;
        EXPECT_FALSE(program.compile(c.vertex, c.fragment, &error));
        EXPECT_EQ(program.name(), 0u);
        ASSERT_GT(error.size(), std::string(c.prefix).size()) << c.prefix;
        EXPECT_EQ(error.substr(0, std::string(c.prefix).size()), c.prefix) << error;
    }
    gl::ShaderProgram quiet(environment().functions);
    EXPECT_FALSE(quiet.compile("broken", kFragment));
}

TEST(ShaderProgram, VersionLineIsAddedOnlyWhenMissing) {
    REQUIRE_GL();
    // Without a version line the source would be GLSL 1.10, which a core context refuses.
    gl::ShaderProgram plain(environment().functions);
    std::string error;
    EXPECT_TRUE(plain.compile(kVertex, kFragment, &error)) << error;
    EXPECT_NE(plain.name(), 0u);
    EXPECT_GE(plain.uniform("missing"), -1);
    EXPECT_EQ(plain.uniform("missing"), -1);

    // The version line after a comment, with a 3.30 feature: a second version line in front
    // would break it.
    gl::ShaderProgram versioned(environment().functions);
    EXPECT_TRUE(
        versioned.compile("/* own version */\n#version 330 core\nlayout(location = 0) in vec2 aPos;\n"
                          "uniform float uShift;\n"
                          "void main() { gl_Position = vec4(aPos + uShift, 0.0, 1.0); }\n",
                          "#version 330 core\nlayout(location = 0) out vec4 colour;\n"
                          "void main() { colour = vec4(1.0); }\n",
                          &error))
        << error;
    EXPECT_GE(versioned.uniform("uShift"), 0);
    const GLuint shader =
        gl::compileOne(environment().functions, GL_VERTEX_SHADER, "#version 330 core\nbroken", &error);
    EXPECT_EQ(shader, 0u);
    EXPECT_EQ(error.rfind("vertex: ", 0), 0u);
}

// ---- The glyph atlas ----

namespace {

std::shared_ptr<const CachedGlyph> glyph(int width, int height, std::uint8_t seed = 1) {
    auto g = std::make_shared<CachedGlyph>();
    g->width = width;
    g->height = height;
    g->coverage.resize(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < g->coverage.size(); ++i)
        g->coverage[i] = std::uint8_t(1 + (i * 7 + seed) % 255);
    return g;
}

// The atlas's texels, read through a frame buffer with the texture as its colour.
std::vector<std::uint8_t> texels(const gl::GlyphAtlas& atlas) {
    const gl::GLFunctions& gl = environment().functions;
    GLuint frameBuffer = 0;
    gl.glGenFramebuffers(1, &frameBuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlas.texture().name(), 0);
    std::vector<std::uint8_t> bytes(std::size_t(atlas.size()) * std::size_t(atlas.size()));
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, atlas.size(), atlas.size(), GL_RED, GL_UNSIGNED_BYTE, bytes.data());
    gl.glDeleteFramebuffers(1, &frameBuffer);
    return bytes;
}

}  // namespace

TEST(GlyphAtlas, TakesGlyphsUpToTwoTexelsSmallerThanItself) {
    REQUIRE_GL();
    gl::GlyphAtlas atlas(environment().functions, 1024);
    gl::GlyphAtlas::Slot slot;
    EXPECT_FALSE(atlas.lookup(glyph(1023, 10), slot));
    EXPECT_FALSE(atlas.lookup(glyph(10, 1023), slot));
    EXPECT_FALSE(atlas.lookup(glyph(0, 0), slot));
    EXPECT_FALSE(atlas.lookup(nullptr, slot));
    EXPECT_EQ(atlas.numGlyphs(), 0u);
    EXPECT_EQ(atlas.generation(), 0);

    const auto big = glyph(1022, 1022, 3);
    ASSERT_TRUE(atlas.lookup(big, slot));
    EXPECT_EQ(slot, (gl::GlyphAtlas::Slot{1, 1, 1022, 1022}));
    const auto bytes = texels(atlas);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(bytes[std::size_t(i)], 0) << "row 0 stays empty";
        ASSERT_EQ(bytes[std::size_t(i) * 1024], 0) << "column 0 stays empty";
        ASSERT_EQ(bytes[std::size_t(i) * 1024 + 1023], 0) << "the last column stays empty";
    }
    EXPECT_EQ(bytes[1 * 1024 + 1], big->coverage[0]);
    EXPECT_EQ(bytes[1022 * 1024 + 1022], big->coverage.back());
    EXPECT_EQ(atlas.generation(), 0);
}

TEST(GlyphAtlas, PacksRowsAndStartsAgainAtOneOneAfterAReset) {
    REQUIRE_GL();
    gl::GlyphAtlas atlas(environment().functions, 64);
    int resets = 0;
    atlas.setBeforeReset([&] { ++resets; });
    gl::GlyphAtlas::Slot slot;
    struct Case {
        int width, height;
        gl::GlyphAtlas::Slot slot;
        int generation;
    };
    const Case cases[] = {
        {20, 10, {1, 1, 20, 10}, 0},  {20, 14, {22, 1, 20, 14}, 0}, {20, 5, {43, 1, 20, 5}, 0},
        {30, 20, {1, 16, 30, 20}, 0},  // 64 + 30 passes the edge: a new row below the tallest (14)
        {32, 27, {1, 1, 32, 27}, 1},   // a new row at 37, where 37 + 27 reaches the edge: reset
    };
    std::vector<std::shared_ptr<const CachedGlyph>> kept;
    for (const Case& c : cases) {
        kept.push_back(glyph(c.width, c.height));
        ASSERT_TRUE(atlas.lookup(kept.back(), slot)) << c.width << "x" << c.height;
        EXPECT_EQ(slot, c.slot) << c.width << "x" << c.height;
        EXPECT_EQ(atlas.generation(), c.generation);
    }
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(atlas.numGlyphs(), 1u);
    // A glyph placed before the reset is placed again; one placed since answers its slot.
    ASSERT_TRUE(atlas.lookup(kept.back(), slot));
    EXPECT_EQ(slot, (gl::GlyphAtlas::Slot{1, 1, 32, 27}));
    ASSERT_TRUE(atlas.lookup(kept.front(), slot));
    EXPECT_EQ(slot, (gl::GlyphAtlas::Slot{34, 1, 20, 10}));
    EXPECT_EQ(atlas.numGlyphs(), 2u);
    atlas.reset();
    EXPECT_EQ(atlas.generation(), 2);
    ASSERT_TRUE(atlas.lookup(kept[1], slot));
    EXPECT_EQ(slot, (gl::GlyphAtlas::Slot{1, 1, 20, 14}));
}

// The GPU device writes through its own texture, which may refuse: nothing is placed then.
TEST(GlyphPacker, ARefusedWriteLeavesTheSlotForTheNextGlyph) {
    gl::GlyphPacker packer(64);
    gl::GlyphPacker::Slot slot;
    const auto refuse = [](const gl::GlyphPacker::Slot&) { return false; };
    const auto accept = [](const gl::GlyphPacker::Slot&) { return true; };
    const auto first = glyph(20, 10), second = glyph(8, 8);
    EXPECT_FALSE(packer.lookup(first, slot, {}, refuse));
    EXPECT_EQ(packer.numGlyphs(), 0u);
    ASSERT_TRUE(packer.lookup(second, slot, {}, accept));
    EXPECT_EQ(slot, (gl::GlyphPacker::Slot{1, 1, 8, 8}));
    ASSERT_TRUE(packer.lookup(first, slot, {}, accept));
    EXPECT_EQ(slot, (gl::GlyphPacker::Slot{10, 1, 20, 10}));
    // A glyph whose coverage is shorter than its size is never placed.
    auto truncated = std::make_shared<CachedGlyph>(*glyph(4, 4));
    truncated->coverage.resize(15);
    EXPECT_FALSE(packer.lookup(truncated, slot, {}, accept));
}

// ---- The texture cache ----

namespace {

// Texture entry points that only record what they are asked.
struct RecordingTextures {
    static inline int generated = 0, defined = 0, replaced = 0, deleted = 0;
    static inline GLuint nextName = 1;

    static void APIENTRY genTextures(GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i)
            names[i] = nextName++;
        generated += n;
    }
    static void APIENTRY deleteTextures(GLsizei n, const GLuint*) { deleted += n; }
    static void APIENTRY texImage(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {
        ++defined;
    }
    static void APIENTRY texSubImage(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) {
        ++replaced;
    }
    static void APIENTRY ignore2(GLenum, GLuint) {}
    static void APIENTRY ignoreStore(GLenum, GLint) {}
    static void APIENTRY ignoreParameter(GLenum, GLenum, GLint) {}
    static void APIENTRY ignoreUnit(GLenum) {}

    static gl::GLFunctions table() {
        generated = defined = replaced = deleted = 0;
        gl::GLFunctions f;
        f.glGenTextures = genTextures;
        f.glDeleteTextures = deleteTextures;
        f.glTexImage2D = texImage;
        f.glTexSubImage2D = texSubImage;
        f.glBindTexture = ignore2;
        f.glPixelStorei = ignoreStore;
        f.glTexParameteri = ignoreParameter;
        f.glActiveTexture = ignoreUnit;
        return f;
    }
};

}  // namespace

TEST(TextureCache, UploadsOnceThenHitsAndReplacesPixelsAfterAWrite) {
    const gl::GLFunctions functions = RecordingTextures::table();
    gl::TextureCache cache(functions);
    EXPECT_EQ(cache.get(Image()), nullptr);
    Image image(Image::ARGB, 16, 8, true);
    const gl::Texture* first = cache.get(image);
    ASSERT_NE(first, nullptr);
    for (int frame = 0; frame < 5; ++frame) {
        cache.endFrame();
        EXPECT_EQ(cache.get(image), first);
    }
    EXPECT_EQ(cache.uploads(), 1);
    EXPECT_EQ(cache.hits(), 5);
    EXPECT_EQ(cache.totalBytes(), 16u * 8u * 4u);

    image.getBitmapData();  // a write: the change count moves
    EXPECT_EQ(cache.get(image), first);
    EXPECT_EQ(cache.uploads(), 2);
    EXPECT_EQ(RecordingTextures::generated, 1);
    EXPECT_EQ(RecordingTextures::defined, 1) << "the same size keeps its texture";
    EXPECT_EQ(RecordingTextures::replaced, 2);

    // A single-channel image is uploaded as ARGB.
    const Image mask(Image::SingleChannel, 4, 4, true);
    ASSERT_NE(cache.get(mask), nullptr);
    EXPECT_EQ(cache.get(mask)->width(), 4);
    EXPECT_EQ(cache.totalBytes(), 16u * 8u * 4u + 4u * 4u * 4u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.totalBytes(), 0u);
    EXPECT_EQ(RecordingTextures::deleted, 2);
}

TEST(TextureCache, ForgetsImagesIdleForSixHundredFrames) {
    const gl::GLFunctions functions = RecordingTextures::table();
    gl::TextureCache cache(functions);
    const Image once(Image::ARGB, 4, 4, true), always(Image::ARGB, 4, 4, true);
    cache.get(once);
    for (std::uint64_t frame = 0; frame < gl::TextureCache::kIdleFrames; ++frame) {
        cache.get(always);
        cache.endFrame();
    }
    EXPECT_EQ(cache.size(), 2u) << "600 frames back is not yet more than 600";
    cache.get(always);
    cache.endFrame();
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.totalBytes(), 64u);
    EXPECT_EQ(cache.uploads(), 2);
}

TEST(TextureCache, BudgetNeverDropsTheImagesOfTheFrameThatJustEnded) {
    const gl::GLFunctions functions = RecordingTextures::table();
    gl::TextureCache cache(functions);
    constexpr std::uint64_t kImageBytes = 32u * 1024 * 1024;
    std::vector<Image> images;
    for (int i = 0; i < 10; ++i)
        images.emplace_back(Image::ARGB, 4096, 2048, true);  // 32 MiB each, never touched
    for (int i = 0; i < 9; ++i)
        cache.get(images[std::size_t(i)]);
    cache.endFrame();
    EXPECT_EQ(cache.size(), 9u) << "all nine were used in the frame that just ended";
    EXPECT_EQ(cache.totalBytes(), 9 * kImageBytes);

    // One more image in the next frame: the oldest of the previous frame go (lowest id
    // first) until the total is within the budget.
    cache.get(images[9]);
    cache.endFrame();
    EXPECT_EQ(cache.totalBytes(), 8 * kImageBytes);
    EXPECT_EQ(cache.size(), 8u);
    EXPECT_EQ(RecordingTextures::deleted, 2);
    const int uploads = cache.uploads();
    cache.get(images[0]);
    cache.get(images[2]);
    EXPECT_EQ(cache.uploads(), uploads + 1) << "image 0 was dropped, image 2 kept";
}
