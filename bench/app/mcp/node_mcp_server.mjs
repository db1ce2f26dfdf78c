// The transport benchmarks' peer: the official SDK's McpServer over streamable HTTP with JSON
// answers, one session per client, serving one trivial tool "noop". Prints its port, then
// serves until its standard input ends. Usage: node node_mcp_server.mjs NODE_MODULES
import { createRequire } from "node:module";
import { randomUUID } from "node:crypto";
import http from "node:http";
import path from "node:path";

const require = createRequire(path.join(process.argv[2], "resolver.js"));
const { McpServer } = require("@modelcontextprotocol/sdk/server/mcp.js");
const { StreamableHTTPServerTransport } = require("@modelcontextprotocol/sdk/server/streamableHttp.js");

const transports = new Map();
const httpServer = http.createServer(async (req, res) => {
    let body = "";
    for await (const chunk of req) body += chunk;
    const sessionId = req.headers["mcp-session-id"];
    let transport = sessionId ? transports.get(sessionId) : undefined;
    if (!transport) {
        const server = new McpServer({ name: "peer", version: "1.0.0" });
        server.registerTool("noop", { description: "Does nothing" }, async () => ({ content: [{ type: "text", text: "ok" }] }));
        transport = new StreamableHTTPServerTransport({
            sessionIdGenerator: randomUUID,
            enableJsonResponse: true,
            onsessioninitialized: (id) => transports.set(id, transport),
        });
        await server.connect(transport);
    }
    await transport.handleRequest(req, res, JSON.parse(body));
});
httpServer.keepAliveTimeout = 120000;
httpServer.listen(0, "127.0.0.1", () => console.log(httpServer.address().port));
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
