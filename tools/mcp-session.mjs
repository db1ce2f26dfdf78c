// The main job's MCP session: `ardel --mcp` driven by the official SDK client over standard
// input and output, printing each step. It lists what the server offers, then edits the media
// given on the command line into a short sequence (two movies one after the other with a
// dissolve between them, a title, the tone under them, a marker), renders a frame, saves the
// project and exports it, polling the export queue until the file is written.
// Usage: node tools/mcp-session.mjs NODE_MODULES ARDEL OUTPUT_FOLDER MOVIE MOVIE SOUND
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
import path from "node:path";

const [nodeModules, ardel, output, ...media] = process.argv.slice(2);
const require = createRequire(path.join(nodeModules, "resolver.js"));
const { Client } = require("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } = require("@modelcontextprotocol/sdk/client/stdio.js");

const client = new Client({ name: "ardel-main-job", version: "1.0.0" });
// The media come in on the command line, as a user would start it.
await client.connect(new StdioClientTransport({ command: ardel, args: ["--mcp", ...media], stderr: "inherit" }));
const server = client.getServerVersion();
console.log(`initialize: ${server.title} ${server.version} (${server.name})`);
const tools = await client.listTools();
console.log(`tools/list: ${tools.tools.length} tools: ${tools.tools.map((t) => t.name).join(", ")}`);
const resources = await client.listResources();
console.log(`resources/list: ${resources.resources.length} resources`);
const prompts = await client.listPrompts();
console.log(`prompts/list: ${prompts.prompts.length} prompts`);
await client.ping();
console.log("ping: answered");

// One tool call that must succeed: its structured content (or its text), with a line printed.
const call = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args });
    const text = result.content?.find((c) => c.type === "text")?.text ?? "";
    if (result.isError)
        throw new Error(`${name}: ${text}`);
    console.log(`${name}: ${text.length > 160 ? text.slice(0, 157) + "..." : text}`);
    return result.structuredContent ?? text;
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

try {
    const items = (await call("list_media")).media;
    const byName = (name) => items.find((m) => m.name === path.basename(name));
    const [bars, pattern, tone] = media.map(byName);
    const first = await call("add_clip", { media_id: bars.id, at: 0 });
    const firstVideo = first.clips.find((c) => c.kind === "video");
    await call("add_clip", { media_id: pattern.id, at: firstVideo.end, only: "video" });
    await call("add_clip", { media_id: tone.id, at: 0, audio_track: "A2" });
    await call("add_transition", { clip_id: firstVideo.id, edge: "end", type: "Cross Dissolve", duration_frames: 25 });
    await call("add_title", { text: "Ardel", at: 0, duration_frames: 75, font_size: 96 });
    await call("add_marker", { at: firstVideo.end, name: "Pattern" });
    const timeline = await call("get_timeline");
    console.log(`timeline: ${timeline.tracks.map((t) => `${t.name} ${t.clips.length} clip(s)`).join(", ")}`);

    const frame = await client.callTool({ name: "render_frame", arguments: { frame: 30, width: 640, format: "png" } });
    const image = frame.content.find((c) => c.type === "image");
    const framePath = path.join(output, "session-frame-30.png");
    writeFileSync(framePath, Buffer.from(image.data, "base64"));
    console.log(`render_frame: ${image.mimeType}, ${Buffer.from(image.data, "base64").length} bytes -> ${framePath}`);

    await call("save_project", { path: path.join(output, "session.ardel") });
    await call("export_video", { path: path.join(output, "session.mp4"), format: "h264_mp4", width: 640, height: 360 });
    for (let polls = 0; ; ++polls) {
        const status = await client.callTool({ name: "get_export_status", arguments: {} });
        const item = status.structuredContent.exports.at(-1);
        if (item.state === "done" || item.state === "failed" || item.state === "cancelled") {
            console.log(`get_export_status: ${item.output} ${item.state} ${item.message}`);
            if (item.state !== "done")
                process.exitCode = 1;
            break;
        }
        if (polls >= 600) {
            console.log("get_export_status: the export did not finish within two minutes");
            process.exitCode = 1;
            break;
        }
        await sleep(200);
    }
} catch (error) {
    console.log(String(error.message ?? error));
    process.exitCode = 1;
}
await client.close();
console.log("session closed");
