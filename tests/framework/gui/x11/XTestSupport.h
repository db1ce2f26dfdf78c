#pragma once
// What the tests under an X server share: the server itself, the framework's connection
// reopened on it, and a message loop pumped while another client talks to us.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/Platform.h"
#include "framework/system/MessageLoop.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/support/TestSupport.h"

namespace x11test {

class XTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (onProcessServer()) {
            ASSERT_NE(processServer(), nullptr) << "Xvfb did not start";
        } else {
            server_ = std::make_unique<XServer>(extraServerArgs());
            ASSERT_TRUE(server_->ok()) << "Xvfb did not start";
        }
        morvel::MessageLoop::getInstance().setCurrentThreadAsMessageThread();
        morvel::x11::Display::get().close();
        ASSERT_NE(morvel::x11::Display::get().handle(), nullptr);
    }
    void TearDown() override {
        morvel::x11::Display::get().close();
        server_.reset();
    }

    // Arguments the test's Xvfb gets beside the usual ones.
    virtual std::vector<std::string> extraServerArgs() const { return {}; }
    // Whether the test runs on the process's one server (processServer) in place of its own.
    virtual bool onProcessServer() const { return false; }

    // Runs the message loop until the future is ready (at most a minute), and returns it.
    template <class T>
    T pumpUntil(std::future<T>& future) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < end)
            morvel::MessageLoop::getInstance().runFor(5);
        return future.get();
    }

    std::unique_ptr<XServer> server_;
};

// Openbox on the test's server once it manages windows: it runs its startup command then (a
// window mapped between its taking the screen and that moment can be lost). Null when it did
// not come up; it ends with the pointer.
inline std::unique_ptr<Spawned> startOpenbox(const ardel::test::TempDir& folder) {
    const std::filesystem::path ready = folder / "openbox-ready";
    auto wm = std::make_unique<Spawned>(
        std::vector<std::string>{"openbox", "--sm-disable", "--startup", "touch " + ready.string()});
    if (!wm->started() || !ardel::test::waitUntil([&] { return std::filesystem::exists(ready); }))
        return nullptr;
    return wm;
}

// With the X11 platform installed, so that components' windows are X11 views.
class PlatformXTest : public XTest {
protected:
    void SetUp() override {
        XTest::SetUp();
        morvel::NativePlatform::set(&morvel::x11::Platform::get());
    }
    void TearDown() override {
        morvel::NativePlatform::set(nullptr);
        XTest::TearDown();
    }
};

}  // namespace x11test
