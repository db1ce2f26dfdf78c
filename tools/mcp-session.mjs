// The main job's MCP session: `ardel --mcp` driven by the official SDK client over standard
// input and output, printing each step. Usage: node tools/mcp-session.mjs NODE_MODULES ARDEL MEDIA...
import { createRequire } from "node:module";
import path from "node:path";

const [nodeModules, ardel, ...media] = process.argv.slice(2);
const require = createRequire(path.join(nodeModules, "resolver.js"));
const { Client } = require("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } = require("@modelcontextprotocol/sdk/client/stdio.js");

const client = new Client({ name: "ardel-main-job", version: "1.0.0" });
// The media come in on the command line, as a user would start it.
await client.connect(new StdioClientTransport({ command: ardel, args: ["--mcp", ...media], stderr: "inherit" }));
const server = client.getServerVersion();
console.log(`initialize: ${server.title} ${server.version} (${server.name})`);
const tools = await client.listTools();
console.log(`tools/list: ${tools.tools.length} tools${tools.tools.length ? ": " + tools.tools.map((t) => t.name).join(", ") : ""}`);
const resources = await client.listResources();
console.log(`resources/list: ${resources.resources.length} resources`);
const prompts = await client.listPrompts();
console.log(`prompts/list: ${prompts.prompts.length} prompts`);
await client.ping();
console.log("ping: answered");
await client.close();
console.log("session closed");
