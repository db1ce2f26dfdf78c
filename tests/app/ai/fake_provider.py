#!/usr/bin/python3
"""A stand-in for a model provider's HTTP API on 127.0.0.1.

usage: fake_provider.py SCRIPT LOG [VALIDATOR]
SCRIPT is a JSON list of answers served in order (the last one repeats), each
{"status": 200, "body": <JSON value or text>, "raw": false, "delay": 0, "until": null, "truncate": false,
"size": null}; "size" repeats the encoded body to that many bytes;
"until" names a file: the answer waits until it exists (a minute at most), as a test's gate.
Every request is appended to LOG as one JSON line {"method", "path", "headers", "body"}.
VALIDATOR ("anthropic", "openai", "gemini") answers 400 to a request whose history the real
API would refuse. The port is printed on the first line of standard output.
"""
import http.server, json, os, sys, time

script = json.load(open(sys.argv[1]))
log_path = sys.argv[2]
validator = sys.argv[3] if len(sys.argv) > 3 else ''
served = [0]
openai_pending = {}  # response id -> call ids it asked for


def anthropic_problem(body):
    messages = body.get('messages', [])
    for i, message in enumerate(messages):
        content = message.get('content')
        if message.get('role') == 'assistant':
            if not isinstance(content, list) or not content:
                return 'assistant content must be a non-empty array'
            uses = [b['id'] for b in content if b.get('type') == 'tool_use']
            if uses:
                after = messages[i + 1] if i + 1 < len(messages) else None
                results = [] if after is None or not isinstance(after.get('content'), list) else \
                    [b.get('tool_use_id') for b in after['content'] if b.get('type') == 'tool_result']
                if results != uses:
                    return 'tool_use ids without tool_result blocks'
    return ''


def openai_problem(body):
    previous = body.get('previous_response_id')
    if previous in openai_pending:
        answered = [i.get('call_id') for i in body.get('input', []) if i.get('type') == 'function_call_output']
        if answered[:len(openai_pending[previous])] != openai_pending[previous]:
            return 'No tool output found for function call'
    return ''


def gemini_problem(body):
    for content in body.get('contents', []):
        if not content.get('parts'):
            return 'contents.parts must not be empty'
    return ''


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get('Content-Length') or 0)
        raw = self.rfile.read(length)
        try:
            body = json.loads(raw) if raw else None
        except ValueError:
            body = raw.decode('latin-1')
        with open(log_path, 'a') as log:
            log.write(json.dumps({'method': self.command, 'path': self.path,
                                  'headers': [[k, v] for k, v in self.headers.items()],
                                  'body': body}) + '\n')
        problem = {'anthropic': anthropic_problem, 'openai': openai_problem,
                   'gemini': gemini_problem}.get(validator, lambda b: '')(body if isinstance(body, dict) else {})
        entry = script[min(served[0], len(script) - 1)]
        served[0] += 1
        if problem:
            entry = {'status': 400, 'body': {'error': {'message': problem}}}
        time.sleep(entry.get('delay', 0))
        until, deadline = entry.get('until'), time.monotonic() + 60
        while until and not os.path.exists(until) and time.monotonic() < deadline:
            time.sleep(0.01)
        payload = entry.get('body', '')
        data = payload.encode() if entry.get('raw') else json.dumps(payload).encode()
        if entry.get('size'):
            data = (data * (entry['size'] // max(len(data), 1) + 1))[:entry['size']]
        if validator == 'openai' and isinstance(payload, dict) and 'id' in payload and not problem:
            openai_pending[payload['id']] = [o['call_id'] for o in payload.get('output', [])
                                             if o.get('type') == 'function_call']
        self.send_response(entry.get('status', 200))
        self.send_header('Content-Type', 'text/html' if entry.get('raw') else 'application/json')
        self.send_header('Content-Length', str(len(data) + (100 if entry.get('truncate') else 0)))
        self.end_headers()
        self.wfile.write(data)
        if entry.get('truncate'):
            self.wfile.flush()
            self.close_connection = True

    do_GET = answer
    do_POST = answer


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
