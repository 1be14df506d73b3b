// SPDX-License-Identifier: MIT
// The web page's tests, in Debian's chromium driven through puppeteer-core:
//   node run.mjs --page build/web/index.html --cli tintscribe-cli --modules node_modules
//       --data tests/data [--browser /usr/bin/chromium] [--only NAME]
// The page is opened from its file, as a user opens it, and the module build of build/web/host is
// served on the loopback address once. Every picture it reads is also given to
// tintscribe-cli: the page must read what the tool reads (the same bytes, settings and info
// lines) and refuse what it refuses with the same sentence. Pictures made by Generate! are read
// back by the tool. Prints one line per failure and "N passed, N failed".

import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, dirname, extname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { deflateSync } from 'node:zlib';

const options = {};
for (let i = 2; i < process.argv.length; i += 2)
    options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const needed of ['page', 'cli', 'modules', 'data']) {
    if (!options[needed]) {
        console.error(`run.mjs: --${needed} is needed`);
        process.exit(2);
    }
}
const require = createRequire(join(resolve(options.modules), 'index.js'));
const puppeteer = require('puppeteer-core');

const work = mkdtempSync(join(tmpdir(), 'tintscribe-web-'));
const pageUrl = pathToFileURL(resolve(options.page)).href;

// ---- The tool ------------------------------------------------------------------------------

function tool(args) {
    try {
        const out = execFileSync(options.cli, args, { stdio: ['ignore', 'pipe', 'pipe'] });
        return { ok: true, out };
    } catch (error) {
        return { ok: false, out: error.stdout, err: error.stderr.toString() };
    }
}

function encode(name, bytes, resolution, offset, format = 'png') {
    const textPath = join(work, `${name}.txt`);
    const picture = join(work, `${name}.${format}`);
    writeFileSync(textPath, bytes);
    const made = tool(['encode', '--resolution', String(resolution), '--offset', String(offset),
        '--output', picture, textPath]);
    if (!made.ok)
        throw new Error(`the tool cannot encode ${name}: ${made.err}`);
    return picture;
}

// What the tool says of a picture: its bytes and info lines, or its sentence with the file's
// name where the path stood (the page knows only the name).
function toolReading(path) {
    const decoded = tool(['decode', path]);
    if (!decoded.ok)
        return { refusal: decoded.err.trim().replace(/^tintscribe-cli: /, '').replace(path, basename(path)) };
    const info = tool(['info', path]).out.toString().replace(/^protected: .*\n/m, '');
    return { bytes: decoded.out, info };
}

// ---- Pictures made here -------------------------------------------------------------------

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k)
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes)
        c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
}

// A PNG's chunks: [{ type, data }].
function chunks(png) {
    const list = [];
    for (let at = 8; at < png.length;) {
        const length = png.readUInt32BE(at);
        list.push({ type: png.toString('latin1', at + 4, at + 8), data: png.subarray(at + 8, at + 8 + length) });
        at += 12 + length;
    }
    return list;
}

// The PNG with `extra` chunks right after its header: colour information that a colour-managed
// decoder would act on.
function withChunks(png, extra) {
    const headerEnd = 8 + 12 + png.readUInt32BE(8);
    return Buffer.concat([png.subarray(0, headerEnd), ...extra, png.subarray(headerEnd)]);
}

// An 8-bit RGB PNG of `width` x `height` pixels from `pixel(x, y)` -> [r, g, b], or RGBA where
// `pixel` gives four channels.
function rgbPng(width, height, pixel) {
    const channels = pixel(0, 0).length;
    const rows = Buffer.alloc((width * channels + 1) * height);
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x)
            Buffer.from(pixel(x, y)).copy(rows, y * (width * channels + 1) + 1 + x * channels);
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = channels === 4 ? 6 : 2;
    return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
        chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// The pixels of an 8-bit RGB, unfiltered PNG such as the tool writes, and its sides.
function pngPixels(png) {
    const list = chunks(png);
    const header = list.find((c) => c.type === 'IHDR').data;
    const data = Buffer.concat(list.filter((c) => c.type === 'IDAT').map((c) => c.data));
    return { width: header.readUInt32BE(0), height: header.readUInt32BE(4),
        rows: require('node:zlib').inflateSync(data) };
}

// A picture rescaled by `factor`, each pixel the source pixel under its middle.
function rescaled(png, factor) {
    const { width, height, rows } = pngPixels(png);
    const side = Math.round(width * factor);
    const at = (x, y) => rows.subarray(y * (width * 3 + 1) + 1 + x * 3, y * (width * 3 + 1) + 4 + x * 3);
    const from = (i) => Math.min(width - 1, Math.floor((i + 0.5) * width / side));
    return rgbPng(side, Math.round(height * factor), (x, y) => at(from(x), from(y)));
}

// ---- Texts ----------------------------------------------------------------------------------

const texts = {
    ascii: Buffer.from('Tintscribe hides a text in a picture of coloured blocks.\n'),
    utf8: Buffer.from('Grüße aus Köln — 東京 ✓ 🎨\n'),
    // Every byte a picture can carry, and stray bytes that are no UTF-8.
    binary: Buffer.from(Array.from({ length: 600 }, (_, i) => (i * 7 + (i >> 8)) % 255)),
    crlf: Buffer.from('first line\r\nsecond line\r\n\r\nlast\r\n'),
    windows1252: Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x20, 0x80, 0x0a]),
};

// ---- The browser ----------------------------------------------------------------------------

const browser = await puppeteer.launch({
    executablePath: options.browser || '/usr/bin/chromium',
    headless: true,
    userDataDir: join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

async function openPage(withoutImageDecoder = false, url = pageUrl) {
    const page = await browser.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    // A browser without WebCodecs' ImageDecoder, as some are.
    if (withoutImageDecoder)
        await page.evaluateOnNewDocument(() => { delete window.ImageDecoder; });
    await page.goto(url);
    await waitForState(page, ['ready']);
    return page;
}

async function waitForState(page, states) {
    await page.waitForFunction((wanted) => wanted.includes(document.body.dataset.state),
        { timeout: 60000 }, states);
    return page.evaluate(() => document.body.dataset.state);
}

async function setState(page, state) {
    await page.evaluate((s) => { document.body.dataset.state = s; }, state);
}

const value = (page, id) => page.$eval(`#${id}`, (e) => e.value ?? e.textContent);
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

// The bytes behind a link the page made (the text to save, the PNG to download).
async function linkBytes(page, id) {
    const bytes = await page.$eval(`#${id}`, async (link) =>
        Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())));
    return Buffer.from(bytes);
}

async function choosePicture(page, path) {
    await setState(page, 'ready');
    const input = await page.$('#picture');
    await input.uploadFile(path);
    return waitForState(page, ['read', 'refused']);
}

// Hands `bytes` to the page as a file dropped on `target`, or pasted.
async function handOver(page, how, bytes, name, type) {
    await setState(page, 'ready');
    await page.evaluate((how, data, name, type) => {
        const file = new File([new Uint8Array(data)], name, { type });
        const transfer = new DataTransfer();
        transfer.items.add(file);
        if (how === 'paste') {
            document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true }));
        } else {
            const target = how === 'drop on text' ? document.getElementById('text') : document.body;
            target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }
    }, how, Array.from(bytes), name, type);
}

// Generate!: the picture made in the page is what the tool reads back, byte for byte.
async function generate(page, resolution, offset) {
    await page.$eval('#resolution', (e, v) => { e.value = v; e.dispatchEvent(new Event('input')); }, resolution);
    await page.$eval('#offset', (e, v) => { e.value = v; e.dispatchEvent(new Event('input')); }, offset);
    await setState(page, 'ready');
    await page.click('#generate');
    return waitForState(page, ['made', 'refused']);
}

function toolDecodes(png, name) {
    const path = join(work, `${name}.png`);
    writeFileSync(path, png);
    const decoded = tool(['decode', path]);
    if (!decoded.ok)
        throw new Error(`the tool cannot read the page's picture: ${decoded.err}`);
    return decoded.out;
}

// ---- Checks ---------------------------------------------------------------------------------

const failures = [];
let passed = 0;

async function check(name, body, withoutImageDecoder = false, url = pageUrl) {
    if (options.only && !name.includes(options.only))
        return;
    let page;
    try {
        page = await openPage(withoutImageDecoder, url);
        await body(page);
        if (page.errors.length)
            throw new Error(`the page threw: ${page.errors.join('; ')}`);
        ++passed;
    } catch (error) {
        failures.push(name);
        console.log(`FAIL ${name}: ${error.message}`);
    } finally {
        await page?.close();
    }
}

function expectEqual(actual, expected, what) {
    const a = Buffer.isBuffer(actual) ? actual.toString('hex') : JSON.stringify(actual);
    const e = Buffer.isBuffer(expected) ? expected.toString('hex') : JSON.stringify(expected);
    if (a !== e)
        throw new Error(`${what}: ${a.slice(0, 300)}, not ${e.slice(0, 300)}`);
}

// The page reads `path` as the tool does: the same bytes, settings and info lines, or the same
// sentence.
async function readsAsTheTool(page, path, state) {
    const expected = toolReading(path);
    if (expected.refusal) {
        expectEqual(state, 'refused', `the state after reading ${basename(path)}`);
        expectEqual(await text(page, 'message'), expected.refusal, 'the refusal');
        return expected;
    }
    expectEqual(state, 'read', `the state (message "${await text(page, 'message')}")`);
    expectEqual(await text(page, 'message'), '', 'the message');
    expectEqual(await linkBytes(page, 'save-text'), expected.bytes, 'the text saved');
    expectEqual(await text(page, 'info'), expected.info, 'the info lines');
    const resolution = expected.info.match(/^resolution: (.*)$/m)[1];
    const offset = expected.info.match(/^offset: (.*)$/m)[1];
    expectEqual([await value(page, 'resolution'), await value(page, 'offset')],
        [resolution, offset], 'the settings');
    return expected;
}

// Pictures the tool makes, read back: [name, text, resolution, offset, format].
const made = [
    ['ascii, resolution 1', 'ascii', 1, 0, 'png'],
    ['ascii, resolution 16, offset 37', 'ascii', 16, 37, 'png'],
    ['UTF-8, resolution 2, offset 37', 'utf8', 2, 37, 'png'],
    ['UTF-8, resolution 5', 'utf8', 5, 0, 'png'],
    ['binary, resolution 1, offset 37', 'binary', 1, 37, 'png'],
    ['binary, resolution 16', 'binary', 16, 0, 'png'],
    ['CR LF, resolution 5, offset 37', 'crlf', 5, 37, 'png'],
    ['CR LF, resolution 2, bitmap', 'crlf', 2, 0, 'bmp'],
    ['Windows-1252, resolution 1, offset 37, bitmap', 'windows1252', 1, 37, 'bmp'],
];
for (const [name, kind, resolution, offset, format] of made) {
    await check(`reads a picture the tool made: ${name}`, async (page) => {
        const path = encode(kind + resolution + offset, texts[kind], resolution, offset, format);
        const expected = await readsAsTheTool(page, path, await choosePicture(page, path));
        expectEqual(expected.bytes, texts[kind], 'the text the tool read');
    });
}

await check('shows the text as the window does: UTF-8, other bytes as Windows-1252', async (page) => {
    const path = encode('shown', Buffer.concat([texts.utf8, texts.windows1252]), 3, 0);
    await choosePicture(page, path);
    expectEqual(await value(page, 'text'), 'Grüße aus Köln — 東京 ✓ 🎨\ncafé €\n', 'the text shown');
    expectEqual(await text(page, 'length'), `${texts.utf8.length + texts.windows1252.length} bytes`,
        'the length');
});

// A text the box would show badly is offered for saving, exactly, as the window offers it.
await check('offers a text with a line over 64 KiB for saving instead of showing it', async (page) => {
    const long = Buffer.from('w'.repeat(70000) + '\n');
    const path = encode('long-line', long, 1, 0);
    await readsAsTheTool(page, path, await choosePicture(page, path));
    expectEqual(await value(page, 'text'), '', 'the text box');
    expectEqual(await text(page, 'too-large'), 'The picture holds a text of 70001 bytes with a line ' +
        'of 70000 bytes, longer than the text box shows well (lines of up to 65536 bytes). ' +
        'Save the text to a file instead.', 'the note');
    expectEqual(await generate(page, '1', '0'), 'made', 'Generate!');
    expectEqual(toolDecodes(await linkBytes(page, 'download'), 'long-line-page'), long, 'the bytes made');
});

await check('says that a text protected with a passphrase is, and how to open it', async (page) => {
    const kit = readFileSync(join(options.data, 'age', 'armor_scrypt'));
    const armour = kit.subarray(kit.indexOf('-----BEGIN'));
    const path = encode('armour', armour, 2, 0);
    await readsAsTheTool(page, path, await choosePicture(page, path));
    expectEqual(await page.$eval('#protected', (e) => !e.hidden), true, 'the note shown');
    if (!(await text(page, 'protected')).includes('tintscribe-cli decode --ask-passphrase'))
        throw new Error(`the note says no way to open it: ${await text(page, 'protected')}`);
});

// Pictures the page is given as they travel: rescaled, colour-tagged, not block pictures at all.
const altered = [
    ['enlarged 150 % without smoothing', () => rescaled(readFileSync(encode('big', texts.ascii, 5, 37)), 1.5)],
    ['enlarged 300 % without smoothing', () => rescaled(readFileSync(encode('big3', texts.utf8, 2, 0)), 3)],
    ['with a gamma of 1.0 (gAMA)', () => withChunks(readFileSync(encode('gamma', texts.binary, 1, 37)),
        [chunk('gAMA', Buffer.from([0, 1, 0x86, 0xa0]))])],
    ['with chromaticities and sRGB intent (cHRM, sRGB)', () => withChunks(
        readFileSync(encode('chrm', texts.utf8, 2, 0)),
        [chunk('cHRM', Buffer.from([0, 0, 0x7a, 0x26, 0, 0, 0x80, 0x84, 0, 0, 0xfa, 0, 0, 0, 0x80, 0xe8,
            0, 0, 0x75, 0x30, 0, 0, 0xea, 0x60, 0, 0, 0x3a, 0x98, 0, 0, 0x17, 0x70])),
        chunk('gAMA', Buffer.from([0, 0, 0x27, 0x10]))])],
    ['a gradient, no block picture', () => rgbPng(64, 64, (x, y) => [x * 4, y * 4, 128])],
    ['blocks of one colour, no text', () => rgbPng(24, 24, () => [12, 0, 0])],
    // Refused before any decoder sees them, in the tool's words.
    ['cut short', () => {
        const png = readFileSync(encode('cut', texts.binary, 2, 0));
        return png.subarray(0, png.length - 100);
    }],
    ['its pixels failing their checksum', () => {
        const png = readFileSync(encode('checksum', texts.ascii, 1, 0));
        const list = chunks(png).map((c) => ({ type: c.type, data: Buffer.from(c.data) }));
        const pixels = list.find((c) => c.type === 'IDAT').data;
        pixels[pixels.length - 1] ^= 1;
        return Buffer.concat([png.subarray(0, 8), ...list.map((c) => chunk(c.type, c.data))]);
    }],
    ['a JPEG', () => Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0, 1])],
    ['a GIF', () => Buffer.from('GIF89a\x01\x00\x01\x00\x00\x00\x00;', 'latin1')],
    ['an empty file', () => Buffer.alloc(0)],
    ['a bitmap of 16 bits a pixel', () => {
        const bmp = Buffer.alloc(54 + 8);
        bmp.write('BM', 0, 'latin1');
        bmp.writeUInt32LE(bmp.length, 2);
        bmp.writeUInt32LE(54, 10);
        bmp.writeUInt32LE(40, 14);
        bmp.writeInt32LE(2, 18);
        bmp.writeInt32LE(2, 22);
        bmp.writeUInt16LE(1, 26);
        bmp.writeUInt16LE(16, 28);
        return bmp;
    }],
];
for (const [name, make] of altered) {
    await check(`reads as the tool does: ${name}`, async (page) => {
        const path = join(work, `${name.replace(/\W+/g, '_')}.png`);
        writeFileSync(path, make());
        await readsAsTheTool(page, path, await choosePicture(page, path));
    });
}

// A tool's picture given an alpha channel, one pixel of it transparent: the tool reads the colours
// and leaves alpha alone.
function withTransparentPixel(png) {
    const { width, height, rows } = pngPixels(png);
    return rgbPng(width, height, (x, y) => {
        const at = y * (width * 3 + 1) + 1 + x * 3;
        return [rows[at], rows[at + 1], rows[at + 2], x === width - 1 && y === height - 1 ? 0 : 255];
    });
}

await check('reads a picture with a transparent pixel as the tool does', async (page) => {
    const path = join(work, 'transparent.png');
    writeFileSync(path, withTransparentPixel(readFileSync(encode('transparent', texts.utf8, 3, 9))));
    await readsAsTheTool(page, path, await choosePicture(page, path));
});

// Without ImageDecoder the page draws the picture into a canvas, exact for opaque pixels only.
await check('reads an opaque picture without ImageDecoder', async (page) => {
    const path = encode('no-decoder', texts.windows1252, 2, 37);
    await readsAsTheTool(page, path, await choosePicture(page, path));
}, true);
await check('refuses a picture with a transparent pixel without ImageDecoder', async (page) => {
    const path = join(work, 'transparent-no-decoder.png');
    writeFileSync(path, withTransparentPixel(readFileSync(encode('transparent2', texts.utf8, 3, 9))));
    expectEqual(await choosePicture(page, path), 'refused', 'the state');
    expectEqual(await text(page, 'message'), 'transparent-no-decoder.png has pixels that are not ' +
        'opaque, which this browser cannot read exactly: read it in Chromium, Tintscribe or ' +
        'tintscribe-cli', 'the message');
}, true);

// A picture dropped or pasted is read as one chosen; a file dropped on the text box is its text.
await check('reads a dropped picture', async (page) => {
    const path = encode('dropped', texts.utf8, 4, 10);
    await handOver(page, 'drop', readFileSync(path), 'dropped.png', 'image/png');
    await readsAsTheTool(page, path, await waitForState(page, ['read', 'refused']));
});
await check('reads a pasted picture, naming it so when refused', async (page) => {
    await handOver(page, 'paste', readFileSync(encode('pasted', texts.ascii, 3, 0)), 'image.png', 'image/png');
    expectEqual(await waitForState(page, ['read', 'refused']), 'read', 'the state');
    expectEqual(await value(page, 'text'), texts.ascii.toString(), 'the text');
    const path = join(work, 'gradient.png');
    writeFileSync(path, rgbPng(64, 64, (x, y) => [x * 4, y * 4, 128]));
    await handOver(page, 'paste', readFileSync(path), 'image.png', 'image/png');
    expectEqual(await waitForState(page, ['read', 'refused']), 'refused', 'the state');
    expectEqual(await text(page, 'message'),
        toolReading(path).refusal.replace('gradient.png', 'The pasted picture'), 'the message');
});

// [name, how the text comes, text, resolution, offset]
const generated = [
    ['typed ASCII, resolution 1', 'type', texts.ascii, '1', '0'],
    ['typed UTF-8, resolution 16, offset 37', 'type', texts.utf8, '16', '37'],
    ['a text file with CR LF, resolution 5', 'file', texts.crlf, '5', '0'],
    ['a binary file, resolution 2, offset 37', 'file', texts.binary, '2', '37'],
];
for (const [name, how, bytes, resolution, offset] of generated) {
    await check(`Generate! makes what the tool reads: ${name}`, async (page) => {
        if (how === 'type') {
            await page.focus('#text');
            await page.keyboard.sendCharacter(bytes.toString());
        } else {
            const path = join(work, `generated-${resolution}-${offset}.txt`);
            writeFileSync(path, bytes);
            await (await page.$('#text-file')).uploadFile(path);
            await page.waitForFunction((n) => document.getElementById('length').textContent === `${n} bytes`,
                {}, bytes.length);
        }
        expectEqual(await generate(page, resolution, offset), 'made', 'the state');
        const png = await linkBytes(page, 'download');
        // Shown as it is, each pixel a crisp square.
        await page.waitForFunction(() => document.getElementById('made-picture').naturalWidth > 0);
        expectEqual(await page.$eval('#made-picture', (img) =>
            [getComputedStyle(img).imageRendering, img.naturalWidth]),
        ['pixelated', pngPixels(png).width], 'the picture shown');
        expectEqual(toolDecodes(png, `page-${resolution}-${offset}`), bytes, 'the bytes the tool reads');
        const theTools = readFileSync(encode(`tool-${resolution}-${offset}`, bytes, resolution, offset));
        expectEqual(pngPixels(png).rows, pngPixels(theTools).rows, "the pixels beside the tool's");
        expectEqual(chunks(png).filter((c) => c.type !== 'IDAT').map((c) => [c.type, c.data.toString('hex')]),
            chunks(theTools).filter((c) => c.type !== 'IDAT').map((c) => [c.type, c.data.toString('hex')]),
            "the chunks beside the tool's");
    });
}

await check('keeps CR LF of a picture read through Generate!', async (page) => {
    const path = encode('crlf-again', texts.crlf, 2, 0);
    await choosePicture(page, path);
    expectEqual(await generate(page, '3', '5'), 'made', 'the state');
    expectEqual(toolDecodes(await linkBytes(page, 'download'), 'crlf-again-page'), texts.crlf, 'the bytes');
    // Edited, the text keeps its line breaks.
    await page.focus('#text');
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    expectEqual(await generate(page, '3', '5'), 'made', 'the state after the edit');
    expectEqual(toolDecodes(await linkBytes(page, 'download'), 'crlf-edited-page'),
        Buffer.from('first line\r\nsecond line\r\n\r\nlast\r\n!'), 'the bytes after the edit');
});

await check('refuses a text file holding a byte 255', async (page) => {
    const path = join(work, 'byte255.txt');
    writeFileSync(path, Buffer.from([65, 66, 255, 67]));
    await (await page.$('#text-file')).uploadFile(path);
    await page.waitForFunction(() => document.getElementById('length').textContent === '4 bytes');
    expectEqual(await generate(page, '1', '0'), 'refused', 'the state');
    expectEqual(await text(page, 'message'),
        'The text holds a byte 255, which a block picture cannot carry (at byte offset 2)', 'the message');
});

// The settings as the window checks them: [name, resolution, offset, text, offered].
const settings = [
    ['whole numbers', '7', '200', 'abc', true],
    ['a whole number with a point', '10.0', '0', 'abc', true],
    ['a fraction', '2.5', '0', 'abc', false],
    ['resolution 0', '0', '0', 'abc', false],
    ['resolution 511', '511', '0', 'abc', false],
    ['offset 255', '1', '255', 'abc', false],
    ['a word', 'ten', '0', 'abc', false],
    ['no text', '1', '0', '', false],
    ['a picture over 16384 pixels a side', '510', '0', 'x'.repeat(4000), false],
];
for (const [name, resolution, offset, typed, offered] of settings) {
    await check(`offers Generate! as the window does: ${name}`, async (page) => {
        if (typed)
            await page.$eval('#text', (e, v) => { e.value = v; e.dispatchEvent(new Event('input')); }, typed);
        await page.$eval('#resolution', (e, v) => { e.value = v; e.dispatchEvent(new Event('input')); }, resolution);
        await page.$eval('#offset', (e, v) => { e.value = v; e.dispatchEvent(new Event('input')); }, offset);
        expectEqual(!(await page.$eval('#generate', (e) => e.disabled)), offered, 'Generate! offered');
        expectEqual((await text(page, 'why')) === '', offered, 'a reason shown when it is not');
    });
}

// The page for web servers: the module and its .wasm, served here on the loopback address.
const types = { '.html': 'text/html', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
    '.txt': 'text/plain' };
const host = join(dirname(resolve(options.page)), 'host');
const server = createServer((request, response) => {
    const file = basename(new URL(request.url, 'http://localhost').pathname) || 'index.html';
    try {
        const body = readFileSync(join(host, file));
        response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
        response.end(body);
    } catch {
        response.writeHead(404);
        response.end();
    }
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
await check('the page for web servers reads and makes pictures', async (page) => {
    const path = encode('hosted', texts.utf8, 3, 37);
    await readsAsTheTool(page, path, await choosePicture(page, path));
    expectEqual(await generate(page, '4', '1'), 'made', 'Generate!');
    expectEqual(toolDecodes(await linkBytes(page, 'download'), 'hosted-page'), texts.utf8, 'the bytes made');
}, false, `http://127.0.0.1:${server.address().port}/index.html`);
server.close();

await browser.close();
rmSync(work, { recursive: true, force: true });
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
