// A stand-in for the ElevenLabs text-to-speech service on 127.0.0.1. It keeps
// every request as received (raw body text, so key order can be checked) and
// answers with whatever the test chose: audio by default.

import http from 'node:http';

// Half a second of 8 kHz mono silence: small, and a format every browser plays.
export function silentWav(seconds = 0.5, sampleRate = 8000) {
  const samples = Math.round(seconds * sampleRate);
  const dataBytes = samples * 2;
  const wav = Buffer.alloc(44 + dataBytes);
  wav.write('RIFF', 0, 'ascii');
  wav.writeUInt32LE(36 + dataBytes, 4);
  wav.write('WAVE', 8, 'ascii');
  wav.write('fmt ', 12, 'ascii');
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(sampleRate, 24);
  wav.writeUInt32LE(sampleRate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36, 'ascii');
  wav.writeUInt32LE(dataBytes, 40);
  return wav;
}

export const AUDIO_ANSWER = Object.freeze({ status: 200, contentType: 'audio/mpeg', body: silentWav() });

function corsHeaders(request) {
  return {
    'Access-Control-Allow-Origin': request.headers.origin ?? '*',
    'Access-Control-Allow-Methods': 'POST',
    'Access-Control-Allow-Headers': 'accept, content-type, xi-api-key',
  };
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

export async function startFakeElevenLabs() {
  const requests = [];
  let answer = AUDIO_ANSWER;

  const server = http.createServer(async (request, response) => {
    if (request.method === 'OPTIONS') {
      response.writeHead(204, corsHeaders(request));
      response.end();
      return;
    }
    const body = await readBody(request);
    requests.push({ method: request.method, path: request.url, headers: request.headers, body });
    const chosen = typeof answer === 'function' ? answer(request) : answer;
    response.writeHead(chosen.status, { ...corsHeaders(request), 'Content-Type': chosen.contentType });
    response.end(chosen.body);
  });

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;

  return {
    origin,
    requests,
    // An answer: {status, contentType, body}.
    answerWith(next) {
      answer = next;
    },
    answerJsonError(status, value) {
      answer = { status, contentType: 'application/json', body: JSON.stringify(value) };
    },
    answerTextError(status, text) {
      answer = { status, contentType: 'text/plain', body: text };
    },
    reset() {
      requests.length = 0;
      answer = AUDIO_ANSWER;
    },
    stop() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
