// Bytes into Server::handle on a headless editor holding the project-files fixture, with the
// Ardel tools and resources registered. The first byte picks the mode: even bytes send the rest
// as one message; odd bytes build a "tools/call" of a registered tool whose arguments are
// hostile values, chosen by the following bytes, for its own keys and one stray key. Every
// reply must be JSON-RPC, and the read-only tools must leave the project as it was. After an
// editing tool the sequence must save and read back equal (no NaN or infinity, which would
// never compare equal or read back); then the fixture is put back and queued exports are
// removed. Files stay in a scratch folder: built calls name paths in it, and a raw message that
// calls a file tool is not sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"
#include "app/mcp/tools/ArdelTools.h"
#include "app/model/io/ProjectFile.h"
#include "framework/audio/devices/NullAudioDevices.h"
#include "framework/core/JSON.h"
#include "fuzz/app/mcp/protocol/ReplyCheck.h"

namespace {

using morvel::Var;

// Values an agent may send where a number, a frame, a flag or a text belongs.
constexpr std::string_view kHostile[] = {
    "1e400",
    "-1e400",
    "\"nan\"",
    "\"inf\"",
    "\"-infinity\"",
    "9223372036854775808",
    "-0",
    "\"0x1p3\"",
    "[]",
    "{}",
    "[1,[2,{}]]",
    "{\"a\":null}",
    "null",
    "true",
    "false",
    "0",
    "-1",
    "2147483648",
    "-2147483649",
    "1e-320",
    "4.5",
    "-2.5",
    "\"\"",
    "\"abc\"",
    "\"150\"",
    "\"00:00:01:00\"",
    "\"1:2:3:4:5\"",
    "\"99999999999999999999\"",
    "\"V2147483648\"",
    "\"A0\"",
    "\"png\"",
    "\"jpeg\"",
    "3840",
    "100000",
    "\"\\u0000\"",
    "9007199254740993",
};

struct Fixture {
    std::unique_ptr<ardel::Editor> editor;
    std::unique_ptr<ardel::mcp::Server> server;
    ardel::Sequence initial;
    std::vector<ardel::Sequence> initialOthers;
    std::vector<ardel::MediaInfo> media;
    std::string scratch;
};

// The tools whose arguments name files.
constexpr std::string_view kFileTools[] = {"import_media",    "open_project",    "save_project",
                                           "import_captions", "export_captions", "export_video"};

bool isFileTool(std::string_view name) {
    return std::find(std::begin(kFileTools), std::end(kFileTools), name) != std::end(kFileTools);
}

Fixture& fixture() {
    static Fixture* instance = [] {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        ::setenv("MORVEL_NO_GPU", "1", 1);
        morvel::nullaudio::setDevices({}, "", "");
        auto* f = new Fixture;
        f->editor = std::make_unique<ardel::Editor>();
        auto loaded = ardel::loadProject(morvel::File(ARDEL_FIXTURE_PROJECT));
        if (!loaded)
            std::abort();
        ardel::ProjectData project = loaded.takeValue();
        for (ardel::MediaInfo& media : project.media)
            f->editor->mediaPool.addOffline(media);
        f->media = project.media;
        f->editor->sequence = std::move(project.sequence);
        f->editor->sequences = std::move(project.sequences);
        f->initial = f->editor->sequence;
        f->initialOthers = f->editor->sequences;
        char pattern[] = "/tmp/fuzz-mcp-tools-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        f->scratch = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fixture().scratch, ignored);
        });
        f->server = std::make_unique<ardel::mcp::Server>("ardel", "Ardel", "0");
        ardel::mcp::registerArdelTools(*f->server, *f->editor);
        ardel::mcp::registerArdelResources(*f->server, *f->editor);
        return f;
    }();
    return *instance;
}

// Reads the input a byte at a time; zero once it runs out.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t next() {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

std::string hostileValue(Bytes& bytes) {
    const std::uint8_t pick = bytes.next();
    if (pick < 3 * std::size(kHostile))
        return std::string(kHostile[pick % std::size(kHostile)]);
    // A text or a number made of the next bytes.
    std::string text;
    for (std::uint8_t n = bytes.next() % 12; n > 0; --n)
        text += char(bytes.next());
    if (pick & 1)
        return std::to_string(std::int64_t(std::uint64_t(pick) << 56 | std::uint64_t(text.size()) << 8) - 1000);
    return "\"" + morvel::JSON::escapeString(text).toStdString() + "\"";
}

// A file in the scratch folder, named by the next bytes (letters, digits and dots after an "f",
// so never "..").
std::string scratchPath(Bytes& bytes) {
    static constexpr std::string_view kNameBytes = "abcdefghijklmnopqrstuvwxyz0123456789.";
    std::string name = "f";
    for (std::uint8_t n = bytes.next() % 10; n > 0; --n)
        name += kNameBytes[bytes.next() % kNameBytes.size()];
    if (bytes.next() & 1)
        name += ".ardel";
    return "\"" + fixture().scratch + "/" + name + "\"";
}

std::string argumentValue(std::string_view key, Bytes& bytes) {
    if (key == "path")
        return scratchPath(bytes);
    if (key == "paths")
        return "[" + scratchPath(bytes) + "," + scratchPath(bytes) + "]";
    return hostileValue(bytes);
}

std::string toolCall(Bytes& bytes) {
    const auto& tools = fixture().server->tools();
    const ardel::mcp::Tool& tool = tools[bytes.next() % tools.size()];
    std::string arguments;
    if (const Var::Object* properties = tool.inputSchema["properties"].getObject())
        for (const auto& property : *properties)
            if (bytes.next() & 1)
                arguments += (arguments.empty() ? "\"" : ",\"") + property.key.toStdString() +
                             "\":" + argumentValue(property.key.toStringView(), bytes);
    if (bytes.next() & 1)
        arguments += std::string(arguments.empty() ? "" : ",") + "\"stray\":" + hostileValue(bytes);
    return R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":")" + tool.name.toStdString() +
           R"(","arguments":{)" + arguments + "}}}";
}

// Whether a message (or any message of a batch) calls a file tool, or a tool that may change
// the project.
struct Called {
    bool fileTool = false;
    bool changes = false;
};

Called calledTools(const Var& message) {
    Called called;
    const auto visit = [&](const Var& one) {
        if (one["method"].toString() != "tools/call")
            return;
        const morvel::String name = one["params"]["name"].toString();
        called.fileTool = called.fileTool || isFileTool(name.toStringView());
        for (const ardel::mcp::Tool& tool : fixture().server->tools())
            if (tool.name == name && !tool.readOnly)
                called.changes = true;
    };
    if (const Var::Array* batch = message.getArray())
        for (const Var& one : *batch)
            visit(one);
    else
        visit(message);
    return called;
}

void restore(Fixture& f) {
    ardel::Editor& editor = *f.editor;
    editor.sequence = f.initial;
    editor.sequences = f.initialOthers;
    editor.undoStack.clear();
    editor.redoStack.clear();
    editor.selection.clear();
    editor.modified = false;
    editor.projectPath = morvel::File();
    editor.snapshotCache.reset();
    editor.libraryCache.reset();
    if (editor.mediaPool.all().size() != f.media.size() || editor.bins.size() > 0) {
        editor.mediaPool.clear();
        for (const ardel::MediaInfo& media : f.media)
            editor.mediaPool.addOffline(media);
        editor.bins.clear();
        editor.binItems.clear();
        editor.projectItems = {};
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(f.scratch, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    Bytes bytes{data, size};
    const bool structured = bytes.next() & 1;
    const std::string message =
        structured ? toolCall(bytes) : std::string(reinterpret_cast<const char*>(bytes.data), bytes.size);
    const Called called = calledTools(morvel::JSON::fromString(message));
    if (!structured && called.fileTool)
        return 0;
    ardel::mcp::Session session;
    const morvel::String reply = f.server->handle(message, session);
    if (called.changes) {
        ardel::ProjectData project;
        project.sequence = f.editor->sequence;
        auto reread = ardel::projectFromJson(ardel::projectToJson(project).toStringView());
        if (!reread || !(reread.getValue().sequence == project.sequence))
            std::abort();
        for (int index = int(f.editor->exportQueue.size()) - 1; index >= 0; --index)
            f.editor->removeFromQueue(index);
        restore(f);
    } else if (!(f.editor->sequence == f.initial)) {
        std::abort();
    }
    if (reply.isEmpty())
        return 0;
    auto parsed = morvel::JSON::parse(reply.toStringView());
    if (!parsed || !ardel::mcp::fuzz::isReply(parsed.getValue()))
        std::abort();
    return 0;
}
