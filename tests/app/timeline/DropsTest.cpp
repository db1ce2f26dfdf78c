// Drops on the lanes: the preview each internal drag shows and the step its drop records, on
// movies, a sound and a picture made by ffmpeg and sox; files through the file-drop calls; one
// drag through a real drag container.
#include <fmt/format.h>

#include "app/dialogs/ImportErrorView.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/app/timeline/TimelineTestSupport.h"

namespace ardel::test::timeline {
namespace {

using editor::MediaFixtures;
using morvel::Var;

// makeDefault without A3 at zoom 4, 1000 x 500: V3 58..103, V2 104..149, V1 150..195, A1
// 202..247, A2 248..293. Frame f is at x = 168 + 4 f.
constexpr int kV3 = 80, kV2 = 126, kV1 = 172, kA1 = 224;
// Preview rectangles sit one pixel inside their lane: V3's begins at 59 where the lane begins at
// 58, and 43 pixels of height end it at 102. A change of track height or of the top bar moves
// these and the pointer rows above together.
constexpr float kV3Top = 59, kV2Top = 105, kV1Top = 151, kA1Top = 203, kA2Top = 249, kBand = 43;
constexpr int xOfFrame(int f) {
    return 168 + 4 * f;
}

// Import reports are found through the open native windows, since the drop calls hand none back. A
// dialog with other content, or with none, counts as 0 because the inner cast then gives null.
int countImportReports() {
    int n = 0;
    for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
        if (auto* w = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
            n += dynamic_cast<ImportErrorView*>(w->getContentComponent()) != nullptr ? 1 : 0;
    return n;
}

class Drops : public PanelTest {
protected:
    void SetUp() override {
        // The media files are needed by the tests themselves, so the check comes before the panel
        // is set up; a skip here returns at once and keeps the test body from running.
        if (!MediaFixtures::get().ok)
            GTEST_SKIP() << "ffmpeg or sox missing";
        PanelTest::SetUp();
    }
    void TearDown() override {
        // The modifier state is static and would carry a held key into the next test.
        morvel::ModifierKeys::currentModifiers = {};
        // Deleting a window takes its peer out of the list, so the walk runs from the back: the
        // indices still to visit stay valid. Dialogs left open here would also be counted by the
        // next test's countImportReports().
        for (int i = morvel::ComponentPeer::getNumPeers(); i-- > 0;)
            if (auto* w = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
                delete w;
        PanelTest::TearDown();
    }
    // Two clips on V2 (0..100 and 100..200) and one far along V3 keep the sequence at 30 fps.
    Sequence start() const override {
        Sequence s = Sequence::makeDefault();
        // Without A3 there are two audio lanes for three video lanes, which is what lets a drop on
        // V3 show that its sound falls back to A2.
        s.audio.pop_back();
        s.video[1].clips = {clip(20, ClipKind::video, 0, 100), clip(21, ClipKind::video, 100, 100)};
        s.video[2].clips = {clip(22, ClipKind::video, 2000, 20)};
        // Ids given out by the editor start above the fixed ones (20, 21, 22), so the tests can
        // look those clips up by number after a drop.
        s.nextId = 100;
        return s;
    }
    static morvel::String file(const std::string& name) { return editor::text(MediaFixtures::get().file(name)); }
    // Imports one fixture file and finds its pool id by path. A file that fails to import marks
    // the test as failed but does not stop it; the id is then 0 unless the pool holds that path.
    std::int32_t import(const std::string& name) {
        EXPECT_TRUE(ed->importFiles({file(name)}).empty()) << name;
        for (const MediaInfo& item : ed->mediaPool.all())
            if (item.path == file(name))
                return item.id;
        return 0;
    }
    static Var media(std::int32_t id) { return Var::object({{"type", "media"}, {"id", std::int64_t(id)}}); }
    static Var named(const char* type, const char* name) { return Var::object({{"type", type}, {"name", name}}); }
    // The drag's keys are those of its mouse event.
    static morvel::DragAndDropTarget::SourceDetails at(const Var& d, int x, int y, morvel::Modifiers m = {}) {
        // Stands in for the drag container: the panel gets the same details it would receive from
        // a real drag, with the position in its own coordinates and the keys carried in the
        // details rather than read from the keyboard.
        morvel::DragAndDropTarget::SourceDetails details;
        details.description = d;
        details.localPosition = {x, y};
        details.mods = morvel::ModifierKeys(m.toFlags());
        return details;
    }
    void moveTo(const Var& d, int x, int y, morvel::Modifiers m = {}) { panel->itemDragMove(at(d, x, y, m)); }
    void dropAt(const Var& d, int x, int y, morvel::Modifiers m = {}) { panel->itemDropped(at(d, x, y, m)); }
    // Reads the editor's current sequence, and at() throws on a track index that does not exist
    // instead of reading past the end.
    std::vector<std::int32_t> idsOn(TrackType type, int index) const {
        std::vector<std::int32_t> out;
        for (const Clip& c : ed->sequence.tracks(type).at(std::size_t(index)).clips)
            out.push_back(c.id);
        return out;
    }
};

TEST_F(Drops, PreviewShowsWhereEachDragWouldLand) {
    const std::int32_t ten = import("ten.mp4"), four = import("four.mp4"), tone = import("tone.wav"),
                       still = import("still.png");
    ed->interpretFootage(four, 50.0);  // played at twice its native 25 fps
    // The out point of 50 s lies beyond the 10 s movie. The preview has to stop at the movie's
    // end: 10 - 2 = 8 s, 240 frames, 960 pixels.
    const std::int32_t late = ed->makeSubclip(ten, 2.0, 50.0, "late");
    Sequence other = Sequence::makeDefault();
    other.id = 7;
    other.name = "Other";
    // A rate different from the 30 fps of the open sequence makes the conversion visible: 50
    // frames at 25 fps are 2 s, so 60 frames here and 240 pixels. Taking the 50 frames as they are
    // would give 200.
    other.fps = 25.0;
    other.video[0].clips = {clip(1, ClipKind::video, 0, 50)};
    ed->sequences.push_back(other);
    // The imports, the subclip and the added sequence are preparation; clearing here lets the
    // empty history at the end prove that previews alone record nothing.
    ed->clearHistory();
    const Sequence before = ed->sequence;

    // One pointer position and what the panel should show for it. x0, width and the two tops are
    // in panel pixels; for a refused drag they are not compared.
    struct Row {
        const char* what;
        Var description;
        int x, y;
        morvel::Modifiers held;
        bool shown;
        float x0, width, top, top2;  // top2 0: no second rectangle
        std::string label;
    };
    const std::string blur = "Gaussian Blur", dissolve = "Cross Dissolve";
    // Widths are seconds times 30 fps times 4 pixels. The 10 s movie gives 300 frames and 1200
    // pixels, and frame 100 is at 168 + 400 = 568. The 4 s movie read at double rate lasts 2 s, so
    // 240; the still's 600 pixels are 5 s. Clip 20 spans 168 to 568 with its middle at 368. A
    // transition is 30 frames, 120 pixels, so at the clip's end it begins at 568 - 120 = 448.
    const std::vector<Row> rows = {
        {"10 s at 25 fps into 30 fps, V1: picture and its sound on A1",
         media(ten),
         xOfFrame(100),
         kV1,
         {},
         true,
         568,
         1200,
         kV1Top,
         kA1Top,
         "ten.mp4"},
        {"on V3 with two audio tracks: A2",
         media(ten),
         xOfFrame(100),
         kV3,
         {},
         true,
         568,
         1200,
         kV3Top,
         kA2Top,
         "ten.mp4"},
        {"on A1: V1 and A1", media(ten), xOfFrame(100), kA1, {}, true, 568, 1200, kV1Top, kA1Top, "ten.mp4"},
        {"Command inserts", media(ten), xOfFrame(100), kV1, ctrlKey(), true, 568, 1200, kV1Top, kA1Top,
         "Insert: ten.mp4"},
        {"interpreted at twice its rate",
         media(four),
         xOfFrame(100),
         kV1,
         {},
         true,
         568,
         240,
         kV1Top,
         kA1Top,
         "four.mp4"},
        {"a subclip out past the end stops at the duration",
         media(late),
         xOfFrame(100),
         kV1,
         {},
         true,
         568,
         960,
         kV1Top,
         kA1Top,
         "ten.mp4"},
        {"a sound on a video lane goes to the audio lane",
         media(tone),
         xOfFrame(100),
         kV1,
         {},
         true,
         568,
         240,
         kA1Top,
         0,
         "tone.wav"},
        {"a still lasts the still length",
         media(still),
         xOfFrame(100),
         kV2,
         {},
         true,
         568,
         600,
         kV2Top,
         0,
         "still.png"},
        {"frame 0 at most: left of the lanes' start",
         media(still),
         100,
         kV2,
         {},
         true,
         168,
         600,
         kV2Top,
         0,
         "still.png"},
        {"another sequence, in this one's frames",
         Var::object({{"type", "sequence"}, {"id", std::int64_t(7)}}),
         xOfFrame(300),
         kV1,
         {},
         true,
         xOfFrame(300),
         240,
         kV1Top,
         0,
         "Other"},
        {"an effect spans the clip", named("effect", blur.c_str()), 300, kV2, {}, true, 168, 400, kV2Top, 0, blur},
        {"a transition right of the middle sits at the end",
         named("transition", dissolve.c_str()),
         500,
         kV2,
         {},
         true,
         448,
         120,
         kV2Top,
         0,
         dissolve},
        {"left of the middle, at the start",
         named("transition", dissolve.c_str()),
         300,
         kV2,
         {},
         true,
         168,
         120,
         kV2Top,
         0,
         dissolve},
        {"exactly on the middle, at the start",
         named("transition", dissolve.c_str()),
         368,
         kV2,
         {},
         true,
         168,
         120,
         kV2Top,
         0,
         dissolve},
        {"the sequence itself",
         Var::object({{"type", "sequence"}, {"id", std::int64_t(ed->sequence.id)}}),
         568,
         kV1,
         {},
         false,
         0,
         0,
         0,
         0,
         ""},
        {"a media id without media", media(999), 568, kV1, {}, false, 0, 0, 0, 0, ""},
        {"above the lanes", media(ten), 568, 40, {}, false, 0, 0, 0, 0, ""},
        {"an effect over no clip", named("effect", blur.c_str()), 900, kV1, {}, false, 0, 0, 0, 0, ""},
    };
    // The rows share one panel and nothing is reset between them, so a refused drag also has to
    // clear the preview that an accepted one before it left behind.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        moveTo(r.description, r.x, r.y, r.held);
        ASSERT_EQ(panel->dropPreviewShown, r.shown);
        if (!r.shown) {
            // Nothing further is compared for a refused drag, but its rectangle must be empty as
            // well as hidden.
            EXPECT_TRUE(panel->dropRect.isEmpty());
            continue;
        }
        EXPECT_FLOAT_EQ(panel->dropRect.x, r.x0);
        EXPECT_FLOAT_EQ(panel->dropRect.width, r.width);
        EXPECT_FLOAT_EQ(panel->dropRect.y, r.top);
        EXPECT_FLOAT_EQ(panel->dropRect.height, kBand);
        EXPECT_FLOAT_EQ(panel->dropRect2.y, r.top2);
        // Picture and sound share one time range, so the second rectangle is as wide as the first;
        // with top2 at 0 it must have no width at all.
        EXPECT_FLOAT_EQ(panel->dropRect2.width, r.top2 > 0 ? r.width : 0.0f);
        EXPECT_EQ(panel->dropLabel.toStdString(), r.label);
    }
    panel->itemDragExit(at(media(ten), 0, 0));
    EXPECT_FALSE(panel->dropPreviewShown);
    EXPECT_EQ(ed->sequence, before);
    EXPECT_TRUE(history().empty());
}

TEST_F(Drops, EachDropIsTheStepItsPreviewNamedAndUndoes) {
    const std::int32_t ten = import("ten.mp4"), four = import("four.mp4");
    Sequence other = Sequence::makeDefault();
    other.id = 7;
    other.name = "Other";
    other.video[0].clips = {clip(1, ClipKind::video, 0, 60)};
    ed->sequences.push_back(other);
    // Taken after the imports and the added sequence, this is the state that the rows start from
    // and that their undos must return to.
    const Sequence base = ed->sequence;

    // steps holds the history names a drop should leave, oldest first, and its size is also the
    // number of undos needed to take the drop back. selection is the set of clips selected before
    // the drag; empty means none.
    struct Row {
        const char* what;
        Var description;
        int x, y;
        morvel::Modifiers held;
        std::vector<std::int32_t> selection;
        std::vector<std::string> steps;
        std::function<void(const Sequence&)> check;
    };
    const Var blur = named("effect", "Gaussian Blur"), dissolve = named("transition", "Cross Dissolve");
    const auto effectsOf = [](const Sequence& s, std::int32_t id) { return s.clip(id)->effects.size(); };
    // Clips may carry effects from the start, so the checks compare with this count instead of
    // assuming zero.
    const std::size_t plain = base.clip(20)->effects.size();
    // The checks are given the sequence right after the drop, before any undo. Pointer x 300 is
    // frame 33, left of clip 20's middle; 500 is frame 83, right of it; 368 is frame 50, the
    // middle itself, which counts as the start.
    const std::vector<Row> rows = {
        {"media overwrites at the pointer's frame",
         media(ten),
         xOfFrame(100),
         kV1,
         {},
         {},
         {"Overwrite"},
         [&](const Sequence& s) {
             // The sizes are asserted before the clips are indexed. A failed ASSERT leaves this
             // lambda only, so the loop still undoes the drop and goes on to the next row.
             ASSERT_EQ(idsOn(TrackType::video, 0).size(), 1u);
             ASSERT_EQ(idsOn(TrackType::audio, 0).size(), 1u);
             EXPECT_EQ(s.video[0].clips[0].start, 100);
             // 10 s of movie at the sequence's 30 fps, not the 250 frames it has at its own 25.
             EXPECT_EQ(s.video[0].clips[0].dur, 300);
             EXPECT_EQ(s.video[0].clips[0].media, ten);
             // The common link value is what ties the picture to its sound as one pair.
             EXPECT_EQ(s.video[0].clips[0].link, s.audio[0].clips[0].link);
         }},
        {"Command inserts and pushes V2 on",
         media(ten),
         xOfFrame(50),
         kV2,
         ctrlKey(),
         {},
         {"Insert"},
         [&](const Sequence& s) { EXPECT_EQ(s.clip(21)->start, 100 + 300); }},
        {"Option over a clip replaces its media",
         media(four),
         300,
         kV2,
         optionKey(),
         {},
         {"Replace With Clip"},
         [&](const Sequence& s) {
             // Replacing changes the media and keeps the clip's place: start and length stay those
             // of clip 20, although the 4 s movie would fill 120 frames.
             EXPECT_EQ(s.clip(20)->media, four);
             EXPECT_EQ(s.clip(20)->start, 0);
             EXPECT_EQ(s.clip(20)->dur, 100);
         }},
        {"Option over empty space places it",
         media(four),
         xOfFrame(150),
         kV1,
         optionKey(),
         {},
         {"Overwrite"},
         [&](const Sequence& s) { EXPECT_EQ(s.video[0].clips.at(0).start, 150); }},
        {"a sequence becomes a nest clip",
         Var::object({{"type", "sequence"}, {"id", std::int64_t(7)}}),
         xOfFrame(300),
         kV1,
         {},
         {},
         {"Overwrite Sequence"},
         [&](const Sequence& s) {
             ASSERT_EQ(s.video[0].clips.size(), 1u);
             EXPECT_EQ(s.video[0].clips[0].kind, ClipKind::nest);
             EXPECT_EQ(s.video[0].clips[0].start, 300);
         }},
        {"an effect on an unselected clip: that clip",
         blur,
         300,
         kV2,
         {},
         {22},
         {"Add Gaussian Blur"},
         [&](const Sequence& s) {
             // The selected clip 22 stays as it was: a drop on a clip outside the selection goes
             // to the clip under the pointer and ignores the selection.
             EXPECT_EQ(effectsOf(s, 20), plain + 1);
             EXPECT_EQ(effectsOf(s, 22), plain);
         }},
        {"an effect on a clip of a three-clip selection: all three",
         blur,
         300,
         kV2,
         {},
         {20, 21, 22},
         {"Add Gaussian Blur", "Add Gaussian Blur", "Add Gaussian Blur"},
         [&](const Sequence& s) {
             // Here the clip under the pointer belongs to the selection, so the drop reaches all
             // of it. The history holds one step per clip, which is why this row is undone three
             // times.
             for (const std::int32_t id : {20, 21, 22})
                 EXPECT_EQ(effectsOf(s, id), plain + 1) << id;
         }},
        {"a transition right of the middle goes to the end",
         dissolve,
         500,
         kV2,
         {},
         {},
         {"Apply Cross Dissolve"},
         [&](const Sequence& s) {
             // The cut 20|21 holds it as the next clip's start transition.
             EXPECT_TRUE(s.clip(21)->tin.exists());
             // Clips 20 and 21 meet at frame 100, so the end of one is the start of the other. The
             // transition is stored once, on clip 21, and looking for it as an end transition of
             // clip 20 would miss it.
             EXPECT_FALSE(s.clip(20)->tin.exists());
         }},
        {"on the middle it goes to the start",
         dissolve,
         368,
         kV2,
         {},
         {},
         {"Apply Cross Dissolve"},
         [&](const Sequence& s) {
             EXPECT_TRUE(s.clip(20)->tin.exists());
             EXPECT_FALSE(s.clip(21)->tin.exists());
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The order matters: the sequence is put back and announced before clips in it are
        // selected, and the history is cleared last so that it holds the drop's own steps and
        // nothing of this preparation.
        ed->sequence = base;
        ed->sequenceDidChange(true);
        ed->clearSelection();
        if (!r.selection.empty())
            ed->select(r.selection, false);
        ed->clearHistory();
        // A move comes before the drop, as in a real drag, so the check after the drop also shows
        // that the preview is taken down.
        moveTo(r.description, r.x, r.y, r.held);
        dropAt(r.description, r.x, r.y, r.held);
        EXPECT_FALSE(panel->dropPreviewShown);
        EXPECT_EQ(history(), r.steps);
        r.check(ed->sequence);
        // Going back as many times as there were steps must reach the base exactly; a step missing
        // from the history or one that restores too little shows in the comparison.
        for (std::size_t i = 0; i < r.steps.size(); ++i)
            ed->undo();
        EXPECT_EQ(ed->sequence, base);
    }
}

// The source monitor's description names its open item; the drop takes the marked range.
TEST_F(Drops, TheSourceMonitorsItemDropsWithItsMarks) {
    const std::int32_t ten = import("ten.mp4");
    ed->openInSource(ten);
    // Marks at 2 s and 5 s leave 3 s of the 10 s movie. If the drop ignored them, the preview
    // would be 1200 pixels wide instead of 360.
    ed->setSourcePosition(2.0);
    ed->markSourceIn();
    ed->setSourcePosition(5.0);
    ed->markSourceOut();
    ed->clearHistory();
    const Sequence before = ed->sequence;
    // The id alone would mean the whole item, as in the other tests; fromSource is the one
    // difference that brings the marks in.
    const Var fromSource = Var::object({{"type", "media"}, {"id", std::int64_t(ten)}, {"fromSource", true}});
    moveTo(fromSource, xOfFrame(100), kV1);
    ASSERT_TRUE(panel->dropPreviewShown);
    EXPECT_FLOAT_EQ(panel->dropRect.width, 90 * 4);  // 3 s at 30 fps
    dropAt(fromSource, xOfFrame(100), kV1);
    EXPECT_EQ(history(), std::vector<std::string>{"Overwrite"});
    ASSERT_EQ(ed->sequence.video[0].clips.size(), 1u);
    EXPECT_EQ(ed->sequence.video[0].clips[0].start, 100);
    EXPECT_EQ(ed->sequence.video[0].clips[0].dur, 90);
    // The clip's in point is in seconds of the media, while start and dur are frames of the
    // sequence.
    EXPECT_EQ(ed->sequence.video[0].clips[0].in, 2.0);
    ed->undo();
    EXPECT_EQ(ed->sequence, before);
}

TEST_F(Drops, RefusedDropsLeaveTheProjectAsItWas) {
    const std::int32_t ten = import("ten.mp4");
    // A copy with its tracks locked, put in for the row that needs it; the editor's own sequence
    // stays unlocked until then.
    Sequence locked = ed->sequence;
    for (Track& t : locked.video)
        t.locked = true;
    for (Track& t : locked.audio)
        t.locked = true;
    struct Row {
        const char* what;
        Var description;
        int x, y;
        bool lockAll;
    };
    // The last row repeats a drop that succeeds on unlocked tracks, so the locks are the reason it
    // is refused. Heights 40 and 490 lie outside the lanes, above and below them.
    const std::vector<Row> rows = {
        {"the sequence on itself", Var::object({{"type", "sequence"}, {"id", std::int64_t(ed->sequence.id)}}), 568, kV1,
         false},
        {"a media id without media", media(999), 568, kV1, false},
        {"no id at all", Var::object({{"type", "media"}}), 568, kV1, false},
        {"an effect name without a definition", named("effect", "No Such Effect"), 300, kV2, false},
        {"a transition over no clip", named("transition", "Cross Dissolve"), 900, kV1, false},
        {"media above the lanes", media(ten), 568, 40, false},
        {"media on the zoom bar", media(ten), 568, 490, false},
        {"media on locked tracks", media(ten), 568, kV1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Sequence before = r.lockAll ? locked : start();
        ed->sequence = before;
        ed->sequenceDidChange(true);
        ed->clearHistory();
        // No move comes first: the drop has to refuse by itself and may not lean on a preview
        // having been turned down.
        dropAt(r.description, r.x, r.y);
        EXPECT_EQ(ed->sequence, before);
        EXPECT_TRUE(history().empty());
    }
    // A description of another type is refused before any preview.
    const Var tab = Var::object({{"type", "panelTab"}, {"index", std::int64_t(1)}});
    EXPECT_FALSE(panel->isInterestedInDragSource(at(tab, 568, kV1)));
    // Interest depends on the type alone. These descriptions have no id or name, and whether the
    // drop can be done is settled later, by its content and position.
    for (const char* type : {"media", "sequence", "effect", "transition"})
        EXPECT_TRUE(panel->isInterestedInDragSource(at(Var::object({{"type", type}}), 0, 0))) << type;
}

// Over a locked lane every kind of drag shows why it is not taken there, and its drop leaves
// the project (and, for files, the media) as it was.
TEST_F(Drops, ALockedLaneTakesNoDropAndItsPreviewSaysWhy) {
    const std::int32_t ten = import("ten.mp4");
    // Locking V2 alone keeps the other lanes open, so a refusal here comes from the lane under the
    // pointer.
    Sequence s = start();
    s.video[1].locked = true;  // V2, under clips 20 and 21
    ed->sequence = s;
    ed->sequenceDidChange(true);
    ed->clearHistory();
    const std::size_t items = ed->mediaPool.all().size();
    const int x = xOfFrame(50);
    for (const Var& d : {media(ten), named("effect", "Gaussian Blur"), named("transition", "Cross Dissolve")}) {
        SCOPED_TRACE(d["type"].toString().toStdString());
        // The held key chooses between overwrite, insert and replace, and the lock has to win over
        // all three.
        for (const morvel::Modifiers m : {morvel::Modifiers{}, ctrlKey(), optionKey()}) {
            moveTo(d, x, kV2, m);
            EXPECT_TRUE(panel->dropPreviewShown);
            // The preview stays visible on purpose, with the reason as its label, unlike the
            // refused drags elsewhere that show nothing.
            EXPECT_EQ(panel->dropLabel.toStdString(), "V2 is locked");
            dropAt(d, x, kV2, m);
            EXPECT_EQ(ed->sequence, s);
            EXPECT_TRUE(history().empty());
        }
    }
    panel->fileDragMove({file("four.mp4")}, x, kV2);
    EXPECT_TRUE(panel->dropPreviewShown);
    EXPECT_EQ(panel->dropLabel.toStdString(), "V2 is locked");
    panel->filesDropped({file("four.mp4")}, x, kV2);
    EXPECT_FALSE(panel->dropPreviewShown);
    // Files refused by a locked lane are not imported either. Above the lanes it is different:
    // there they enter the pool and are just not placed.
    EXPECT_EQ(ed->mediaPool.all().size(), items);
    EXPECT_EQ(ed->sequence, s);
    EXPECT_TRUE(history().empty());
}

TEST_F(Drops, FilesLieEndToEndAndFailuresAreReportedOnce) {
    panel->fileDragMove({file("ten.mp4")}, 100, kV1);
    ASSERT_TRUE(panel->dropPreviewShown);
    // A file drag does not show the movie's length: the rectangle is 120 pixels wide where the
    // same movie dragged from the pool gives 1200. Pointer x 100 is left of the lanes, so the
    // rectangle starts at frame 0, x 168.
    EXPECT_EQ(panel->dropRect, morvel::Rectangle<float>(168, kV1Top, 120, kBand));
    EXPECT_EQ(panel->dropLabel.toStdString(), "Import");
    panel->fileDragMove({file("ten.mp4")}, 100, 40);
    EXPECT_FALSE(panel->dropPreviewShown);
    panel->fileDragMove({file("ten.mp4")}, 600, kV1);
    panel->fileDragExit({file("ten.mp4")});
    EXPECT_FALSE(panel->dropPreviewShown);

    // Three movies and a text file at frame 100 on V1: end to end, the text reported.
    panel->filesDropped({file("ten.mp4"), file("notes.txt"), file("four.mp4"), file("hd24.mp4")}, xOfFrame(100), kV1);
    const auto& clips = ed->sequence.video[0].clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].start, 100);
    // The text file stood between these two movies and must leave no gap: the first runs from 100
    // to 400, so the second starts at 400 and the third at 520.
    EXPECT_EQ(clips[1].start, clips[0].end());
    EXPECT_EQ(clips[2].start, clips[1].end());
    EXPECT_EQ(history(), (std::vector<std::string>{"Overwrite", "Overwrite", "Overwrite"}));
    EXPECT_EQ(ed->importFailures().size(), 1u);
    EXPECT_EQ(countImportReports(), 1);
    // The three placements are separate steps, one undo for each; the failed file added none.
    for (int i = 0; i < 3; ++i)
        ed->undo();
    EXPECT_EQ(ed->sequence, start());
}

TEST_F(Drops, FilesAboveTheLanesAreImportedButNotPlaced) {
    panel->filesDropped({file("four.mp4")}, xOfFrame(100), 40);
    EXPECT_EQ(ed->mediaPool.all().size(), 1u);
    EXPECT_EQ(ed->sequence, start());
    // The import itself is not a step in the history, so nothing is there to undo although the
    // pool has grown.
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(countImportReports(), 0);
}

TEST_F(Drops, AThousandUnreadableFilesAreOneReport) {
    std::vector<morvel::String> files;
    for (int i = 0; i < 1000; ++i)
        files.push_back(morvel::String(fmt::format("/nonexistent/clip{}.mp4", i)));
    // Failures are gathered over the whole drop and shown together. A report for each file would
    // open 1,000 windows.
    panel->filesDropped(files, xOfFrame(100), kV1);
    EXPECT_EQ(ed->importFailures().size(), 1000u);
    EXPECT_EQ(countImportReports(), 1);
    EXPECT_EQ(ed->sequence, start());
    EXPECT_TRUE(history().empty());
}

// A refused placement must not move the next file past a clip the user had selected.
TEST_F(Drops, AFileThatIsNotPlacedKeepsTheDropFrameForTheNext) {
    Sequence s = start();
    s.video[0].locked = true;
    ed->sequence = s;
    ed->sequenceDidChange(true);
    // The selection is the trap: if the frame for the next file came from the end of the selected
    // clip after a refused placement, the sound would land at 2020 instead of 100.
    ed->select({22}, false);  // ends at 2020
    ed->clearHistory();
    // Dropped on A1: the still has no part for an unlocked track; the sound after it goes to A1
    // at the drop frame.
    panel->filesDropped({file("still.png"), file("tone.wav")}, xOfFrame(100), kA1);
    // The still's lane for a drop on A1 is V1, which is locked, so it goes nowhere, while A1 is
    // open and takes the sound.
    EXPECT_TRUE(ed->sequence.video[0].clips.empty());
    ASSERT_EQ(ed->sequence.audio[0].clips.size(), 1u);
    EXPECT_EQ(ed->sequence.audio[0].clips[0].start, 100);
}

// The drag container's own path: the move shows the preview, the release drops, and the
// hover clears a preview no running drag holds.
TEST_F(Drops, ADragThroughTheContainerDropsWhereItsPreviewWas) {
    // The container must be a component that holds both the drag's source and the panel, so the
    // test builds one in place of the host's direct parentage.
    struct Window : morvel::Component, morvel::DragAndDropContainer {};
    Window window;
    morvel::Component source;
    const std::int32_t four = import("four.mp4");
    // The panel belongs to the fixture; here it only changes parent, from the host to this window.
    host->removeChildComponent(panel.get());
    window.setBounds(0, 0, width(), height());
    source.setBounds(0, 0, 150, 30);  // over the top bar, in front of the panel
    window.addAndMakeVisible(*panel);
    // Added after the panel, the source lies in front of it, so the press at 20, 20 hits the
    // source and not the panel's top bar.
    window.addAndMakeVisible(source);
    host->addAndMakeVisible(window);
    ed->clearHistory();

    host->press(20, 20, morvel::MouseButton::left);
    window.startDragging(media(four), &source);
    // From here the host's mouse events drive the drag and the panel is not called directly, so
    // finding the target and turning positions into panel coordinates are tested too. Frame 150 is
    // at x 768.
    host->move(xOfFrame(150), kV1, {});
    EXPECT_TRUE(panel->dropPreviewShown);
    EXPECT_FLOAT_EQ(panel->dropRect.x, float(xOfFrame(150)));
    host->release(xOfFrame(150), kV1, morvel::MouseButton::left, {});
    // Pending messages are run first so that the end of the drag is complete before its results
    // are read.
    guitest::drainMessages();
    EXPECT_FALSE(window.isDragAndDropActive());
    EXPECT_EQ(history(), std::vector<std::string>{"Overwrite"});
    ASSERT_EQ(ed->sequence.video[0].clips.size(), 1u);
    EXPECT_EQ(ed->sequence.video[0].clips[0].start, 150);

    // Set by hand with no drag active, which is the state a missed exit call would leave; a plain
    // mouse move must notice and clear it.
    panel->dropPreviewShown = true;  // left behind by a drag that ended elsewhere
    host->move(600, kV1, {});
    EXPECT_FALSE(panel->dropPreviewShown);
    // The window is local and goes away before the fixture's panel does, so the panel is taken out
    // while both still exist.
    window.removeChildComponent(panel.get());
}

}  // namespace
}  // namespace ardel::test::timeline
