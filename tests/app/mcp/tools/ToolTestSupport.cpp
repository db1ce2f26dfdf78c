/*
 * Builds the editor and server that the tool tests run against and sends calls to that server. The
 * project file is parsed, its media marked offline and its sequences moved into the editor before
 * tools and resources are registered. Calls then go in either straight to the tool entry point or
 * as a full JSON-RPC message that is written to text and parsed back.
 */
#include "tests/app/mcp/tools/ToolTestSupport.h"

#include <gtest/gtest.h>

#include "app/mcp/tools/ArdelTools.h"
#include "app/model/io/ProjectFile.h"
#include "framework/core/JSON.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {

using morvel::Var;

std::filesystem::path fixtureProjectPath() {
    return ardel::test::dataDir() / "model" / "full.ardel";
}

void loadInto(Editor& editor, const std::filesystem::path& file) {
    morvel::Result<ProjectData> loaded = loadProject(morvel::File(file.string()));
    // ASSERT_TRUE returns from the function on failure, which is why loadInto returns void.
    ASSERT_TRUE(loaded.succeeded()) << loaded.getError().toStdString();
    ProjectData project = loaded.takeValue();
    for (MediaInfo& media : project.media) {
        media.offline = true;
        editor.mediaPool.addOffline(media);
    }
    editor.sequence = std::move(project.sequence);
    editor.sequences = std::move(project.sequences);
    // The next id must lie above every loaded one, the active sequence included: with ids 2 and 5
    // it becomes at least 6.
    for (const Sequence& other : editor.sequences)
        editor.nextSequenceId = std::max(editor.nextSequenceId, other.id + 1);
    editor.nextSequenceId = std::max(editor.nextSequenceId, editor.sequence.id + 1);
    // Both caches may still describe the sequence and media held before the load.
    editor.snapshotCache.reset();
    editor.libraryCache.reset();
    editor.modified = false;
}

ToolBench makeToolBench(bool withFixture) {
    ToolBench bench;
    bench.editor = ardel::test::editor::headlessEditor();
    if (withFixture)
        loadInto(*bench.editor, fixtureProjectPath());
    bench.server = std::make_unique<Server>("ardel", "Ardel", "1.0");
    registerArdelTools(*bench.server, *bench.editor);
    registerArdelResources(*bench.server, *bench.editor);
    // Returning the bench moves only the pointers; the editor and server keep their addresses.
    return bench;
}

Var callTool(const Server& server, std::string_view name, std::string_view arguments) {
    Var params = Var::object();
    params.setProperty("name", name);
    params.setProperty("arguments", morvel::JSON::fromString(arguments));
    return server.callTool(params);
}

Var request(const Server& server, std::string_view method, std::string_view params) {
    Var message = Var::object();
    message.setProperty("jsonrpc", "2.0");
    message.setProperty("id", 1);
    message.setProperty("method", method);
    message.setProperty("params", morvel::JSON::fromString(params));
    // Each request gets a new session, so no session state carries over to the next one.
    Session session;
    const morvel::String reply = server.handle(morvel::JSON::toString(message).toStringView(), session);
    return morvel::JSON::fromString(reply.toStringView());
}

std::string firstText(const Var& result) {
    const Var& content = result["content"];
    for (size_t i = 0; i < content.size(); ++i)
        if (content[i]["type"].toString() == "text")
            return content[i]["text"].toString().toStdString();
    return {};
}

}  // namespace ardel::mcp::test
