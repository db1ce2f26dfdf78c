#pragma once
// The editing tools' project: real media (a movie with its sound, espeak-ng dialogue, a sox
// music bed) on a 25 fps sequence, a second sequence, and tool calls made as JSON-RPC texts
// through Server::handle. Every JSON result's text is judged by Python's json module against
// its structured content when the test ends.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"
#include "framework/core/Var.h"

namespace ardel::mcp::test {

// One "tools/call" answer.
struct Called {
    morvel::Var result;
    std::string text;  // the first text item
    bool isError = false;
};

// One call of a script and what it must give.
struct ToolStep {
    std::string tool;
    std::string arguments;
    std::string text;  // the exact result or error text
    bool isError = false;
    std::vector<std::string> steps;  // the undo history afterwards
};

class EditingToolTest : public testing::Test {
protected:
    // The sequence, 320 x 180 at 25 fps, 250 frames:
    //   V2: kMatte [200, 250), grouped with kCamera
    //   V1: kCamera [0, 250), linked to kCameraSound
    //   A1: kCameraSound [0, 250)
    //   A2: kVoice [0, 250), dialogue: speech from 1.5 s
    //   A3: kMusic [0, 250), music
    static constexpr std::int32_t kCamera = 1, kCameraSound = 2, kVoice = 3, kMusic = 4, kMatte = 5;
    static constexpr double kFps = 25.0;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The tool called with arguments written as JSON text.
    Called call(std::string_view tool, std::string_view arguments = "{}");
    // Server::handle of a request; the parsed reply.
    morvel::Var rpc(std::string_view method, std::string_view params);
    // Runs the rows in order on the editor; each sees what the rows before it did.
    void script(const std::vector<ToolStep>& rows);
    // The names of the steps that undo would take back, oldest first.
    std::vector<std::string> steps() const;

    static std::filesystem::path media(const std::string& name);  // movie.mp4, dialogue.wav, music.wav
    static std::filesystem::path scratch();                       // a folder of the suite's own

    double clock = 0.0;  // the engine's device-less clock
    std::unique_ptr<Editor> editor;
    std::unique_ptr<Server> server;

private:
    std::vector<std::pair<std::string, std::string>> jsonResults_;  // text, structured content
};

}  // namespace ardel::mcp::test
