// The CPU compositor against ImageMagick and ffmpeg building the same frames, and on its own
// rules: letterbox, adjustment layers, nests, mattes, dips, the offline placeholder, readers
// kept and closed, proxies, statistics, and renders that are the same on every thread.
#include "app/render/cpu/Compositor.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/render/PoolMedia.h"
#include "app/render/cpu/Blur.h"
#include "app/render/cpu/GraphicLayers.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/analysis/AnalysisTestSupport.h"
#include "tests/app/render/cpu/CompositorTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;
using test::clipOf;
using test::motionOf;

// Builds small sequences in memory, renders single frames of them through a Compositor and checks
// pixels, other programs' pictures or the readers that were opened. Media come from a real
// MediaPool behind PoolMedia where decoding matters, and otherwise from test::FakeMedia, which
// records each opening. A Compositor keeps readers and drawn titles from one render to the next,
// so in the tests that count openings or living readers the order of the render calls is part of
// the test. Nested sequences are found through the library set on the compositor, not through the
// sequence being rendered.
Compositor::Options preview() {
    return 256;
}

Compositor::Options transparentPreview() {
    Compositor::Options o = 256;
    // Differs from preview() in this flag alone, so tests can run both and compare the
    // backgrounds.
    o.transparent = 1;
    return o;
}

Clip colourClip(std::int32_t id, std::uint32_t colour, std::int64_t start = 0, std::int64_t dur = 100) {
    Clip c = clipOf(id, ClipKind::colour, start, dur);
    c.colour = colour;
    return c;
}

void setOpacity(Clip& clip, double percent, BlendMode mode = BlendMode::normal) {
    // The result is dereferenced unchecked, so the clip must already have an opacity effect.
    Effect& o = *clip.findEffect(EffectType::opacity);
    o.params[OpacityParam::opacity].value = percent;
    // Parameters are doubles, so the blend mode is stored as its number.
    o.params[OpacityParam::blendMode].value = double(mode);
}

TEST(Compositor, PngStillAtDefaultMotionIsReproducedExactly) {
    ASSERT_TRUE(test::haveProgram("convert") && test::haveProgram("compare"));
    const test::TempDir dir;
    const std::string source = (dir / "still.png").string(), rendered = (dir / "rendered.png").string();
    // The still is forced to exactly the sequence size, so default motion maps pixels one to one
    // and no resampling may blur them.
    ASSERT_EQ(test::run({"convert", "rose:", "-resize", "320x180!", source}).exitCode, 0);
    // Through the project's media pool, as the editor renders.
    MediaPool pool;
    morvel::String error;
    const std::int32_t id = pool.importFile(morvel::String(source), error);
    // A successful import gives an id above 0; otherwise the message says why it failed.
    ASSERT_GT(id, 0) << error.toStdString();
    PoolMedia media(pool);
    Sequence s = test::sequenceOf(320, 180);
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 10, id)};
    Compositor compositor(media);
    ASSERT_TRUE(morvel::ImageFileFormat::saveTo(compositor.render(s, 3, 320, 180, 257), morvel::File(rendered)));
    // AE counts the pixels that differ at all, so "0" means an exact copy.
    const auto ae = test::run({"compare", "-metric", "AE", source, rendered, "null:"}, {}, true);
    EXPECT_EQ(ae.output, "0");
}

TEST(Compositor, H264FrameMatchesFfmpeg) {
    ASSERT_TRUE(test::haveProgram("ffmpeg"));
    const test::TempDir dir;
    const std::string movie = (dir / "testsrc2.mp4").string();
    // Three frames tagged BT.709 throughout, so the conversion from YUV is not left to a guess
    // from the picture size.
    ASSERT_EQ(test::run({"ffmpeg",
                         "-v",
                         "error",
                         "-f",
                         "lavfi",
                         "-i",
                         "testsrc2=size=1920x1080:rate=30",
                         "-frames:v",
                         "3",
                         "-c:v",
                         "libx264",
                         "-pix_fmt",
                         "yuv420p",
                         "-colorspace",
                         "bt709",
                         "-color_primaries",
                         "bt709",
                         "-color_trc",
                         "bt709",
                         movie})
                  .exitCode,
              0);
    // The filter's n counts from 0, so this picks the second frame, the one rendered below as
    // frame 1. The backslash keeps the comma from ending the filter, and bgra matches the byte
    // order of our pictures.
    const auto theirs =
        test::run({"ffmpeg", "-v", "error", "-i", movie, "-vf", "select=eq(n\\,1),scale=in_color_matrix=bt709",
                   "-frames:v", "1", "-pix_fmt", "bgra", "-f", "rawvideo", "-"});
    ASSERT_EQ(theirs.exitCode, 0);
    MediaPool pool;
    morvel::String error;
    const std::int32_t id = pool.importFile(morvel::String(movie), error);
    ASSERT_GT(id, 0) << error.toStdString();
    PoolMedia media(pool);
    Sequence s = test::sequenceOf(1920, 1080);
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 3, id)};
    Compositor compositor(media);
    const Image ours = compositor.render(s, 1, 1920, 1080, 257);
    // Two levels leave room for the rounding of two separate conversions from YUV to RGB.
    EXPECT_LE(test::maxByteDifference(ours, test::imageFromBytes(theirs.output, 1920, 1080)), 2);
}

TEST(Compositor, ScaledRotatedMultiplyMatchesImageMagick) {
    ASSERT_TRUE(test::haveProgram("convert"));
    const test::TempDir dir;
    const std::string back = (dir / "back.png").string(), front = (dir / "front.png").string();
    ASSERT_EQ(test::run({"convert", "-size", "480x270", "gradient:#f0e070-#40a0d0", back}).exitCode, 0);
    ASSERT_EQ(test::run({"convert", "rose:", "-resize", "200x120!", front}).exitCode, 0);
    test::FakeMedia media;
    media.addStill(1, morvel::ImageFileFormat::loadFrom(morvel::File(back)));
    media.addStill(2, morvel::ImageFileFormat::loadFrom(morvel::File(front)));
    Sequence s = test::sequenceOf(480, 270, 2);
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 10, 1)};
    Clip top = clipOf(2, ClipKind::video, 0, 10, 2);
    // In ImageMagick's terms the picture's centre (100, 60) moves to (240 + 40, 135 − 20) = (280,
    // 115), turned by 30 degrees at scale 2.25 · 0.6 = 1.35.
    auto& m = motionOf(top).params;
    m[MotionParam::positionX].value = 40;
    m[MotionParam::positionY].value = -20;
    m[MotionParam::scale].value = 60;
    m[MotionParam::rotation].value = 30;
    // Matches the alpha multiplied by 0.5 below; blend mode and opacity must work together on the
    // same layer.
    setOpacity(top, 50, BlendMode::multiply);
    s.video[1].clips = {top};
    Compositor compositor(media);
    const Image ours = compositor.render(s, 0, 480, 270, 257);

    // The front picture fits the frame at 2.25 (270 / 120); Motion scales that by 0.6.
    const Image theirs = test::magick({back,          "(",        front,
                                       "-alpha",      "set",      "-virtual-pixel",
                                       "transparent", "-define",  "distort:viewport=480x270+0+0",
                                       "+distort",    "SRT",      "100,60 1.35 30 280,115",
                                       "-channel",    "A",        "-evaluate",
                                       "multiply",    "0.5",      "+channel",
                                       ")",           "-compose", "Multiply",
                                       "-composite"},
                                      480, 270);
    ASSERT_FALSE(theirs.isNull());
    // The two resamplers differ along the rotated edges, so bytes cannot match; 40 dB is a root
    // mean square error of 2.55 levels.
    EXPECT_GE(test::psnr(ours, theirs), 40);
}

TEST(Compositor, LetterboxBarsAreOpaqueBlack) {
    test::FakeMedia media;
    Sequence s = test::sequenceOf(1920, 1080);
    s.video[0].clips = {colourClip(1, 0xFFFFFFFF)};
    Compositor compositor(media);
    for (const Compositor::Options options : {preview(), transparentPreview()}) {
        // The 16:9 picture takes rows 218 to 780 of the 1000. The bars above and below must be
        // opaque black even in a transparent render, since they are not part of the sequence.
        const Image boxed = compositor.render(s, 0, 1000, 1000, options);
        ASSERT_EQ(boxed.getHeight(), 1000);
        // The picture's 563 rows show 562.5 sequence rows: its last row is only partly covered.
        EXPECT_EQ(test::pixelOf(boxed, 500, 217), 0xFF000000u);
        EXPECT_EQ(test::pixelOf(boxed, 500, 218), 0xFFFFFFFFu);
        EXPECT_EQ(test::pixelOf(boxed, 999, 779), 0xFFFFFFFFu);
        EXPECT_EQ(test::pixelOf(boxed, 0, 781), 0xFF000000u);
        EXPECT_EQ(test::pixelOf(boxed, 999, 999), 0xFF000000u);
        // In the partly covered last row only the alpha is fixed: its colour may be a mix, but it
        // must not let anything show through.
        EXPECT_EQ(morvel::pixelAlpha(test::pixelOf(boxed, 500, 780)), 255);
        const Image whole = compositor.render(s, 0, 1000, 563, options);
        EXPECT_EQ(test::pixelOf(whole, 0, 0), 0xFFFFFFFFu);
        // One pixel in from the corner, because the last row is again only partly covered at this
        // size.
        EXPECT_EQ(test::pixelOf(whole, 998, 561), 0xFFFFFFFFu);
    }
    // Without layers a transparent frame stays transparent.
    EXPECT_EQ(test::pixelOf(compositor.render(test::sequenceOf(64, 36), 0, 64, 36, transparentPreview()), 5, 5), 0u);
    EXPECT_EQ(test::pixelOf(compositor.render(test::sequenceOf(64, 36), 0, 64, 36, preview()), 5, 5), 0xFF000000u);
}

TEST(Compositor, AdjustmentLayerChangesOnlyWhatLiesBelow) {
    ASSERT_TRUE(test::haveProgram("convert"));
    test::FakeMedia media;
    media.addStill(1, test::magick({"-size", "160x90", "pattern:checkerboard"}, 160, 90));
    Sequence s = test::sequenceOf(160, 90, 3);
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 10, 1)};
    Clip adjustment = clipOf(2, ClipKind::adjustment, 0, 10);
    Effect blur = Effect::make(EffectType::gaussianBlur);
    // At full size a blurriness of 8 is a sigma of 4, the value given to blurImage below.
    blur.params[GaussianBlurParam::blurriness].value = 8;
    adjustment.effects.push_back(blur);
    s.video[1].clips = {adjustment};
    Clip shape = clipOf(3, ClipKind::shape, 0, 10);
    shape.shape.w = 40;
    shape.shape.h = 20;
    shape.shape.fill = 0xFFFF0000;
    s.video[2].clips = {shape};
    Compositor compositor(media);
    const Image ours = compositor.render(s, 0, 160, 90, preview());

    // The expected frame is built by hand in layer order: the bottom track alone, then the blur,
    // then the shape. Blurring after the shape would soften it as well.
    Sequence below = s;
    below.video.resize(1);
    Image expected = compositor.render(below, 0, 160, 90, preview());
    blurImage(expected, 8 * 0.5);
    {
        morvel::Graphics g(expected);
        g.drawImageAt(renderGraphicLayer(shape, 160, 90, 1, 0), 0, 0);
    }
    EXPECT_LE(test::maxByteDifference(ours, expected), 1);
    EXPECT_EQ(test::pixelOf(ours, 80, 45), 0xFFFF0000u);  // the shape above stays sharp
}

TEST(Compositor, SelfNestingStopsAtDepthNine) {
    test::FakeMedia media;
    // Shared with each reader the fake makes, so the test can see how many are still alive inside
    // the compositor.
    auto alive = std::make_shared<std::atomic<int>>(0);
    media.makeReader = [alive](const morvel::String&) {
        return std::make_unique<test::SolidReader>(0xFF3060A0, 64, 36, alive);
    };
    media.addVideo(1, "loop.mp4", 64, 36);
    Sequence s = test::sequenceOf(64, 36, 2);
    s.id = 1;
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 10, 1)};
    Clip nest = clipOf(2, ClipKind::nest, 0, 10);
    // The sequence has id 1 and its nest clip points to 1, so it contains itself, at half size
    // each time.
    nest.sequence = 1;
    motionOf(nest).params[MotionParam::scale].value = 50;
    s.video[1].clips = {nest};
    Compositor compositor(media);
    // The library holds a copy of s, so it has to be made once the nest clip is in place.
    compositor.library = std::make_shared<const SequenceMap>(SequenceMap{{1, s}});
    const Image frame = compositor.render(s, 0, 64, 36, preview());
    EXPECT_EQ(test::pixelOf(frame, 32, 18), 0xFF3060A0u);
    // One reader for the clip at each depth from 0 to 9, where the nest is no longer drawn.
    EXPECT_EQ(media.opens().size(), 10u);
    // All ten are still open after the frame: readers are kept for the next render.
    EXPECT_EQ(*alive, 10);
    // Without a library nest clips draw nothing.
    Compositor alone(media);
    // This compositor has its own readers and opens one for the bottom clip, which makes eleven;
    // without a library the nest opens none.
    alone.render(s, 0, 64, 36, preview());
    EXPECT_EQ(media.opens().size(), 11u);
}

TEST(Compositor, TrackMattes) {
    // V1 blue; V2 muted, a white rectangle over the middle; V3 red, matted by V2.
    Sequence s = test::sequenceOf(80, 40, 3);
    s.video[0].clips = {colourClip(1, 0xFF0000FF)};
    Clip rectangle = clipOf(2, ClipKind::shape, 0, 100);
    rectangle.shape = {ShapeType::rectangle, 40, 20, 0, true, 0xFFFFFFFF, 0, 0};
    s.video[1].clips = {rectangle};
    // Muting keeps the rectangle out of the picture, yet the track must still serve as a matte.
    s.video[1].muted = true;
    struct Case {
        double compositeUsing, reverse;
        std::uint32_t fill;  // of the matte rectangle
        std::uint32_t centre, corner;
    };
    // White would pass by alpha and by luma alike, so the luma cases use an opaque black matte,
    // which alpha would show and luma hides. Outside the rectangle there is no matte at all, which
    // counts as hidden until reversed.
    const Case cases[] = {
        {0, 0, 0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF},  // by alpha
        {0, 1, 0xFFFFFFFF, 0xFF0000FF, 0xFFFF0000},  // reversed
        {1, 0, 0xFF000000, 0xFF0000FF, 0xFF0000FF},  // by luma: a black matte hides
        {1, 1, 0xFF000000, 0xFFFF0000, 0xFFFF0000},
    };
    test::FakeMedia media;
    Compositor compositor(media);
    for (const Case& c : cases) {
        Clip red = colourClip(3, 0xFFFF0000);
        Effect key = Effect::make(EffectType::trackMatteKey);
        // Track numbers in the parameter start at 1, so 2 means s.video[1].
        key.params[TrackMatteKeyParam::matteVideoTrack].value = 2;
        key.params[TrackMatteKeyParam::compositeUsing].value = c.compositeUsing;
        key.params[TrackMatteKeyParam::reverse].value = c.reverse;
        red.effects.push_back(key);
        s.video[1].clips[0].shape.fill = c.fill;
        s.video[2].clips = {red};
        const Image frame = compositor.render(s, 0, 80, 40, preview());
        // (40, 20) lies inside the 40 x 20 rectangle in the middle of the frame and (2, 2) outside
        // it.
        EXPECT_EQ(test::pixelOf(frame, 40, 20), c.centre) << c.compositeUsing << c.reverse;
        EXPECT_EQ(test::pixelOf(frame, 2, 2), c.corner) << c.compositeUsing << c.reverse;
    }
    // The matte track itself is not drawn.
    s.video[2].clips.clear();
    EXPECT_EQ(test::pixelOf(compositor.render(s, 0, 80, 40, preview()), 40, 20), 0xFF0000FFu);
}

TEST(Compositor, DipPaintsAtZeroOpacityAndIrisCuts) {
    test::FakeMedia media;
    Compositor compositor(media);
    Sequence s = test::sequenceOf(64, 36);
    Clip faded = colourClip(1, 0xFFFF0000, 0, 100);
    // With the clip itself invisible, whatever shows in the frame must come from the dip.
    setOpacity(faded, 0);
    faded.tin = {TransitionType::dipToWhite, 20};
    s.video[0].clips = {faded};
    // At frame 5 the dip amount is 1 − 5.5 / 20: white at 0.725 over black.
    EXPECT_EQ(test::pixelOf(compositor.render(s, 5, 64, 36, preview()), 10, 10), 0xFFB9B9B9u);

    s.video[0].clips = {colourClip(1, 0xFFFFFFFF)};
    s.video[0].clips[0].tin = {TransitionType::irisRound, 20};
    // At 5.5 / 20 the iris is about a quarter open: the centre shows the clip in full and the
    // corner is still cut away.
    const Image iris = compositor.render(s, 5, 64, 36, preview());
    EXPECT_EQ(test::pixelOf(iris, 32, 18), 0xFFFFFFFFu);
    EXPECT_EQ(test::pixelOf(iris, 0, 0), 0xFF000000u);
}

TEST(Compositor, OfflineMediaDrawsThePlaceholder) {
    // Sizes below 16 x 9 are raised to that, so a tiny request still gives a picture.
    const Image tiny = mediaOfflineImage(10, 5);
    EXPECT_EQ(tiny.getWidth(), 16);
    EXPECT_EQ(tiny.getHeight(), 9);
    const Image placeholder = mediaOfflineImage(320, 180);
    EXPECT_EQ(test::pixelOf(placeholder, 3, 3), 0xFFB01E1Eu);
    int white = 0;
    // Looks for pure white along the middle row instead of fixed positions, since glyph shapes
    // depend on the fonts at hand.
    for (int x = 0; x < 320; ++x)
        white += test::pixelOf(placeholder, x, 90) == 0xFFFFFFFFu ? 1 : 0;
    EXPECT_GT(white, 10);  // the text crosses the middle row

    test::FakeMedia media;
    media.addVideo(1, "gone.mp4", 320, 180);
    // The flag alone must bring up the placeholder, without an attempt to open the file, as the
    // empty list of opens confirms.
    media.records[1].offline = true;
    Sequence s = test::sequenceOf(320, 180);
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 10, 1)};
    Compositor compositor(media);
    const Image frame = compositor.render(s, 0, 320, 180, preview());
    EXPECT_EQ(test::pixelOf(frame, 3, 3), 0xFFB01E1Eu);
    EXPECT_TRUE(media.opens().empty());
    // A clip whose media the pool lacks, or a movie that cannot be opened, draws nothing.
    s.video[0].clips[0].media = 9;
    EXPECT_EQ(test::pixelOf(compositor.render(s, 0, 320, 180, preview()), 3, 3), 0xFF000000u);
    media.addVideo(2, "/nonexistent/missing.mp4", 320, 180);
    s.video[0].clips[0].media = 2;
    EXPECT_EQ(test::pixelOf(compositor.render(s, 0, 320, 180, preview()), 3, 3), 0xFF000000u);
}

// Media 1 has a proxy; V1 shows it, V2 nests a sequence that shows it too.
struct ProxyScene {
    test::FakeMedia media;
    std::shared_ptr<std::atomic<int>> alive = std::make_shared<std::atomic<int>>(0);
    Sequence main = test::sequenceOf(64, 36, 2);

    ProxyScene() {
        media.makeReader = [this](const morvel::String& path) {
            // The colour tells which file was decoded: green for the proxy, red for the original.
            return std::make_unique<test::SolidReader>(path.contains("proxy") ? 0xFF00FF00 : 0xFFFF0000, 64, 36, alive);
        };
        media.addVideo(1, "a.mp4", 64, 36, "a-proxy.mp4");
        main.video[0].clips = {clipOf(1, ClipKind::video, 0, 100, 1)};
        Clip nest = clipOf(2, ClipKind::nest, 0, 100);
        nest.sequence = 2;
        main.video[1].clips = {nest};
    }
    // Makes a new map at each call. Its sequence 2 shows media 1 through clip 7, which needs a
    // reader besides that of clip 1.
    std::shared_ptr<const SequenceMap> library() const {
        Sequence inner = test::sequenceOf(64, 36);
        inner.id = 2;
        inner.video[0].clips = {clipOf(7, ClipKind::video, 0, 100, 1)};
        return std::make_shared<const SequenceMap>(SequenceMap{{2, inner}});
    }
};

TEST(Compositor, ProxiesReopenReadersWhileNestsKeepTheOriginals) {
    ProxyScene scene;
    Compositor compositor(scene.media);
    compositor.library = scene.library();
    compositor.render(scene.main, 0, 64, 36, preview());
    compositor.render(scene.main, 1, 64, 36, preview());
    ASSERT_EQ(scene.media.opens().size(), 2u);  // one reader per clip, kept between frames
    compositor.useProxies = true;
    // Only the clip on V1 changes files, so there is one new opening and not two.
    const Image proxied = compositor.render(scene.main, 2, 64, 36, preview());
    const auto opens = scene.media.opens();
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_TRUE(opens[2].proxies);
    EXPECT_EQ(opens[2].path, "a-proxy.mp4");
    EXPECT_EQ(*scene.alive, 2);                            // the old reader was replaced
    EXPECT_EQ(test::pixelOf(proxied, 5, 5), 0xFFFF0000u);  // the nest above still decodes the original
    // Switching back reopens the original, since its earlier reader was closed when the proxy
    // replaced it.
    compositor.useProxies = false;
    compositor.render(scene.main, 3, 64, 36, preview());
    EXPECT_EQ(scene.media.opens().back().path, "a.mp4");
    EXPECT_EQ(scene.media.opens().size(), 4u);
}

TEST(Compositor, ReadersCloseAfterNinetyOneUnusedFrames) {
    ProxyScene scene;
    // The clip covers frame 0 alone and the nest is gone, so later frames have no use for the
    // reader.
    scene.main.video[0].clips[0].dur = 1;
    scene.main.video[1].clips.clear();
    Compositor compositor(scene.media);
    compositor.render(scene.main, 0, 16, 9, preview());
    EXPECT_EQ(*scene.alive, 1);
    // Ninety renders without the clip must keep its reader open; the next one closes it.
    for (std::int64_t f = 1; f <= 90; ++f)
        compositor.render(scene.main, f, 16, 9, preview());
    EXPECT_EQ(*scene.alive, 1);
    compositor.render(scene.main, 91, 16, 9, preview());
    EXPECT_EQ(*scene.alive, 0);
}

TEST(Compositor, ReaderStatistics) {
    ProxyScene scene;
    scene.main.video[1].clips.clear();
    Compositor compositor(scene.media);
    EXPECT_EQ(compositor.takeReaderStats(), "");
    compositor.render(scene.main, 0, 16, 9, preview());
    compositor.render(scene.main, 1, 16, 9, preview());
    // The times vary from run to run, so only the fixed text around them is checked.
    const morvel::String stats = compositor.takeReaderStats();
    EXPECT_TRUE(stats.startsWith("a.mp4: 1 frame; CPU compositor: 2 renders ")) << stats.toStdString();
    EXPECT_TRUE(stats.contains(" ms, of which source frames ")) << stats.toStdString();
    EXPECT_EQ(compositor.takeReaderStats(), "a.mp4: 1 frame");  // counters reset; the reader still talks
}

// A busy scene of stills, titles, shapes, blends, blur and a transition.
Sequence busyScene(test::FakeMedia& media) {
    media.addStill(1, test::magick({"-size", "128x72", "plasma:", "-seed", "7"}, 128, 72));
    media.addStill(2, test::magick({"rose:", "-resize", "90x60!"}, 90, 60));
    Sequence s = test::sequenceOf(192, 108, 4);
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 30, 1), clipOf(2, ClipKind::video, 30, 30, 2)};
    // Starts at the cut at frame 30 and lasts ten frames, so frame 33 of the thread test falls
    // inside it.
    s.video[0].clips[1].tin = {TransitionType::crossZoom, 10};
    Clip rose = clipOf(3, ClipKind::video, 0, 60, 2);
    // Keyed from 0 to 90 degrees over the scene, so the picture changes from frame to frame and
    // the frame number matters.
    motionOf(rose).params[MotionParam::rotation].keys = {{0, 0}, {59, 90}};
    setOpacity(rose, 70, BlendMode::screen);
    rose.effects.push_back(Effect::make(EffectType::gaussianBlur));
    s.video[1].clips = {rose};
    Clip title = clipOf(4, ClipKind::text, 0, 60);
    title.text.text = "Ardel";
    title.text.size = 30;
    title.text.stroke = 2;
    title.text.shadow = true;
    title.effects.push_back(Effect::make(EffectType::outerGlow));
    s.video[2].clips = {title};
    Clip shape = clipOf(5, ClipKind::shape, 0, 60);
    shape.shape = {ShapeType::ellipse, 50, 30, 0, true, 0x8040C0E0, 3, 0xFFFFFFFF};
    setOpacity(shape, 100, BlendMode::difference);
    s.video[3].clips = {shape};
    return s;
}

TEST(Compositor, EightThreadsRenderLikeOne) {
    test::FakeMedia media;
    const Sequence s = busyScene(media);
    const std::int64_t frames[] = {0, 12, 27, 33, 59};
    std::vector<std::string> expected;
    Compositor one(media);
    for (const std::int64_t f : frames)
        expected.push_back(test::pixelBytes(one.render(s, f, 192, 108, 257)));
    // One slot for each thread, so the counts need no lock; the checks run on the main thread
    // after the joins.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            // Compositors keep state between renders, so each thread has its own, while the
            // sequence, the media and the expected bytes are shared.
            Compositor mine(media);
            for (std::size_t k = 0; k < std::size(frames); ++k)
                mismatches[std::size_t(i)] +=
                    test::pixelBytes(mine.render(s, frames[k], 192, 108, 257)) == expected[k] ? 0 : 1;
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mismatches[std::size_t(i)], 0) << "thread " << i;
}

// Titles are drawn once and kept while their look holds: a kept compositor draws every frame
// as a fresh one does, when the text changes, when an effect paints on the title, and when
// the output size changes.
TEST(Compositor, AKeptTitleDrawsAsAFreshOne) {
    test::FakeMedia media;
    Sequence s = test::sequenceOf(96, 54, 1);
    Clip title = clipOf(1, ClipKind::text, 0, 60);
    title.text.text = "One";
    title.text.size = 20;
    title.text.shadow = true;
    title.effects.push_back(Effect::make(EffectType::gaussianBlur));
    s.video[0].clips = {title};
    // Lives through all the calls below, so what it kept from one call meets the next, while
    // same() makes a new compositor each time.
    Compositor kept(media);
    const auto same = [&](const Sequence& sequence, std::int64_t frame, int width) {
        Compositor fresh(media);
        // The height follows the width at 16:9: 54 for 96 and 36 for 64.
        return test::pixelBytes(kept.render(sequence, frame, width, width * 9 / 16, 257)) ==
               test::pixelBytes(fresh.render(sequence, frame, width, width * 9 / 16, 257));
    };
    EXPECT_TRUE(same(s, 0, 96));
    EXPECT_TRUE(same(s, 1, 96));  // the blur is not laid over the kept title twice
    s.video[0].clips[0].text.text = "Two";
    // Clip id and size are unchanged here, so a title kept by those alone would still read "One".
    EXPECT_TRUE(same(s, 2, 96));
    // Same text at a smaller output: the title must be drawn again for 64 x 36, not reused from 96
    // x 54.
    EXPECT_TRUE(same(s, 3, 64));
}

}  // namespace
}  // namespace ardel
