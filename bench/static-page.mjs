// What a saved copy of the page needs beside its markup to look as the page did: every style
// sheet, where the page links it, and the assets. The floors of the page benchmarks serve it.
import { cp } from 'node:fs/promises';
import { join } from 'node:path';

export async function copyPageLook(top, folder) {
  const ui = join(top, 'ui');
  const styleOrFolder = (source) => !source.startsWith(join(ui, 'lib')) && (source.endsWith('.css') || !/\.[a-z]+$/.test(source));
  await cp(ui, folder, { recursive: true, filter: styleOrFolder });
  await cp(join(ui, 'assets'), join(folder, 'assets'), { recursive: true });
}
