// The official MCP SDK's client against our endpoint: what a real agent sees.
// Usage: node sdk_client.mjs NODE_MODULES URL INSTRUCTIONS_FILE [STDIO_PROGRAM]
// Prints "ok" or the failures, one a line; with STDIO_PROGRAM, the same tool list must come
// over its standard input and output.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { isDeepStrictEqual } from "node:util";
import path from "node:path";

const [nodeModules, url, instructionsFile, stdioProgram] = process.argv.slice(2);
const require = createRequire(path.join(nodeModules, "resolver.js"));
const { Client } = require("@modelcontextprotocol/sdk/client/index.js");
const { StreamableHTTPClientTransport } = require("@modelcontextprotocol/sdk/client/streamableHttp.js");
const { StdioClientTransport } = require("@modelcontextprotocol/sdk/client/stdio.js");
const { McpError, EmptyResultSchema } = require("@modelcontextprotocol/sdk/types.js");

const failures = [];
const check = (what, ok, detail = "") => { if (!ok) failures.push(`${what} ${detail}`.trim()); };

async function connect(transport) {
    const client = new Client({ name: "ardel-test", version: "1.0.0" });
    await client.connect(transport);
    return client;
}

async function rpcCode(promise) {
    try {
        await promise;
        return "no error";
    } catch (e) {
        return e instanceof McpError ? { code: e.code, data: e.data } : String(e);
    }
}

const client = await connect(new StreamableHTTPClientTransport(new URL(url)));
check("server identity", isDeepStrictEqual(client.getServerVersion(), { name: "ardel", title: "Ardel", version: "0.1.0" }),
      JSON.stringify(client.getServerVersion()));
check("instructions", client.getInstructions() === readFileSync(instructionsFile, "utf8"));

// The editor's own tools, resources and prompts come first (the reading tools leading the
// editor's), then those the test registers.
const readingTools = ["get_project", "list_media", "get_timeline", "get_clip", "list_effects", "render_frame"];
const testTools = ["echo", "hold", "wait_for_cancel", "add"];
const tools = await client.listTools();
const toolNames = tools.tools.map((t) => t.name);
check("tools", isDeepStrictEqual(toolNames.slice(0, readingTools.length), readingTools) &&
      isDeepStrictEqual(toolNames.slice(-testTools.length), testTools), JSON.stringify(toolNames));
const resources = await client.listResources();
check("resources", resources.resources.length === 5 && resources.resources[0].uri.startsWith("ardel://") &&
      resources.resources[4].uri === "test://greeting", JSON.stringify(resources.resources.map((r) => r.uri)));
const templates = await client.listResourceTemplates();
check("templates", templates.resourceTemplates.at(-1)?.uriTemplate === "test://item/{id}",
      JSON.stringify(templates.resourceTemplates.map((t) => t.uriTemplate)));
const prompts = await client.listPrompts();
check("prompts", prompts.prompts.at(-1)?.name === "greet", JSON.stringify(prompts.prompts.map((p) => p.name)));

const prompt = await client.getPrompt({ name: "greet", arguments: { name: "Ada" } });
check("getPrompt", prompt.messages[0]?.content?.text === "Say hello to Ada", JSON.stringify(prompt));
check("ping", isDeepStrictEqual(await client.ping(), {}));
check("setLoggingLevel", isDeepStrictEqual(await client.setLoggingLevel("debug"), {}));
const completion = await client.complete({ ref: { type: "ref/prompt", name: "greet" }, argument: { name: "name", value: "A" } });
check("complete", Array.isArray(completion.completion.values));
const read = await client.readResource({ uri: "test://item/42" });
check("template read", read.contents[0]?.text === '{"id":"42"}', JSON.stringify(read));

const echoed = await client.callTool({ name: "echo", arguments: { text: "hé" } });
check("echo", echoed.content[0]?.text === "hé" && !echoed.isError, JSON.stringify(echoed));
const background = await client.callTool({ name: "add", arguments: { a: 2, b: 40 } });
check("background call", background.content[0]?.text === "42", JSON.stringify(background));
const missing = await client.callTool({ name: "echo", arguments: {} });
check("missing argument", missing.isError === true, JSON.stringify(missing));

const unknownTool = await rpcCode(client.callTool({ name: "nope", arguments: {} }));
check("unknown tool", unknownTool.code === -32602, JSON.stringify(unknownTool));
const unknownResource = await rpcCode(client.readResource({ uri: "test://none" }));
check("unknown resource", unknownResource.code === -32002 && unknownResource.data?.uri === "test://none",
      JSON.stringify(unknownResource));
const unknownMethod = await rpcCode(client.request({ method: "nope/nothing", params: {} }, EmptyResultSchema));
check("unknown method", unknownMethod.code === -32601, JSON.stringify(unknownMethod));

// Four clients at once, each with its own session.
const parallel = await Promise.all([0, 1, 2, 3].map(async (n) => {
    const c = await connect(new StreamableHTTPClientTransport(new URL(url)));
    const answers = [];
    for (let i = 0; i < 25; ++i) {
        const r = await c.callTool({ name: i % 2 ? "echo" : "add", arguments: i % 2 ? { text: `${n}/${i}` } : { a: n, b: i } });
        answers.push(r.content[0].text);
    }
    await c.close();
    return answers.every((text, i) => text === (i % 2 ? `${n}/${i}` : String(n + i)));
}));
check("four parallel clients", parallel.every(Boolean));

if (stdioProgram) {
    const overStdio = await connect(new StdioClientTransport({ command: stdioProgram, env: process.env, stderr: "ignore" }));
    const stdioTools = await overStdio.listTools();
    check("stdio tools equal HTTP tools", isDeepStrictEqual(stdioTools, tools));
    await overStdio.close();
}
await client.close();
console.log(failures.length ? failures.join("\n") : "ok");
process.exit(failures.length ? 1 : 0);
