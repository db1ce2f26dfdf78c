// The transports' "tools/call" round trip of get_project on a small project, beside the
// official SDK's McpServer under Node answering with the same JSON (bench/app/mcp/
// node_mcp_peer.mjs), each side driven by the same client in this process and timed per
// request: the HTTP endpoint's keep-alive round trip, the hop to the message thread included
// (streamable HTTP with JSON answers on Node's side), one client's latency (median and p99 as
// counters) and 16 clients at once (requests per second); and `ardel --mcp` serving on its
// standard input and output beside the SDK's stdio server.
#include <benchmark/benchmark.h>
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
#include "bench/app/mcp/transports/PeerProcess.h"
#include "bench/app/model/ModelBenchSupport.h"
#include "framework/core/JSON.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/TcpSocket.h"

namespace {

using morvel::Var;

constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"bench","version":"1"}}})";
constexpr const char* kInitialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
constexpr const char* kCall =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_project","arguments":{}}})";
// The small project both sides describe.
constexpr int kProjectClips = 20;

// The "result" of a JSON-RPC reply, as compact JSON; empty when the reply holds none.
std::string resultOf(std::string_view reply) {
    const Var result = morvel::JSON::fromString(reply)["result"];
    return result.isObject() ? morvel::JSON::toString(result).toStdString() : std::string();
}

// One keep-alive connection speaking just enough HTTP/1.1 for both servers' JSON answers.
class Client {
public:
    explicit Client(int port) : port_(port) {
        socket_.connect("127.0.0.1", port, 5000);
        socket_.setNoDelay(true);
        if (post(kInitialize) != 200)
            return;
        post(kInitialized);
        ready_ = true;
    }
    bool ready() const { return ready_; }
    // The body of the last answer.
    const std::string& body() const { return body_; }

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
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill())
                return 0;
        const std::string head = buffer_.substr(0, headEnd);
        buffer_.erase(0, headEnd + 4);
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (const auto at = lower.find("mcp-session-id:"); at != std::string::npos && session_.empty()) {
            const auto start = head.find_first_not_of(' ', at + 15);
            session_ = head.substr(start, head.find("\r\n", start) - start);
        }
        if (const auto at = lower.find("content-length:"); at != std::string::npos) {
            const std::size_t length = std::stoul(head.substr(at + 15));
            while (buffer_.size() < length)
                if (!fill())
                    return 0;
            body_.assign(buffer_, 0, length);
            buffer_.erase(0, length);
        } else if (lower.find("transfer-encoding: chunked") != std::string::npos) {
            std::size_t end;
            while ((end = buffer_.find("0\r\n\r\n")) == std::string::npos)
                if (!fill())
                    return 0;
            body_.clear();  // not read here: the servers answer JSON with a length
            buffer_.erase(0, end + 5);
        }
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
    std::string body_;
    bool ready_ = false;
};

// Ours: a headless editor's service holding a small project, its message thread a thread of
// this process.
struct Ours {
    Ours() {
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        ::setenv("MORVEL_NO_GPU", "1", 1);
        ::setenv("ARDEL_MCP_PORT_FILE", (std::filesystem::temp_directory_path() / "ardel-bench-mcp.json").c_str(), 1);
        std::atomic<bool> made{false};
        loopThread = std::thread([this, &made] {
            auto& loop = morvel::MessageLoop::getInstance();
            loop.setCurrentThreadAsMessageThread();
            editor = std::make_unique<ardel::Editor>();
            editor->sequence = ardel::bench::makeLinkedTracks(kProjectClips);
            service = std::make_unique<ardel::McpService>(*editor);
            service->startHttp(0);
            port = service->httpPort();
            made = true;
            loop.run();
        });
        while (!made)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::thread loopThread;
    std::unique_ptr<ardel::Editor> editor;
    std::unique_ptr<ardel::McpService> service;
    int port = -1;
};

int oursPort() {
    static Ours* ours = new Ours();  // lives until the process ends, its loop still running
    return ours->port;
}

// Node's peer, started once with our answer; -1 when Node or the SDK is missing.
int nodePort() {
    static const int port = [] {
        Client client(oursPort());
        if (!client.ready() || client.post(kCall) != 200)
            return -1;
        // Lives until the process ends, which closes its input and so ends it.
        ardel::bench::PeerProcess* peer = ardel::bench::startNodePeer("http", resultOf(client.body())).release();
        return peer == nullptr ? -1 : std::atoi(peer->readLine().c_str());
    }();
    return port > 0 ? port : -1;
}
// Times each request that `exchange` makes (true when it was answered), the median and p99
// as counters; `answer` then must be a result of get_project.
template <typename Exchange>
void timeEachRequest(benchmark::State& state, Exchange&& exchange, const std::string& answer) {
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!exchange()) {
            state.SkipWithError("call failed");
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (answer.find("\"structuredContent\"") == std::string::npos) {
        state.SkipWithError("the call did not give the project");
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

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
    timeEachRequest(
        state, [&client] { return client.post(kCall) == 200; }, client.body());
}

// A server on standard input and output, its session begun; null when it did not answer.
ardel::bench::PeerProcess* initialized(std::unique_ptr<ardel::bench::PeerProcess> server) {
    if (server == nullptr || !server->writeLine(kInitialize) || server->readLine().empty() ||
        !server->writeLine(kInitialized))
        return nullptr;
    return server.release();  // lives until the process ends, which closes its input and so ends it
}

// `ardel --mcp` with no editor running serves a headless one; its port file and log go to a
// scratch folder.
ardel::bench::PeerProcess* ardelStdio() {
    static ardel::bench::PeerProcess* server = [] {
        const auto scratch =
            std::filesystem::temp_directory_path() / ("ardel-bench-stdio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch);
        return initialized(
            ardel::bench::PeerProcess::start({"env", "ARDEL_MCP_PORT_FILE=" + (scratch / "mcp.json").string(),
                                              "ARDEL_LOG_FILE=" + (scratch / "ardel.log").string(),
                                              "HOME=" + scratch.string(), ARDEL_PROGRAM, "--mcp"}));
    }();
    return server;
}

// The SDK's stdio server, answering with what `ardel --mcp` answered.
ardel::bench::PeerProcess* nodeStdio() {
    static ardel::bench::PeerProcess* server = []() -> ardel::bench::PeerProcess* {
        ardel::bench::PeerProcess* ours = ardelStdio();
        if (ours == nullptr || !ours->writeLine(kCall))
            return nullptr;
        return initialized(ardel::bench::startNodePeer("stdio", resultOf(ours->readLine())));
    }();
    return server;
}

void stdioRoundTrip(benchmark::State& state, ardel::bench::PeerProcess* server) {
    if (server == nullptr) {
        state.SkipWithError("the server could not be started");
        return;
    }
    std::string answer;
    timeEachRequest(
        state, [&] { return server->writeLine(kCall) && !(answer = server->readLine()).empty(); }, answer);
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
    state.SetItemsProcessed(state.iterations() * kClients * kCallsEach);
}

void callOurs(benchmark::State& state) {
    roundTrip(state, oursPort());
}
void callNode(benchmark::State& state) {
    roundTrip(state, nodePort());
}
void stdioOurs(benchmark::State& state) {
    stdioRoundTrip(state, ardelStdio());
}
void stdioNode(benchmark::State& state) {
    stdioRoundTrip(state, nodeStdio());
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
BENCHMARK(stdioOurs)->Name("McpStdioCall:ardel")->Unit(benchmark::kMicrosecond);
BENCHMARK(stdioNode)->Name("McpStdioCall:node-sdk")->Unit(benchmark::kMicrosecond);
BENCHMARK(loadOurs)->Name("McpHttpCall16Clients:ardel")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadNode)->Name("McpHttpCall16Clients:node-sdk")->Unit(benchmark::kMillisecond)->UseRealTime();
