// SPDX-License-Identifier: MIT
// The web page's figures (a benchmark, never a test):
//   node bench/web/page_bench.mjs --web build/web --cli build/test/src/cli/tintscribe-cli
//       --modules build/web-tests/node_modules [--megabytes 10] [--runs 5]
// prints, for a picture of a text of that many megabytes (resolution 1, as tintscribe-cli makes
// it), the median milliseconds of
//   page read    the page opened from its file reading the picture chosen: the file's bytes,
//                the browser's decoder, the core, the text shown (target: 1000)
//   page core    the core in WebAssembly alone: finding how to read it and decoding it
//   of which     besides the core: the file's checks (its pixels inflated once), the browser's
//                decoder, and the text put in the box (or offered for saving)
//   tool decode  tintscribe-cli decode of the same file, for comparison
//   page start   the page warming the core up when it opens
// and the gzipped sizes of what a browser loads (target: 100 KB for the script and WebAssembly).
// The core's own speed against the native build: node build/web/bench/bench_reading.js 10,
// beside build/test/bench/bench_reading 10.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const options = { megabytes: '10', runs: '5' };
for (let i = 2; i < process.argv.length; i += 2)
    options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const require = createRequire(join(resolve(options.modules), 'index.js'));
const puppeteer = require('puppeteer-core');
const work = mkdtempSync(join(tmpdir(), 'tintscribe-bench-'));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Printable bytes of no pattern a compressor finds much in, as bench_reading's.
const bytes = Buffer.alloc(Number(options.megabytes) * 1e6);
const digits = Buffer.from('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');
let state = 0x9e3779b9;
for (let i = 0; i < bytes.length; ++i) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[i] = digits[(state >>> 0) % 64];
}
const textPath = join(work, 'text.txt');
const picture = join(work, 'picture.png');
writeFileSync(textPath, bytes);
execFileSync(options.cli, ['encode', '--output', picture, textPath]);

const runs = Number(options.runs);
const tool = [];
for (let i = 0; i < runs; ++i) {
    const start = performance.now();
    execFileSync(options.cli, ['decode', '--output', join(work, 'decoded.txt'), picture]);
    tool.push(performance.now() - start);
}

const browser = await puppeteer.launch({
    executablePath: options.browser || '/usr/bin/chromium',
    headless: true,
    userDataDir: join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const reads = [], cores = [], warmUps = [], parts = { check: [], decode: [], show: [] };
for (let i = 0; i < runs; ++i) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(resolve(options.web, 'index.html')).href);
    await page.waitForFunction(() => document.body.dataset.state === 'ready');
    await (await page.$('#picture')).uploadFile(picture);
    await page.waitForFunction(() => ['read', 'refused'].includes(document.body.dataset.state),
        { timeout: 120000 });
    for (const part of Object.keys(parts))
        parts[part].push(await page.evaluate((p) => performance.getEntriesByName(`tintscribe-${p}`)[0]?.duration, part));
    const [read, core, warmUp, length] = await page.evaluate(() => [
        performance.getEntriesByName('tintscribe-read')[0]?.duration,
        performance.getEntriesByName('tintscribe-core')[0]?.duration,
        performance.getEntriesByName('tintscribe-warm-up')[0]?.duration,
        document.getElementById('length').textContent,
    ]);
    if (read === undefined)
        throw new Error(`the page did not read the picture: ${length}`);
    reads.push(read);
    cores.push(core);
    warmUps.push(warmUp);
    await page.close();
}
await browser.close();

const gzipped = (...files) => files.reduce((sum, f) => sum + gzipSync(readFileSync(join(options.web, f)),
    { level: 9 }).length, 0);
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
console.log(`picture of ${options.megabytes} MB of text, median of ${runs} runs`);
console.log(`page read    ${median(reads).toFixed(0)} ms`);
console.log(`page core    ${median(cores).toFixed(0)} ms`);
console.log(`  of which   checks ${median(parts.check).toFixed(0)} ms, browser's decoder ` +
    `${median(parts.decode).toFixed(0)} ms, text shown ${median(parts.show).toFixed(0)} ms`);
console.log(`tool decode  ${median(tool).toFixed(0)} ms`);
console.log(`page start   ${median(warmUps).toFixed(0)} ms warming the core up`);
console.log(`gzipped: index.html + tintscribe.js (from a file) ${kb(gzipped('index.html', 'tintscribe.js'))}; ` +
    `host/ script + module + .wasm ${kb(gzipped('host/page.mjs', 'host/tintscribe.mjs', 'host/tintscribe.wasm'))}`);
rmSync(work, { recursive: true, force: true });
