// The loopback HTTP host under clients that are slow, idle or send too much: the real
// binary on 127.0.0.1, raw sockets for the misbehaving clients, node:http for the page.
// Anything on this machine can open connections without the token, so none of this may
// keep the page's own requests waiting.

import assert from 'node:assert/strict';
import { once } from 'node:events';
import { mkdir, readdir, readFile, rm } from 'node:fs/promises';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir } from '../e2e/support/library.mjs';
import { startServer } from '../e2e/support/server.mjs';

const FLOOD = 200;
const MIB = 1024 * 1024;
const LARGEST_COMMAND_CALL = 64 * MIB;
const LARGEST_PLUGIN_CALL = MIB;
const LARGEST_UPLOAD = 16 * 1024 * MIB;

let work;
let root;
let server;

before(async () => {
  work = await makeTempDir('figurarium-http-limits-');
  root = path.join(work, 'library');
  await mkdir(path.join(root, 'Characters', 'Ann', 'Angles'), { recursive: true });
  server = await startServer({ root, env: { FIGURARIUM_UPDATE_URL: 'http://127.0.0.1:9/latest.json' } });
});

after(async () => {
  await server?.stop();
  await rm(work, { recursive: true, force: true });
});

function pageHeaders(extra = {}) {
  return {
    Host: `127.0.0.1:${server.port}`,
    Cookie: `figurarium_token_${server.port}=${server.token}`,
    Origin: server.origin,
    ...extra,
  };
}

// One call as the page makes it, on a connection of its own.
function pageCall(name, args = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1', port: server.port, method: 'POST', path: '/invoke', agent: false,
      headers: pageHeaders({ 'Content-Type': 'application/json' }),
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, body: JSON.parse(Buffer.concat(chunks)) }));
    });
    request.on('error', reject);
    request.end(JSON.stringify({ name, args }));
  });
}

// Raw connections that record when the host closes them.
async function openConnections(count) {
  const connections = await Promise.all(Array.from({ length: count }, async () => {
    const socket = net.connect(server.port, '127.0.0.1');
    const connection = { socket, closed: false, received: '' };
    socket.setEncoding('latin1');
    socket.on('data', (text) => { connection.received += text; });
    socket.on('close', () => { connection.closed = true; });
    socket.on('error', () => {});
    await once(socket, 'connect');
    return connection;
  }));
  return {
    connections,
    stillOpen: () => connections.filter((connection) => !connection.closed).length,
    close: () => connections.forEach((connection) => connection.socket.destroy()),
  };
}

// Makes idle kept-alive connections the way a browser leaves them: one answered request each.
async function idleAfterARequest(count) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: count, maxFreeSockets: count });
  const sockets = new Set();
  await Promise.all(Array.from({ length: count }, () => new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port: server.port, path: '/bridge.js', agent, headers: pageHeaders() }, (response) => {
      sockets.add(request.socket);
      response.resume();
      response.on('end', resolve);
    });
    request.on('error', reject);
    request.end();
  })));
  const closed = new Set();
  for (const socket of sockets) {
    socket.on('close', () => closed.add(socket));
  }
  return {
    connections: [...sockets],
    stillOpen: () => sockets.size - closed.size,
    close: () => agent.destroy(),
  };
}

describe('slow and idle clients', () => {
  const floods = [
    { kind: 'connections that send nothing', open: () => openConnections(FLOOD) },
    {
      kind: 'connections trickling their headers',
      async open() {
        const flood = await openConnections(FLOOD);
        for (const { socket } of flood.connections) {
          socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\n`);
        }
        // Load, not synchronisation: a header line now and then keeps each one alive.
        const trickle = setInterval(() => {
          for (const { socket } of flood.connections) {
            socket.write('X-Slow: a\r\n');
          }
        }, 100);
        return { ...flood, close: () => { clearInterval(trickle); flood.close(); } };
      },
    },
    { kind: 'kept-alive connections idle after a request', open: () => idleAfterARequest(FLOOD) },
  ];
  for (const { kind, open } of floods) {
    test(`the page is answered while ${FLOOD} ${kind} are open`, async () => {
      const flood = await open();
      try {
        assert.equal(flood.stillOpen(), FLOOD);
        const answers = await Promise.all([pageCall('get_root_folder'), pageCall('scan_structure')]);
        assert.deepEqual(answers.map((answer) => [answer.status, answer.body.ok]), [[200, true], [200, true]]);
        assert.equal(answers[0].body.value, root);
        // The answers came without waiting for the flood to time out or be closed.
        assert.equal(flood.stillOpen(), FLOOD);
      } finally {
        flood.close();
      }
    });
  }

  test('a connection that never finishes its headers is closed by the host', async () => {
    const { connections, close } = await openConnections(2);
    try {
      const closing = connections.map(({ socket }) => new Promise((resolve) => socket.on('close', resolve)));
      connections[0].socket.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n');
      await Promise.all(closing);
    } finally {
      close();
    }
  });

  test('headers too large to be a request are refused with 431', async () => {
    const { connections, close } = await openConnections(1);
    try {
      const { socket } = connections[0];
      const closing = new Promise((resolve) => socket.on('close', resolve));
      socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nX-Big: ${'a'.repeat(20000)}\r\n\r\n`);
      await closing;
      assert.match(connections[0].received, /^HTTP\/1\.1 431 /);
    } finally {
      close();
    }
  });
});

// Sends a request head and then only as much of the body as the host reads, and reports
// the answer's status line and how many body bytes went out before it came.
function sendHead(head) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(server.port, '127.0.0.1', () => socket.write(head));
    let received = '';
    socket.setEncoding('latin1');
    socket.on('data', (text) => { received += text; });
    socket.on('error', reject);
    socket.on('close', () => resolve(received));
  });
}

function head(method, target, headers) {
  const lines = Object.entries(pageHeaders(headers)).map(([key, value]) => `${key}: ${value}`);
  return `${method} ${target} HTTP/1.1\r\n${lines.join('\r\n')}\r\n\r\n`;
}

describe('bodies', () => {
  const declared = [
    { route: '/invoke', length: LARGEST_COMMAND_CALL + 1 },
    { route: '/plugin', length: LARGEST_PLUGIN_CALL + 1 },
    { route: '/upload?folder=%2Ftmp&name=x.png', length: LARGEST_UPLOAD + 1 },
    { route: '/invoke', length: '99999999999999999999999' },
    { route: '/', length: 10, method: 'GET' },
    { route: '/nowhere', length: 10 },
  ];
  for (const { route, length, method = 'POST' } of declared) {
    test(`${method} ${route} declaring ${length} bytes is answered 413 at once, before any byte of the body`, async () => {
      const answer = await sendHead(head(method, route, { 'Content-Length': String(length), 'Content-Type': 'application/json' }));
      assert.match(answer, /^HTTP\/1\.1 413 /);
      assert.match(answer, /\r\nConnection: close\r\n/i);
    });
  }

  test('a chunked call is cut off with 413 soon after it passes the limit, not read to its end', async () => {
    const chunk = Buffer.alloc(MIB, 0x20);
    const outcome = await new Promise((resolve, reject) => {
      const request = http.request({
        host: '127.0.0.1', port: server.port, method: 'POST', path: '/invoke', agent: false,
        headers: pageHeaders({ 'Content-Type': 'application/json', 'Transfer-Encoding': 'chunked' }),
      });
      let sent = 0;
      let answered = null;
      request.on('response', (response) => {
        answered = { status: response.statusCode, sent };
        response.resume();
        resolve(answered);
      });
      request.on('error', (error) => (answered ? resolve(answered) : reject(error)));
      const pump = () => {
        while (!answered && sent < 1200 * MIB) {
          sent += chunk.length;
          if (!request.write(chunk)) {
            request.once('drain', pump);
            return;
          }
        }
        request.end();
      };
      pump();
    });
    assert.equal(outcome.status, 413);
    assert.ok(outcome.sent < 2 * LARGEST_COMMAND_CALL, `${outcome.sent} bytes went out before the answer`);
  });

  test('the same connection never takes the unread rest of a refused body for a request', async () => {
    const refused = head('POST', '/plugin', { 'Content-Length': '5', 'Content-Type': 'application/json', Origin: 'http://evil.example' });
    const answer = await sendHead(`${refused}GET /bridge.js HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\n\r\n`);
    assert.equal(answer.match(/^HTTP\/1\.1 /gm).length, 1, answer);
    assert.match(answer, /^HTTP\/1\.1 403 /);
  });

  test('a dropped file is streamed to disk: the host does not hold it in memory', async () => {
    const size = 256 * MIB;
    const target = path.join(root, 'Characters', 'Ann', 'Angles');
    const before = await peakMemory(server.process.pid);
    const chunk = Buffer.alloc(MIB, 0xab);
    const answer = await new Promise((resolve, reject) => {
      const request = http.request({
        host: '127.0.0.1', port: server.port, method: 'POST', agent: false,
        path: `/upload?folder=${encodeURIComponent(target)}&name=big.png`,
        headers: pageHeaders({ 'Content-Type': 'application/octet-stream', 'Content-Length': String(size) }),
      }, (response) => {
        const chunks = [];
        response.on('data', (part) => chunks.push(part));
        response.on('end', () => resolve(JSON.parse(Buffer.concat(chunks))));
      });
      request.on('error', reject);
      let sent = 0;
      const pump = () => {
        while (sent < size) {
          sent += chunk.length;
          if (!request.write(chunk)) {
            request.once('drain', pump);
            return;
          }
        }
        request.end();
      };
      pump();
    });
    assert.deepEqual(answer, { ok: true, value: { copied: 1, renamed: [], skipped: [] } });
    assert.deepEqual(await readdir(target), ['big.png']);
    const grown = (await peakMemory(server.process.pid)) - before;
    assert.ok(grown < 64 * MIB, `the host's peak memory grew by ${Math.round(grown / MIB)} MiB`);
  });
});

// The highest resident memory the process has had, in bytes.
async function peakMemory(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  return Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
}
