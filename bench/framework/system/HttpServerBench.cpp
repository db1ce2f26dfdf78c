// Requests per second of an echo handler with keep-alive: our HttpServer and a Node.js http
// server doing the same echo, loaded by the same wrk run (4 threads, 16 connections, POST
// bodies of the size given). Each benchmark is one wrk run of 3 s (1 s in the quick pass); its
// time is the time per request.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/QuickPass.h"
#include "framework/system/ChildProcess.h"
#include "framework/system/HttpServer.h"

namespace {

using namespace morvel;

constexpr const char* kNodeEcho = R"(
const http = require('http');
const server = http.createServer((req, res) => {
  const chunks = [];
  req.on('data', c => chunks.push(c));
  req.on('end', () => {
    const body = Buffer.concat(chunks);
    res.writeHead(200, {'Content-Type': 'application/octet-stream', 'Content-Length': body.length});
    res.end(body);
  });
});
server.keepAliveTimeout = 30000;
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
)";

int ourPort() {
    static HttpServer server;
    if (!server.isRunning())
        server.start(0, "127.0.0.1", [](const HttpServerRequest& request) {
            return HttpServerResponse(200, request.bodyAsString(), "application/octet-stream");
        });
    return server.getPort();
}

int nodePort() {
    static ChildProcess node;
    static int port = 0;
    if (port == 0 && node.start({"node", "-e", kNodeEcho}, ChildProcess::stdOut))
        port = node.readAvailableOutput().trim().getIntValue();
    return port;
}

// A wrk script that POSTs a body of `size` bytes.
std::string writeScript(int size) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("morvel-http-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size) + ".lua");
    std::ofstream(path) << "wrk.method = \"POST\"\nwrk.headers[\"Content-Type\"] = \"application/octet-stream\"\n"
                        << "wrk.body = string.rep(\"x\", " << size << ")\n";
    return path.string();
}

void runWrk(benchmark::State& state, int port) {
    const int size = static_cast<int>(state.range(0));
    const std::string script = writeScript(size);
    const int seconds = benchpeer::quickPass() ? 1 : 3;
    for (auto _ : state) {
        if (port <= 0) {
            state.SkipWithError("server did not start");
            break;
        }
        int exitCode = -1;
        const String out =
            ChildProcess::run({"wrk", "-t4", "-c16", String(fmt::format("-d{}s", seconds)), "-s", String(script),
                               String("http://127.0.0.1:" + std::to_string(port) + "/echo")},
                              &exitCode);
        const int at = out.indexOf("Requests/sec:");
        const double perSecond = at >= 0 ? out.substring(at + 13).trim().getDoubleValue() : 0;
        if (exitCode != 0 || perSecond <= 0 || out.contains("Non-2xx") || out.contains("Socket errors")) {
            state.SkipWithError(out.data());
            break;
        }
        state.SetIterationTime(1.0 / perSecond);
        state.counters["requests/s"] = perSecond;
        state.SetLabel(fmt::format("wrk: 4 threads, 16 keep-alive connections, {} s", seconds));
    }
    std::filesystem::remove(script);
}

void echoMorvel(benchmark::State& state) {
    runWrk(state, ourPort());
}
void echoNode(benchmark::State& state) {
    runWrk(state, nodePort());
}

BENCHMARK(echoMorvel)->Name("HttpEchoKeepAlive:morvel")->Arg(64)->Arg(16384)->Iterations(1)->UseManualTime();
BENCHMARK(echoNode)->Name("HttpEchoKeepAlive:node")->Arg(64)->Arg(16384)->Iterations(1)->UseManualTime();

}  // namespace
