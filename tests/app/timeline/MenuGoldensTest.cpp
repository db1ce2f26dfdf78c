// The header, clip, range and empty-area menus dumped as JSON (label, shortcut, enabled,
// ticked, separator, sub-menu) in the states their tables name, each judged by Python against
// a golden file transcribed from those tables.
#include "framework/core/JSON.h"
#include "tests/app/timeline/TimelineTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::timeline {
namespace {

// Builds one JSON array per menu level and calls itself for a sub-menu, so nesting in the JSON
// mirrors nesting in the menu. A separator becomes an object with only that key, and "subMenu" is
// added only where an item has one, so the golden files also pin which keys are present.
morvel::Var menuJson(const morvel::PopupMenu& menu) {
    morvel::Var items = morvel::Var::array();
    for (const auto& item : menu.getItems()) {
        if (item.isSeparator) {
            items.append(morvel::Var::object({{"separator", true}}));
            continue;
        }
        morvel::Var v = morvel::Var::object({{"label", item.text},
                                             {"shortcut", item.shortcutText},
                                             {"enabled", item.isEnabled},
                                             {"ticked", item.isTicked}});
        if (item.subMenu)
            v.setProperty("subMenu", menuJson(*item.subMenu));
        items.append(std::move(v));
    }
    return items;
}

class MenuGoldens : public PanelTest {
protected:
    Sequence start() const override { return editor::smallProject(1); }
    // Empty when the menu matches its golden file, else the judge's diff.
    std::string judge(const std::string& name, const morvel::PopupMenu& menu) {
        // The same name picks both the scratch file and the golden file, so each state a test
        // dumps needs a name of its own.
        const auto ours = scratch.path() / (name + ".json");
        writeFile(ours, morvel::JSON::toString(menuJson(menu)).toStdString());
        const auto golden = dataDir() / "timeline" / "menus" / (name + ".json");
        const auto result = runPythonScript("app/timeline/menu_json_judge.py", {golden.string(), ours.string()});
        // The judge's exit code alone decides. Its output is returned on a mismatch, so comparing
        // with "" prints the diff in the test's failure message.
        return result.exitCode == 0 ? std::string() : name + ":\n" + result.output;
    }
    TempDir scratch;
};

Sequence grouped(std::vector<TrackRef> members, bool collapsed) {
    Sequence s = Sequence::makeDefault();
    // The id 7 here and the one given to each member below must agree, since that number is what
    // ties a track to its group.
    s.trackGroups = {{7, "Band", 0xff00ff00, collapsed}};
    for (const TrackRef r : members)
        s.track(r)->group = 7;
    return s;
}

TEST_F(MenuGoldens, RangeMenu) {
    EXPECT_EQ(judge("range-unset", panel->rangeMenu()), "");
    // The In and Out points are written straight into the model, and the menu is built anew by the
    // second call, so it sees them.
    ed->sequence.in = 30;
    ed->sequence.out = 70;
    EXPECT_EQ(judge("range-set", panel->rangeMenu()), "");
}

TEST_F(MenuGoldens, ClipMenu) {
    const Sequence base = editor::smallProject(1);
    restart(base, {4});
    EXPECT_EQ(judge("clip-unlinked-alone", *panel->clipMenu(4)), "");
    restart(base, {2});
    EXPECT_EQ(judge("clip-linked-pair-with-start-transition", *panel->clipMenu(2)), "");
    // Must come before the restart: with linked selection on, selecting a clip also selects its
    // partner, and this state needs clip 5 alone.
    ed->linkedSelection = false;
    restart(base, {5});
    EXPECT_EQ(judge("clip-grouped-text", *panel->clipMenu(5)), "");
    Sequence s = base;
    s.audio[0].clips[0].enabled = false;
    restart(s, {11});
    // Copies clip 11, which the restart has just selected. The filled clipboard is what enables
    // Paste Attributes in this dump.
    ed->copySelection();
    EXPECT_EQ(judge("clip-disabled-audio-with-clipboard", *panel->clipMenu(11)), "");
}

TEST_F(MenuGoldens, EmptyAreaMenu) {
    // smallProject at zoom 4: V1's gap 150..200 at x 848; V3 is empty.
    EXPECT_EQ(judge("empty-on-a-gap", panel->emptyMenu({848, 199})), "");
    // The same x as above but at y 107, which is on the empty V3, so there is no gap to offer
    // Ripple Delete for.
    EXPECT_EQ(judge("empty-without-a-gap", panel->emptyMenu({848, 107})), "");
}

TEST_F(MenuGoldens, HeaderMenu) {
    restart(Sequence::makeDefault());
    EXPECT_EQ(judge("header-video", panel->headerMenu({TrackType::video, 0})), "");
    restart(grouped({{TrackType::audio, 0}}, true));
    EXPECT_EQ(judge("header-audio-in-collapsed-group", panel->headerMenu({TrackType::audio, 0})), "");
    Sequence one = grouped({{TrackType::audio, 0}}, false);
    // Leaves one video track, outside the group, while the group's only member is an audio track.
    one.video.resize(1);
    restart(one);
    EXPECT_EQ(judge("header-only-video-outside-a-group", panel->headerMenu({TrackType::video, 0})), "");
}

}  // namespace
}  // namespace ardel::test::timeline
