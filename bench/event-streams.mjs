// A small /invoke (get_root_folder) with 500 event streams open, against the same call with
// none, on one `figurarium serve` in one run: the median and p99 of sequential calls on a
// kept-alive connection, as a page makes them. Before the streams left the workers, 32 open
// streams stalled every route.
import http from 'node:http';
import { loadavg } from 'node:os';

import { startServer } from '../tests/e2e/support/server.mjs';
import { writeSection } from './report.mjs';

const STREAMS = 500;
const CALLS = Number(process.env.FIGURARIUM_BENCH_CALLS || 1000);
const say = (text) => process.stdout.write(`${text}\n`);

function openStream(server) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1', port: server.port, path: '/events', agent: false,
      headers: { Host: `127.0.0.1:${server.port}`, Cookie: `figurarium_token_${server.port}=${server.token}` },
    }, (response) => {
      if (response.statusCode !== 200) reject(new Error(`stream answered ${response.statusCode}`));
      response.on('data', () => {});
      response.on('error', () => {});
      resolve(request);
    });
    request.on('error', reject);
    request.end();
  });
}

async function timeCalls(server, agent) {
  const body = JSON.stringify({ name: 'get_root_folder', args: {} });
  const times = [];
  for (let index = 0; index < CALLS; index += 1) {
    const started = process.hrtime.bigint();
    await new Promise((resolve, reject) => {
      const request = http.request({
        host: '127.0.0.1', port: server.port, method: 'POST', path: '/invoke', agent,
        headers: { Host: `127.0.0.1:${server.port}`, Cookie: `figurarium_token_${server.port}=${server.token}`, Origin: server.origin, 'Content-Type': 'application/json' },
      }, (response) => {
        response.on('data', () => {});
        response.on('end', () => (response.statusCode === 200 ? resolve() : reject(new Error(`answered ${response.statusCode}`))));
      });
      request.on('error', reject);
      request.end(body);
    });
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], p99: times[Math.floor(times.length * 0.99)] };
}

const server = await startServer();
const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
try {
  const load = loadavg()[0].toFixed(1);
  await timeCalls(server, agent);  // warm-up
  const none = await timeCalls(server, agent);
  say(`no streams: median ${none.median.toFixed(2)} ms, p99 ${none.p99.toFixed(2)} ms`);
  const streams = [];
  for (let index = 0; index < STREAMS; index += 1) streams.push(await openStream(server));
  const open = await timeCalls(server, agent);
  say(`${STREAMS} streams: median ${open.median.toFixed(2)} ms, p99 ${open.p99.toFixed(2)} ms`);
  for (const stream of streams) stream.destroy();
  const medianRatio = open.median / none.median;
  const p99Ratio = open.p99 / none.p99;
  const met = medianRatio <= 2 && p99Ratio <= 2;
  writeSection('event-streams', `## Calls with 500 open event streams

${CALLS} sequential \`/invoke get_root_folder\` calls on one kept-alive connection, with no event stream open (the floor) and then with ${STREAMS} \`/events\` streams open, on the same \`figurarium serve\` in one run. Load average ${load} before the run; measured ${new Date().toISOString().slice(0, 10)} on this machine (2 cores, shared with other builds).

| | median | p99 |
|---|---|---|
| no stream open (floor) | ${none.median.toFixed(2)} ms | ${none.p99.toFixed(2)} ms |
| ${STREAMS} streams open | ${open.median.toFixed(2)} ms (${medianRatio.toFixed(2)}x) | ${open.p99.toFixed(2)} ms (${p99Ratio.toFixed(2)}x) |

Goal: within 2x of the floor (${met ? 'met' : 'missed'}). Before the streams moved to their own thread, 32 open streams held all 32 workers and no call was answered until they closed. Reproduce: \`bench/run streams\` (FIGURARIUM_BENCH_CALLS).`);
} finally {
  agent.destroy();
  await server.stop();
}
