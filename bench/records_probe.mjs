// Robustness figures for the record writers, measured from outside with the real binary:
//   node bench/records_probe.mjs [binary]
// 1. Prompt changes lost when six `invoke` processes change one prompt at once: 30 rounds of
//    six concurrent update_prompt calls (180 changes). In any serial order a round's six
//    changes add six history entries: the prompt in force before the round and five of the
//    six new ones; every one of those missing from the history afterwards was lost.
// 2. Projects left stuck by update_project killed at a random moment of its run (130 kills):
//    after the kill the project's card (the next scan) must lead to an edit that succeeds.
// 3. Temporary files the killed runs left behind: once they are an hour old (the probe ages
//    them), how many are still there after the project's next edit.
// 4. Renames left between two names by rename_item killed at a random moment of its run (50
//    kills): after the next command, the character's folder, its record's name and the two
//    projects that list it must all name it by the old name or all by the new one.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, readFileSync, writeFileSync, rmSync, utimesSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const binary = resolve(process.argv[2] ?? 'build/figurarium');

function makeLibrary() {
  const top = mkdtempSync(join(tmpdir(), 'figurarium-probe-'));
  const data = join(top, 'data');
  const root = join(top, 'library');
  mkdirSync(join(data, 'MorvalethFigurarium'), { recursive: true });
  mkdirSync(root);
  writeFileSync(join(data, 'MorvalethFigurarium', 'config.json'), JSON.stringify({ rootFolder: root }));
  return { top, root, env: { ...process.env, XDG_DATA_HOME: data } };
}

function invokeSync(library, command, args) {
  const run = spawnSync(binary, ['invoke', command, JSON.stringify(args)], { env: library.env, encoding: 'utf8' });
  return { ok: run.status === 0, out: run.stdout, err: run.stderr.trim() };
}

function invoke(library, command, args) {
  return new Promise((done) => {
    const child = spawn(binary, ['invoke', command, JSON.stringify(args)], { env: library.env, stdio: 'ignore' });
    child.on('exit', (code) => done(code));
  });
}

async function promptRace() {
  const library = makeLibrary();
  invokeSync(library, 'create_person', { name: 'P', shortPrompt: 'start' });
  const metaPath = join(library.root, 'Characters', 'P', '_meta.json');
  let before = 'start';
  let lost = 0;
  let failed = 0;
  for (let round = 0; round < 30; round += 1) {
    const prompts = Array.from({ length: 6 }, (_, index) => `round ${round} process ${index}`);
    const codes = await Promise.all(prompts.map((shortPrompt) =>
      invoke(library, 'update_prompt', { itemType: 'personen', itemName: 'P', shortPrompt })));
    failed += codes.filter((code) => code !== 0).length;
    const record = JSON.parse(readFileSync(metaPath, 'utf8'));
    const history = new Set(record.promptHistory.map((entry) => entry.prompt));
    const expected = [before, ...prompts].filter((prompt) => prompt !== record.shortPrompt);
    lost += expected.filter((prompt) => !history.has(prompt)).length;
    before = record.shortPrompt;
  }
  rmSync(library.top, { recursive: true, force: true });
  return { changes: 180, lost, failed };
}

function hiddenEntries(folder) {
  return readdirSync(folder).filter((name) => name.startsWith('.')).map((name) => join(folder, name));
}

function ageHiddenEntries(projects) {
  const hourAgo = new Date(Date.now() - 3600 * 1000);
  const folders = [projects, ...readdirSync(projects).map((name) => join(projects, name))];
  for (const entry of folders.flatMap(hiddenEntries))
    utimesSync(entry, hourAgo, hourAgo);
}

async function projectKills() {
  const library = makeLibrary();
  const projects = join(library.root, 'Projects');
  let stuck = 0;
  let leftovers = 0;
  const kills = 130;
  // The time one undisturbed run takes, so kill moments spread over the whole run.
  invokeSync(library, 'create_project', { name: 'timing', personen: [], orte: [] });
  const started = process.hrtime.bigint();
  invokeSync(library, 'update_project', { oldName: 'timing', name: 'timing2', personen: [], orte: [] });
  const runMs = Number(process.hrtime.bigint() - started) / 1e6;
  for (let kill = 0; kill < kills; kill += 1) {
    const before = `A${kill}`;
    invokeSync(library, 'create_project', { name: before, personen: ['x'], orte: [] });
    const child = spawn(binary, ['invoke', 'update_project',
      JSON.stringify({ oldName: before, name: `B${kill}`, personen: ['y'], orte: [] })],
    { env: library.env, stdio: 'ignore' });
    const exited = new Promise((done) => child.on('exit', done));
    await new Promise((done) => setTimeout(done, Math.random() * runMs));
    child.kill('SIGKILL');
    await exited;
    ageHiddenEntries(projects);
    const scanned = JSON.parse(invokeSync(library, 'scan_structure', {}).out);
    const names = new Set([before, `B${kill}`]);
    const card = scanned.projekte.find((project) => names.has(project.name));
    const edited = card && invokeSync(library, 'update_project',
      { oldName: card.name, name: `C${kill}`, personen: ['z'], orte: [] });
    if (!card || !edited.ok)
      stuck += 1;
  }
  for (const folder of [projects, ...readdirSync(projects).map((name) => join(projects, name))])
    leftovers += hiddenEntries(folder).length;
  rmSync(library.top, { recursive: true, force: true });
  return { kills, stuck, leftovers, runMs: Math.round(runMs) };
}

function memberName(library, project) {
  return JSON.parse(readFileSync(join(library.root, 'Projects', project, '_meta.json'), 'utf8')).personen[0];
}

async function renameKills() {
  const library = makeLibrary();
  const characters = join(library.root, 'Characters');
  let inconsistent = 0;
  const kills = 50;
  invokeSync(library, 'create_person', { name: 'timing', shortPrompt: '' });
  const started = process.hrtime.bigint();
  invokeSync(library, 'rename_item', { itemType: 'personen', name: 'timing', newName: 'timing2' });
  const runMs = Number(process.hrtime.bigint() - started) / 1e6;
  for (let kill = 0; kill < kills; kill += 1) {
    const [before, after] = [`A${kill}`, `B${kill}`];
    invokeSync(library, 'create_person', { name: before, shortPrompt: '' });
    for (const project of [`P${kill}`, `Q${kill}`])
      invokeSync(library, 'create_project', { name: project, personen: [before], orte: [] });
    const child = spawn(binary, ['invoke', 'rename_item',
      JSON.stringify({ itemType: 'personen', name: before, newName: after })], { env: library.env, stdio: 'ignore' });
    const exited = new Promise((done) => child.on('exit', done));
    await new Promise((done) => setTimeout(done, Math.random() * runMs));
    child.kill('SIGKILL');
    await exited;
    invokeSync(library, 'scan_structure', {});
    const folders = readdirSync(characters).filter((name) => name === before || name === after);
    const folder = folders.length === 1 ? folders[0] : null;
    const record = folder && JSON.parse(readFileSync(join(characters, folder, '_meta.json'), 'utf8'));
    const whole = folder !== null && record.name === folder
      && memberName(library, `P${kill}`) === folder && memberName(library, `Q${kill}`) === folder;
    if (!whole)
      inconsistent += 1;
  }
  rmSync(library.top, { recursive: true, force: true });
  return { kills, inconsistent, runMs: Math.round(runMs) };
}

console.log('prompt race', await promptRace());
console.log('update_project kills', await projectKills());
console.log('rename_item kills', await renameKills());
