// Each benchmark owns one section of bench/README.md, between markers, and rewrites only that.
import { readFileSync, writeFileSync, existsSync } from 'node:fs';

const readme = new URL('./README.md', import.meta.url).pathname;

export function writeSection(name, markdown) {
  const begin = `<!-- ${name}:begin -->`;
  const end = `<!-- ${name}:end -->`;
  let text = existsSync(readme) ? readFileSync(readme, 'utf8') : '# Benchmarks\n\nFigures come from `./dev bench` and are ratios against a floor measured in the same run.\n';
  const block = `${begin}\n${markdown}\n${end}`;
  const start = text.indexOf(begin);
  const stop = text.indexOf(end);
  if (start >= 0 && stop > start) text = text.slice(0, start) + block + text.slice(stop + end.length);
  else text = `${text.trimEnd()}\n\n${block}\n`;
  writeFileSync(readme, text);
}
