// The dialogs' form: its layout (rows, the button strip at any width, the launch minimum) and
// its keys (Escape closes with 0, Return in a field leaves the dialog open).
#include <gtest/gtest.h>

#include "app/ui/Dialogs.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/KeyPress.h"
#include "tests/app/dialogs/DialogTestSupport.h"

namespace ardel {
namespace {

using test::dialogs::openDialog;

TEST(Form, RowsAndTheButtonStripFollowTheWidth) {
    guitest::RecordingPlatform platform;
    Form empty("OK", [] {});
    empty.setSize(420, Form::heightFor(0));
    EXPECT_EQ(empty.getHeight(), 72);
    EXPECT_EQ(empty.okButton.getBounds(), morvel::Rectangle<int>(294, 34, 110, 28));
    EXPECT_EQ(empty.cancelButton.getBounds(), morvel::Rectangle<int>(196, 34, 90, 28));

    // width -> OK's and Cancel's widths: OK keeps 110 while the strip allows, then the gap and
    // Cancel get what is left.
    const struct {
        int width, okWidth, cancelWidth;
    } cases[] = {{240, 110, 90}, {200, 110, 50}, {150, 110, 0}, {100, 68, 0}, {20, 0, 0}};
    for (const auto& c : cases) {
        empty.setSize(c.width, 72);
        EXPECT_EQ(empty.okButton.getWidth(), c.okWidth) << c.width;
        EXPECT_EQ(empty.cancelButton.getWidth(), c.cancelWidth) << c.width;
        EXPECT_EQ(empty.okButton.getRight(), std::max(c.width - 16, 16)) << c.width;
    }

    Form form("OK", [] {});
    auto& name = form.add("Name", textField("a"));
    auto& box = form.add({}, combo({"x", "y"}, 1));
    form.setSize(420, Form::heightFor(2));
    EXPECT_EQ(name.getBounds(), morvel::Rectangle<int>(146, 16, 258, 26));
    EXPECT_EQ(box.getBounds(), morvel::Rectangle<int>(146, 48, 258, 26));
    EXPECT_EQ(box.getSelectedId(), 2);
    EXPECT_EQ(box.getItemId(0), 1);
    EXPECT_EQ(form.rowLabel(1), "");
}

TEST(Form, EscapeClosesWithZeroAndReturnInAFieldLeavesItOpen) {
    guitest::RecordingPlatform platform;
    int confirmed = 0;
    auto form = std::make_unique<Form>("OK", [&] { ++confirmed; });
    auto& field = form->add("Name", textField("a"));
    form->setSize(420, Form::heightFor(1));
    launch(std::move(form), "Keys", nullptr);
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    field.grabKeyboardFocus();
    morvel::ComponentPeer* peer = dialog->getPeer();
    peer->onKey(morvel::Key::returnKey, true, false, {});
    peer->onKey(morvel::Key::returnKey, false, false, {});
    guitest::drainMessages();
    ASSERT_EQ(openDialog(), dialog);
    EXPECT_EQ(confirmed, 0);
    peer->onKey(morvel::Key::escape, true, false, {});
    peer->onKey(morvel::Key::escape, false, false, {});
    guitest::drainMessages();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(confirmed, 0);
}

}  // namespace
}  // namespace ardel
