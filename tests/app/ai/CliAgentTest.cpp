// The command-line agents, played by fake claude, codex and gemini scripts first on PATH
// (fake_cli.py) that record their argv, folder and environment and replay a stream: the
// command line and the work folder's files, the stream's events and the session kept for the
// next turn, the error texts, the retry without resuming, and stopping a turn while the
// agent and a helper it started hold the output open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "framework/core/JSON.h"
#include "tests/app/ai/AgentHarness.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using morvel::JSON;
using morvel::String;
using morvel::Var;
using test::AgentHarness;

// Runs whole turns of the agent against fake command-line programs and compares what they were
// given with what the panel was told. Each test writes a plan, sends prompts through the harness
// and reads back the numbered record of each run. Runs of one program are counted from 0 across
// the turns of a test and take the plan's entries in that order, the last entry serving all later
// runs. The session the agent keeps between turns decides whether the next command line resumes,
// so the order of turns matters.
constexpr const char* kCanary = "key-canary-cli-88";

// The harness is built before SetUp changes the environment, so the tests rely on the agent
// reading PATH and the work folder when a turn runs. Members are destroyed in reverse: the agent
// goes before the environment scope and the folder its runs use.
class CliAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "bin");
        for (const char* name : {"claude", "codex", "gemini"}) {
            const auto wrapper = dir / "bin" / name;
            // exec lets Python take over the shell's process, so the process the agent started is
            // the fake itself and not a shell around it. The quoted "$@" keeps an argument with
            // spaces in one piece.
            test::writeFile(wrapper, "#!/bin/sh\nexec " + std::string(test::kPython) + " " +
                                         test::testScript("app/ai/fake_cli.py").string() + " " + name + " \"$@\"\n");
            ::chmod(wrapper.c_str(), 0755);
        }
        const char* path = ::getenv("PATH");
        // The fakes come first so that a real agent installed on the machine is not run; the rest
        // of PATH stays for the system's own commands.
        env.set("PATH", (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
        env.set("FAKE_CLI_DIR", dir.path().string());
        // Keeps the files the agent writes for its programs inside the test's folder, where the
        // tests can read them or check that there are none.
        env.set("ARDEL_AI_WORK_DIR", (dir / "work").string());
        env.set("ANTHROPIC_API_KEY", nullptr);
    }
    // Replaces the whole plan. It does not restart the count of runs, which goes by the records
    // already written.
    void plan(const char* json) { test::writeFile(dir / "plan.json", json); }
    // The record of the agent's n-th run; null when it did not run.
    Var record(const char* name, int n) const {
        const auto file = dir / (std::string(name) + "-" + std::to_string(n) + ".json");
        return std::filesystem::exists(file) ? JSON::fromString(test::readFile(file)) : Var();
    }
    // A value that is not an array, such as the argv of a missing record, gives an empty list.
    static std::vector<std::string> words(const Var& list) {
        std::vector<std::string> result;
        if (const auto* array = list.getArray())
            for (const auto& word : *array)
                result.push_back(word.toString().toStdString());
        return result;
    }
    static std::vector<std::string> words(const morvel::StringArray& list) {
        std::vector<std::string> result;
        for (const auto& word : list)
            result.push_back(word.toStdString());
        return result;
    }
    static AiSettings local(AiProvider provider) {
        AiSettings settings;
        settings.provider = provider;
        for (auto& each : settings.providers) {
            each.mode = AiMode::LocalSession;
            // Every provider gets the key, not just the chosen one, so that a leak of any of them
            // into a run's record is found.
            each.apiKey = kCanary;
        }
        return settings;
    }
    std::string workFolder(const char* cli) const { return (dir / "work" / cli).string(); }
    // A process is gone once it is reaped or a zombie nobody reaps.
    static bool gone(const Var& pid) {
        // In this file the state letter follows the command name in parentheses, as in "412
        // (python3) Z", hence the search for ") Z".
        const auto stat = "/proc/" + pid.toString().toStdString() + "/stat";
        // Polls, because a killed process disappears some time after the signal.
        return test::waitUntil(
            [&] { return !std::filesystem::exists(stat) || test::readFile(stat).find(") Z") != std::string::npos; });
    }

    test::TempDir dir;
    test::EnvironmentScope env;
    AgentHarness h;
};

TEST_F(CliAgentTest, CommandLineFolderAndFilesAsTheAgentsExpect) {
    // The shortest stream each agent may print for its turn to count as finished.
    plan(
        R"({"claude": [{"output": "{\"type\":\"result\"}\n"}], "codex": [{"output": "{\"type\":\"turn.completed\"}\n"}],
             "gemini": [{"output": "{\"type\":\"result\"}\n"}]})");
    struct Case {
        AiProvider provider;
        const char* cli;
        // The work folder's files as Python reads them (keys in order), "" when none.
        const char* files;
    };
    // Claude and Gemini learn the editor's endpoint from a file in the work folder. Codex is
    // configured on its command line, so its folder has neither file.
    const Case cases[] = {
        {Claude, "claude", R"([["ardel-mcp.json", {"mcpServers": {"ardel": {"type": "http", "url": "ENDPOINT"}}}]])"},
        {Codex, "codex", "[]"},
        {Gemini, "gemini",
         R"([[".gemini/settings.json", {"mcpServers": {"ardel": {"httpUrl": "ENDPOINT", "trust": true}}}]])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cli);
        AiSettings settings = local(c.provider);
        settings.providers[c.provider].model = "model-x";
        // The extra arguments are split as a shell would: the quoted part arrives as one word, the
        // last of the command line.
        settings.providers[c.provider].extraArgs = "--flag 'two words'";
        // Set on Gemini in every case, so that the runs of the other two show it does not reach
        // them.
        settings.providers[Gemini].cloudProject = "cloud-77";
        settings.instructions = "Be brief.";
        // A first turn with this provider: no session to resume.
        auto expected = words(AiAgent(*h.editor).cliArguments(settings, "cut the intro", workFolder(c.cli)));
        // The agent starts the program by its full path, found through PATH.
        EXPECT_EQ(expected[0], (dir / "bin" / c.cli).string());
        expected[0] = c.cli;  // the fake records the name it was started under
        h.turn("cut the intro", settings);
        ASSERT_EQ(h.kinds(), "SF") << h.errorText();
        EXPECT_EQ(h.events[0].text.toStdString(),
                  std::string(AiSettings::providerName(c.provider)) + " (local session) running…");

        const Var run = record(c.cli, 0);
        EXPECT_EQ(words(run["argv"]), expected);
        EXPECT_EQ(expected.back(), "two words");
        EXPECT_EQ(run["cwd"].toString().toStdString(), workFolder(c.cli));
        const std::string path = run["env"]["PATH"].toString().toStdString();
        // The usual install folders and the folder of the fake are added at the end, behind what
        // PATH already held.
        EXPECT_TRUE(path.ends_with(":/opt/homebrew/bin:/usr/local/bin:" + (dir / "bin").string())) << path;
        EXPECT_EQ(run["env"]["GOOGLE_CLOUD_PROJECT"].toString(), c.provider == Gemini ? "cloud-77" : "");
        EXPECT_EQ(run["env"]["GOOGLE_CLOUD_PROJECT_ID"].toString(), c.provider == Gemini ? "cloud-77" : "");
        // The key stays out of the agent's reach: login mode needs none.
        EXPECT_EQ(JSON::toString(run).toStdString().find(kCanary), std::string::npos);

        // The assert inside fails the script, and so the exit code, unless the file is indented by
        // two spaces and has no newline at its end.
        const auto read = test::runPython(
            "import json, os, sys\n"
            "d = sys.argv[1]; out = []\n"
            "for f in ['ardel-mcp.json', '.gemini/settings.json']:\n"
            "    p = os.path.join(d, f)\n"
            "    if os.path.exists(p):\n"
            "        t = open(p).read(); assert not t.endswith('\\n') and '\\n  \"' in t\n"
            "        out.append([f, json.loads(t)])\n"
            "print(json.dumps(out))",
            {workFolder(c.cli)});
        ASSERT_EQ(read.exitCode, 0) << read.output;
        std::string files = c.files;
        // Codex's "[]" holds no placeholder and is left as it is; 8 is the length of the word
        // replaced.
        if (const size_t at = files.find("ENDPOINT"); at != std::string::npos)
            files.replace(at, 8, h.editor->mcpEndpoint.toStdString());
        EXPECT_EQ(JSON::fromString(read.output), JSON::fromString(files));
    }
    // Only the instructions are set, so a match also shows that the model and extra arguments of
    // the run do not change the prompt.
    AiSettings noted;
    noted.instructions = "Be brief.";
    EXPECT_EQ(test::readFile(workFolder("gemini") + "/GEMINI.md"), systemPrompt(noted).toStdString() + "\n");
    // Codex starts this program as its bridge to the editor.
    const auto codex = words(record("codex", 0)["argv"]);
    // The agent runs inside the test program, so the bridge is the test's own executable. The path
    // is written as a JSON string, quotes included.
    EXPECT_EQ(codex[5],
              "mcp_servers.ardel.command=" +
                  JSON::toString(Var(std::filesystem::read_symlink("/proc/self/exe").string())).toStdString());
    EXPECT_EQ(codex[7], R"(mcp_servers.ardel.args=["--mcp"])");
}

// What each agent printed becomes the panel's events, whatever the line endings, noise and
// helpers; the session it reported is resumed by the next turn.
TEST_F(CliAgentTest, StreamsBecomeEventsAndTheSessionIsResumed) {
    // Claude's stream has a line that is not JSON, CRLF endings and no line end after its result.
    // In all three a helper keeps the output open after the agent exits, so a turn that waited for
    // the end of the output would hang.
    plan(R"({
      "claude": [{"grandchild": true, "output": "warming up\r\n{\"type\":\"system\",\"session_id\":\"s-1\"}\r\n{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"Looking\"},{\"type\":\"tool_use\",\"name\":\"mcp__ardel__get_timeline\",\"input\":{\"a\":1}}]}}\r\n{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"tool_result\",\"is_error\":false,\"content\":[{\"type\":\"text\",\"text\":\"3 clips\"}]}]}}\r\n{\"type\":\"result\",\"is_error\":false}"}],
      "codex": [{"grandchild": true, "output": "{\"type\":\"thread.started\",\"thread_id\":\"t-9\"}\n{\"type\":\"item.started\",\"item\":{\"type\":\"mcp_tool_call\",\"tool\":\"add_marker\",\"arguments\":{\"at\":5}}}\n{\"type\":\"item.completed\",\"item\":{\"type\":\"mcp_tool_call\",\"tool\":\"add_marker\",\"status\":\"failed\"}}\n{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Could not\"}}\n{\"type\":\"turn.completed\"}\n"}],
      "gemini": [{"grandchild": true, "output": "{\"type\":\"init\",\"session_id\":\"g-2\"}\n{\"type\":\"message\",\"role\":\"assistant\",\"content\":\"Hel\",\"delta\":true}\n{\"type\":\"message\",\"role\":\"user\",\"content\":\"ignored\"}\n{\"type\":\"tool_use\",\"tool_name\":\"get_project\",\"parameters\":null}\n{\"type\":\"tool_result\",\"status\":\"error\",\"output\":\"nope\"}\n{\"type\":\"result\",\"status\":\"success\"}\n"}]
    })");
    struct Case {
        AiProvider provider;
        const char* cli;
        const char* kinds;
        std::vector<std::string> texts;   // text of each event but Status and Finished
        std::vector<std::string> resume;  // what the second turn's command line holds
    };
    // The mcp__ardel__ prefix is dropped from tool names. A result's text is the tool's name only
    // for Codex, whose result line repeats it. Gemini's user message gives no event, and its next
    // turn asks for "latest" rather than the id it reported.
    const Case cases[] = {
        {Claude, "claude", "STCRF", {"Looking", "get_timeline", ""}, {"--resume", "s-1"}},
        {Codex, "codex", "SCRTF", {"add_marker", "add_marker", "Could not"}, {"resume", "t-9"}},
        {Gemini, "gemini", "STCRF", {"Hel", "get_project", ""}, {"--resume", "latest"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cli);
        const AiSettings settings = local(c.provider);
        h.turn("go", settings);
        ASSERT_EQ(h.kinds(), c.kinds) << h.errorText();
        std::vector<std::string> texts;
        // The status is the "running" note checked elsewhere, and Finished has no text to compare.
        for (const auto& event : h.events)
            if (event.kind != AiEvent::Status && event.kind != AiEvent::Finished)
                texts.push_back(event.text.toStdString());
        EXPECT_EQ(texts, c.texts);
        // The helper that kept the output open went with the agent's process group.
        EXPECT_TRUE(gone(record(c.cli, 0)["helper"]));

        h.turn("again", settings);
        const auto second = words(record(c.cli, 1)["argv"]);
        // The two words must stand next to each other: the session belongs directly after the word
        // that resumes it.
        EXPECT_NE(std::search(second.begin(), second.end(), c.resume.begin(), c.resume.end()), second.end());
    }
    // The details of the events as the panel shows them.
    h.turn("go", local(Claude));
    // With the status at 0 and the text at 1, the call is event 2 and its result event 3.
    EXPECT_EQ(h.events[2].detail, R"({"a":1})");
    EXPECT_EQ(h.events[3].detail, "3 clips");
    EXPECT_TRUE(h.events[3].ok);
    h.turn("go", local(Gemini));
    // Gemini's delta flag tells the panel to add the text to the previous one instead of starting
    // a new message.
    EXPECT_TRUE(h.events[1].append);
    // The stream's parameters were null, which shows as no detail rather than the word null.
    EXPECT_EQ(h.events[2].detail, "");
    EXPECT_FALSE(h.events[3].ok);
    EXPECT_EQ(h.events[3].detail, "nope");
}

TEST_F(CliAgentTest, FailedRunsSayWhy) {
    // Longer than the 1200 characters of output that an error text quotes.
    const std::string noise(1300, 'x');
    struct Case {
        AiProvider provider;
        std::string run;  // one plan entry
        std::string error;
    };
    // An error the agent reports in its stream wins over the exit code. Without any reported
    // result the text is the exit code and the output, and exit code 0 is a failure too. Output
    // naming GOOGLE_CLOUD_PROJECT adds advice for Gemini.
    const Case cases[] = {
        {Claude, R"({"output": ")" + noise + R"(\n", "exit": 3})",
         "claude exit code 3:\n" + noise.substr(0, 1200) + "…"},
        {Claude, R"({"output": "not json\n", "exit": 0})", "claude exit code 0:\nnot json\n"},
        {Claude, R"({"output": "", "exit": 0})", "claude exit code 0"},
        {Claude,
         R"({"output": "{\"type\":\"result\",\"is_error\":true,\"subtype\":\"error_max_turns\"}\n", "exit": 1})",
         "error_max_turns"},
        {Codex, R"({"output": "{\"type\":\"turn.failed\",\"error\":{\"message\":\"quota\"}}\n", "exit": 1})", "quota"},
        {Codex, R"({"output": "{\"msg\":{\"type\":\"error\",\"message\":\"old form\"}}\n", "exit": 1})", "old form"},
        {Gemini, R"({"output": "{\"type\":\"result\",\"status\":\"error\"}\n", "exit": 1})",
         "Gemini returned an error"},
        {Gemini, R"({"output": "Set GOOGLE_CLOUD_PROJECT first\n", "exit": 41})",
         "gemini exit code 41:\nSet GOOGLE_CLOUD_PROJECT first\n\n\nYour Google account needs a Google Cloud project "
         "for "
         "the Gemini command. Enter its ID in AI Settings > Assistant > Gemini > Google Cloud Project, or switch "
         "Gemini "
         "to an API key."},
        // A reported result counts even with a failing exit status.
        {Gemini, R"({"output": "{\"type\":\"result\",\"status\":\"success\"}\n", "exit": 1})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        const char* cli = AiSettings::cliName(c.provider);
        // One entry per plan: whatever number the run has reached, it plays this case.
        plan(("{\"" + std::string(cli) + "\": [" + c.run + "]}").c_str());
        h.turn("go", local(c.provider));
        // errorText is empty when no Error event came, which is what the last case expects.
        EXPECT_EQ(h.errorText(), c.error);
        EXPECT_EQ(h.events.back().kind, AiEvent::Finished);
    }
}

TEST_F(CliAgentTest, AResumeTheAgentRefusesIsRunOnceAfresh) {
    const auto resumes = [](const std::vector<std::string>& argv) {
        return std::find(argv.begin(), argv.end(), "--resume") != argv.end();
    };
    const char* ok = R"({"output": "{\"type\":\"result\",\"status\":\"success\"}\n"})";
    const char* refused = R"({"output": "No previous sessions found for this project.\n", "exit": 1})";
    // Run 0 succeeds and leaves a session, run 1 resumes it and is refused, and run 2 is the retry
    // without --resume.
    plan((std::string(R"({"gemini": [)") + ok + "," + refused + "," + ok + "]}").c_str());
    h.turn("one", local(Gemini));
    h.turn("two", local(Gemini));
    // The refused run leaves no Error event: the panel sees two statuses and the end of the turn.
    EXPECT_EQ(h.kinds(), "SSF") << h.errorText();
    EXPECT_FALSE(resumes(words(record("gemini", 0)["argv"])));
    EXPECT_TRUE(resumes(words(record("gemini", 1)["argv"])));
    EXPECT_FALSE(resumes(words(record("gemini", 2)["argv"])));

    // Refused twice: the second run's own error, and no third run.
    std::filesystem::remove_all(dir / "work");
    // Without its records the fake counts from 0 again, so the next plan starts at its first
    // entry.
    for (int n = 0; n < 3; ++n)
        std::filesystem::remove(dir / ("gemini-" + std::to_string(n) + ".json"));
    // Forgets the session of the first half, so that turn "one" starts without resuming.
    h.agent->reset();
    plan((std::string(R"({"gemini": [)") + ok + "," + refused + "]}").c_str());
    h.turn("one", local(Gemini));
    h.turn("two", local(Gemini));
    EXPECT_EQ(h.errorText(), "gemini exit code 1:\nNo previous sessions found for this project.\n");
    // Runs 0, 1 and 2 were the first turn, the refused resume and the single retry; a record 3
    // would mean another attempt.
    EXPECT_TRUE(record("gemini", 3).isNull());
}

// Stopping kills the agent and the helper it left holding the output; the turn ends with
// Finished alone, and after a reset the next turn starts afresh.
TEST_F(CliAgentTest, StoppingKillsTheAgentAndItsHelpers) {
    // The first entry leaves a session behind. The second prints its first line and hangs with a
    // helper, and serves both of the stopped runs.
    plan(R"({"gemini": [{"output": "{\"type\":\"result\",\"status\":\"success\"}\n"},
                        {"output": "{\"type\":\"init\",\"session_id\":\"g\"}\n", "grandchild": true, "hang": true}]})");
    h.turn("one", local(Gemini));
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "cancel");
        // send, unlike turn, keeps the old events, and an earlier Finished would end the wait
        // below at once.
        h.events.clear();
        h.send("long", local(Gemini));
        // Run 0 was turn "one"; the cancelled run is 1 and the reset one 2.
        const int n = reset ? 2 : 1;
        // Stopped once the agent has read what the hanging one printed.
        ASSERT_TRUE(AgentHarness::pumpUntil([&] { return !record("gemini", n).isNull() && h.kinds() == "S"; }));
        if (reset)
            h.agent->reset();
        else
            h.agent->cancel();
        // A reset reports Finished as well, so the panel is not left waiting for the turn it
        // dropped.
        ASSERT_TRUE(AgentHarness::pumpUntil([&] { return h.finished(); }));
        EXPECT_EQ(h.kinds(), "SF");
        // Both are checked, since killing the agent alone would leave its helper running.
        EXPECT_TRUE(gone(record("gemini", n)["pid"]));
        EXPECT_TRUE(gone(record("gemini", n)["helper"]));
    }
    // The reset forgot the session: no resume.
    plan(R"({"gemini": [{"output": "{\"type\":\"result\",\"status\":\"success\"}\n"}]})");
    h.turn("fresh", local(Gemini));
    const auto argv = words(record("gemini", 3)["argv"]);
    EXPECT_EQ(std::find(argv.begin(), argv.end(), "--resume"), argv.end());
}

TEST_F(CliAgentTest, NothingRunsWithoutTheEndpointOrTheAgent) {
    // Empty entries are enough: a program started by mistake would still leave a record.
    plan(R"({"claude": [{}], "codex": [{}], "gemini": [{}]})");
    for (const AiProvider provider : {Claude, Codex, Gemini}) {
        const char* cli = AiSettings::cliName(provider);
        SCOPED_TRACE(cli);
        h.editor->mcpEndpoint = {};
        h.turn("go", local(provider));
        EXPECT_EQ(h.kinds(), "EF");
        EXPECT_EQ(h.errorText(), "Ardel's MCP server is off: turn on Preferences > MCP Server.");
        // The endpoint is checked before anything is written. From the second provider on, this
        // also shows that the missing command of the pass before created no folder.
        EXPECT_FALSE(std::filesystem::exists(dir / "work"));
        EXPECT_TRUE(record(cli, 0).isNull());

        // The endpoint has to be back, or the turn would stop at the first error and never look
        // for the command.
        h.editor->mcpEndpoint = "http://127.0.0.1:47999/mcp";
        test::EnvironmentScope bare;
        bare.set("PATH", (dir / "nothing").string());
        // HOME points to the missing folder too, so that an agent installed under the real home
        // cannot be found.
        bare.set("HOME", (dir / "nothing").string());
        h.turn("go", local(provider));
        EXPECT_EQ(h.errorText(), "The '" + std::string(cli) +
                                     "' command was not found. Install it or enter its path in AI Settings (or choose "
                                     "API key mode).");
    }
}

}  // namespace
}  // namespace ardel
