// The MCP benchmarks' peer: the official SDK's McpServer serving one tool, "get_project", whose
// result is the one Ardel gave for the same call (read from RESULT_FILE), so both sides answer
// with the same JSON. Usage: node node_mcp_peer.mjs NODE_MODULES MODE RESULT_FILE, MODE being
//   http    streamable HTTP with JSON answers, one session per client: prints its port, then
//           serves until its standard input ends;
//   stdio   the stdio transport on standard input and output;
//   memory  the in-memory transport: for each line "N" on standard input, makes N "tools/call"
//           requests one after another, each as text parsed on the way in and written on the
//           way out (what an in-process call of Ardel's server does), and prints their total
//           seconds.
import { createRequire } from "node:module";
import { randomUUID } from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import readline from "node:readline";

const [nodeModules, mode, resultFile] = process.argv.slice(2);
const require = createRequire(path.join(nodeModules, "resolver.js"));
const { McpServer } = require("@modelcontextprotocol/sdk/server/mcp.js");
const result = JSON.parse(fs.readFileSync(resultFile, "utf8"));

function newServer() {
    const server = new McpServer({ name: "peer", version: "1.0.0" });
    server.registerTool("get_project", { description: "The project's state" }, async () => result);
    return server;
}

if (mode === "http") {
    const { StreamableHTTPServerTransport } = require("@modelcontextprotocol/sdk/server/streamableHttp.js");
    const transports = new Map();
    const httpServer = http.createServer(async (req, res) => {
        let body = "";
        for await (const chunk of req) body += chunk;
        const sessionId = req.headers["mcp-session-id"];
        let transport = sessionId ? transports.get(sessionId) : undefined;
        if (!transport) {
            transport = new StreamableHTTPServerTransport({
                sessionIdGenerator: randomUUID,
                enableJsonResponse: true,
                onsessioninitialized: (id) => transports.set(id, transport),
            });
            await newServer().connect(transport);
        }
        await transport.handleRequest(req, res, body ? JSON.parse(body) : undefined);
    });
    httpServer.keepAliveTimeout = 120000;
    httpServer.listen(0, "127.0.0.1", () => console.log(httpServer.address().port));
    process.stdin.on("end", () => process.exit(0));
    process.stdin.resume();
} else if (mode === "stdio") {
    const { StdioServerTransport } = require("@modelcontextprotocol/sdk/server/stdio.js");
    await newServer().connect(new StdioServerTransport());
} else if (mode === "memory") {
    const { InMemoryTransport } = require("@modelcontextprotocol/sdk/inMemory.js");
    const [clientSide, serverSide] = InMemoryTransport.createLinkedPair();
    await newServer().connect(serverSide);
    let answer = null;
    clientSide.onmessage = (message) => {
        const settle = answer;
        answer = null;
        settle(JSON.stringify(message));
    };
    await clientSide.start();
    const exchange = (text) =>
        new Promise((resolve) => {
            answer = resolve;
            clientSide.send(JSON.parse(text));
        });
    await exchange(
        '{"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},' +
            '"clientInfo":{"name":"bench","version":"1"}}}',
    );
    await clientSide.send({ jsonrpc: "2.0", method: "notifications/initialized" });
    const call = '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_project"}}';
    for await (const line of readline.createInterface({ input: process.stdin })) {
        const count = Number(line);
        let reply = "";
        const start = process.hrtime.bigint();
        for (let i = 0; i < count; ++i) reply = await exchange(call);
        const seconds = Number(process.hrtime.bigint() - start) / 1e9;
        if (!reply.includes('"structuredContent"')) throw new Error(`unexpected answer: ${reply}`);
        console.log(seconds);
    }
} else {
    console.error(`unknown mode ${mode}`);
    process.exit(2);
}
