// The timeline's context menus under Xvfb, opened by xdotool right-clicks and chosen with keys:
// the clip menu's Ripple Delete, and a track renamed through the header menu's text prompt.
// Each is one step, the window's picture equals its software frame, and undo gives back the
// saved project's bytes.
#include <gtest/gtest.h>

#include "app/timeline/TimelinePanel.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

class TimelineMenus : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        editor = host->editor();
        ASSERT_NE(editor, nullptr);
        panel = std::make_unique<TimelinePanel>(*editor);
        panel->setSize(1000, 420);
        host->show(*panel);
        ASSERT_TRUE(host->waitForFrame());
        saved = host->projectJson();
    }
    void TearDown() override {
        morvel::PopupMenu::dismissAllActiveMenus();
        panel.reset();
        UiTest::TearDown();
    }
    bool rightClick(morvel::Point<int> at) {
        return host->mouseMove(*panel, at) && host->pumpUntil([&] { return panel->isMouseOver(); }) &&
               host->xdotool({"click", "3"}) &&
               host->pumpUntil([] { return morvel::PopupMenu::getNumActiveMenus() == 1; });
    }
    void pictureAndUndo(std::size_t steps) {
        panel->repaint();
        ASSERT_TRUE(host->waitForFrame());
        EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
        for (std::size_t i = 0; i < steps; ++i)
            editor->undo();
        EXPECT_EQ(host->projectJson(), saved);
    }

    Editor* editor = nullptr;
    std::unique_ptr<TimelinePanel> panel;
    std::string saved;
};

TEST_F(TimelineMenus, RippleDeleteFromTheClipMenuIsOneStep) {
    const Clip first = editor->sequence.video[0].clips.at(0);
    const auto rect = panel->clipRect(first, {TrackType::video, 0});
    ASSERT_TRUE(rightClick({int(rect.x + rect.width / 2), int(rect.y + rect.height * 0.75f)}));
    // Cut, Copy, Clear, Ripple Delete.
    ASSERT_TRUE(host->xdotool({"key", "Down", "Down", "Down", "Down", "Return"}));
    ASSERT_TRUE(host->pumpUntil([&] { return !editor->historyNames().empty(); }));
    EXPECT_EQ(host->historyNames(), std::vector<std::string>{"Ripple Delete"});
    EXPECT_EQ(editor->sequence.clip(first.id), nullptr);
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 0);
    pictureAndUndo(1);
}

TEST_F(TimelineMenus, RenamingATrackThroughTheHeaderPrompt) {
    const auto v1 = panel->laneFor({TrackType::video, 0});
    ASSERT_TRUE(v1);
    // The name area of the header, clear of its switches.
    ASSERT_TRUE(rightClick({120, v1->y + 8}));
    ASSERT_TRUE(host->xdotool({"key", "Down", "Return"}));  // Rename Track...
    ASSERT_TRUE(
        host->pumpUntil([] { return morvel::ModalComponentManager::getInstance().getNumModalComponents() == 1; }));
    ASSERT_TRUE(host->xdotool({"type", "--delay", "20", "Interviews"}));
    ASSERT_TRUE(host->key("Return"));
    ASSERT_TRUE(host->pumpUntil([&] { return !editor->historyNames().empty(); }));
    EXPECT_EQ(host->historyNames(), std::vector<std::string>{"Rename Track"});
    EXPECT_EQ(editor->sequence.video[0].name, morvel::String("Interviews"));
    pictureAndUndo(1);
}

}  // namespace
}  // namespace ardel
