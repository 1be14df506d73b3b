// SPDX-License-Identifier: MIT
// The page: reads block pictures (chosen, dropped or pasted) and makes them, through the core
// compiled to WebAssembly. When a step ends, document.body.dataset.state says how: "read",
// "refused" or "made" ("busy" while it runs, "ready" once the page can be used).

const TintscribePage = (() => {
    // Settings values of tintscribe_check_settings.
    const Settings = { Ok: 0, Resolution: 1, Offset: 2, NoText: 3, TooLarge: 4 };
    // The core's Error values that the page names.
    const Failure = { None: 0, ByteTwoFiftyFive: 14 };
    const LineBreaks = ['\n', '\r\n', '\r'];
    const kMaxPictureSide = 16384;

    let core = null;
    let createCore = null;
    // The text's bytes as read from a picture or a text file, given back exactly until the text
    // is edited; then the box's text is written with `lineBreak` between its lines.
    let exactBytes = null;
    let lineBreak = '\n';
    let textUrl = null;
    let pictureUrl = null;

    const $ = (id) => document.getElementById(id);

    function setState(state) {
        document.body.dataset.state = state;
    }

    // A C string of the core's, as a JavaScript string.
    function cString(pointer) {
        return core.UTF8ToString(pointer);
    }

    // Calls `work` with a C copy of `text` in the core's memory.
    function withCString(text, work) {
        const size = core.lengthBytesUTF8(text) + 1;
        const pointer = core._tintscribe_allocate(size);
        if (!pointer)
            throw new RangeError('not enough memory');
        try {
            core.stringToUTF8(text, pointer, size);
            return work(pointer);
        } finally {
            core._tintscribe_release(pointer);
        }
    }

    // Copies `bytes` into the core's memory; the caller releases the pointer.
    function copyIn(bytes) {
        const pointer = core._tintscribe_allocate(bytes.length);
        if (!pointer)
            throw new RangeError('not enough memory');
        core.HEAPU8.set(bytes, pointer);
        return pointer;
    }

    function phrase(error) {
        return cString(core._tintscribe_error_phrase(error));
    }

    function setMessage(text) {
        $('message').textContent = text;
    }

    // A failure the page itself finds, said as the tool would say it.
    class Refusal extends Error {
        constructor(sentence) {
            super(sentence);
            this.name = 'Refusal';
        }
    }

    // The bytes Generate! encodes: exactly those read, until the text is edited.
    function currentBytes() {
        if (exactBytes)
            return exactBytes;
        const text = $('text').value.replace(/\u2029/g, '\n').replace(/\n/g, lineBreak);
        return new TextEncoder().encode(text);
    }

    function showText(bytes) {
        // The core turns the bytes into text as the window does (UTF-8, other bytes as
        // Windows-1252).
        exactBytes = bytes;
        const pointer = copyIn(bytes);
        try {
            core._tintscribe_take_text(pointer, bytes.length);
        } finally {
            core._tintscribe_release(pointer);
        }
        showTakenText();
    }

    // The text the core holds (read from a picture, or taken from a file) into the box.
    function showTakenText() {
        // A text too large for the box to show well is offered for saving instead, as the
        // window offers it; Generate! still makes its picture.
        const showsWell = core._tintscribe_shows_well() !== 0;
        if (showsWell) {
            const units = core._tintscribe_shown_length();
            const start = core._tintscribe_shown_text();
            const shown = new Uint16Array(core.HEAPU8.buffer, start, units);
            $('text').value = new TextDecoder('utf-16le').decode(shown);
        } else {
            $('text').value = '';
        }
        $('too-large').hidden = showsWell;
        $('too-large').textContent = showsWell ? ''
            : `${cString(core._tintscribe_why_not_shown())} Save the text to a file instead.`;
        lineBreak = LineBreaks[core._tintscribe_line_break()];
        const isProtected = core._tintscribe_protected() !== 0;
        $('protected').hidden = !isProtected;
        $('protected').textContent = isProtected
            ? 'This text is protected with a passphrase (age). Open it in Tintscribe ' +
              '(Remove Passphrase\u2026), with tintscribe-cli decode --ask-passphrase, ' +
              'or save it and use age -d.'
            : '';
        if (exactBytes === null) {
            const size = core._tintscribe_text_size();
            exactBytes = core.HEAPU8.slice(core._tintscribe_text(), core._tintscribe_text() + size);
        }
        updateSaveText();
        update();
    }

    function updateSaveText() {
        if (textUrl)
            URL.revokeObjectURL(textUrl);
        const bytes = currentBytes();
        textUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        $('save-text').href = textUrl;
        $('save-text').hidden = bytes.length === 0;
    }

    // The labels and whether Generate! is offered, after every change of the text or settings.
    function update() {
        const length = currentBytes().length;
        const resolution = $('resolution').value;
        const offset = $('offset').value;
        $('length').textContent = `${length} bytes`;
        const side = withCString(resolution, (r) => core._tintscribe_picture_side(length, r));
        $('size').textContent =
            `${cString(core._tintscribe_format_number(side))} x ` +
            `${cString(core._tintscribe_format_number(side))} pixels`;
        const verdict = withCString(resolution, (r) => withCString(offset,
            (o) => core._tintscribe_check_settings(length, r, o)));
        const why = {
            [Settings.Ok]: '',
            [Settings.Resolution]: 'The resolution must be a whole number from 1 to 510.',
            [Settings.Offset]: 'The offset must be a whole number from 0 to 254.',
            [Settings.NoText]: 'Type or paste a text to make a picture of.',
            [Settings.TooLarge]: `The picture would be ${cString(core._tintscribe_format_number(side))}` +
                ` x ${cString(core._tintscribe_format_number(side))} pixels; the largest is ` +
                `${kMaxPictureSide} x ${kMaxPictureSide}. Choose a smaller resolution or a shorter text.`,
        }[verdict];
        $('why').textContent = why;
        $('generate').disabled = verdict !== Settings.Ok;
        $('resolution').classList.toggle('invalid',
            verdict === Settings.Resolution || (verdict === Settings.TooLarge));
        $('offset').classList.toggle('invalid', verdict === Settings.Offset);
    }

    // Pixels, exactly as the file holds them, into the core's memory: one word a pixel, bytes
    // blue, green, red, alpha. Never through colour management: a PNG with a gamma or a colour
    // profile gives the bytes it stores.
    async function decodePixels(bytes, type, name) {
        if (typeof ImageDecoder === 'function')
            return decodeWithImageDecoder(bytes, type, name);
        return decodeWithBitmap(bytes, type, name);
    }

    async function decodeWithImageDecoder(bytes, type, name) {
        let decoder = null;
        let frame = null;
        try {
            decoder = new ImageDecoder({
                data: bytes, type, colorSpaceConversion: 'none', premultiplyAlpha: 'none',
                preferAnimation: false,
            });
            frame = (await decoder.decode({ frameIndex: 0 })).image;
        } catch (error) {
            decoder?.close();
            throw new Refusal(`${name} cannot be read by this browser's decoder: ${error.message}`);
        }
        try {
            const width = frame.visibleRect.width, height = frame.visibleRect.height;
            // The frame's own layout: asking for another one makes the browser convert colours.
            const blueFirst = frame.format === 'BGRA' || frame.format === 'BGRX';
            if (!blueFirst && frame.format !== 'RGBA' && frame.format !== 'RGBX')
                throw new Refusal(`${name} cannot be read exactly by this browser: it decodes ` +
                    `it as ${frame.format} pixels`);
            const size = width * height * 4;
            const pointer = core._tintscribe_allocate(size);
            if (!pointer)
                throw new Refusal(`${name} cannot be read: there is not enough memory`);
            try {
                await frame.copyTo(core.HEAPU8.subarray(pointer, pointer + size),
                    { layout: [{ offset: 0, stride: width * 4 }] });
                if (!blueFirst)
                    swapRedAndBlue(core.HEAPU8.subarray(pointer, pointer + size));
            } catch (error) {
                core._tintscribe_release(pointer);
                throw error;
            }
            return { pointer, width, height };
        } finally {
            frame.close();
            decoder.close();
        }
    }

    function swapRedAndBlue(bytes) {
        for (let i = 0; i < bytes.length; i += 4) {
            const red = bytes[i];
            bytes[i] = bytes[i + 2];
            bytes[i + 2] = red;
        }
    }

    // Without ImageDecoder: a bitmap drawn into a canvas, which is exact only for opaque pixels
    // (a canvas keeps them premultiplied), so any other pixel is refused.
    async function decodeWithBitmap(bytes, type, name) {
        let bitmap;
        try {
            bitmap = await createImageBitmap(new Blob([bytes], { type }),
                { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
        } catch (error) {
            throw new Refusal(`${name} cannot be read by this browser's decoder: ${error.message}`);
        }
        const { width, height } = bitmap;
        const canvas = new OffscreenCanvas(width, height);
        const context = canvas.getContext('2d', { willReadFrequently: true });
        context.drawImage(bitmap, 0, 0);
        bitmap.close();
        const rgba = context.getImageData(0, 0, width, height, { colorSpace: 'srgb' }).data;
        for (let i = 3; i < rgba.length; i += 4) {
            if (rgba[i] !== 255)
                throw new Refusal(`${name} has pixels that are not opaque, which this browser ` +
                    'cannot read exactly: read it in Chromium, Tintscribe or tintscribe-cli');
        }
        const pointer = copyIn(rgba);
        swapRedAndBlue(core.HEAPU8.subarray(pointer, pointer + rgba.length));
        return { pointer, width, height };
    }

    // Holds a file's bytes to the rules the window and the tool hold them to before any decoder
    // sees them, and says what kind of picture it is.
    function checkFile(bytes, name) {
        const pointer = copyIn(bytes);
        let error, kind;
        try {
            error = core._tintscribe_check_file(pointer, bytes.length);
            kind = core._tintscribe_kind(pointer, bytes.length);
        } finally {
            core._tintscribe_release(pointer);
        }
        if (error !== Failure.None) {
            const detail = cString(core._tintscribe_check_detail());
            throw new Refusal(`${name} ${phrase(error)}${detail ? `: ${detail}` : ''}`);
        }
        return kind === 1 ? 'image/bmp' : 'image/png';
    }

    // Reads a picture file's bytes, as Load! does: checked, decoded, then read by the core.
    async function readPicture(blob, name) {
        performance.mark('tintscribe-read-start');
        setState('busy');
        setMessage('');
        $('info').textContent = '';
        try {
            const bytes = new Uint8Array(await blob.arrayBuffer());
            performance.mark('tintscribe-check-start');
            const type = checkFile(bytes, name);
            performance.measure('tintscribe-check', 'tintscribe-check-start');
            performance.mark('tintscribe-decode-start');
            const { pointer, width, height } = await decodePixels(bytes, type, name);
            performance.measure('tintscribe-decode', 'tintscribe-decode-start');
            let error;
            performance.mark('tintscribe-core-start');
            try {
                error = core._tintscribe_read(pointer, width, height);
            } finally {
                core._tintscribe_release(pointer);
            }
            performance.measure('tintscribe-core', 'tintscribe-core-start');
            if (error !== Failure.None)
                throw new Refusal(`${name} ${phrase(error)}`);
            exactBytes = null;
            performance.mark('tintscribe-show-start');
            showTakenText();
            performance.measure('tintscribe-show', 'tintscribe-show-start');
            $('resolution').value = cString(core._tintscribe_resolution());
            $('offset').value = String(core._tintscribe_offset());
            $('info').textContent = cString(core._tintscribe_info());
            $('save-text').download = `${name.replace(/\.[^.]*$/, '')}.txt`;
            update();
            // The whole read, file to text shown, for the benchmark.
            performance.measure('tintscribe-read', 'tintscribe-read-start');
            setState('read');
        } catch (error) {
            await refuse(error, name);
        }
    }

    // Ends a step that failed. The core aborts when its memory runs out, and is started anew.
    async function refuse(error, name) {
        if (error instanceof WebAssembly.RuntimeError || error instanceof RangeError) {
            setMessage(`${name} cannot be handled in this page: there is not enough memory for it`);
            try {
                core = await createCore();
            } catch (again) {
                setMessage(`The page cannot go on: ${again}`);
            }
        } else {
            setMessage(error instanceof Refusal ? error.message : `Something went wrong: ${error}`);
        }
        setState('refused');
    }

    async function takeTextFile(file) {
        setState('busy');
        setMessage('');
        try {
            showText(new Uint8Array(await file.arrayBuffer()));
            $('save-text').download = file.name;
            setState('ready');
        } catch (error) {
            await refuse(error, file.name);
        }
    }

    async function generate() {
        setState('busy');
        setMessage('');
        try {
            const bytes = currentBytes();
            const resolution = withCString($('resolution').value,
                (r) => core._tintscribe_whole_number(r));
            const offset = withCString($('offset').value, (o) => core._tintscribe_whole_number(o));
            const pointer = copyIn(bytes);
            let error;
            try {
                error = core._tintscribe_make(pointer, bytes.length, resolution, offset);
            } finally {
                core._tintscribe_release(pointer);
            }
            if (error === Failure.ByteTwoFiftyFive)
                throw new Refusal(`The text ${phrase(error)} (at byte offset ` +
                    `${core._tintscribe_byte_255_at()})`);
            if (error !== Failure.None)
                throw new Refusal(`The text ${phrase(error)}`);
            showMade();
            setState('made');
        } catch (error) {
            await refuse(error, 'The picture');
        }
    }

    // The picture made, shown pixel for pixel from its PNG (enlarged crisply when small).
    function showMade() {
        const side = core._tintscribe_made_side();
        if (pictureUrl)
            URL.revokeObjectURL(pictureUrl);
        const png = core._tintscribe_made_png();
        const pngSize = core._tintscribe_made_png_size();
        pictureUrl = URL.createObjectURL(
            new Blob([core.HEAPU8.subarray(png, png + pngSize)], { type: 'image/png' }));
        const shown = $('made-picture');
        shown.src = pictureUrl;
        shown.style.width = `${Math.max(side, Math.ceil(96 / side) * side)}px`;
        $('made-size').textContent = `${side} x ${side} pixels`;
        $('download').href = pictureUrl;
        $('made').hidden = false;
    }

    function firstFile(transfer) {
        return transfer && transfer.files && transfer.files.length ? transfer.files[0] : null;
    }

    function wire() {
        $('picture').addEventListener('change', () => {
            const file = $('picture').files[0];
            if (file)
                readPicture(file, file.name);
        });
        $('text-file').addEventListener('change', () => {
            const file = $('text-file').files[0];
            if (file)
                takeTextFile(file);
        });
        $('text').addEventListener('input', () => {
            exactBytes = null;
            $('protected').hidden = true;
            $('too-large').hidden = true;
            updateSaveText();
            update();
        });
        $('resolution').addEventListener('input', update);
        $('offset').addEventListener('input', update);
        $('generate').addEventListener('click', generate);

        // A picture dropped anywhere is read; a file dropped on the text box gives the text.
        document.addEventListener('dragover', (event) => {
            event.preventDefault();
            document.body.classList.add('dragging');
        });
        document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
        document.addEventListener('drop', (event) => {
            document.body.classList.remove('dragging');
            const file = firstFile(event.dataTransfer);
            if (!file)
                return;
            event.preventDefault();
            if (event.target === $('text'))
                takeTextFile(file);
            else
                readPicture(file, file.name);
        });
        // A picture on the clipboard is read; a text is pasted into the box as ever.
        document.addEventListener('paste', (event) => {
            const items = event.clipboardData ? [...event.clipboardData.items] : [];
            const picture = items.find((item) => item.kind === 'file' && item.type.startsWith('image/'));
            if (!picture)
                return;
            event.preventDefault();
            readPicture(picture.getAsFile(), 'The pasted picture');
        });
    }

    return {
        async start(createModule) {
            createCore = createModule;
            try {
                core = await createCore();
            } catch (error) {
                setMessage(`The page cannot start: ${error}`);
                setState('refused');
                return;
            }
            performance.mark('tintscribe-warm-up-start');
            core._tintscribe_warm_up(100000, 8);
            performance.measure('tintscribe-warm-up', 'tintscribe-warm-up-start');
            wire();
            update();
            setState('ready');
        },
    };
})();
