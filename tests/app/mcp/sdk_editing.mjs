// The official SDK client edits a project through the editing tools: it imports a movie, places
// it twice, moves, trims and splits clips, adds an effect with a keyframe, a mask, a title and a
// transition, and saves the project. Every reply is validated by the
// SDK's result schema, and JSON text must equal the structured content. The timeline it sees
// last is written to TIMELINE for the test to compare with the saved file opened afresh.
// Arguments: the node_modules folder, the endpoint URL, the movie, the project path, TIMELINE.
import { isDeepStrictEqual } from "node:util";
import { pathToFileURL } from "node:url";
import { writeFileSync } from "node:fs";
import path from "node:path";

const [modules, url, movie, project, timelineFile] = process.argv.slice(2);
const sdk = (file) => import(pathToFileURL(path.join(modules, "@modelcontextprotocol/sdk/dist/esm", file)).href);
const { Client } = await sdk("client/index.js");
const { StreamableHTTPClientTransport } = await sdk("client/streamableHttp.js");
const { CallToolResultSchema } = await sdk("types.js");

const faults = [];
const check = (what, ok, detail = "") => { if (!ok) faults.push(`${what}${detail ? ": " + detail : ""}`); };

const client = new Client({ name: "editing-check", version: "1.0.0" });
await client.connect(new StreamableHTTPClientTransport(new URL(url)));

// One tool call that must succeed; its structured content, or its text.
const call = async (name, args) => {
    const result = await client.callTool({ name, arguments: args }, CallToolResultSchema);
    const text = result.content?.[0]?.text ?? "";
    check(`${name} succeeds`, result.isError !== true, text);
    if (result.structuredContent !== undefined)
        check(`${name} text equals structuredContent`, isDeepStrictEqual(JSON.parse(text), result.structuredContent));
    return result.structuredContent ?? text;
};
const videoOf = (placed) => placed.clips.find((clip) => clip.kind === "video");

// Each step builds on what the earlier ones returned; the first fault ends the session.
const state = {};
const steps = [
    async () => { state.media = (await call("import_media", { paths: [movie] })).imported[0].id; },
    async () => { state.first = videoOf(await call("add_clip", { media_id: state.media, at: 0 })); },
    async () => {
        state.second = videoOf(await call("add_clip", {
            media_id: state.media, at: 300, source_in_seconds: 1, source_out_seconds: 3, video_track: "V2", audio_track: "A2",
        }));
    },
    async () => {
        const moved = await call("move_clips", { clip_ids: [state.second.id], delta_frames: -50, track_delta: -1 });
        check("move_clips moves the pair", moved.clips.length === 2 && moved.clips.every((c) => c.start === 250),
            JSON.stringify(moved.clips));
    },
    async () => {
        const trimmed = await call("trim_clip", { clip_id: state.first.id, edge: "end", delta_frames: -20 });
        check("trim_clip applies the delta", trimmed.applied_delta === -20, JSON.stringify(trimmed));
    },
    async () => {
        const split = await call("split_clip", { clip_id: state.first.id, at: 30 });
        check("split_clip cuts the pair", split.new_clip_ids.length === 2, JSON.stringify(split));
    },
    async () => {
        const effect = await call("add_effect", { clip_id: state.first.id, effect: "Gaussian Blur" });
        check("add_effect names the effect", effect.name === "Gaussian Blur", JSON.stringify(effect));
        state.blur = effect.index;
    },
    async () => {
        const param = await call("set_effect_param", { clip_id: state.first.id, effect: state.blur, param: 0, value: 12, at_frame: 10 });
        check("set_effect_param answers with the effect", param.index === state.blur, JSON.stringify(param));
    },
    async () => {
        const mask = await call("add_mask", { clip_id: state.first.id, shape: "ellipse", width: 200, height: 120, feather: 8 });
        check("add_mask answers with the mask effect", Number.isInteger(mask.index) && mask.index !== state.blur,
            JSON.stringify(mask));
    },
    async () => {
        const title = await call("add_title", { text: "Ardel", at: 0, duration_frames: 50 });
        check("add_title places a text clip", title.kind === "text" && title.start === 0, JSON.stringify(title));
    },
    async () => {
        const transition = await call("add_transition", { clip_id: state.first.id, edge: "end", type: "Cross Dissolve" });
        check("add_transition makes a dissolve", transition.type === "Cross Dissolve", JSON.stringify(transition));
    },
    async () => {
        const saved = await call("save_project", { path: project });
        check("save_project names the file", saved === `Saved ${project}`, saved);
    },
];
for (const step of steps) {
    await step();
    if (faults.length)
        break;
}
if (faults.length === 0) {
    const timeline = await client.callTool({ name: "get_timeline", arguments: {} }, CallToolResultSchema);
    writeFileSync(timelineFile, timeline.content[0].text);
}
await client.close();
console.log(faults.length ? faults.join("\n") : "ok");
