// The shortcut editor on a real X server: a row clicked, Ctrl+Shift+K pressed through xdotool
// records "cmd + shift + K" (asking first, as another command holds it), and after apply the
// live map's translate gives the recorded command's key; the picture is the software frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ui/ShortcutCommands.h"
#include "app/ui/ShortcutsPanel.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

TEST_F(UiTest, TheShortcutEditorRecordsAKeyFromTheKeyboard) {
    const std::filesystem::path file = host->scratch() / "Shortcuts.json";
    ::setenv("ARDEL_SHORTCUTS_FILE", file.c_str(), 1);
    ShortcutMap live;
    ShortcutsPanel panel(live);
    panel.setFilter("lift");
    host->show(panel);
    ASSERT_TRUE(host->waitForFocus());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");

    const auto liftRow = [&] {
        for (const ShortcutsList::Row& row : panel.list.rows())
            if (row.kind == ShortcutsList::Row::commandRow &&
                std::string_view(shortcutCommands()[std::size_t(row.command)].id) == "lift")
                return row;
        return ShortcutsList::Row{};
    };
    ASSERT_TRUE(host->click(panel.list, {100, liftRow().y + 15}));
    ASSERT_TRUE(host->pumpUntil([&] { return panel.recording == "lift" && panel.list.hasKeyboardFocus(false); }));
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");  // recording

    ASSERT_TRUE(host->key("ctrl+shift+k"));
    ASSERT_TRUE(host->pumpUntil([&] { return panel.conflict.has_value(); }));
    EXPECT_EQ(panel.conflict->holder, "addEditAll");
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");  // the question
    ASSERT_TRUE(host->key("Return"));
    ASSERT_TRUE(host->pumpUntil([&] { return !panel.conflict.has_value(); }));
    EXPECT_EQ(panel.map.keyFor("lift"), "cmd + shift + K");

    EXPECT_TRUE(panel.apply());
    ::unsetenv("ARDEL_SHORTCUTS_FILE");
    const std::optional<morvel::KeyPress> translated =
        live.translate(morvel::KeyPress::createFromDescription("cmd + shift + K"));
    ASSERT_TRUE(translated.has_value());
    EXPECT_EQ(translated->getDescription(), ";");
    ShortcutMap fromFile;
    fromFile.load(morvel::File(file.string()));
    EXPECT_EQ(fromFile, live);
}

}  // namespace
}  // namespace ardel
