// The panel's picture: probes at the layout's coordinates, goldens judged by ImageMagick, and
// the waveform against the peaks that Python reads from the same WAV file.
#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "app/ui/Theme.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/timeline/TimelineTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::timeline {
namespace {

// Paints the whole panel into an image of its own size, apart from the window and its dirty
// region. That makes it both the source for the probes and the reference that a partial repaint is
// compared with.
morvel::Image paintOf(TimelinePanel& panel) {
    morvel::Image image(morvel::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    morvel::Graphics g(image);
    panel.paintEntireComponent(g, false);
    return image;
}

std::uint32_t at(const morvel::Image& image, int x, int y) {
    return image.getPixelAt(x, y).getARGB();
}

// Clip colours are one base colour at several brightnesses, so expected values are derived from
// the base in the same way.
std::uint32_t shade(std::uint32_t argb, float brightness) {
    return morvel::Colour(argb).withMultipliedBrightness(brightness).getARGB();
}

// Counts light pixels by red alone, enough to tell whether text was drawn without depending on its
// glyphs. The right and bottom edges are exclusive.
int brightPixels(const morvel::Image& image, morvel::Rectangle<int> r) {
    int n = 0;
    for (int y = r.y; y < r.getBottom(); ++y)
        for (int x = r.x; x < r.getRight(); ++x)
            if (image.getPixelAt(x, y).getRed() > 0x80)
                ++n;
    return n;
}

using Paint = PanelTest;

TEST_F(Paint, ProbesAtTheLayoutsCoordinates) {
    Sequence& s = ed->sequence;
    // Frames 10 to 60 at zoom 4 cover x 208 to 408, clear of the playhead at 568.
    s.video[0].clips = {clip(1, ClipKind::video, 10, 50)};
    s.video[0].clips[0].media = 0;
    // No name is drawn, so the probe on the label strip meets its plain colour and not a letter.
    s.video[0].clips[0].name = "";
    ed->playhead = 100;
    auto image = paintOf(*panel);
    // The playhead at x(100) = 568 down to the zoom bar.
    EXPECT_EQ(at(image, 568, 300), 0xff2d8ceb);
    // One pixel to the right is already something else, which pins the line's width as well as its
    // place.
    EXPECT_NE(at(image, 569, 300), 0xff2d8ceb);
    // Row 485 is the last one above the zoom bar, which starts at 486.
    EXPECT_EQ(at(image, 568, 500 - 15), 0xff2d8ceb);
    // 30 fps at zoom 4: labelled ticks every 30 frames, 120 pixels apart; minor ones between.
    for (const int x : {288, 408, 528})
        EXPECT_EQ(at(image, x, 46), 0xff6a6a6a) << x;
    EXPECT_EQ(at(image, 289, 46), 0xff1a1a1a);
    // x 198 is 30 pixels from the origin, a quarter of the 120 between labels. A minor tick shows
    // at row 54 but does not reach up to row 46, where the labelled ones do.
    EXPECT_EQ(at(image, 198, 54), 0xff444444);
    EXPECT_EQ(at(image, 198, 46), 0xff1a1a1a);
    // The body at 0.55 of the base colour, 0.85 when selected, with its outline.
    EXPECT_EQ(at(image, 300, 185), shade(0xff9285d6, 0.55f));
    // x 208 is the clip's first column, so this reads the outline: dark here, and light once the
    // clip is selected.
    EXPECT_EQ(at(image, 208, 180), 0xff0e0e0e);
    ed->select({1}, false);
    image = paintOf(*panel);
    EXPECT_EQ(at(image, 300, 185), shade(0xff9285d6, 0.85f));
    EXPECT_EQ(at(image, 300, 160), shade(0xff9285d6, 1.1f));  // the label strip
    EXPECT_EQ(at(image, 208, 180), 0xfff0f0f0);
    // Razor guide only with the razor tool.
    panel->razorGuideX = 700;
    // The guide's position is already set, so only the tool decides whether it is drawn.
    EXPECT_NE(at(paintOf(*panel), 700, 300), 0xffff5050);
    ed->tool = Tool::razor;
    EXPECT_EQ(at(paintOf(*panel), 700, 300), 0xffff5050);
}

TEST_F(Paint, FxBadgeFrom31PixelsAndTrackNameFrom58) {
    Sequence& s = ed->sequence;
    panel->zoom = 1;
    // At zoom 1 a frame is a pixel, so the duration is the width on screen. The clip starts at 168
    // + 500 = 668, and the probe at 673 lies where its badge would be.
    for (const int width : {31, 30}) {
        s.video[1].clips = {clip(1, ClipKind::video, 500, width)};
        s.video[1].clips[0].media = 0;
        s.video[1].clips[0].name = "";
        s.video[1].clips[0].effects = {Effect::make(EffectType::gaussianBlur)};
        const auto image = paintOf(*panel);
        // One check for both widths: the badge's colour must be there at 31 pixels and must be
        // absent at 30.
        EXPECT_EQ(at(image, 673, 109) == 0xfff0d040, width == 31) << width;
    }
    s.video[1].clips[0].effects = {Effect::make(EffectType::opacity)};
    s.video[1].clips[0].effects[0].params[0].setAnimated(true, 0);
    // The loop left the clip 30 frames long, too narrow for a badge whatever its effects, so the
    // width is restored first.
    s.video[1].clips[0].dur = 31;
    EXPECT_EQ(at(paintOf(*panel), 673, 109), 0xfff0d040);  // keyframes on a built-in effect count

    s.video[2].name = "Dialog";
    // V3 is the topmost lane, so changing its height leaves the top of its header where it was and
    // the same rectangle fits both cases.
    for (const int height : {58, 57}) {
        s.video[2].height = height;
        EXPECT_EQ(brightPixels(paintOf(*panel), {8, 94, 154, 16}) > 0, height == 58) << height;
    }
}

TEST_F(Paint, NarrowClipsShowTheirOutlineOrMarkTheirColumns) {
    // V1 rows 151 to 193 with the label strip to 166 (the lane's own colour from 168); the clip
    // from x 268. A clip with no room for an inside within its outline marks every column it
    // covers in its strip's and body's colours.
    struct Column {
        int x;
        std::uint32_t stripRow, bodyRow, topRow = 0, bottomRow = 0;  // at y 158, 185, 151 and 193 (0: any)
    };
    // The width on screen is zoom * length: 0.5 * 5 is 2.5 pixels and 0.05 * 2 is a tenth of one.
    struct Row {
        const char* what;
        double zoom;
        int length;
        bool selected;
        std::vector<Column> columns;
    };
    const std::uint32_t outline = 0xff0e0e0e, lane = 0xff1d1d1d, strip = shade(0xff9285d6, 0.9f),
                        body = shade(0xff9285d6, 0.55f), chosenStrip = shade(0xff9285d6, 1.1f),
                        chosenBody = shade(0xff9285d6, 0.85f);
    // A marked column carries its colour through the outline's rows as well, so top and bottom
    // expect the strip and body shades and not the dark outline.
    const Column marked{0, strip, body, strip, body}, empty{0, lane, lane, lane, lane};
    const auto at_ = [](Column c, int x) {
        c.x = x;
        return c;
    };
    const std::vector<Row> rows = {
        {"2 px: both columns marked", 1, 2, false, {at_(marked, 268), at_(marked, 269), at_(empty, 270)}},
        {"2.5 px: three columns marked", 0.5, 5, false, {at_(marked, 268), at_(marked, 270), at_(empty, 271)}},
        {"a tenth of a pixel: its column marked", 0.05, 2, false, {at_(marked, 268), at_(empty, 269)}},
        {"2 px, selected: the selected shades",
         1,
         2,
         true,
         {{268, chosenStrip, chosenBody, chosenStrip, chosenBody}, at_(empty, 270)}},
        {"3 px: a one-pixel inside with its strip",
         1,
         3,
         false,
         {{268, outline, outline, outline, outline}, {269, strip, body, outline, outline}, {270, outline, outline}}},
        {"5 px", 1, 5, false, {{269, strip, body, outline, outline}, {271, strip, body}, {272, outline, outline}}},
    };
    for (const Row& r : rows) {
        // The start is scaled so that the clip is at x 268 whatever the zoom: frame 100 at zoom 1,
        // 200 at 0.5 and 2000 at 0.05.
        ed->sequence.video[0].clips = {clip(1, ClipKind::video, std::int64_t(std::lround(100 / r.zoom)), r.length)};
        ed->sequence.video[0].clips[0].media = 0;
        ed->sequence.video[0].clips[0].name = "";
        ed->clearSelection();
        if (r.selected)
            ed->select({1}, false);
        panel->zoom = r.zoom;
        const auto image = paintOf(*panel);
        for (const Column& c : r.columns) {
            EXPECT_EQ(at(image, c.x, 158), c.stripRow) << r.what << " x " << c.x;
            EXPECT_EQ(at(image, c.x, 185), c.bodyRow) << r.what << " x " << c.x;
            // Zero stands for "not checked". It cannot be confused with an expected colour, since
            // those are all opaque.
            if (c.topRow != 0) {
                EXPECT_EQ(at(image, c.x, 151), c.topRow) << r.what << " x " << c.x << " top";
            }
            if (c.bottomRow != 0) {
                EXPECT_EQ(at(image, c.x, 193), c.bottomRow) << r.what << " x " << c.x << " bottom";
            }
        }
    }
}

// How much of the band's yellow a column holds around y (0.9 alpha × coverage, summed over
// its rows; a 1.2-pixel line gives about 1.1), and where its middle lies.
struct BandColumn {
    // The centre stays -1 for a column with no trace of the line, far from any row the test
    // expects.
    double amount = 0, centre = -1;
};
// Recovers the line's coverage of each pixel from the red channel, as the share of the way from
// the body's red to the line's. With a body red of 80 and the line's 232, a pixel of 156 counts as
// 0.5. This needs the two reds to differ.
BandColumn bandAround(const morvel::Image& image, int x, double y, morvel::Colour body) {
    const morvel::Colour line(0xffe8cf4a);
    BandColumn c;
    double weighted = 0;
    // Three rows to either side are enough for the thin line with its soft edges and keep other
    // parts of the clip out of the sum.
    for (int row = int(std::floor(y)) - 3; row <= int(std::ceil(y)) + 3; ++row) {
        const double a = std::clamp(
            double(image.getPixelAt(x, row).getRed() - body.getRed()) / double(line.getRed() - body.getRed()), 0.0,
            1.0);
        c.amount += a;
        // Weighted by the middle of each pixel row, hence the half, so that the centre is in the
        // same continuous coordinates as y.
        weighted += a * (row + 0.5);
    }
    if (c.amount > 0)
        c.centre = weighted / c.amount;
    return c;
}

TEST_F(Paint, TheRubberBandLineFollowsItsParameterAcrossTheClip) {
    // A clip from frame 10 to 110 at zoom 4: x 208 to 608. Its band area (label strip 16, then
    // 3 pixels, down to 3 above the bottom) is rows 170 + 21 on V1 and 222 + 21 on A1.
    struct Row {
        const char* what;
        ClipKind kind;
        EffectType type;
        double lo, hi, value;
        std::vector<Keyframe> keys;  // clip-relative frames
        double areaTop;
    };
    // The falling, level and rising cases cover both interpolation between keys and the held value
    // before the first and after the last. Volume also has a range that does not start at 0.
    const std::vector<Row> rows = {
        {"Opacity keyframes from 100 to 20",
         ClipKind::video,
         EffectType::opacity,
         0,
         100,
         100,
         {{10, 100}, {80, 20}},
         170},
        {"a level Opacity of 50", ClipKind::video, EffectType::opacity, 0, 100, 50, {}, 170},
        {"Volume keyframes from -30 to +6 dB",
         ClipKind::audio,
         EffectType::volume,
         -60,
         15,
         0,
         {{10, -30}, {80, 6}},
         222},
    };
    for (const Row& r : rows) {
        Clip c = clip(1, r.kind, 10, 100);
        c.media = 0;
        c.name = "";
        c.effects = {Effect::make(r.type)};
        Param& p = c.effects[0].params[0];
        p.value = r.value;
        p.keys = r.keys;
        Sequence& s = ed->sequence;
        // Both lanes are emptied, because the row before may have put its clip on the other one.
        s.video[0].clips.clear();
        s.audio[0].clips.clear();
        (r.kind == ClipKind::audio ? s.audio[0] : s.video[0]).clips = {c};
        const auto image = paintOf(*panel);
        const morvel::Colour body(shade(r.kind == ClipKind::audio ? 0xff3a9a72 : 0xff9285d6, 0.55f));
        int checked = 0, found = 0;
        for (int x = 212; x < 604; ++x) {
            // Columns within 5 pixels of a keyframe are left out, since the key's own mark covers
            // the line there. A key at clip frame 10 is at 208 + 40 = 248, which drops 244 to 252.
            const bool nearKey = std::any_of(r.keys.begin(), r.keys.end(), [&](const Keyframe& k) {
                return std::abs(x - (208 + 4 * double(k.frame))) < 5;
            });
            if (nearKey)
                continue;
            // From pixel to sequence frame, then to a frame of the clip, which starts at 10: x 250
            // is 20.5, so frame 20 and clip frame 10. The clamp keeps it within the 100 frames.
            const std::int64_t frame = std::clamp<std::int64_t>(std::int64_t(std::floor((x - 168) / 4.0)) - 10, 0, 99);
            // The expected value comes from the parameter itself, so the picture is held to the
            // model's interpolation.
            const double t = std::clamp((p.at(frame) - r.lo) / (r.hi - r.lo), 0.0, 1.0);
            // High values are drawn high. Opacity 50 gives t 0.5 and y 170 + 21 - 10.5 = 180.5;
            // -30 dB gives t 30 / 75 = 0.4 and y 234.6 on A1.
            const double y = r.areaTop + 21 - t * 21;
            const BandColumn c = bandAround(image, x, y, body);
            ++checked;
            // The amount has to fit one line of about 1.2 pixels, so a missing or doubled line
            // fails, and its middle must be within a pixel of the expected height.
            found += c.amount > 0.7 && c.amount < 1.6 && std::abs(c.centre - y) < 1.0;
        }
        // Of the 392 columns the keys take out at most 18, so this catches a skip that has grown
        // too wide and would leave little to check.
        EXPECT_GT(checked, 300) << r.what;
        EXPECT_EQ(found, checked) << r.what << ": " << found << " of " << checked << " columns";
    }
}

TEST_F(Paint, APlayheadMoveRepaintsItsOldAndNewColumnsOnly) {
    ed->playhead = 100;
    host->repainted();  // paints everything once
    // Moved through the editor's setter after the full paint, so the dirty region holds what this
    // one change asked for.
    ed->setPlayhead(110);
    // The old and the new playhead's columns, and the timecode field that shows the frame.
    const std::vector<morvel::Rectangle<int>> allowed = {
        {568 - 7, 34, 16, 500 - 34}, {608 - 7, 34, 16, 500 - 34}, panel->timecode.getBounds()};
    int columns = 0;
    for (const auto& r : host->peer().getDirtyRegion().getRegion()) {
        // Each dirty rectangle has to lie wholly inside one allowed area; one that spans both
        // columns would fail.
        EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(), [&](const auto& a) { return a.contains(r); }))
            << r.x << "," << r.y << " " << r.width << "x" << r.height;
        columns += allowed[0].intersects(r) || allowed[1].intersects(r);
    }
    // Without this an empty dirty region would pass, as the loop above would have nothing to
    // object to.
    EXPECT_GE(columns, 2);
}

TEST_F(Paint, ARazorGuideMoveRepaintsItsOldAndNewColumnsOnly) {
    // The guide stands on whole frames: at zoom 4, x 400 is frame 58 and x 500 frame 83.
    struct Row {
        const char* what;
        std::function<void(widgettest::Host&)> then;
        std::vector<int> columns;  // the guide's columns that must be repainted
    };
    const std::vector<Row> rows = {
        {"along a lane", [](widgettest::Host& h) { h.move(500, 170); }, {400, 500}},
        {"within the same frame", [](widgettest::Host& h) { h.move(401, 170); }, {}},
        {"into the header", [](widgettest::Host& h) { h.move(100, 170); }, {400}},
        {"into the ruler", [](widgettest::Host& h) { h.move(450, 40); }, {400}},
        {"out of the panel", [](widgettest::Host& h) { h.peer().onMouseExit(); }, {400}},
    };
    ed->setTool(Tool::razor);
    ed->setSnapping(false);
    const int top = 58, bottom = 500 - 14;
    for (const Row& r : rows) {
        // Every row starts with the guide at x 400 and then paints, so the region read below comes
        // from the row's own movement.
        host->move(400, 170);
        host->repainted();
        ASSERT_EQ(panel->razorGuideX, 400.0f) << r.what;
        r.then(*host);
        std::vector<bool> seen(r.columns.size(), false);
        for (const auto& d : host->peer().getDirtyRegion().getRegion()) {
            bool allowed = false;
            for (std::size_t i = 0; i < r.columns.size(); ++i)
                if (morvel::Rectangle<int>(r.columns[i] - 1, top, 3, bottom - top).contains(d)) {
                    // Allowed are 3 pixels around a listed column, from the top of the lanes to
                    // the zoom bar. With no columns listed nothing is allowed, which is how the
                    // move within one frame asserts that nothing is repainted.
                    allowed = true;
                    // A rectangle touching only the neighbouring pixels does not count: it must
                    // contain the guide's own column, the right edge being exclusive.
                    seen[i] = seen[i] || (d.getX() <= r.columns[i] && d.getRight() > r.columns[i]);
                }
            EXPECT_TRUE(allowed) << r.what << ": " << d.x << "," << d.y << " " << d.width << "x" << d.height;
        }
        for (std::size_t i = 0; i < r.columns.size(); ++i)
            EXPECT_TRUE(seen[i]) << r.what << ": column " << r.columns[i] << " not repainted";
    }
}

TEST_F(Paint, APlayheadRepaintOfItsColumnsEqualsAWholePaint) {
    // Narrow clips at fractional positions on every lane: the columns' repaint paints the clips
    // that reach into them, and only those, exactly as a whole paint does.
    Sequence& s = ed->sequence;
    std::int32_t id = 1;
    for (auto* tracks : {&s.video, &s.audio})
        for (Track& t : *tracks)
            for (int i = 0; i < 120; ++i) {
                // Lengths run from 3 to 7 frames in steps of 9, so clips never overlap. At zoom
                // 0.77 they are about 2.3 to 5.4 pixels wide, and their edges fall at changing
                // fractions of a pixel.
                t.clips.push_back(clip(id, ClipKind::colour, i * 9, 3 + id % 5));
                t.clips.back().media = 0;
                ++id;
            }
    s.nextId = id;
    ed->sequenceDidChange(true);
    // This zoom and scroll put frame edges between pixels, where a clip reaches into a column only
    // in part and a wrong clip test would show.
    panel->zoom = 0.77;
    panel->scrollX = 3.3;
    ed->playhead = 100;
    host->repainted();
    // The first repaint drew the playhead at 100. This move dirties two places, and the next
    // repaint fills them into the frame kept from before, so a clip left out or a stale line would
    // differ from the whole paint.
    ed->setPlayhead(300);
    ASSERT_TRUE(host->repainted());
    const morvel::Image partial = host->peer().getLastSoftwareFrame();
    const morvel::Image whole = paintOf(*panel);
    ASSERT_EQ(partial.getWidth(), whole.getWidth());
    int differing = 0;
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
            differing += at(partial, x, y) != at(whole, x, y);
    // The match must be exact, with no tolerance. Counting first gives one message instead of one
    // for each differing pixel.
    EXPECT_EQ(differing, 0);
}

TEST_F(Paint, ALiveRecordingShowsOnItsTargetTracks) {
    Editor::ActiveCapture recording;
    recording.startFrame = 10;
    // The indices name the tracks within their own type: video 0 is V1 and audio 1 is A2, so that
    // A1 can serve as the lane that must stay untouched.
    recording.videoTrack = 0;
    recording.audioTrack = 1;
    ed->activeCapture = recording;
    const auto image = paintOf(*panel);
    ed->activeCapture.reset();
    // At least one frame long from x(10) = 208: V1 (151..193) and A2 (249..291), not A1.
    for (const auto& [y, shown] : std::vector<std::pair<int, bool>>{{185, true}, {283, true}, {237, false}}) {
        const morvel::Colour p = image.getPixelAt(209, y);
        // Judged by the balance of red to green and not by an exact colour, read one pixel inside
        // the recording's left edge.
        EXPECT_EQ(p.getRed() > 2 * p.getGreen(), shown) << y;
    }
    EXPECT_EQ(at(image, 208, 185) == 0xffff5a5a || image.getPixelAt(208, 185).getRed() > 0xc0, true);
}

// ---- Goldens ----

std::string differingPixels(const morvel::Image& image, const std::string& name) {
    const std::filesystem::path golden = test::dataDir() / "timeline" / name;
    TempDir dir;
    const std::filesystem::path ours = dir / "ours.png";
    morvel::ImageFileFormat::saveTo(image, morvel::File(ours.string()));
    // With the variable set to a folder, the picture is also saved there under the golden's own
    // name, where it can be looked at or taken as a new golden.
    if (const char* folder = std::getenv("ARDEL_GOLDEN_DUMP"); folder != nullptr && *folder != '\0')
        morvel::ImageFileFormat::saveTo(image, morvel::File(std::string(folder) + "/" + name));
    // ImageMagick counts the pixels that differ by more than the 2% fuzz and writes no difference
    // image. Its exit code is non-zero for any difference, so only the printed count is used.
    return test::run({"compare", "-metric", "AE", "-fuzz", "2%", ours.string(), golden.string(), "null:"}, {}, true)
        .output;
}

void expectNearGolden(const morvel::Image& image, const std::string& name) {
    const std::string out = differingPixels(image, name);
    double count = -1;
    std::istringstream in(out);
    // If ImageMagick could not compare the files, its output does not begin with a number, and the
    // test stops here showing that text.
    ASSERT_TRUE(in >> count) << out;
    // One pixel in a thousand may differ: for a picture of 1200 x 700 that is 840.
    EXPECT_LE(count, 0.001 * image.getWidth() * image.getHeight()) << name << ": " << out;
}

TEST_F(Paint, EmptySequenceGolden) {
    expectNearGolden(paintOf(*panel), "empty.png");
}

Sequence twelveTracks() {
    Sequence s = Sequence::makeDefault();
    s.name = "Twelve";
    for (int i = 0; i < 3; ++i) {
        s.video.push_back(Track{});
        // The added tracks get ids from 20 and 30, apart from each other and below the nextId set
        // at the end.
        s.video.back().id = 20 + i;
        s.audio.push_back(Track{});
        s.audio.back().id = 30 + i;
        s.audio.back().type = TrackType::audio;
    }
    s.video[0].clips = {clip(1, ClipKind::video, 0, 60), clip(2, ClipKind::video, 60, 50),
                        clip(3, ClipKind::video, 130, 40)};
    for (Clip& c : s.video[0].clips)
        c.media = 0;
    // Clip 2 starts at 60, where clip 1 ends, so this transition sits on a cut, while the one on
    // clip 3 runs out into empty track.
    s.video[0].clips[1].tin = {TransitionType::crossDissolve, 16, 0, 0};
    s.video[0].clips[2].tout = {TransitionType::dipToBlack, 12, 0, 0};
    s.video[0].clips[2].effects = {Effect::make(EffectType::opacity), Effect::make(EffectType::gaussianBlur)};
    s.video[1].clips = {clip(4, ClipKind::text, 20, 70)};
    s.video[1].clips[0].text.text = "Title\nsecond line";
    s.video[2].clips = {clip(5, ClipKind::colour, 10, 40), clip(6, ClipKind::shape, 80, 40)};
    s.video[2].clips[1].shape.type = ShapeType::ellipse;
    s.video[3].clips = {clip(7, ClipKind::adjustment, 40, 30, 0, 9)};
    s.video[4].clips = {clip(8, ClipKind::nest, 0, 60)};
    s.video[4].clips[0].angle = 1;
    // Both tracks join the group defined on the next line by its id 3, which is collapsed. Clip 8
    // is on one of them, so the golden also covers a clip inside a collapsed group.
    s.video[4].group = s.video[5].group = 3;
    s.trackGroups = {{3, "Cams", 0xffd06030, true}};
    s.audio[0].clips = {clip(11, ClipKind::audio, 0, 60)};
    s.audio[0].clips[0].media = 0;
    s.audio[0].clips[0].effects = {Effect::make(EffectType::volume)};
    s.audio[1].muted = true;
    s.audio[2].solo = true;
    s.video[2].locked = true;
    s.video[1].height = 70;
    s.video[1].name = "Titles";
    s.markers = {{30, "A", 0xff3cb371, 0, ""}, {100, "B", 0xffff4040, 20, ""}};
    s.captions = {{0, 40, "Hello\nthere"}, {60, 100, "World"}};
    s.in = 20;
    s.out = 150;
    s.nextId = 100;
    return s;
}

TEST_F(Paint, TwelveTracksGolden) {
    ed->sequence = twelveTracks();
    ed->sequenceDidChange(true);
    ed->select({2}, false);
    ed->playhead = 75;
    panel->setSize(1200, 700);
    panel->refreshSequenceBox();
    expectNearGolden(paintOf(*panel), "twelve-tracks.png");
}

TEST_F(Paint, DropPreviewAndMarqueeGolden) {
    // The drop and the marquee are set as plain state, without a gesture, so the golden depends on
    // painting alone. The two drop rectangles have the rows of a clip on V1 and on A1.
    panel->dropPreviewShown = true;
    panel->dropRect = {300, 151, 160, 43};
    panel->dropRect2 = {300, 203, 160, 43};
    panel->dropLabel = "clip.mov";
    // The marquee's rectangle alone is not enough; the drag mode says that one is being drawn.
    panel->dragMode = ardel::timeline::marquee;
    panel->marquee = {500, 120, 200, 150};
    expectNearGolden(paintOf(*panel), "drop-marquee.png");
}

// ---- Waveform ----

struct WaveRow {
    const char* what;
    std::vector<std::string> synth;
    bool reversed;
    double zoom;
};

TEST_F(Paint, WaveformColumnsMatchThePeaksOfTheFile) {
    ASSERT_TRUE(haveProgram("sox"));
    TempDir dir;
    const std::vector<WaveRow> rows = {
        {"sine, forward", {"synth", "2", "sine", "440", "vol", "0.5"}, false, 4},
        {"sine, reversed", {"synth", "2", "sine", "440", "vol", "0.5"}, true, 4},
        // Three peak blocks a column, under a 20 Hz tremolo: a reversed clip that read one
        // block a column would lose most of its peaks.
        {"tremolo, reversed, zoomed out", {"synth", "2", "sine", "440", "tremolo", "20", "100"}, true, 2},
    };
    for (const WaveRow& r : rows) {
        // Names each file after direction and zoom, giving f4, r4 and r2, so no row reuses the
        // file of another. A new row with the same pair would overwrite one.
        const std::string wav =
            (dir / (std::string(r.reversed ? "r" : "f") + std::to_string(int(r.zoom)) + ".wav")).string();
        std::vector<std::string> args = {"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav};
        // sox reads its effects after the output file, so the synth arguments must come last.
        args.insert(args.end(), r.synth.begin(), r.synth.end());
        ASSERT_EQ(run(args).exitCode, 0) << r.what;
        morvel::String error;
        const std::int32_t id = ed->mediaPool.importFile(wav, error);
        ASSERT_GT(id, 0) << error.toStdString();
        // The audio has to be there before painting; otherwise the picture might be taken without
        // a waveform.
        ed->mediaPool.waitForAudio(id, nullptr);
        ASSERT_TRUE(ed->mediaPool.audio(id));

        Clip c = clip(1, ClipKind::audio, 0, 60);
        c.media = id;
        // For a reversed clip the source position starts at the end, 2.0 s, and runs back. The 60
        // frames last 2 seconds at 30 fps, so either way the whole file is shown at normal speed.
        c.in = r.reversed ? 2.0 : 0.0;
        c.srcLen = 2.0;
        c.reversed = r.reversed;
        ed->sequence.audio[0].clips = {c};
        panel->zoom = r.zoom;
        const auto image = paintOf(*panel);
        // A1: rect y 203, height 43; label strip 16; content 219 + 27.
        const double centre = 219 + 27 / 2.0, half = 27 * 0.45;
        const int x1 = int(168 + 60 * r.zoom);
        const auto expected =
            runPythonScript("app/timeline/waveform_columns.py",
                            {wav, std::to_string(r.zoom), "0", "30", "0", std::to_string(c.in), r.reversed ? "1" : "0",
                             "168", std::to_string(x1), std::to_string(centre), std::to_string(half)});
        ASSERT_EQ(expected.exitCode, 0) << expected.output;
        const std::uint32_t wave = morvel::Colour(0xff3a9a72).brighter(0.35f).getARGB();
        std::istringstream lines(expected.output);
        int px = 0, checked = 0;
        double top = 0, bottom = 0;
        while (lines >> px >> top >> bottom) {
            if (px <= 170 || px >= x1 - 2)
                continue;  // the outline covers the clip's edges
            // Stays -1 when no wave colour is found, which is far from any expected row, so a
            // blank column fails instead of being passed over.
            int first = -1, last = -1;
            for (int y = 219; y < 246; ++y) {
                const auto p = image.getPixelAt(px, y);
                const auto w = morvel::Colour(wave);
                // The tolerance of 30 lets softened edge pixels count as wave while the clip's
                // darker body does not.
                if (std::abs(p.getGreen() - w.getGreen()) < 30 && std::abs(p.getRed() - w.getRed()) < 30) {
                    if (first < 0)
                        first = y;
                    // One past the last row found, because the script's bottom is an edge and not
                    // a row number.
                    last = y + 1;
                }
            }
            EXPECT_NEAR(first, top, 1.0) << r.what << " column " << px;
            EXPECT_NEAR(last, bottom, 1.0) << r.what << " column " << px;
            ++checked;
        }
        // Guards against a script that prints few or no columns. The narrowest clip, 120 pixels at
        // zoom 2, still has 115 columns between the skipped edges.
        EXPECT_GT(checked, 50) << r.what;
    }
}

}  // namespace
}  // namespace ardel::test::timeline
