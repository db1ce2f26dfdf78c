// Modal components: callbacks after the dismissing call has returned, deletion while modal,
// temporary modals, owner chains and native-parent scopes.
#include <gtest/gtest.h>

#include "framework/gui/ModalComponentManager.h"
#include "tests/framework/gui/GuiTestSupport.h"

using namespace morvel;
using namespace guitest;

namespace {

// A window on the desktop (a recording view), shown.
struct Window : Component {
    explicit Window(void* nativeParent = nullptr) {
        setBounds(0, 0, 100, 100);
        setVisible(true);
        addToDesktop(0, nativeParent);
    }
};

class ModalTest : public ::testing::Test {
protected:
    void TearDown() override {
        ModalComponentManager::getInstance().cancelAllModalComponents();
        drainMessages();
    }
    ModalComponentManager& modal = ModalComponentManager::getInstance();
    RecordingPlatform platform;
};

}  // namespace

TEST_F(ModalTest, CallbackRunsAfterExitReturns) {
    Window alert;
    std::vector<int> results;
    alert.enterModalState(true, [&](int r) { results.push_back(r); });
    EXPECT_TRUE(alert.isCurrentlyModal());
    alert.exitModalState(1);
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(alert.isCurrentlyModal());
    drainMessages();
    EXPECT_EQ(results, std::vector<int>{1});
}

TEST_F(ModalTest, StartingTwiceKeepsTheFirstCallback) {
    Window alert;
    std::vector<int> results;
    alert.enterModalState(false, [&](int r) { results.push_back(r); });
    alert.enterModalState(false, [&](int r) { results.push_back(r + 100); });
    alert.exitModalState(7);
    drainMessages();
    EXPECT_EQ(results, std::vector<int>{7});
}

TEST_F(ModalTest, DeletedWhileModalCallsBackWithZeroAndIsNotDeletedAgain) {
    std::vector<int> results;
    auto* dialog = new Window;
    dialog->enterModalState(
        false, [&](int r) { results.push_back(r); }, true);
    auto* newer = new Window;
    newer->enterModalState(false, {});
    EXPECT_EQ(Component::getCurrentlyModalComponent(0), newer);
    delete newer;  // its owner destroys it without dismissing it
    EXPECT_EQ(Component::getCurrentlyModalComponent(0), dialog);
    EXPECT_EQ(Component::getNumCurrentlyModalComponents(), 1);
    delete dialog;
    EXPECT_TRUE(results.empty());
    drainMessages();  // ASan: no second delete
    EXPECT_EQ(results, std::vector<int>{0});
}

TEST_F(ModalTest, DismissedWithDeleteWhenDismissedIsDeletedAfterItsCallback) {
    auto* dialog = new Window;
    Component::SafePointer<Component> safe(dialog);
    bool aliveInCallback = false;
    dialog->enterModalState(
        false, [&](int) { aliveInCallback = safe != nullptr; }, true);
    dialog->exitModalState(2);
    drainMessages();
    EXPECT_TRUE(aliveInCallback);
    EXPECT_EQ(safe.getComponent(), nullptr);
}

// A callback that waits for the user (a file panel) must not leave the dismissed box drawn.
TEST_F(ModalTest, DismissedWithDeleteWhenDismissedIsHiddenBeforeItsCallback) {
    auto* dialog = new Window;
    Component::SafePointer<Component> safe(dialog);
    bool shownInCallback = true;
    dialog->enterModalState(
        false, [&](int) { shownInCallback = safe != nullptr && safe->isVisible(); }, true);
    dialog->exitModalState(1);
    EXPECT_TRUE(dialog->isVisible());
    drainMessages();
    EXPECT_FALSE(shownInCallback);
    EXPECT_EQ(safe.getComponent(), nullptr);
}

TEST_F(ModalTest, ClosingAWindowCancelsWhatItOwnsNewestFirst) {
    for (const bool destroy : {false, true}) {
        std::vector<std::string> events;
        auto* main = new Window;
        Component inside;
        inside.setBounds(0, 0, 10, 10);
        main->addAndMakeVisible(inside);
        Window popup, alertElsewhere;
        popup.getPeer()->setOwnerComponent(&inside);
        auto enter = [&](Component& c, const std::string& tag, bool temporary) {
            c.enterModalState(false, [&events, tag](int r) { events.push_back(tag + " result " + std::to_string(r)); });
            if (temporary)
                modal.setCancelHandler(
                    &c, [&events, tag](bool f) { events.push_back(tag + " cancel " + (f ? "1" : "0")); });
        };
        enter(*main, "main", true);
        enter(inside, "inside", true);
        enter(popup, "popup", true);
        enter(alertElsewhere, "other", false);
        if (destroy)
            delete main;
        else
            main->removeFromDesktop();
        const std::string flag = destroy ? "1" : "0";
        std::vector<std::string> cancels(events.begin(), events.end());
        if (destroy)
            EXPECT_EQ(cancels, (std::vector<std::string>{"popup cancel 1", "inside cancel 1"}));
        else
            EXPECT_EQ(cancels, (std::vector<std::string>{"popup cancel 0", "inside cancel 0", "main cancel 0"}));
        events.clear();
        drainMessages();
        if (destroy)
            EXPECT_EQ(events, (std::vector<std::string>{"popup result 0", "inside result 0", "main result 0"}));
        else
            EXPECT_EQ(events, (std::vector<std::string>{"popup result 0", "inside result 0", "main result 0"}));
        EXPECT_TRUE(alertElsewhere.isCurrentlyModal(false));
        alertElsewhere.exitModalState(0);
        drainMessages();
        if (!destroy)
            delete main;
    }
}

TEST_F(ModalTest, FocusLossCancelsOnlyTemporaryModals) {
    Window window, menu, alert;
    std::vector<std::string> events;
    alert.enterModalState(false, [&](int) { events.push_back("alert"); });
    menu.enterModalState(false, [&](int) { events.push_back("menu"); });
    modal.setCancelHandler(&menu, [&](bool) { events.push_back("menu cancelled"); });
    modal.cancelTemporaryModalsFor(&window);
    drainMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"menu cancelled", "menu"}));
    EXPECT_TRUE(alert.isCurrentlyModal());
    alert.exitModalState(0);
    drainMessages();
}

TEST_F(ModalTest, BlockingRespectsNativeParentScopes) {
    Window ordinary, alert;
    Window hosted(reinterpret_cast<void*>(0x1));
    Component button;
    button.setBounds(0, 0, 10, 10);
    ordinary.addAndMakeVisible(button);
    EXPECT_FALSE(button.isCurrentlyBlockedByAnotherModalComponent());
    alert.enterModalState(false);
    EXPECT_TRUE(button.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE(alert.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE(hosted.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_EQ(ModalComponentManager::getModalScopeOf(&hosted), &hosted);
    EXPECT_EQ(ModalComponentManager::getModalScopeOf(&button), nullptr);
    alert.exitModalState(0);

    Window hostedAlert(reinterpret_cast<void*>(0x1));
    hostedAlert.getPeer()->setOwnerComponent(&hosted);
    hostedAlert.enterModalState(false);
    EXPECT_FALSE(button.isCurrentlyBlockedByAnotherModalComponent());
    // The hosted alert's owner chain leads to the hosted window: same scope, blocked.
    EXPECT_EQ(ModalComponentManager::getModalScopeOf(&hostedAlert), &hosted);
    EXPECT_TRUE(hosted.isCurrentlyBlockedByAnotherModalComponent());
}

TEST_F(ModalTest, OwnerChainsStopAfterFifteenSteps) {
    std::vector<std::unique_ptr<Window>> chain;
    chain.push_back(std::make_unique<Window>(reinterpret_cast<void*>(0x1)));
    for (int i = 0; i < 16; ++i) {
        chain.push_back(std::make_unique<Window>());
        chain.back()->getPeer()->setOwnerComponent(chain[chain.size() - 2].get());
    }
    EXPECT_EQ(ModalComponentManager::getModalScopeOf(chain[15].get()), chain[0].get());
    EXPECT_EQ(ModalComponentManager::getModalScopeOf(chain[16].get()), nullptr);
}

TEST_F(ModalTest, AModalWindowTellsItsNativeWindow) {
    struct Dialog : Component {
        Dialog() {
            setBounds(0, 0, 100, 100);
            setVisible(true);
            addToDesktop(0);
        }
        WindowKind getDesktopWindowKind() const override { return WindowKind::dialog; }
    };
    Dialog dialog;
    RecordingView* view = RecordingPlatform::viewOf(dialog);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->options.kind, WindowKind::dialog);
    EXPECT_FALSE(view->options.modal);
    Component inside;
    dialog.addAndMakeVisible(inside);
    inside.enterModalState(false);  // not a window of its own
    dialog.enterModalState(false);
    dialog.exitModalState(0);
    inside.exitModalState(0);
    std::vector<std::string> marks;
    for (const auto& call : view->calls)
        if (call.rfind("setModal", 0) == 0)
            marks.push_back(call);
    EXPECT_EQ(marks, (std::vector<std::string>{"setModal 1", "setModal 0"}));

    // A window made while its component is modal is made modal.
    Component late;
    late.setBounds(0, 0, 50, 50);
    late.enterModalState(false);
    late.addToDesktop(0);
    EXPECT_TRUE(RecordingPlatform::viewOf(late)->options.modal);
    EXPECT_EQ(RecordingPlatform::viewOf(late)->options.kind, WindowKind::normal);
    late.exitModalState(0);
    drainMessages();
}
