// A stand-in for the DiceBear avatar service on 127.0.0.1, drawing with the
// real adventurer style. It reads the query as the service does, refuses
// options and values the style's schema does not offer (400), and answers
// SVG only: the preview asks for nothing else, and PNG would need a native
// rasteriser.

import http from 'node:http';

import { createAvatar, schema as coreSchema } from '@dicebear/core';
import * as adventurer from '@dicebear/adventurer';

const STYLE_PATH = '/9.x/adventurer/';
const OPTION_SCHEMA = { ...coreSchema.properties, ...adventurer.schema.properties };

function readScalar(name, text, property) {
  if (property.type === 'integer') {
    const number = Number(text);
    const fits = /^-?\d+$/.test(text)
      && (property.minimum === undefined || number >= property.minimum)
      && (property.maximum === undefined || number <= property.maximum);
    return fits ? { value: number } : { problem: `${name}: ${text} is not an integer in range` };
  }
  if (property.type === 'boolean') {
    return text === 'true' || text === 'false' ? { value: text === 'true' } : { problem: `${name}: ${text} is not a boolean` };
  }
  if (property.enum && !property.enum.includes(text)) {
    return { problem: `${name}: ${text} is not offered` };
  }
  if (property.pattern && !new RegExp(property.pattern).test(text)) {
    return { problem: `${name}: ${text} does not match ${property.pattern}` };
  }
  return { value: text };
}

// The style's options from a query, or the problems that make it a bad request.
export function readOptions(searchParams) {
  const options = {};
  const problems = [];
  for (const [name, text] of searchParams) {
    const property = OPTION_SCHEMA[name];
    if (property === undefined) {
      problems.push(`unknown option ${name}`);
      continue;
    }
    if (property.type === 'array') {
      const items = text.split(',').map((item) => readScalar(name, item, property.items));
      problems.push(...items.filter((item) => item.problem).map((item) => item.problem));
      options[name] = items.map((item) => item.value);
    } else {
      const read = readScalar(name, text, property);
      if (read.problem) {
        problems.push(read.problem);
      }
      options[name] = read.value;
    }
  }
  return { options, problems };
}

function send(response, status, contentType, body) {
  response.writeHead(status, { 'Content-Type': contentType, 'Cache-Control': 'no-store' });
  response.end(body);
}

export async function startFakeDiceBear() {
  const requests = [];
  let failure = null;

  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push({ method: request.method, path: url.pathname, query: url.searchParams });
    if (failure !== null) {
      send(response, failure, 'application/json', JSON.stringify({ error: 'failing on purpose' }));
      return;
    }
    if (request.method !== 'GET' || !url.pathname.startsWith(STYLE_PATH)) {
      send(response, 404, 'application/json', JSON.stringify({ error: 'not found' }));
      return;
    }
    const format = url.pathname.slice(STYLE_PATH.length);
    if (format !== 'svg') {
      send(response, 404, 'application/json', JSON.stringify({ error: `format ${format} is not served by this fake` }));
      return;
    }
    const { options, problems } = readOptions(url.searchParams);
    if (problems.length > 0) {
      send(response, 400, 'application/json', JSON.stringify({ error: problems }));
      return;
    }
    send(response, 200, 'image/svg+xml', createAvatar(adventurer, options).toString());
  });

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;

  return {
    origin,
    requests,
    // Every request answers with this status until `reset`.
    failWith(status) {
      failure = status;
    },
    reset() {
      requests.length = 0;
      failure = null;
    },
    stop() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
