// The effect controls panel's smaller controls, headless: the splitter, the keyframe menu, the
// colour swatches' selectors, the font combo, the stabiliser's note and the active mask's mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "app/inspectors/internal/EffectControlRows.h"
#include "framework/widgets/sliders/ColourSelector.h"
#include "framework/widgets/windows/CallOutBox.h"
#include "tests/app/editor/JobsTestSupport.h"
#include "tests/app/inspectors/InspectorTestSupport.h"

namespace ardel {
namespace {

using Panel = EffectControlsPanel;
using test::inspectors::PanelFixture;

Panel::ParamRow* opacityRow(PanelFixture& f) {
    for (auto* r : f.rowsOf<Panel::ParamRow>())
        if (r->effectIndex == 1 && r->paramIndex == 0)
            return r;
    return nullptr;
}

// The selector of the call-out box open in the fixture's window, or null.
morvel::ColourSelector* openSelector(PanelFixture& f) {
    for (morvel::Component* child : f.host.getChildren())
        if (auto* box = dynamic_cast<morvel::CallOutBox*>(child); box != nullptr)
            return dynamic_cast<morvel::ColourSelector*>(box->getContent());
    return nullptr;
}

void dismissSelector(PanelFixture& f) {
    for (morvel::Component* child : f.host.getChildren())
        if (auto* box = dynamic_cast<morvel::CallOutBox*>(child); box != nullptr)
            box->dismiss();
    guitest::drainMessages();
}

TEST(EffectControlsSplitter, DragsClampTruncateAndDoubleClickRestores) {
    PanelFixture f(1000, 600);
    f.panel->viewport().setScrollBarsShown(false, false);
    f.addClip(ClipKind::video, 0, 100);
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    struct Case {
        float from, to;
        int split;
    };
    // From the split's own x: 50 px right; 0.9 px moves nothing; past either bound it stops at
    // 240 or at width − 120.
    for (const Case c : {Case{580, 630, 630}, {630, 630.9f, 630}, {630, 10, 240}, {240, 995, 880}}) {
        f.press(*f.panel, c.from, 300);
        f.moveTo(*f.panel, (c.from + c.to) / 2, 300);
        f.moveTo(*f.panel, c.to, 300);
        f.release(*f.panel, c.to, 300);
        EXPECT_EQ(f.panel->splitX(), c.split) << c.to;
        // The rows were laid out again: the reset button stays 24 px left of the split.
        EXPECT_EQ(row->resetButton.getX(), c.split - 24) << c.to;
    }
    EXPECT_FLOAT_EQ(f.panel->splitRatio(), 0.88f);
    f.press(*f.panel, 880, 300, {}, morvel::MouseButton::left, 2);
    f.release(*f.panel, 880, 300);
    EXPECT_EQ(f.panel->splitX(), 580);
    EXPECT_TRUE(f.newSteps().empty()) << "the split is no part of the project";
}

// Each interpolation item ticks the key's own kind and sets it in one step, and the lane's
// curve follows: between keys at 10 (value 20) and 50 (80), frame 30 is halfway.
TEST(EffectRowsKeyMenu, InterpolationItemsTickAndSetTheKey) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 100);
    f.editor->modifyWithoutUndo([id](Sequence& s) {
        s.clip(id)->effects[1].params[0].keys = {{10, 20.0}, {50, 80.0, false, true, false}};
    });
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    auto key = [&] { return f.clipOf(id).effects[1].params[0].keys[0]; };
    struct Case {
        const char* item;
        bool hold, easeIn, easeOut;
        double at30;
    };
    // The later key eases in: alone it gives 1 − (1 − t)², with an easing-out key t²(3 − 2t).
    for (const Case c : {Case{"Hold", true, false, false, 20},
                         {"Ease Out", false, false, true, 50},
                         {"Ease In", false, true, false, 65},
                         {"Ease In && Out (Auto Bezier)", false, true, true, 50},
                         {"Linear", false, false, false, 65}}) {
        const morvel::PopupMenu menu = row->keyMenu(10);
        const auto& items = menu.getItems();
        ASSERT_EQ(items.size(), 8u);
        EXPECT_TRUE(items[0].isSectionHeader);
        EXPECT_EQ(items[0].text.toStdString(), "Temporal Interpolation");
        EXPECT_TRUE(items[6].isSeparator);
        const auto chosen = std::find_if(items.begin(), items.end(), [&](const morvel::PopupMenu::Item& i) {
            return i.text.toStdString() == c.item;
        });
        ASSERT_NE(chosen, items.end()) << c.item;
        chosen->action();
        EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Keyframe Interpolation"}) << c.item;
        EXPECT_EQ(key().hold, c.hold) << c.item;
        EXPECT_EQ(key().easeIn, c.easeIn) << c.item;
        EXPECT_EQ(key().easeOut, c.easeOut) << c.item;
        EXPECT_NEAR(f.clipOf(id).effects[1].params[0].at(30), c.at30, 1e-9) << c.item;
        // Reopened, the menu ticks exactly the chosen item.
        const morvel::PopupMenu reopened = row->keyMenu(10);
        for (const auto& item : reopened.getItems())
            EXPECT_EQ(item.isTicked, item.text.toStdString() == c.item) << item.text.toStdString();
    }
    EXPECT_EQ(row->keyMenu(11).getItems().size(), 0u) << "no key there";
}

TEST(EffectRowsKeyMenu, PopupClicksOpenItAndItsActionsNeedNoRow) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 100);
    f.editor->modifyWithoutUndo([id](Sequence& s) {
        s.clip(id)->effects[1].params[0].keys = {{10, 20.0}, {50, 80.0}};
    });
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    const float x = f.panel->keyX(50);
    // The right button, or the left one with Control (Super here).
    for (const auto& [mods, button] : {std::pair{morvel::Modifiers{}, morvel::MouseButton::right},
                                       {morvel::Modifiers{.control = true}, morvel::MouseButton::left}}) {
        f.press(*row, x, 19, mods, button);
        f.release(*row, x, 19, mods, button);
        EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
        morvel::PopupMenu::dismissAllActiveMenus();
        guitest::drainMessages();
    }
    EXPECT_TRUE(f.newSteps().empty());
    const auto menu = row->keyMenu(50);
    // Another clip selected and back: every row was made anew.
    const auto other = f.addClip(ClipKind::video, 200, 50);
    f.editor->select({id}, false);
    f.newSteps();
    const auto items = menu.getItems();
    items.back().action();
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Delete Keyframe"});
    EXPECT_EQ(f.clipOf(id).effects[1].params[0].keys.size(), 1u);
    // The key is gone now: neither item makes a step.
    items.back().action();
    items[1].action();
    EXPECT_TRUE(f.newSteps().empty());
    f.editor->undo();
    EXPECT_EQ(f.clipOf(id).effects[1].params[0].keys.size(), 2u);
    EXPECT_NE(f.editor->sequence.clip(other), nullptr);
}

// A click on a swatch opens a selector (hex field, alpha strip, colour area) showing its
// colour; every colour it reports is one step. The colour clip's note opens one without alpha
// strip for the matte, which does nothing once the clip is gone.
TEST(EffectRowsSwatch, SelectorsReportEveryColourAsAStep) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    f.editor->addEffect(id, EffectType::tint);
    f.newSteps();
    Panel::ChoiceParamRow* row = nullptr;
    for (auto* r : f.rowsOf<Panel::ChoiceParamRow>())
        if (r->effectIndex == 2 && r->paramIndex == 0)
            row = r;
    ASSERT_NE(row, nullptr);
    const auto& swatch = row->colourButton;
    const std::uint32_t shown = swatch.colour;
    // Released outside the swatch: nothing opens.
    f.press(swatch, 10, 10);
    f.release(swatch, 60, 10);
    guitest::drainMessages();
    EXPECT_EQ(openSelector(f), nullptr);
    f.click(swatch, 10, 10);
    guitest::drainMessages();
    morvel::ColourSelector* selector = openSelector(f);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCurrentColour().getARGB(), shown);
    EXPECT_FALSE(selector->getAlphaStripArea().isEmpty());
    EXPECT_NE(selector->getHexField(), nullptr);
    EXPECT_TRUE(f.newSteps().empty()) << "opening shows the colour without a step";
    for (const std::uint32_t c : {0xff336699u, 0x80ff0000u})
        selector->setCurrentColour(morvel::Colour(c), morvel::notifyNow);
    EXPECT_EQ(f.newSteps(), (std::vector<std::string>{"Change Map Black To", "Change Map Black To"}));
    EXPECT_EQ(f.clipOf(id).effects[2].params[0].value, double(0x80ff0000u));
    dismissSelector(f);

    PanelFixture g;
    const auto matte = g.addClip(ClipKind::colour, 0, 50);
    Panel::InfoRow* note = nullptr;
    for (auto* r : g.rowsOf<Panel::InfoRow>())
        if (r->text.toStdString() == "  Color: click to pick")
            note = r;
    ASSERT_NE(note, nullptr);
    g.click(*note, 30, 10);
    guitest::drainMessages();
    selector = openSelector(g);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCurrentColour().getARGB(), g.clipOf(matte).colour);
    EXPECT_TRUE(selector->getAlphaStripArea().isEmpty());
    selector->setCurrentColour(morvel::Colour(0xff204060), morvel::notifyNow);
    EXPECT_EQ(g.newSteps(), std::vector<std::string>{"Matte Colour"});
    EXPECT_EQ(g.clipOf(matte).colour, 0xff204060u);
    g.editor->edit("Delete", [](Sequence& s) { s.video[0].clips.clear(); });
    g.newSteps();
    selector->setCurrentColour(morvel::Colour(0xff00ff00), morvel::notifyNow);
    EXPECT_TRUE(g.newSteps().empty());
    dismissSelector(g);
}

// "(Default)" is id 1, then the installed families sorted and once each; a choice is one
// "Font" step, the same font again none, and "(Default)" clears it.
TEST(PropertyRowsFont, ComboListsTheFamiliesAndSetsTheFont) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::text, 0, 60);
    Panel::TextRow* row = f.rowsOf<Panel::TextRow>().at(0);
    const auto& families = row->families;
    ASSERT_GE(families.size(), 2u) << "this machine has fonts";
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    ASSERT_EQ(row->fontBox.getNumItems(), int(families.size()) + 1);
    EXPECT_EQ(row->fontBox.getItemText(0).toStdString(), "(Default)");
    EXPECT_EQ(row->fontBox.getItemId(0), 1);
    EXPECT_EQ(row->fontBox.getItemText(2), families[1]);
    EXPECT_EQ(row->fontBox.getItemId(2), 3);
    EXPECT_EQ(row->fontBox.getSelectedId(), 1);
    row->fontBox.setSelectedId(3, morvel::notifyNow);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Font"});
    EXPECT_EQ(f.clipOf(id).text.font, families[1]);
    // Refreshed from the project, the combo shows the stored font.
    f.panel->refreshValues();
    EXPECT_EQ(row->fontBox.getSelectedId(), 3);
    row->fontBox.setSelectedId(1, morvel::notifyNow);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Font"});
    EXPECT_TRUE(f.clipOf(id).text.font.isEmpty());
    const morvel::String chosen = families[1];
    f.editor->undo();
    EXPECT_EQ(f.clipOf(id).text.font, chosen);
    // Undo restored the selection too, so the rows are new.
    EXPECT_EQ(f.rowsOf<Panel::TextRow>().at(0)->fontBox.getSelectedId(), 3);
}

// The note under a Warp Stabilizer: the analysis's progress while it runs, "done" once its
// result is in the project (without another selection), and "not analyzed" where there is none.
TEST(EffectRowsStabiliser, NoteFollowsTheAnalysis) {
    if (!test::editor::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg makes the footage";
    PanelFixture f;
    ASSERT_NE(test::editor::placeMovie(*f.editor, test::editor::testMovie(160, 90, 1), 1, 0, 25), 0);
    const auto text = f.addClip(ClipKind::text, 200, 50);
    f.editor->addEffect(text, EffectType::warpStabilizer);
    auto note = [&] {
        for (auto* r : f.rowsOf<Panel::InfoRow>())
            if (r->text.toStdString().find("naly") != std::string::npos)
                return r->text.toStdString();
        return std::string("(no note)");
    };
    EXPECT_EQ(note(), "Not analyzed (Clip must be video)");
    f.editor->select({1}, false);
    f.editor->addEffect(1, EffectType::warpStabilizer);
    // The job is collected on the message thread, so it still counts as running here.
    f.panel->rebuild();
    EXPECT_TRUE(std::regex_match(note(), std::regex(R"(Analyzing in background \(\d+%\))"))) << note();
    ASSERT_TRUE(test::editor::runJobs(*f.editor));
    EXPECT_EQ(f.editor->historyNames().back().toStdString(), "Analyze Warp Stabilizer");
    EXPECT_EQ(note(), "Stabilized (analysis done)");
}

// The active mask's header carries the yellow mark; a plain click on another mask's header
// makes that one active without a step and without collapsing it.
TEST(EffectRowsMasks, ActiveMaskMarkAndFirstClickActivates) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 100);
    f.editor->addMask(id, 0, {}, -1);
    f.editor->addMask(id, 1, {}, -1);
    f.newSteps();
    auto maskHeaders = [&] {
        std::vector<Panel::EffectHeaderRow*> found;
        for (auto* r : f.rowsOf<Panel::EffectHeaderRow>())
            if (f.clipOf(id).effects[std::size_t(r->effectIndex)].type == EffectType::mask)
                found.push_back(r);
        return found;
    };
    auto marked = [&](Panel::EffectHeaderRow& r) {
        const auto picture = r.createComponentSnapshot(r.getLocalBounds());
        return picture.getPixelAt(f.panel->splitX() - 46, 12).getARGB() == 0xffffc83du;
    };
    auto headers = maskHeaders();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(f.editor->activeMask(id), headers[1]->effectIndex);
    EXPECT_FALSE(marked(*headers[0]));
    EXPECT_TRUE(marked(*headers[1]));
    const auto rows = f.panel->rows().size();
    const int first = headers[0]->effectIndex;
    // The choice rebuilds the rows after the click: the header lives through its own events.
    f.click(*headers[0], 100, 12);
    EXPECT_EQ(f.editor->activeMask(id), headers[1]->effectIndex);
    guitest::drainMessages();
    EXPECT_EQ(f.editor->activeMask(id), first);
    EXPECT_EQ(f.panel->rows().size(), rows) << "the first click does not collapse";
    EXPECT_TRUE(f.newSteps().empty());
    headers = maskHeaders();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_TRUE(marked(*headers[0]));
    EXPECT_FALSE(marked(*headers[1]));
}

}  // namespace
}  // namespace ardel
