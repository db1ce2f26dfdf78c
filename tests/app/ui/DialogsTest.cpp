// The dialog helpers on the GUI tests' recording platform: a launched dialog owns its content
// in the dialogs' colour and ends from inside through closeDialog; showMessage's one-button box.
#include <gtest/gtest.h>

#include "app/ui/Dialogs.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel {
namespace {

using morvel::ComponentPeer;

// Looks through the open peers for the first whose component is a `Window`. Null means that no
// such window is on the desktop, which is how the tests below see that one has closed.
template <class Window>
Window* shownWindow() {
    for (int i = 0; i < ComponentPeer::getNumPeers(); ++i)
        if (auto* w = dynamic_cast<Window*>(&ComponentPeer::getPeer(i)->getComponent()))
            return w;
    return nullptr;
}

// `inner` lets the test end the dialog from a component nested in the content, not from the
// content itself.
struct Content : morvel::Component {
    Content() {
        setSize(200, 100);
        addAndMakeVisible(inner);
    }
    morvel::Component inner;
};

TEST(Dialogs, ALaunchedDialogEndsFromInside) {
    guitest::RecordingPlatform platform;
    auto content = std::make_unique<Content>();
    // Taken before the move, as `content` is null afterwards. The dialog owns the object, so this
    // pointer is good only while the dialog lives.
    Content* shown = content.get();
    launch(std::move(content), "Marker", nullptr);
    auto* dialog = shownWindow<morvel::DialogWindow>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getContentComponent(), shown);
    EXPECT_EQ(dialog->getName(), "Marker");
    EXPECT_EQ(dialog->getBackgroundColour(), kDialogBackground);
    EXPECT_FALSE(dialog->isResizable());

    closeDialog(nullptr, 1);  // in no dialog: nothing
    morvel::Component outside;
    closeDialog(&outside, 1);
    // Lets any posted close take effect first, so that finding the dialog still open means
    // something.
    guitest::drainMessages();
    ASSERT_EQ(shownWindow<morvel::DialogWindow>(), dialog);

    closeDialog(&shown->inner, 1);
    guitest::drainMessages();
    EXPECT_EQ(shownWindow<morvel::DialogWindow>(), nullptr);
}

TEST(Dialogs, AMessageHasOneOkButtonAndReturnsAtOnce) {
    guitest::RecordingPlatform platform;
    // Were this call to wait for an answer, the test would never reach the click below that gives
    // it.
    showMessage(nullptr, "Save", "Could not write the file");
    auto* alert = shownWindow<morvel::AlertWindow>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTitle(), "Save");
    EXPECT_EQ(alert->getMessage(), "Could not write the file");
    ASSERT_EQ(alert->getNumButtons(), 1);
    EXPECT_EQ(alert->getButton(0)->getButtonText(), "OK");
    alert->triggerButtonClick("OK");
    guitest::drainMessages();
    EXPECT_EQ(shownWindow<morvel::AlertWindow>(), nullptr);
}

}  // namespace
}  // namespace ardel
