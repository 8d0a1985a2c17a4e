// Bundles the page's modules, everything reachable from ui/main.js, into one file, so a host
// answers one request instead of one per module (each a round trip, and in the window one
// pass through its main loop). Beside the bundle goes its manifest: the page folder it was
// made from (relative to the bundle) and every module it holds, so a host serves it only while it is newer than all of
// them (host/page_bundle.cpp) and the loose modules otherwise.
//   node tools/bundle-page.mjs UI_FOLDER OUT_FOLDER
import { mkdir, realpath, rename, writeFile } from 'node:fs/promises';
import { join, relative } from 'node:path';
import { build } from 'esbuild';

const [uiArgument, outArgument] = process.argv.slice(2);
if (!uiArgument || !outArgument) {
  process.stderr.write('usage: node tools/bundle-page.mjs UI_FOLDER OUT_FOLDER\n');
  process.exit(2);
}
const ui = await realpath(uiArgument);
await mkdir(outArgument, { recursive: true });
const out = await realpath(outArgument);

const result = await build({
  absWorkingDir: ui,
  entryPoints: ['main.js'],
  bundle: true,
  format: 'esm',
  // The modules' own names stay in the bundle, so a stack trace still reads.
  minifyWhitespace: true,
  minifySyntax: true,
  charset: 'utf8',
  legalComments: 'none',
  metafile: true,
  write: false,
  outfile: join(out, 'main.bundle.js'),
  logLevel: 'warning',
});

const inputs = Object.keys(result.metafile.inputs).sort();
// The page folder as seen from the bundle's folder: no path of the building machine is kept.
const manifest = { source: relative(out, ui) || '.', inputs };
// Written beside and renamed, so a host never reads half a bundle.
const bundlePath = join(out, 'main.bundle.js');
await writeFile(`${bundlePath}.tmp`, result.outputFiles[0].contents);
await writeFile(join(out, 'main.bundle.json.tmp'), `${JSON.stringify(manifest, null, 1)}\n`);
await rename(join(out, 'main.bundle.json.tmp'), join(out, 'main.bundle.json'));
await rename(`${bundlePath}.tmp`, bundlePath);
