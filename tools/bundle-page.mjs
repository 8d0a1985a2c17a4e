// Bundles the page's modules, everything reachable from ui/main.js, into one file, and joins
// the style sheets ui/page.css imports into another, so a host answers one request for each
// instead of one per file (each a round trip, and in the window one pass through its main
// loop). Beside each bundle goes its manifest: the page folder it was made from (relative to
// the bundle) and every file it holds, so a host serves it only while it is newer than all of
// them (host/page_bundle.cpp) and the loose files otherwise.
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

// One bundle and its manifest, written beside and renamed, so a host never reads half a bundle
// (the manifest first: a bundle is served only once it has one).
async function bundle({ entry, file, manifestFile, options }) {
  const result = await build({
    absWorkingDir: ui,
    entryPoints: [entry],
    bundle: true,
    charset: 'utf8',
    legalComments: 'none',
    metafile: true,
    write: false,
    outfile: join(out, file),
    logLevel: 'warning',
    ...options,
  });
  const inputs = Object.keys(result.metafile.inputs).sort();
  // The page folder as seen from the bundle's folder: no path of the building machine is kept.
  const manifest = { source: relative(out, ui) || '.', inputs };
  const bundlePath = join(out, file);
  await writeFile(`${bundlePath}.tmp`, result.outputFiles[0].contents);
  await writeFile(join(out, `${manifestFile}.tmp`), `${JSON.stringify(manifest, null, 1)}\n`);
  await rename(join(out, `${manifestFile}.tmp`), join(out, manifestFile));
  await rename(`${bundlePath}.tmp`, bundlePath);
}

await bundle({
  entry: 'main.js',
  file: 'main.bundle.js',
  manifestFile: 'main.bundle.json',
  // The modules' own names stay in the bundle, so a stack trace still reads.
  options: { format: 'esm', minifyWhitespace: true, minifySyntax: true },
});
// The sheets one after the other in the order page.css imports them, neither minified nor
// lowered, so the joined sheet applies as the linked ones did. Pictures a sheet points to stay
// where they are.
await bundle({
  entry: 'page.css',
  file: 'page.bundle.css',
  manifestFile: 'page.bundle.json',
  options: { external: ['*.png', '*.svg', '*.webp', '*.jpg'] },
});
