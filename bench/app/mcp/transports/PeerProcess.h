#pragma once
// A server program the MCP benchmarks start once and speak to in lines through its standard
// input and output: the SDK's McpServer under Node, or `ardel --mcp`. Closing its input at the
// end ends it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace ardel::bench {

// True when the SDK is installed where the build placed the Node packages.
inline bool haveNodePeer() {
    return std::filesystem::exists(std::filesystem::path(ARDEL_NPM_MCP_CLIENTS) / "@modelcontextprotocol/sdk");
}

class PeerProcess {
public:
    // Null when the program could not be started.
    static std::unique_ptr<PeerProcess> start(const std::vector<std::string>& arguments) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0)
            return nullptr;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return nullptr;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (spawned != 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            return nullptr;
        }
        return std::unique_ptr<PeerProcess>(new PeerProcess(pid, toChild[1], fromChild[0]));
    }

    ~PeerProcess() {
        if (!scratch_.empty())
            std::filesystem::remove(scratch_);
        ::close(input_);
        ::close(output_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    bool writeLine(std::string_view line) {
        std::string text(line);
        text += '\n';
        for (size_t done = 0; done < text.size();) {
            const ssize_t wrote = ::write(input_, text.data() + done, text.size() - done);
            if (wrote <= 0)
                return false;
            done += size_t(wrote);
        }
        return true;
    }

    // The next line without its "\n"; empty at the end of the output.
    std::string readLine() {
        size_t end;
        while ((end = buffer_.find('\n')) == std::string::npos) {
            char chunk[65536];
            const ssize_t got = ::read(output_, chunk, sizeof(chunk));
            if (got <= 0)
                return {};
            buffer_.append(chunk, size_t(got));
        }
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
    }

    // A file the program reads, removed once it has ended.
    void removeAtEnd(std::filesystem::path file) { scratch_ = std::move(file); }

private:
    PeerProcess(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}

    pid_t pid_;
    int input_;
    int output_;
    std::string buffer_;
    std::filesystem::path scratch_;
};

// The Node peer in one of its modes, answering "get_project" with the result Ardel gave for
// it (the "result" of a JSON-RPC reply, as text); null when Node or the SDK is missing.
inline std::unique_ptr<PeerProcess> startNodePeer(const char* mode, const std::string& result) {
    if (!haveNodePeer())
        return nullptr;
    const auto file = std::filesystem::temp_directory_path() /
                      ("ardel-bench-peer-" + std::to_string(::getpid()) + "-" + mode + ".json");
    std::ofstream(file, std::ios::binary) << result;
    auto peer = PeerProcess::start({"node", ARDEL_NODE_PEER, ARDEL_NPM_MCP_CLIENTS, mode, file.string()});
    if (peer != nullptr)
        peer->removeAtEnd(file);
    return peer;
}

}  // namespace ardel::bench
