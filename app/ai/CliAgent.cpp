// A turn run by the provider's own command-line agent (claude, codex, gemini) with the user's
// login: a work folder holding the agent's MCP configuration, pointed at the editor's running
// endpoint; the agent started in a process group of its own with the request on its command
// line; its JSON event stream turned into the panel's events; its session kept for the next
// turn. Stopping a turn kills the whole group, so helpers the agent started (which hold its
// output open) go too.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/ai/AiAgent.h"
#include "app/ai/CliStream.h"
#include "app/ai/TextCut.h"
#include "app/base/AppFolders.h"
#include "app/base/Language.h"
#include "framework/core/JSON.h"
#include "framework/system/SystemStats.h"

namespace ardel {

using morvel::String;
using morvel::StringArray;
using morvel::Var;

namespace {

[[noreturn]] void fail(const String& text) {
    throw std::runtime_error(text.toStdString());
}

String workFolderOf(int provider) {
    String base;
    if (auto given = morvel::SystemStats::getEnvironmentVariable("ARDEL_AI_WORK_DIR"); given && !given->isEmpty())
        base = *given;
    else
        base = cacheDir().getChildFile("ai").getFullPathName();
    return base + "/" + AiSettings::cliName(provider);
}

// Written whole, in the indented layout; a file that cannot be written is the agent's to
// report (it will not find the server).
void writeJson(const std::filesystem::path& path, const Var& value) {
    morvel::JSON::FormatOptions indented;
    indented.layout = morvel::JSON::Layout::indented;
    morvel::File(String(path.string())).replaceWithText(morvel::JSON::toString(value, indented).toStringView());
}

void writeAgentFiles(int provider, const std::filesystem::path& folder, const String& endpoint,
                     const AiSettings& settings) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    if (provider == Claude) {
        writeJson(folder / "ardel-mcp.json",
                  Var::object(
                      {{"mcpServers", Var::object({{"ardel", Var::object({{"type", "http"}, {"url", endpoint}})}})}}));
    } else if (provider == Gemini) {
        std::filesystem::create_directories(folder / ".gemini", ignored);
        writeJson(folder / ".gemini" / "settings.json",
                  Var::object({{"mcpServers",
                                Var::object({{"ardel", Var::object({{"httpUrl", endpoint}, {"trust", true}})}})}}));
        morvel::File(String((folder / "GEMINI.md").string()))
            .replaceWithText((systemPrompt(settings) + "\n").toStringView());
    }
}

// This program, which Codex starts with "--mcp" as its bridge to the running editor.
String ownExecutable() {
    std::error_code failed;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? String("/proc/self/exe") : String(path.string());
}

}  // namespace

StringArray AiAgent::cliArguments(const AiSettings& settings, const String& prompt, const String& workFolder) const {
    const int provider = settings.provider;
    const AiProviderSettings& chosen = settings.of(provider);
    StringArray words{settings.findCli(provider)};
    const auto add = [&words](std::initializer_list<String> more) {
        for (const auto& word : more)
            words.add(word);
    };
    if (provider == Claude) {
        add({"-p", prompt, "--output-format", "stream-json", "--verbose", "--mcp-config",
             workFolder + "/ardel-mcp.json", "--strict-mcp-config", "--allowedTools", "mcp__ardel",
             "--append-system-prompt", systemPrompt(settings)});
        if (!cliSessionId_.isEmpty())
            add({"--resume", cliSessionId_});
        if (!chosen.model.isEmpty())
            add({"--model", chosen.model});
    } else if (provider == Codex) {
        add({"exec", "--json", "--skip-git-repo-check", "-c",
             "mcp_servers.ardel.command=" + morvel::JSON::toString(Var(ownExecutable())), "-c",
             "mcp_servers.ardel.args=" + morvel::JSON::toString(Var::array({"--mcp"}))});
        if (!chosen.model.isEmpty())
            add({"-m", chosen.model});
        if (!cliSessionId_.isEmpty())
            add({"resume", cliSessionId_});
        add({systemPrompt(settings) + "\n\n" + prompt});
    } else {
        add({"-o", "stream-json", "--allowed-mcp-server-names", "ardel"});
        if (cliResume_)
            add({"--resume", "latest"});
        if (!chosen.model.isEmpty())
            add({"-m", chosen.model});
        add({prompt});
    }
    for (const auto& word : splitArguments(chosen.extraArgs.toStringView()))
        words.add(word);
    return words;
}

void AiAgent::runCli(const String& prompt, const AiSettings& settings, const String& endpoint, const AiEmit& emit) {
    const int provider = settings.provider;
    const String cli = settings.findCli(provider);
    if (cli.isEmpty())
        fail(
            trf("The '{}' command was not found. Install it or enter its path in AI Settings (or choose API key "
                "mode).",
                AiSettings::cliName(provider)));
    if (endpoint.isEmpty())
        fail(tr(String("Ardel's MCP server is off: turn on Preferences > MCP Server.")));

    const String folder = workFolderOf(provider);
    writeAgentFiles(provider, std::filesystem::path(folder.toStdString()), endpoint, settings);

    {
        std::lock_guard lock(mutex_);
        const StringArray arguments = cliArguments(settings, prompt, folder);
        child_ = std::make_unique<morvel::ChildProcess>();
        child_->workingDirectory = folder;
        child_->stdinFromDevNull = true;
        if (auto path = morvel::SystemStats::getEnvironmentVariable("PATH"))
            child_->environment.emplace_back(
                "PATH", *path + ":/opt/homebrew/bin:/usr/local/bin:" +
                            String(std::filesystem::path(cli.toStdString()).parent_path().string()));
        if (const String& project = settings.of(Gemini).cloudProject; provider == Gemini && !project.isEmpty()) {
            child_->environment.emplace_back("GOOGLE_CLOUD_PROJECT", project);
            child_->environment.emplace_back("GOOGLE_CLOUD_PROJECT_ID", project);
        }
        if (!child_->start(arguments, morvel::ChildProcess::stdOutAndErr)) {
            child_.reset();
            fail(trf("Could not start: {}", cli.toStringView()));
        }
    }
    emit(AiEvent::of(AiEvent::Status, trf("{} (local session) running…", tr(AiSettings::providerName(provider)))));

    // Only this thread creates and destroys the child, so it may use it outside the lock; the
    // message thread only kills it (under the lock) to stop the turn.
    morvel::ChildProcess& child = *child_;
    CliStream stream(provider, emit, cliSessionId_, &mutex_);
    while (!cancelled_.load()) {
        const String bytes = child.readOutputWhileRunning();
        if (bytes.isEmpty())
            break;
        stream.feed(bytes.toStringView());
    }
    stream.finish();

    // The wait is outside the lock, which cancel takes to kill the child.
    child.waitForProcessToFinish(kCliExitWaitMs);
    const int exitCode = child.getExitCode();
    const bool cancelled = cancelled_.load();
    {
        std::lock_guard lock(mutex_);
        child_->kill();  // helpers it left behind
        child_.reset();
        if (!cancelled && stream.sawJson() && (stream.gotResult() || exitCode == 0))
            cliResume_ = true;
    }
    if (cancelled)
        return;

    const std::string& other = stream.otherOutput();
    if (exitCode != 0 && !stream.gotResult() && other.find("No previous sessions") != std::string::npos) {
        bool retry = false;
        {
            std::lock_guard lock(mutex_);
            if (!cliRetrying_) {
                cliResume_ = false;
                cliSessionId_ = {};
                cliRetrying_ = retry = true;
            }
        }
        if (retry) {
            struct ClearRetrying {
                AiAgent& agent;
                ~ClearRetrying() {
                    std::lock_guard lock(agent.mutex_);
                    agent.cliRetrying_ = false;
                }
            } clear{*this};
            runCli(prompt, settings, endpoint, emit);
            return;
        }
    }
    {
        std::lock_guard lock(mutex_);
        cliRetrying_ = false;
    }
    if (!stream.errorText().isEmpty())
        fail(stream.errorText());
    if (!(stream.sawJson() && (stream.gotResult() || exitCode == 0))) {
        String detail;
        if (!other.empty()) {
            detail = ":\n" + cutText(other, kCliOutputBytes);
            if (other.find("GOOGLE_CLOUD_PROJECT") != std::string::npos)
                detail += "\n\n" + tr(String("Your Google account needs a Google Cloud project for the Gemini command. "
                                             "Enter its ID in AI Settings > Assistant > Gemini > Google Cloud Project, "
                                             "or switch Gemini to an API key."));
        }
        fail(trf("{} exit code {}{}", AiSettings::cliName(provider), exitCode, detail.toStringView()));
    }
}

}  // namespace ardel
