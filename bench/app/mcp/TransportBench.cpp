// The HTTP endpoint's keep-alive "tools/call" round trip on a trivial tool, the hop to the
// message thread included, beside the official SDK's McpServer under Node (streamable HTTP,
// JSON answers), both driven by the same raw keep-alive client in this process: one client's
// latency (median and p99 as counters), and 16 clients at once (requests per second).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editor/Editor.h"
#include "app/mcp/McpService.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/TcpSocket.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the Node peer
// inherits this process's environment.
extern char** environ;

namespace {

using morvel::Var;

constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"bench","version":"1"}}})";
// A notification carries no id, so no JSON-RPC result comes back, but the HTTP answer still has to
// be read before the next request.
constexpr const char* kInitialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
constexpr const char* kCall =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"noop","arguments":{}}})";

// One keep-alive connection speaking just enough HTTP/1.1 for both servers' JSON answers.
class Client {
public:
    // The order matters: the answer to initialize may bring a session id, which post then sends
    // with the notification and every later call. ready_ stays false if initialize is not answered
    // with 200.
    explicit Client(int port) : port_(port) {
        socket_.connect("127.0.0.1", port, 5000);
        // Sends small requests at once; otherwise the kernel could hold them back to merge them,
        // and that delay would be measured as latency.
        socket_.setNoDelay(true);
        if (post(kInitialize) != 200)
            return;
        post(kInitialized);
        ready_ = true;
    }
    bool ready() const { return ready_; }

    // Returns the HTTP status, or 0 when the connection fails while writing or reading. The answer
    // is read to its end before returning, so the next request starts on a clean connection. The
    // client has no lock, so only one thread may use it at a time.
    int post(std::string_view body) {
        std::string request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                              "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n";
        if (!session_.empty())
            request += "Mcp-Session-Id: " + session_ + "\r\n";
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        request += body;
        if (socket_.write(request.data(), int(request.size())) != int(request.size()))
            return 0;
        return readAnswer();
    }

private:
    // The status; the body is read and dropped (Content-Length or chunked).
    int readAnswer() {
        std::size_t headEnd;
        // A read may end inside the head or run on into the body; whatever follows the blank line
        // stays in buffer_ for the body step.
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill())
                return 0;
        const std::string head = buffer_.substr(0, headEnd);
        buffer_.erase(0, headEnd + 4);
        // Header names are case-insensitive, so they are searched in a lowercase copy. It has the
        // same length as head, so positions found in it also hold in head, where the session id
        // keeps its case.
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (const auto at = lower.find("mcp-session-id:"); at != std::string::npos && session_.empty()) {
            // Both header names looked up with + 15 are 15 characters long, colon included. If
            // this header is the last one, no line end follows it in head, and substr simply runs
            // to the end.
            const auto start = head.find_first_not_of(' ', at + 15);
            session_ = head.substr(start, head.find("\r\n", start) - start);
        }
        if (const auto at = lower.find("content-length:"); at != std::string::npos) {
            const std::size_t length = std::stoul(head.substr(at + 15));
            while (buffer_.size() < length)
                if (!fill())
                    return 0;
            buffer_.erase(0, length);
        } else if (lower.find("transfer-encoding: chunked") != std::string::npos) {
            std::size_t end;
            while ((end = buffer_.find("0\r\n\r\n")) == std::string::npos)
                if (!fill())
                    return 0;
            buffer_.erase(0, end + 5);
        }
        // The status follows the nine characters of "HTTP/1.1 "; atoi stops at the space after it,
        // so "HTTP/1.1 200 OK" gives 200.
        return std::atoi(head.c_str() + 9);
    }
    bool fill() {
        char chunk[16384];
        const int got = socket_.read(chunk, sizeof(chunk), false);
        if (got <= 0)
            return false;
        buffer_.append(chunk, std::size_t(got));
        return true;
    }

    int port_;
    morvel::TcpSocket socket_;
    std::string session_;
    std::string buffer_;
    bool ready_ = false;
};

// Ours: a headless editor's service whose message thread is a thread of this process.
struct Ours {
    Ours() {
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        ::setenv("MORVEL_NO_GPU", "1", 1);
        ::setenv("ARDEL_MCP_PORT_FILE", (std::filesystem::temp_directory_path() / "ardel-bench-mcp.json").c_str(), 1);
        std::atomic<bool> made{false};
        loopThread = std::thread([this, &made] {
            auto& loop = morvel::MessageLoop::getInstance();
            // The thread becomes the message thread before the Editor and the service are made on
            // it, and it then runs their loop.
            loop.setCurrentThreadAsMessageThread();
            editor = std::make_unique<ardel::Editor>();
            service = std::make_unique<ardel::McpService>(*editor);
            ardel::mcp::Tool noop;
            noop.name = "noop";
            noop.description = "Does nothing";
            noop.inputSchema = Var::object({{"type", "object"}});
            noop.handler = [](const Var&) { return ardel::mcp::ToolResult::text("ok"); };
            service->server().addTool(std::move(noop));
            service->startHttp(0);
            // The port is read back after the start, since 0 names no particular one. It is
            // written before made is set, so the constructor's thread sees it once its wait ends.
            port = service->httpPort();
            made = true;
            loop.run();
        });
        while (!made)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Never joined or detached. Destroying a joinable std::thread terminates the program, so an
    // Ours must not be destroyed while its loop runs.
    std::thread loopThread;
    std::unique_ptr<ardel::Editor> editor;
    std::unique_ptr<ardel::McpService> service;
    int port = -1;
};

// The peer, started once; -1 when Node or the SDK is missing.
int nodePort() {
    // The initialiser runs once and its result is kept, so a failed start is remembered as -1 and
    // not tried again.
    static const int port = [] {
        if (!std::filesystem::exists(std::filesystem::path(ARDEL_NPM_MCP_CLIENTS) / "@modelcontextprotocol/sdk"))
            return -1;
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child reads toChild as its standard input and writes fromChild as its standard
        // output. It must also close its copy of toChild's write end: holding that open, it would
        // never see the end of its own input.
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const char* argv[] = {"node", ARDEL_NODE_PEER, ARDEL_NPM_MCP_CLIENTS, nullptr};
        pid_t pid;
        const int spawned = posix_spawnp(&pid, "node", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (spawned != 0)
            return -1;
        // The peer ends when this process closes its input at exit.
        FILE* out = ::fdopen(fromChild[0], "r");
        int value = -1;
        // The peer prints its port as the first thing on its output, and this read waits for it.
        // The parent has closed its own copy of the write end, so a peer that dies early gives end
        // of file here instead of an endless wait.
        if (out == nullptr || std::fscanf(out, "%d", &value) != 1)
            return -1;
        return value;
    }();
    return port;
}

int oursPort() {
    static Ours* ours = new Ours();  // lives until the process ends, its loop still running
    return ours->port;
}

// Connecting and the handshake come before the loop, so only calls on an open connection are
// timed.
void roundTrip(benchmark::State& state, int port) {
    if (port < 0) {
        state.SkipWithError("the server could not be started");
        return;
    }
    Client client(port);
    if (!client.ready()) {
        state.SkipWithError("initialize failed");
        return;
    }
    std::vector<double> micros;
    // Room for 65,536 samples up front keeps reallocation out of the measured loop up to that
    // count.
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (client.post(kCall) != 200) {
            state.SkipWithError("call failed");
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    // The sorted samples are indexed directly: with 1,000 of them the median is number 500 and p99
    // number 990, counting from 0.
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// 16 clients at once, each making its share of the calls; an iteration is all of them.
void sixteenClients(benchmark::State& state, int port) {
    constexpr int kClients = 16;
    constexpr int kCallsEach = 100;
    if (port < 0) {
        state.SkipWithError("the server could not be started");
        return;
    }
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<Client>(port));
    std::atomic<int> failures{0};
    for (auto _ : state) {
        // The connections are kept across iterations, but the threads are new each time, so
        // starting and joining them is part of the measured time. Each thread has one client to
        // itself.
        std::vector<std::thread> threads;
        for (auto& client : clients)
            threads.emplace_back([&client, &failures] {
                for (int i = 0; i < kCallsEach; ++i)
                    if (client->post(kCall) != 200)
                        ++failures;
            });
        for (auto& thread : threads)
            thread.join();
    }
    if (failures > 0)
        state.SkipWithError("calls failed");
    // One iteration is 16 * 100 = 1,600 calls; if it takes 80 ms, the rate shown is 20,000 per
    // second.
    state.SetItemsProcessed(state.iterations() * kClients * kCallsEach);
}

void callOurs(benchmark::State& state) {
    roundTrip(state, oursPort());
}
void callNode(benchmark::State& state) {
    roundTrip(state, nodePort());
}
void loadOurs(benchmark::State& state) {
    sixteenClients(state, oursPort());
}
void loadNode(benchmark::State& state) {
    sixteenClients(state, nodePort());
}

}  // namespace

BENCHMARK(callOurs)->Name("McpHttpCall:ardel")->Unit(benchmark::kMicrosecond);
BENCHMARK(callNode)->Name("McpHttpCall:node-sdk")->Unit(benchmark::kMicrosecond);
// The main thread mostly sleeps in join here, so its CPU time would make the rate look far too
// high; wall time is what counts.
BENCHMARK(loadOurs)->Name("McpHttpCall16Clients:ardel")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadNode)->Name("McpHttpCall16Clients:node-sdk")->Unit(benchmark::kMillisecond)->UseRealTime();
