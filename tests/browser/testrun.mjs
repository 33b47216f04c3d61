// The frame of one browser test file: its arguments (the program to test and, optionally, part of
// a scenario's name to run only those), its screenshot folder with the file's old screenshots
// removed, and a fresh folder for its server's files; for the tests of the web program, the
// program on an embedded database in that folder, the database read with the Firebird
// command-line client, and the run of the scenarios in phases, each on a server of its own.

import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium } from './chromium.mjs';
import { ServerProcess, within } from './serverprocess.mjs';

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

export const show = (value) => JSON.stringify(value);

export function testRun(script, prefix) {
  const binary = process.argv[2];
  const only = process.argv[3];
  if (!binary) {
    console.error(`usage: node ${script} PATH/TO/vozmira-web [PART-OF-A-SCENARIO-NAME]`);
    process.exit(2);
  }
  const screenshots = join(process.cwd(), 'screenshots');
  mkdirSync(screenshots, { recursive: true });
  for (const name of readdirSync(screenshots))
    if (name.startsWith(prefix)) rmSync(join(screenshots, name), { force: true });
  const folder = mkdtempSync(join(tmpdir(), `${prefix.replaceAll('_', '-')}`));
  const lockFolder = join(folder, 'lock');
  mkdirSync(lockFolder, { recursive: true });
  // A screenshot of the whole page, named after the test file.
  const shoot = (page, name) => page.screenshot({ path: join(screenshots, `${prefix}${name}.png`), fullPage: true });
  return { binary, only, screenshots, folder, lockFolder, shoot };
}

// The web program of a run on the embedded database `vozmira.fdb` of the run's folder.  The
// settings are written before every start: the server writes the port it took back into them,
// and each start must pick a free one.  `log` keeps what every run of it printed.
export class VozmiraServer {
  constructor({ binary, folder, lockFolder }) {
    this.binary = binary;
    this.settingsFile = join(folder, 'settings.ini');
    this.lockFolder = lockFolder;
    this.log = '';
    this.process = null;
  }

  async start() {
    writeFileSync(this.settingsFile, '[Database]\nDatabase=vozmira.fdb\n[Duo Server Config]\nServer Port=0\n');
    const asan = process.env.ASAN_OPTIONS ? `${process.env.ASAN_OPTIONS}:detect_leaks=0` : 'detect_leaks=0';
    this.process = new ServerProcess(this.binary, [this.settingsFile], { ASAN_OPTIONS: asan, FIREBIRD_LOCK: this.lockFolder }, { webRoot: false });
    const line = await this.process.waitForLine(/open http:\/\/localhost:\d+\/ in a browser/, 60000, 'its address');
    this.port = Number(/localhost:(\d+)/.exec(line)[1]);
    this.url = `http://127.0.0.1:${this.port}/`;
  }

  // What the running server has written to its error output so far.
  errorOutput() {
    return this.process?.stderr ?? '';
  }

  // SIGTERM, then the exit status (0 expected) and no sanitizer report in what it printed.
  async stop() {
    if (this.process === null) return;
    const server = this.process;
    this.process = null;
    let status;
    try {
      status = await server.stop('SIGTERM', 20000);
    } finally {
      this.log += `--- server run on port ${this.port}\n${server.output()}`;
    }
    check(status.code === 0, `the server must end with code 0 after SIGTERM, it ended with code ${status.code}, signal ${status.signal}`);
    const report = /(ERROR: AddressSanitizer.*|runtime error:.*|ERROR: LeakSanitizer.*)/.exec(server.stderr);
    check(report === null, `the server reported: ${report?.[1]}`);
  }
}

// Runs `script` with the Firebird command-line client on the run's database, which no server may
// have open (an embedded database file has one user at a time); resolves to what it printed.
export function isql({ folder, lockFolder }, script) {
  const file = join(folder, 'query.sql');
  writeFileSync(file, script);
  return new Promise((resolve, reject) => {
    execFile(
      'isql-fb',
      ['-user', 'SYSDBA', '-ch', 'UTF8', '-q', join(folder, 'vozmira.fdb'), '-i', file],
      { env: { ...process.env, FIREBIRD_LOCK: lockFolder }, maxBuffer: 16 * 1024 * 1024 },
      (error, stdout, stderr) => {
        if (error) reject(new Error(`isql-fb failed (is firebird3.0-utils installed?): ${error.message}\n${stderr}`));
        else resolve(stdout);
      },
    );
  });
}

// Runs the phases of scenarios ([[name, scenario], ...] each) one after another with one
// Chromium: of each phase the scenarios the run's filter chooses, on the server started for the
// phase, by `runPhase(browser, chosen)`, which stops the server when they are done.
export async function runPhases({ only }, phases, server, runPhase) {
  const browser = await launchChromium();
  try {
    for (const phase of phases) {
      const chosen = phase.filter(([name]) => only === undefined || name.includes(only));
      if (chosen.length === 0) continue;
      await server.start();
      await runPhase(browser, chosen);
    }
  } finally {
    await browser.close();
  }
}

// The whole run of a test file: `body(failures)` within `ms`, the server stopped whatever
// happened, the run's folder removed; exits with 1 naming each failure (and showing what the
// server printed), else with 0 saying `passed`.
export async function finishRun(run, server, ms, body, passed) {
  const failures = [];
  const began = Date.now();
  try {
    await within(ms, body(failures), 'the browser test did not finish');
  } catch (error) {
    failures.push(error.message);
  } finally {
    await server.stop().catch((error) => failures.push(error.message));
  }
  rmSync(run.folder, { recursive: true, force: true });
  if (failures.length > 0) {
    console.error(`FAILED:\n${failures.map((failure) => `- ${failure}`).join('\n')}`);
    console.error(server.log);
    process.exit(1);
  }
  console.log(`${passed} (${Date.now() - began} ms)`);
  process.exit(0);
}
