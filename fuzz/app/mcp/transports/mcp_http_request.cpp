// Any bytes on a connection, framed by the HTTP server's parser and answered by the endpoint:
// no crash, and every answer has a status the endpoint gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/editor/Editor.h"
#include "app/mcp/McpService.h"
#include "framework/system/HttpRequestParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ardel::McpService* service = [] {
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        ::setenv("MORVEL_NO_GPU", "1", 1);
        static ardel::Editor editor;
        return new ardel::McpService(editor);
    }();
    morvel::HttpRequestParser parser(1u << 20, 64 * 1024);
    parser.append(reinterpret_cast<const char*>(data), size);
    for (int requests = 0; requests < 16; ++requests) {
        const auto step = parser.next();
        if (step == morvel::HttpRequestParser::Step::sendContinue)
            continue;
        if (step != morvel::HttpRequestParser::Step::request)
            break;
        const int status = service->handleHttp(parser.takeRequest()).status;
        if (status != 200 && status != 202 && status != 400 && status != 403 && status != 404 && status != 405 &&
            status != 415)
            std::abort();
    }
    return 0;
}
