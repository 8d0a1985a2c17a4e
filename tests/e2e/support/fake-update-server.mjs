// A stand-in for the maker's update-check endpoint on 127.0.0.1. Each test
// sets the answer it needs (a JSON body, a failing status, or a body that is
// not JSON) and reads back the requests the page made.

import http from 'node:http';

export const UPDATE_PATH = '/api/check-update';

export async function startFakeUpdateServer() {
  const requests = [];
  let answer = { status: 200, body: { version: '0.2.0' } };

  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push({ method: request.method, path: url.pathname, query: Object.fromEntries(url.searchParams) });
    // The page asks from its own origin, another port of the loopback address.
    const headers = { 'Access-Control-Allow-Origin': '*' };
    if (url.pathname !== UPDATE_PATH) {
      response.writeHead(404, headers);
      response.end();
      return;
    }
    const body = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body);
    response.writeHead(answer.status, { ...headers, 'Content-Type': 'application/json' });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();

  return {
    url: `http://127.0.0.1:${port}${UPDATE_PATH}`,
    requests,
    // `body` an object is sent as JSON; a string is sent as it is.
    answer(status, body) {
      answer = { status, body };
    },
    stop() {
      return new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      });
    },
  };
}
