// The event stream of library changes on the loopback HTTP host: the same token and Host
// rules as every route, changes on disk arriving as events, and a server that still stops
// at once while a page holds the stream open.

import assert from 'node:assert/strict';
import { once } from 'node:events';
import { mkdir, writeFile } from 'node:fs/promises';
import http from 'node:http';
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
    ];
    for (const { headers, status } of cases) {
      const stream = await openStream(server, headers);
      assert.equal(stream.response.statusCode, status, JSON.stringify(headers));
      stream.request.destroy();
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
