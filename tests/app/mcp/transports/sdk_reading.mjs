// The official SDK client reads a project through the editor's reading tools and resources:
// every reply is validated by the SDK's own result schemas, JSON text must equal the structured
// content, and images must carry the bytes their MIME type names.
// Arguments: the node_modules folder, the endpoint URL, a clip id of the open project.
import { isDeepStrictEqual } from "node:util";
import { pathToFileURL } from "node:url";
import path from "node:path";

const [modules, url, clipId] = process.argv.slice(2);
const sdk = (file) => import(pathToFileURL(path.join(modules, "@modelcontextprotocol/sdk/dist/esm", file)).href);
const { Client } = await sdk("client/index.js");
const { StreamableHTTPClientTransport } = await sdk("client/streamableHttp.js");
const { CallToolResultSchema, ReadResourceResultSchema } = await sdk("types.js");

const faults = [];
const check = (what, ok, detail = "") => { if (!ok) faults.push(`${what}${detail ? ": " + detail : ""}`); };
const magic = { "image/jpeg": [0xff, 0xd8, 0xff], "image/png": [0x89, 0x50, 0x4e, 0x47] };
const hasMagic = (mime, base64) => {
    const bytes = Buffer.from(base64, "base64");
    return (magic[mime] ?? [-1]).every((b, i) => bytes[i] === b);
};

const client = new Client({ name: "reading-check", version: "1.0.0" });
await client.connect(new StreamableHTTPClientTransport(new URL(url)));

const calls = [
    ["get_project", {}], ["list_media", {}], ["get_timeline", {}], ["get_timeline", { include_effects: true }],
    ["get_clip", { clip_id: Number(clipId) }], ["list_effects", {}], ["render_frame", { frame: 0, width: 320 }],
];
for (const [name, args] of calls) {
    const result = await client.callTool({ name, arguments: args }, CallToolResultSchema);
    check(`${name} succeeds`, result.isError !== true, JSON.stringify(result.content?.[0]));
    for (const item of result.content) {
        if (item.type === "text" && result.structuredContent !== undefined)
            check(`${name} text equals structuredContent`, isDeepStrictEqual(JSON.parse(item.text), result.structuredContent));
        if (item.type === "image")
            check(`${name} image bytes`, hasMagic(item.mimeType, item.data), item.mimeType);
    }
}
const missing = await client.callTool({ name: "get_clip", arguments: { clip_id: 999999 } }, CallToolResultSchema);
check("a missing clip is a tool error", missing.isError === true);

const { resources } = await client.listResources();
const { resourceTemplates } = await client.listResourceTemplates();
const uris = resources.map((r) => r.uri).filter((u) => u.startsWith("ardel://"));
check("four resources", uris.length === 4, JSON.stringify(uris));
check("two templates", resourceTemplates.filter((t) => t.uriTemplate.startsWith("ardel://")).length === 2);
for (const uri of [...uris, `ardel://clip/${clipId}`, "ardel://frame/0"]) {
    const read = await client.readResource({ uri }, ReadResourceResultSchema);
    const item = read.contents[0];
    check(`${uri} answers for itself`, item?.uri === uri, item?.uri);
    if (item?.mimeType === "application/json")
        check(`${uri} is JSON`, (() => { try { JSON.parse(item.text); return true; } catch { return false; } })());
    else
        check(`${uri} image bytes`, item?.blob !== undefined && hasMagic(item.mimeType, item.blob), item?.mimeType);
}
let refused = null;
try { await client.readResource({ uri: "ardel://clip/999999" }); } catch (e) { refused = e.code; }
check("a missing clip resource is -32002", refused === -32002, String(refused));

await client.close();
console.log(faults.length ? faults.join("\n") : "ok");
