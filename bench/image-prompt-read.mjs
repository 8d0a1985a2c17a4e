// Reading the prompts of every image of a library through `figurarium serve`, the way the
// page does it in the background: the scan's items, their images in calls of 200 to
// read_image_prompts, one call at a time. A first server warms the page cache; a second one
// is timed twice: first time (its own cache empty) and again (answered from its cache).
import { readFileSync } from 'node:fs';

import { planImageReads } from '../ui/find/image-prompt-jobs.js';
import { startServer } from '../tests/e2e/support/server.mjs';

export const IMAGES_PER_CALL = 200;

async function invoke(server, name, args) {
  const answer = await fetch(`${server.origin}/invoke`, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      Cookie: `figurarium_token_${server.port}=${server.token}`,
      Origin: server.origin,
    },
    body: JSON.stringify({ name, args }),
  });
  const text = await answer.text();
  const reply = answer.ok ? JSON.parse(text) : null;
  if (reply?.ok !== true) {
    throw new Error(`${name}: ${answer.status} ${text}`);
  }
  return reply.value;
}

// User and system time of a process so far, in milliseconds.
function processCpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
}

async function readAll(server, images) {
  const cpuStarted = processCpuMs(server.process.pid);
  const started = performance.now();
  let found = 0;
  for (let offset = 0; offset < images.length; offset += IMAGES_PER_CALL) {
    const answer = await invoke(server, 'read_image_prompts', { images: images.slice(offset, offset + IMAGES_PER_CALL) });
    found += Object.keys(answer.prompts).length;
  }
  return { ms: performance.now() - started, cpuMs: processCpuMs(server.process.pid) - cpuStarted, found };
}

export async function readHostPrompts(root) {
  const warming = await startServer({ root });
  let images;
  try {
    const data = await invoke(warming, 'scan_structure', {});
    images = planImageReads([...data.personen, ...data.orte]).images;
    await readAll(warming, images);
  } finally {
    await warming.stop();
  }
  const server = await startServer({ root });
  try {
    const first = await readAll(server, images);
    const again = await readAll(server, images);
    return { images: images.length, found: first.found, first, again };
  } finally {
    await server.stop();
  }
}
