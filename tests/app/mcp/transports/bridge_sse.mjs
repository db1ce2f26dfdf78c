// `ardel --mcp` bridging to an independent server: the official SDK's McpServer answering as
// event streams, published through the port file, and reached from the SDK's stdio client.
// Usage: node bridge_sse.mjs NODE_MODULES ARDEL PORT_FILE. Prints "ok" or the failures.
import { createRequire } from "node:module";
import { randomUUID } from "node:crypto";
import { writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";

const [nodeModules, ardel, portFile] = process.argv.slice(2);
const require = createRequire(path.join(nodeModules, "resolver.js"));
const { McpServer } = require("@modelcontextprotocol/sdk/server/mcp.js");
const { StreamableHTTPServerTransport } = require("@modelcontextprotocol/sdk/server/streamableHttp.js");
const { Client } = require("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } = require("@modelcontextprotocol/sdk/client/stdio.js");

const transports = new Map();
const contentTypes = [];
const httpServer = http.createServer(async (req, res) => {
    let body = "";
    for await (const chunk of req) body += chunk;
    let transport = transports.get(req.headers["mcp-session-id"]);
    if (!transport) {
        const server = new McpServer({ name: "sse-peer", version: "2.0.0" });
        server.registerTool("noop", { description: "Does nothing" }, async () => ({ content: [{ type: "text", text: "ok" }] }));
        transport = new StreamableHTTPServerTransport({
            sessionIdGenerator: randomUUID,
            onsessioninitialized: (id) => transports.set(id, transport),
        });
        await server.connect(transport);
    }
    const writeHead = res.writeHead.bind(res);
    res.writeHead = (status, ...rest) => {
        const headers = rest.find((r) => typeof r === "object") ?? {};
        contentTypes.push(headers["Content-Type"] ?? headers["content-type"] ?? res.getHeader("content-type") ?? "");
        return writeHead(status, ...rest);
    };
    await transport.handleRequest(req, res, body ? JSON.parse(body) : undefined);
});
await new Promise((resolve) => httpServer.listen(0, "127.0.0.1", resolve));
const port = httpServer.address().port;
writeFileSync(portFile, JSON.stringify({ url: `http://127.0.0.1:${port}/mcp`, port, pid: process.pid }, null, 2));

const failures = [];
const client = new Client({ name: "bridge-test", version: "1.0.0" });
await client.connect(new StdioClientTransport({ command: ardel, args: ["--mcp"], env: process.env, stderr: "ignore" }));
if (client.getServerVersion()?.name !== "sse-peer") failures.push(`server ${JSON.stringify(client.getServerVersion())}`);
const tools = await client.listTools();
if (tools.tools.map((t) => t.name).join() !== "noop") failures.push(`tools ${JSON.stringify(tools)}`);
const result = await client.callTool({ name: "noop", arguments: {} });
if (result.content?.[0]?.text !== "ok") failures.push(`call ${JSON.stringify(result)}`);
await client.close();
if (!contentTypes.some((type) => String(type).startsWith("text/event-stream")))
    failures.push(`the peer answered no event stream: ${JSON.stringify(contentTypes)}`);
httpServer.close();
console.log(failures.length ? failures.join("\n") : "ok");
process.exit(failures.length ? 1 : 0);
