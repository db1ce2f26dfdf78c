#pragma once
// An agent on a headless editor holding the project-files fixture, driven as the chat panel
// drives it: events collected on the message thread (this test's thread), which the harness
// pumps while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ai/AiAgent.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::test {

struct AgentHarness {
    std::unique_ptr<Editor> editor = [] {
        editor::goHeadless();
        auto made = editor::headlessEditor();
        mcp::test::loadInto(*made, mcp::test::fixtureProjectPath());
        made->mcpEndpoint = "http://127.0.0.1:47999/mcp";
        return made;
    }();
    std::unique_ptr<AiAgent> agent = std::make_unique<AiAgent>(*editor);
    std::vector<AiEvent> events;
    bool busyAtFinished = false;

    void send(const std::string& prompt, const AiSettings& settings) {
        agent->send(prompt, settings, [this](const AiEvent& event) {
            if (event.kind == AiEvent::Finished)
                busyAtFinished = agent->isBusy();
            events.push_back(event);
        });
    }
    // Runs the message loop until the predicate holds (false once the patience ran out: the
    // test fails instead of hanging).
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + test::kPatience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            morvel::MessageLoop::getInstance().dispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        morvel::MessageLoop::getInstance().dispatchPending();
        return true;
    }
    bool finished() const { return !events.empty() && events.back().kind == AiEvent::Finished; }
    // Sends and waits for Finished.
    void turn(const std::string& prompt, const AiSettings& settings) {
        events.clear();
        send(prompt, settings);
        ASSERT_TRUE(pumpUntil([this] { return finished(); })) << "the turn did not end";
    }
    // The kinds of the events so far: T text, C call, R result, S status, E error, F finished.
    std::string kinds() const {
        std::string letters;
        for (const auto& event : events)
            letters += "TCRSEF"[event.kind];
        return letters;
    }
    std::string errorText() const {
        for (const auto& event : events)
            if (event.kind == AiEvent::Error)
                return event.text.toStdString();
        return {};
    }
};

}  // namespace ardel::test
