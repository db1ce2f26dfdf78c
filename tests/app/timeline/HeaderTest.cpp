// The track header: each switch zone's flag and step, group collapse, the height handle, the
// header menu in its states (dumped and compared with its table) with every item's step, and
// the rename dialogs through their text field.
#include <fmt/format.h>

#include <functional>

#include "framework/widgets/windows/AlertWindow.h"
#include "tests/app/timeline/TimelineTestSupport.h"
#include "tests/app/ui/CommandRecorder.h"

namespace ardel::test::timeline {
namespace {

// The default sequence at 1000 x 500 (no captions): V3 58..103, V2 104..149, V1 150..195, the
// divider 196..201, A1 202..247, A2 248..293, A3 294..339.
constexpr float kV2 = 127, kV1 = 173, kA1 = 225, kGap = 198;

class Header : public PanelTest {
protected:
    void click(float x, float y, morvel::MouseButton b = morvel::MouseButton::left) {
        press(x, y, {}, b);
        host->release(x, y, b);
    }
    std::string menuOf(TrackRef ref) { return menuText(panel->headerMenu(ref)); }
    morvel::AlertWindow* openAlert() const {
        for (int i = 0; i < host->getNumChildComponents(); ++i)
            if (auto* a = dynamic_cast<morvel::AlertWindow*>(host->getChildComponent(i)))
                return a;
        return nullptr;
    }
};

Sequence grouped(std::vector<TrackRef> members, bool collapsed = false) {
    Sequence s = Sequence::makeDefault();
    s.trackGroups = {{7, "Band", 0xff00ff00, collapsed}};
    for (const TrackRef r : members)
        s.track(r)->group = 7;
    return s;
}

TEST_F(Header, EachZoneTogglesItsFlagWithItsStep) {
    constexpr TrackRef v1{TrackType::video, 0}, a1{TrackType::audio, 0};
    struct Row {
        float x, y;
        const char* step;  // null: nothing happens
        std::function<bool(const Sequence&)> changed;
    } rows[] = {
        {10, kV1, "Toggle Track Lock", [&](const Sequence& s) { return s.track(v1)->locked; }},
        {30, kV1, "Toggle Sync Lock", [&](const Sequence& s) { return !s.track(v1)->syncLock; }},
        {60, kV2, "Source Patching", [](const Sequence& s) { return s.srcV == 1; }},
        {60, kV1, "Source Patching", [](const Sequence& s) { return s.srcV == -1; }},  // already patched
        {60, kA1, "Source Patching", [](const Sequence& s) { return s.srcA == -1 && s.srcV == 0; }},
        {90, kV1, "Track Targeting", [&](const Sequence& s) { return !s.track(v1)->targeted; }},
        {120, kV1, "Toggle Track Output", [&](const Sequence& s) { return s.track(v1)->muted; }},
        {120, kA1, "Mute Track", [&](const Sequence& s) { return s.track(a1)->muted; }},
        {150, kA1, "Solo Track", [&](const Sequence& s) { return s.track(a1)->solo; }},
        {150, kV1, nullptr, nullptr},   // no solo on video
        {2, kV1, nullptr, nullptr},     // between zones
        {24, kV1, nullptr, nullptr},    // the right bound is outside
        {100, kGap, nullptr, nullptr},  // the divider
        {100, 450, nullptr, nullptr},   // below the last lane
    };
    const Sequence base = Sequence::makeDefault();
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        restart(base);
        click(r.x, r.y);
        if (r.step == nullptr) {
            EXPECT_EQ(ed->sequence, base);
            EXPECT_TRUE(history().empty());
            continue;
        }
        EXPECT_TRUE(r.changed(ed->sequence));
        EXPECT_EQ(history(), std::vector<std::string>{r.step});
        ed->undo();
        EXPECT_EQ(ed->sequence, base);
    }
    // x 168 is the lanes': the header does not take it.
    restart(base);
    const morvel::MouseEvent e({168, kV1}, {}, panel.get(), panel.get(), 0, {168, kV1}, 0, 1, false);
    EXPECT_FALSE(panel->headerClick(e));
}

TEST_F(Header, GroupedTracks) {
    const TrackRef v1{TrackType::video, 0}, a1{TrackType::audio, 0}, a2{TrackType::audio, 1};
    const Sequence base = grouped({v1, a1, a2});
    restart(base);
    click(5, kV1);  // the group toggle, not the lock
    EXPECT_TRUE(ed->sequence.trackGroups[0].collapsed);
    EXPECT_FALSE(ed->sequence.track(v1)->locked);
    EXPECT_EQ(history(), std::vector<std::string>{"Collapse Group"});

    restart(base);
    ed->sequence.track(a2)->locked = true;  // members that disagree become uniform
    click(10, kV1);
    for (const TrackRef r : {v1, a1, a2})
        EXPECT_TRUE(ed->sequence.track(r)->locked);
    EXPECT_FALSE(ed->sequence.video[1].locked);

    restart(base);
    click(150, kA1);  // solo reaches the audio members only
    EXPECT_TRUE(ed->sequence.track(a1)->solo && ed->sequence.track(a2)->solo);
    EXPECT_FALSE(ed->sequence.track(v1)->solo || ed->sequence.audio[2].solo);

    // A collapsed group's lane: any plain press expands it and toggles nothing.
    const Sequence folded = grouped({v1, a1}, true);
    for (const float x : {3.0f, 10.0f, 120.0f}) {
        restart(folded);
        const auto lane = panel->laneFor(v1);
        ASSERT_TRUE(lane);
        EXPECT_EQ(lane->height, 14);
        click(x, float(lane->y + 5));
        EXPECT_FALSE(ed->sequence.trackGroups[0].collapsed);
        EXPECT_FALSE(ed->sequence.track(v1)->locked || ed->sequence.track(v1)->muted);
        EXPECT_EQ(history(), std::vector<std::string>{"Expand Group"});
    }
}

TEST_F(Header, PopupClicks) {
    // In the lowest 3 px the height drag starts, and no menu opens.
    press(80, 194, {}, morvel::MouseButton::right);
    EXPECT_EQ(panel->dragMode, ardel::timeline::trackHeight);
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 0);
    host->release(80, 194, morvel::MouseButton::right);
    click(80, kV1, morvel::MouseButton::right);
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
    morvel::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(history().empty());
}

TEST_F(Header, MenuInItsStates) {
    const std::string tail =
        "-\nAdd Video Track\nAdd Audio Track\nDelete Track\nDelete Empty Tracks\n-\n"
        "Expand All Tracks  (Shift+=)\nMinimize All Tracks  (Shift+-)\n-\nTarget Only This Track\nTarget All Tracks\n";
    EXPECT_EQ(menuOf({TrackType::video, 0}),
              "Rename Track...\nTrack Group >\n  New Group with This Track\n  New Group: All Video Tracks\n" + tail);

    // An audio track in the only group, collapsed: no "Add to" item, so the two separators
    // around that place are one (the menu never shows two in a row).
    restart(grouped({{TrackType::audio, 0}}, true));
    EXPECT_EQ(menuOf({TrackType::audio, 0}),
              "Rename Track...\nTrack Group >\n  New Group with This Track\n  New Group: All Audio Tracks\n  -\n"
              "  Remove from Group\n  Expand Group\n  Rename Group...\n  Ungroup All\n"
              "Track Effects and Sends...\n" +
                  tail);

    // One video track, outside the group: no "All" item, one "Add to".
    Sequence one = grouped({{TrackType::audio, 0}});
    one.video.resize(1);
    restart(one);
    EXPECT_EQ(menuOf({TrackType::video, 0}),
              "Rename Track...\nTrack Group >\n  New Group with This Track\n  -\n  Add to 'Band'\n" + tail);
}

TEST_F(Header, EveryMenuItemIsItsStepAndUndoes) {
    const TrackRef v2{TrackType::video, 1}, a1{TrackType::audio, 0};
    struct Row {
        TrackRef ref;
        const char* item;
        std::vector<std::string> steps;
        std::function<void(const Sequence&)> check = nullptr;
    } rows[] = {
        {v2,
         "New Group with This Track",
         {"Group Tracks"},
         [&](const Sequence& s) {
             ASSERT_EQ(s.trackGroups.size(), 2u);
             EXPECT_EQ(s.trackGroups[1].name, fmt::format("Group {}", s.trackGroups[1].id));
         }},
        {v2,
         "New Group: All Video Tracks",
         {"Group Tracks"},
         [](const Sequence& s) { EXPECT_NE(s.video[2].group, 0); }},
        {v2, "Add to 'Band'", {"Group Tracks"}, [](const Sequence& s) { EXPECT_EQ(s.video[1].group, 7); }},
        {a1, "Remove from Group", {"Remove from Group"}, [](const Sequence& s) { EXPECT_EQ(s.audio[0].group, 0); }},
        {a1, "Collapse Group", {"Collapse Group"}},
        {a1, "Ungroup All", {"Ungroup Tracks"}},
        {v2, "Add Video Track", {"Add Track"}, [](const Sequence& s) { EXPECT_EQ(s.video.size(), 4u); }},
        {v2, "Add Audio Track", {"Add Track"}, [](const Sequence& s) { EXPECT_EQ(s.audio.size(), 4u); }},
        {v2, "Delete Track", {"Delete Track"}, [](const Sequence& s) { EXPECT_EQ(s.video.size(), 2u); }},
        {v2,
         "Target Only This Track",
         {"Track Targeting"},
         [](const Sequence& s) {
             EXPECT_TRUE(s.video[1].targeted);
             EXPECT_FALSE(s.video[0].targeted || s.audio[0].targeted);
         }},
    };
    const Sequence base = grouped({a1});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        restart(base);
        const auto action = actionOf(panel->headerMenu(r.ref), r.item);
        ASSERT_TRUE(action);
        action();
        EXPECT_EQ(history(), r.steps);
        if (r.check)
            r.check(ed->sequence);
        if (!r.steps.empty()) {
            ed->undo();
            EXPECT_EQ(ed->sequence, base);
        }
    }
}

// The track heights are the commands of their keys, which the labels name as the user has them.
TEST_F(Header, TrackHeightItemsRunTheirCommands) {
    test::CommandRecorder recorder;
    panel->useCommands(recorder.commands());
    recorder.keys.assign("tracksExpand", morvel::KeyPress::createFromDescription("alt + F7"));
    recorder.keys.unbind("tracksMinimize");
    actionOf(panel->headerMenu({TrackType::video, 1}), "Expand All Tracks  (Alt+F7)")();
    actionOf(panel->headerMenu({TrackType::video, 1}), "Minimize All Tracks")();
    EXPECT_EQ(recorder.taken(), (std::vector<test::Ran>{{"tracksExpand", CommandScope::sequence},
                                                        {"tracksMinimize", CommandScope::sequence}}));
}

TEST_F(Header, DeletingTracksKeepsTheSourcePatchOnItsTrack) {
    Sequence s = Sequence::makeDefault();
    s.srcV = 2;
    s.srcA = 1;
    restart(s);
    actionOf(panel->headerMenu({TrackType::video, 1}), "Delete Track")();
    EXPECT_EQ(ed->sequence.srcV, 1);  // V3 is now V2
    actionOf(panel->headerMenu({TrackType::audio, 1}), "Delete Track")();
    EXPECT_EQ(ed->sequence.srcA, -1);

    s.srcV = 2;
    s.srcA = 2;
    s.video[2].clips = {editor::clip(1, ClipKind::video, 0, 10)};
    s.audio[2].clips = {editor::clip(2, ClipKind::audio, 0, 10)};
    restart(s);
    actionOf(panel->headerMenu({TrackType::video, 0}), "Delete Empty Tracks")();
    EXPECT_EQ(ed->sequence.video.size(), 1u);
    EXPECT_EQ(ed->sequence.srcV, 0);
    EXPECT_EQ(ed->sequence.srcA, 0);
    EXPECT_EQ(history(), std::vector<std::string>{"Delete Empty Tracks"});
}

TEST_F(Header, RenameThroughTheDialog) {
    const TrackRef v2{TrackType::video, 1};
    const auto rename = [&](const char* text, const char* button) {
        panel->renameTrackDialog(v2);
        morvel::AlertWindow* a = openAlert();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getTitle(), "Rename Track");
        a->getTextEditor("name")->setText(text);
        a->triggerButtonClick(button);
        guitest::drainMessages();
        EXPECT_EQ(openAlert(), nullptr);
    };
    rename("Titles", "OK");
    EXPECT_EQ(ed->sequence.video[1].name, "Titles");
    EXPECT_EQ(ed->sequence.video[1].height, 62);  // tall enough to show the name, no step of its own
    EXPECT_EQ(history(), std::vector<std::string>{"Rename Track"});

    panel->renameTrackDialog(v2);  // a custom name is offered for editing
    ASSERT_NE(openAlert(), nullptr);
    EXPECT_EQ(openAlert()->getTextEditorContents("name"), "Titles");
    openAlert()->triggerButtonClick("Cancel");
    guitest::drainMessages();

    rename("", "OK");  // empty: the default name
    EXPECT_EQ(ed->sequence.video[1].name, "V2");
    rename("Other", "Cancel");
    EXPECT_EQ(ed->sequence.video[1].name, "V2");
    EXPECT_EQ(history(), (std::vector<std::string>{"Rename Track", "Rename Track"}));

    panel->renameTrackDialog(v2);  // a default name opens an empty field
    ASSERT_NE(openAlert(), nullptr);
    EXPECT_EQ(openAlert()->getTextEditorContents("name"), "");
    openAlert()->triggerButtonClick("Cancel");
    guitest::drainMessages();

    restart(grouped({v2}));
    panel->renameGroupDialog(7);
    ASSERT_NE(openAlert(), nullptr);
    EXPECT_EQ(openAlert()->getTextEditorContents("name"), "Band");
    openAlert()->getTextEditor("name")->setText("");
    openAlert()->triggerButtonClick("OK");
    guitest::drainMessages();
    EXPECT_EQ(ed->sequence.trackGroups[0].name, "Band");  // an empty group name changes nothing
    panel->renameGroupDialog(99);
    EXPECT_EQ(openAlert(), nullptr);
}

}  // namespace
}  // namespace ardel::test::timeline
