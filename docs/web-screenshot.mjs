// SPDX-License-Identifier: MIT
// The README's screenshot of the web page: docs/example.png read, and Generate! pressed.
//   node docs/web-screenshot.mjs build/web build/web-tests/node_modules docs/web-page.png

import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [web, modules, out] = process.argv.slice(2);
const puppeteer = createRequire(join(resolve(modules), 'index.js'))('puppeteer-core');
const profile = mkdtempSync(join(tmpdir(), 'tintscribe-shot-'));
const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--hide-scrollbars'],
});
const page = await browser.newPage();
await page.setViewport({ width: 900, height: 800 });
await page.goto(pathToFileURL(resolve(web, 'index.html')).href);
await page.waitForFunction(() => document.body.dataset.state === 'ready');
const example = join(dirname(fileURLToPath(import.meta.url)), 'example.png');
await (await page.$('#picture')).uploadFile(example);
await page.waitForFunction(() => document.body.dataset.state === 'read');
await page.click('#generate');
await page.waitForFunction(() => document.body.dataset.state === 'made');
await page.screenshot({ path: out, fullPage: true });
await browser.close();
rmSync(profile, { recursive: true, force: true });
