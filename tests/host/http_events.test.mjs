// The event stream of library changes on the loopback HTTP host: the same token and Host
// rules as every route, changes on disk arriving as events, and a server that still stops
// at once while a page holds the stream open.

import assert from 'node:assert/strict';
import { once } from 'node:events';
import { mkdir, writeFile } from 'node:fs/promises';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startServer } from '../e2e/support/server.mjs';

function openStream(server, headers) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1',
      port: server.port,
      path: '/events',
      headers: { Host: `127.0.0.1:${server.port}`, ...headers },
      agent: false,
    }, (response) => {
      let text = '';
      const waiters = [];
      response.setEncoding('utf8');
      // A stream cut by the server or by the test ends with "aborted"; the tests look at 'close'.
      response.on('error', () => {});
      response.on('data', (chunk) => {
        text += chunk;
        for (const waiter of [...waiters]) {
          waiter();
        }
      });
      // Resolves with the events received so far once check(events) holds.
      const events = () => text.split('\n\n').filter((block) => block.startsWith('data: ')).map((block) => JSON.parse(block.slice(6)));
      const until = (check) => new Promise((done) => {
        const waiter = () => {
          if (check(events())) {
            waiters.splice(waiters.indexOf(waiter), 1);
            done(events());
          }
        };
        waiters.push(waiter);
        waiter();
      });
      resolve({ response, request, text: () => text, until });
    });
    request.on('error', reject);
    request.end();
  });
}

const cookie = (server) => `figurarium_token_${server.port}=${server.token}`;

// One call as the page makes it, on a connection of its own.
function pageCall(server, name, args = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1', port: server.port, method: 'POST', path: '/invoke', agent: false,
      headers: { Host: `127.0.0.1:${server.port}`, Cookie: cookie(server), Origin: server.origin, 'Content-Type': 'application/json' },
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, body: JSON.parse(Buffer.concat(chunks)) }));
    });
    request.on('error', reject);
    request.end(JSON.stringify({ name, args }));
  });
}

// The status line of the answer to a request written byte for byte (node's client would
// not send two Host headers).
async function rawStatus(server, requestText) {
  const socket = net.connect(server.port, '127.0.0.1');
  await once(socket, 'connect');
  let received = '';
  socket.setEncoding('latin1');
  socket.on('data', (text) => { received += text; });
  socket.on('error', () => {});
  socket.write(requestText);
  while (!received.includes('\r\n')) {
    const [closed] = await Promise.race([once(socket, 'data').then(() => [false]), once(socket, 'close').then(() => [true])]);
    if (closed) {
      break;
    }
  }
  socket.destroy();
  return Number(/^HTTP\/1\.1 (\d+)/.exec(received)?.[1]);
}

describe('the library event stream', () => {
  let server;

  before(async () => {
    server = await startServer();
  });

  after(async () => {
    await server?.stop();
  });

  test('answers only with the token and to its own Host', async () => {
    const cases = [
      { headers: {}, status: 403 },
      { headers: { Cookie: `figurarium_token_${server.port}=wrong` }, status: 403 },
      { headers: { Cookie: cookie(server), Host: `evil.example:${server.port}` }, status: 421 },
      // Another page, even with the cookie (a browser would not send it): not ours to follow.
      { headers: { Cookie: cookie(server), Origin: 'http://evil.example' }, status: 403 },
      { headers: { Cookie: cookie(server), Origin: `http://localhost:${server.port}` }, status: 403 },
      { headers: { Cookie: cookie(server), 'Sec-Fetch-Site': 'cross-site' }, status: 403 },
      { headers: { Cookie: cookie(server), 'Sec-Fetch-Site': 'same-site' }, status: 403 },
      { headers: { Cookie: cookie(server), Origin: server.origin, 'Sec-Fetch-Site': 'same-origin' }, status: 200 },
      { headers: { Cookie: cookie(server) }, status: 200 },
    ];
    for (const { headers, status } of cases) {
      const stream = await openStream(server, headers);
      assert.equal(stream.response.statusCode, status, JSON.stringify(headers));
      stream.request.destroy();
    }
  });

  test('a request with two Host headers is refused, whichever comes first', async () => {
    const own = `Host: 127.0.0.1:${server.port}`;
    const requests = [
      `GET /events HTTP/1.1\r\n${own}\r\nHost: evil.example\r\nCookie: ${cookie(server)}\r\n\r\n`,
      `GET /events HTTP/1.1\r\nHost: evil.example\r\n${own}\r\nCookie: ${cookie(server)}\r\n\r\n`,
      `GET / HTTP/1.1\r\n${own}\r\nhost: evil.example\r\nCookie: ${cookie(server)}\r\n\r\n`,
      `POST /invoke HTTP/1.1\r\n${own}\r\nHost: evil.example\r\nCookie: ${cookie(server)}\r\nOrigin: ${server.origin}\r\n`
        + 'Content-Length: 2\r\n\r\n{}',
    ];
    for (const request of requests) {
      assert.equal(await rawStatus(server, request), 400, request);
    }
    assert.equal(await rawStatus(server, `GET /events HTTP/1.1\r\n${own}\r\nCookie: ${cookie(server)}\r\n\r\n`), 200);
  });

  test('500 open streams hold no worker: every route answers, and every stream gets the events', async () => {
    const streams = await Promise.all(Array.from({ length: 500 }, () => openStream(server, { Cookie: cookie(server) })));
    try {
      assert.ok(streams.every((stream) => stream.response.statusCode === 200));
      const answers = await Promise.all([
        pageCall(server, 'get_root_folder'),
        pageCall(server, 'scan_structure'),
        ...Array.from({ length: 40 }, () => pageCall(server, 'get_root_folder')),
      ]);
      assert.ok(answers.every((answer) => answer.status === 200 && answer.body.ok));
      assert.equal(answers[0].body.value, server.root);

      await mkdir(path.join(server.root, 'Characters', 'Many Readers'), { recursive: true });
      await Promise.all(streams.map((stream) => stream.until((received) => received
        .some((event) => (event.items ?? []).some((item) => item.name === 'Many Readers')))));
    } finally {
      for (const stream of streams) {
        stream.request.destroy();
      }
    }
  });

  test('sends the record of an item whose files changed', async () => {
    const stream = await openStream(server, { Cookie: cookie(server) });
    assert.equal(stream.response.statusCode, 200);
    assert.match(stream.response.headers['content-type'], /^text\/event-stream/);
    const shots = path.join(server.root, 'Characters', 'Zoë', 'Shots');
    await mkdir(shots, { recursive: true });
    await writeFile(path.join(shots, 'a.png'), 'png');
    const events = await stream.until((received) => received.some((event) => (event.items ?? [])
      .some((item) => item.name === 'Zoë' && item.item?.shots?.length === 1)));
    const change = events.flatMap((event) => event.items).findLast((item) => item.name === 'Zoë');
    assert.equal(change.kind, 'personen');
    assert.match(change.item.shots[0], /%2FShots%2Fa\.png$/);
    stream.request.destroy();
  });
});

describe('stopping with a stream open', () => {
  test('the server ends at once and the stream with it', async () => {
    const server = await startServer();
    try {
      const stream = await openStream(server, { Cookie: cookie(server) });
      assert.equal(stream.response.statusCode, 200);
      const ended = new Promise((resolve) => stream.response.once('close', resolve));
      const exited = once(server.process, 'exit');
      server.process.kill('SIGTERM');
      const [code] = await exited;
      assert.equal(code, 0);
      await ended;
    } finally {
      await server.stop();
    }
  });
});
