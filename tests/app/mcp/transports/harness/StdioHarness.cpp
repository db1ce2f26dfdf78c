// `ardel --mcp` as the transport tests need it: standard output kept for the protocol, a
// headless editor, and a service with the test tools, serving standard input until it ends.
// ARDEL_MCP_TEST_TIMEOUT_MS shortens the wait for the message thread; ARDEL_MCP_TEST_HTTP=1
// also starts the HTTP endpoint (its port file tells where).
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/app/mcp/transports/TransportFixture.h"

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    const int protocolOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::setenv("MORVEL_AUDIO_TYPE", "Null", 0);
    ::setenv("MORVEL_NO_GPU", "1", 0);

    auto& loop = morvel::MessageLoop::getInstance();
    loop.setCurrentThreadAsMessageThread();
    const char* timeout = std::getenv("ARDEL_MCP_TEST_TIMEOUT_MS");
    ardel::Editor editor;
    ardel::McpService service(editor,
                              timeout != nullptr ? std::atoi(timeout) : ardel::McpService::kMessageThreadTimeoutMs);
    ardel::mcp::test::registerTransportRecords(service.server());
    if (const char* http = std::getenv("ARDEL_MCP_TEST_HTTP"); http != nullptr && std::string(http) == "1")
        service.startHttp(0);
    service.startStdio(STDIN_FILENO, protocolOut, [&loop] { loop.stop(); });
    loop.run();
    return 0;
}
