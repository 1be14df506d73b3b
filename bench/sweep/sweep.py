#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The alteration sweep: makes block pictures of many texts with tintscribe-cli, alters each in
the ways pictures are altered on their way between people, reads every altered picture as
tintscribe-cli decode does (sweep_decode, many in one process) and counts, for each kind of
alteration, the pictures read exactly, refused, and read as other bytes ("wrong").

A wrong reading of a picture that is, pixel for pixel, what the encoder makes of the bytes read
(a data block recoloured to another colour a text can have, say) is counted apart, as
"as made": no reader can tell it from a picture made so.

    sweep.py --cli build/test/src/cli/tintscribe-cli --decoder build/test/bench/sweep/sweep_decode
             [--slice fast|full] [--work DIR] [--only REGEX] [--seed N] [--show N]

The fast slice (a few hundred alterations, Pillow only) runs in CTest; the full one (over 20,000,
with ImageMagick and ffmpeg when installed) is run by hand. The exit status is 1 when any
alteration reads as other bytes that no picture as made would give, or a picture as made does
not read exactly.
"""

import argparse
import io
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from collections import OrderedDict, defaultdict

import numpy as np
from PIL import Image, ImageDraw

PROSE = (
    "Tintscribe hides a text in a picture of coloured blocks: every block holds three bytes of "
    "it, in its red, green and blue. The first block says how big the blocks are and how the "
    "bytes were shifted, so the picture reads back without knowing how it was made. People send "
    "such pictures through chats and web pages, on displays scaled by a quarter or a half, and "
    "a picture must come back exactly or be refused with a plain sentence.\r\n"
    "Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich; Ærøskøbing, Łódź, "
    "Καλημέρα κόσμε, こんにちは世界. "
)

SCALES = [0.5, 0.6, 0.67, 0.75, 0.8, 0.9, 1.1, 1.2, 1.25, 1.33, 1.5, 1.75, 2.0, 2.25, 2.5, 3.0]
PIL_FILTERS = OrderedDict(
    nearest=Image.NEAREST, box=Image.BOX, bilinear=Image.BILINEAR, hamming=Image.HAMMING,
    bicubic=Image.BICUBIC, lanczos=Image.LANCZOS)
IM_FILTERS = ["point", "box", "triangle", "mitchell", "catrom", "lanczos"]
FF_FLAGS = ["neighbor", "bilinear", "bicubic", "lanczos", "area"]
FF_SCALES = [0.5, 0.75, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0]
JPEG_QUALITIES = [50, 60, 70, 80, 90, 95, 100]


def text_of(kind, length, rng):
    if kind == "prose":
        data = PROSE.encode()
        start = rng.randrange(len(data))
        out = (data[start:] + data) * (length // len(data) + 2)
        return out[:length]
    if kind == "letters":
        return bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz ") for _ in range(length))
    if kind == "binary":
        return bytes(rng.randrange(255) for _ in range(length))
    if kind == "ascending":
        return bytes(65 + i % 26 for i in range(length))
    if kind == "period1":
        return bytes([rng.choice(b"=-*#. ")]) * length
    if kind == "period2":
        pair = bytes(rng.sample(b"abcdefgh", 2))
        return (pair * length)[:length]
    if kind == "period3":
        return (b"abc" * length)[:length]
    if kind == "lines":
        return (b"row of a table\r\n" * length)[:length]
    raise ValueError(kind)


TEXT_KINDS = ["prose", "letters", "binary", "ascending", "period1", "period2", "period3", "lines"]


def originals(count, rng, resolutions):
    """(id, text, resolution, offset) for `count` pictures: every text kind, short and long
    lengths, and lengths that fill the grid exactly."""
    out = []
    for i in range(count):
        resolution = resolutions[i % len(resolutions)]
        kind = TEXT_KINDS[(i // len(resolutions)) % len(TEXT_KINDS)]
        shape = rng.randrange(4)
        if shape == 0:
            length = rng.randrange(1, 13)
        elif shape == 1:
            n = rng.randrange(2, 14)
            length = 3 * (n * n - 1)  # the data fill the grid exactly: no end marker
        elif shape == 2:
            length = rng.randrange(13, 301)
        else:
            length = rng.randrange(301, 1500 if resolution <= 4 else 700)
        offset = 0 if rng.random() < 0.4 else rng.randrange(1, 255)
        out.append((f"o{i:04d}", text_of(kind, length, rng), resolution, offset, kind))
    return out


def save_png(image, path):
    image.save(path, format="PNG", compress_level=1)


def block_side(text_length):
    blocks = -(-text_length // 3) + 1
    n = 1
    while n * n < blocks:
        n += 1
    return n


class Alterations:
    """Writes the altered pictures of one original and records them."""

    def __init__(self, folder, original_id, manifest):
        self.folder = folder
        self.original_id = original_id
        self.manifest = manifest

    def add(self, kind, image, expect="text"):
        path = os.path.join(self.folder, f"{self.original_id}_{kind}.png")
        save_png(image, path)
        self.manifest.append((f"{self.original_id}:{kind}", path, kind, expect))

    def add_file(self, kind, path, expect="text"):
        self.manifest.append((f"{self.original_id}:{kind}", path, kind, expect))


def scaled_size(image, scale):
    return (max(1, round(image.width * scale)), max(1, round(image.height * scale)))


def pillow_kinds(alt, image, scales, rng, r, text_length):
    for name, flt in PIL_FILTERS.items():
        for s in scales:
            alt.add(f"pil-{name}-{s}", image.resize(scaled_size(image, s), flt))
    for q in JPEG_QUALITIES:
        buffer = io.BytesIO()
        image.save(buffer, format="JPEG", quality=q)
        buffer.seek(0)
        alt.add(f"jpeg-{q}", Image.open(buffer).convert("RGB"))
    pixels = np.array(image)
    h, w, _ = pixels.shape
    n = w // r
    blocks_used = -(-text_length // 3) + 1

    def edited(change):
        copy = pixels.copy()
        change(copy)
        return Image.fromarray(copy)

    # One pixel: one channel + 1 at a random pixel; the bottom-right pixel of a block (red + 1);
    # a random colour at a random pixel.
    x, y, c = rng.randrange(w), rng.randrange(h), rng.randrange(3)
    alt.add("pixel-plus1", edited(lambda a: a.__setitem__((y, x, c), (int(a[y, x, c]) + 1) % 256)))
    q = rng.randrange(max(1, min(blocks_used, n * n)))
    bx, by = (q % n) * r + r - 1, (q // n) * r + r - 1
    if bx < w and by < h:
        alt.add("pixel-corner", edited(
            lambda a: a.__setitem__((by, bx, 0), (int(a[by, bx, 0]) + 1) % 256)))
    x, y = rng.randrange(w), rng.randrange(h)
    colour = [rng.randrange(256) for _ in range(3)]
    alt.add("pixel-random", edited(lambda a: a.__setitem__((y, x), colour)))
    if r >= 3:
        x0 = (rng.randrange(n) * r) + 1
        y0 = (rng.randrange(n) * r) + 1
        alt.add("patch", edited(lambda a: a.__setitem__(
            (slice(y0, y0 + r // 2 + 1), slice(x0, x0 + r // 2 + 1)), colour)))
    # One whole block recoloured: a data block, and a block after the data.
    if n > 1:
        qd = rng.randrange(1, max(2, min(blocks_used, n * n)))
        cx, cy = (qd % n) * r, (qd // n) * r
        recolour = [rng.randrange(255) for _ in range(3)]
        alt.add("block-data", edited(lambda a: a.__setitem__(
            (slice(cy, cy + r), slice(cx, cx + r)), recolour)))
        if blocks_used < n * n:
            qf = rng.randrange(blocks_used, n * n)
            fx, fy = (qf % n) * r, (qf // n) * r
            alt.add("block-fill", edited(lambda a: a.__setitem__(
                (slice(fy, fy + r), slice(fx, fx + r)), recolour)))
    # A line drawn across, as a pen leaves it.
    lined = image.copy()
    ImageDraw.Draw(lined).line(
        [(rng.randrange(w), 0), (rng.randrange(w), h - 1)], fill=tuple(colour), width=1)
    alt.add("line", lined)
    # Cut and padded.
    if w > 1:
        alt.add("cut1", image.crop((0, 0, w - 1, h - 1)))
        alt.add("cut-right1", image.crop((0, 0, w - 1, h)))
        alt.add("cut-left1", image.crop((1, 0, w, h)))
        alt.add("cut-top1", image.crop((0, 1, w, h)))
    if w > 3:
        alt.add("cut-right3", image.crop((0, 0, w - 3, h)))
        alt.add("cut-half", image.crop((0, 0, w, max(1, h // 2))))
        alt.add("cut-corner", image.crop((0, 0, max(1, (3 * w) // 4), max(1, (3 * h) // 4))))
    padded = Image.new("RGB", (w + 1, h + 1), (255, 255, 255))
    padded.paste(image, (0, 0))
    alt.add("pad1", padded)
    # Turned and mirrored.
    alt.add("mirror", image.transpose(Image.FLIP_LEFT_RIGHT))
    alt.add("flip", image.transpose(Image.FLIP_TOP_BOTTOM))
    alt.add("turn90", image.transpose(Image.ROTATE_90))
    alt.add("turn180", image.transpose(Image.ROTATE_180))
    alt.add("turn270", image.transpose(Image.ROTATE_270))
    alt.add("transpose", image.transpose(Image.TRANSPOSE))
    # Grey, and fewer colours.
    alt.add("grey", image.convert("L").convert("RGB"))
    alt.add("quant256", image.quantize(256).convert("RGB"))
    alt.add("quant64", image.quantize(64).convert("RGB"))


def palette_lie(path_in, path_out):
    """The picture as a palette PNG whose PLTE is shorter than the indices it uses. False when
    the picture has a single colour (nothing to leave out)."""
    image = Image.open(path_in).convert("RGB")
    colours = image.getcolors(256)
    if not colours or len(colours) < 2:
        return False
    quantized = image.quantize(len(colours))
    buffer = io.BytesIO()
    quantized.save(buffer, format="PNG")
    data = buffer.getvalue()
    out = bytearray(data[:8])
    at = 8
    while at < len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if kind == b"PLTE":
            body = body[:3 * (len(body) // 3 - 1)]
        if kind == b"tRNS":
            at += 12 + length
            continue
        out += struct.pack(">I", len(body)) + kind + body
        out += struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
        at += 12 + length
    with open(path_out, "wb") as f:
        f.write(out)
    return True


def page_with(picture, rng, scale, smooth, second=None):
    """A screen capture of `picture` shown in a page: a background, a 1-pixel border in a
    neighbouring colour, a caption of small dark marks, the page cut loosely around it; the
    whole shown at `scale` (bilinear, as browsers enlarge, or nearest)."""
    shown = picture.resize(scaled_size(picture, scale), Image.BILINEAR if smooth else Image.NEAREST) \
        if scale != 1 else picture
    left, top = rng.randrange(20, 60), rng.randrange(20, 60)
    right, bottom = rng.randrange(20, 60), rng.randrange(30, 70)
    extra = 0
    if second is not None:
        extra = second.width + 30
    tall = max(shown.height, second.height if second is not None else 0)
    page = Image.new("RGB", (shown.width + left + right + extra, tall + top + bottom),
                     (246, 246, 248))
    draw = ImageDraw.Draw(page)
    draw.rectangle([left - 1, top - 1, left + shown.width, top + shown.height],
                   outline=(221, 221, 225))
    page.paste(shown, (left, top))
    if second is not None:
        sx = left + shown.width + 30
        draw.rectangle([sx - 1, top - 1, sx + second.width, top + second.height],
                       outline=(221, 221, 225))
        page.paste(second, (sx, top))
    for i in range(rng.randrange(8, 20)):
        x = left + rng.randrange(max(1, shown.width - 6))
        draw.line([(x, top + tall + 10), (x + rng.randrange(2, 6), top + tall + 14)],
                  fill=(40, 40, 40))
    return page


def capture_kinds(alt, image, rng, others):
    for scale, smooth in [(1, False), (1.25, True), (1.5, True), (1.75, True), (2, True),
                          (3, True), (1.5, False), (2, False)]:
        alt.add(f"capture-{scale}-{'smooth' if smooth else 'nearest'}",
                page_with(image, rng, scale, smooth))
    # Two pictures side by side: never one of them silently.
    other = rng.choice(others)
    alt.add("capture-two", page_with(image, rng, 1, False, second=other), expect="refused")
    # A gallery: framed squares of noise around the one block picture.
    tiles = [Image.fromarray(np.uint8(np.random.default_rng(rng.randrange(1 << 30))
                                      .integers(0, 256, (96, 96, 3)))) for _ in range(19)]
    cell = max(96, image.width) + 16
    gallery = Image.new("RGB", (5 * cell + 16, 4 * cell + 16), (250, 250, 250))
    place = rng.randrange(20)
    draw = ImageDraw.Draw(gallery)
    k = 0
    for i in range(20):
        x, y = 16 + (i % 5) * cell, 16 + (i // 5) * cell
        tile = image if i == place else tiles[k]
        if i != place:
            k += 1
        draw.rectangle([x - 1, y - 1, x + tile.width, y + tile.height], outline=(200, 200, 200))
        gallery.paste(tile, (x, y))
    alt.add("capture-gallery", gallery)


def imagemagick_kinds(alt, path, scales):
    if not shutil.which("convert"):
        return
    arguments = ["convert", path]
    outputs = []
    for flt in IM_FILTERS:
        for s in scales:
            kind = f"im-{flt}-{s}"
            out = os.path.join(alt.folder, f"{alt.original_id}_{kind}.png")
            arguments += ["(", "+clone", "-filter", flt, "-resize", f"{s * 100:g}%",
                          "-write", "PNG24:" + out, "+delete", ")"]
            outputs.append((kind, out))
    arguments += ["null:"]
    subprocess.run(arguments, check=True)
    for kind, out in outputs:
        alt.add_file(kind, out)
    out = os.path.join(alt.folder, f"{alt.original_id}_im-colors256.png")
    subprocess.run(["convert", path, "-colors", "256", "PNG24:" + out], check=True)
    alt.add_file("im-colors256", out)


def ffmpeg_kinds(alt, path, image, scales):
    if not shutil.which("ffmpeg"):
        return
    chains, maps, outputs = [], [], []
    labels = []
    for flag in FF_FLAGS:
        for s in scales:
            w, h = scaled_size(image, s)
            label = f"o{len(labels)}"
            labels.append(label)
            chains.append(f"[{label}i]scale={w}:{h}:flags={flag},format=rgb24[{label}]")
            kind = f"ff-{flag}-{s}"
            out = os.path.join(alt.folder, f"{alt.original_id}_{kind}.png")
            maps += ["-map", f"[{label}]", "-frames:v", "1", out]
            outputs.append((kind, out))
    graph = f"[0]split={len(labels)}" + "".join(f"[{l}i]" for l in labels) + ";" + ";".join(chains)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", path, "-filter_complex", graph]
                   + maps, check=True)
    for kind, out in outputs:
        alt.add_file(kind, out)


CHROMIUM_SETTINGS = [  # (device scale, CSS zoom, image-rendering)
    (1.25, 1, "auto"), (1.5, 1, "auto"), (1.75, 1, "auto"), (2, 1, "auto"), (2.5, 1, "auto"),
    (3, 1, "auto"), (1.25, 1, "pixelated"), (1.5, 1, "pixelated"), (1, 1.5, "auto"),
    (1, 1.25, "auto")]


def chromium_kinds(pictures, work, rng, manifest):
    """Real browser captures: the pictures shown in a chat-like page by headless Chromium at
    device scales and page zooms, each cut out of the screenshot with the page around it."""
    browser = shutil.which("chromium")
    if not browser:
        return
    per_page = 16
    for page_start in range(0, len(pictures), per_page):
        group = pictures[page_start:page_start + per_page]
        for scale, zoom, rendering in CHROMIUM_SETTINGS:
            cells, x, y, row_height = [], 20, 20, 0
            for oid, path, image in group:
                w = max(image.width, 60) + 14
                if x + w > 900:
                    x, y = 20, y + row_height + 50
                    row_height = 0
                cells.append((oid, path, image, x, y))
                x += w + 40
                row_height = max(row_height, image.height + 14)
            width, height = 960, y + row_height + 60
            html = ["<!doctype html><html><head><meta charset='utf-8'><style>",
                    "html,body{margin:0;background:#f4f5f7;font:12px sans-serif;overflow:hidden}",
                    f"body{{zoom:{zoom}}}",
                    ".b{position:absolute;padding:6px;background:#e1eeff;border:1px solid #c8d7f0;"
                    "border-radius:12px}",
                    f"img{{display:block;image-rendering:{rendering}}}",
                    ".c{height:16px;color:#3c3c46;white-space:nowrap}</style></head><body>"]
            for oid, path, image, cx, cy in cells:
                html.append(f"<div class='b' style='left:{cx}px;top:{cy}px'><img src='file://{path}' "
                            f"width='{image.width}' height='{image.height}'><div class='c'>{oid}</div></div>")
            html.append("</body></html>")
            page = os.path.join(work, "page.html")
            with open(page, "w") as f:
                f.write("".join(html))
            shot = os.path.join(work, "shot.png")
            subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu",
                            "--disable-quic", "--no-first-run", "--disable-background-networking",
                            "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                            f"--user-data-dir={os.path.join(work, 'chromium-profile')}",
                            f"--force-device-scale-factor={scale}",
                            f"--window-size={int(width * zoom)},{int(height * zoom)}",
                            f"--screenshot={shot}", "file://" + page],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            screen = Image.open(shot).convert("RGB")
            factor = scale * zoom
            for oid, path, image, cx, cy in cells:
                left = int(cx * factor) - rng.randrange(20, 60)
                top = int(cy * factor) - rng.randrange(20, 60)
                right = int((cx + image.width + 14) * factor) + rng.randrange(20, 60)
                bottom = int((cy + image.height + 30) * factor) + rng.randrange(20, 60)
                box = (max(0, left), max(0, top), min(screen.width, right), min(screen.height, bottom))
                kind = f"chromium-{scale}x{zoom}-{rendering}"
                out = os.path.join(work, f"{oid}_{kind}.png")
                save_png(screen.crop(box), out)
                manifest.append((f"{oid}:{kind}", out, kind, "text"))


def family(kind):
    """The row of the table a kind is counted in: the tool and filter, or the edit."""
    m = re.match(r"(pil|im|ff)-([a-z]+)-([0-9.]+)$", kind)
    if m:
        tool, flt, s = m.group(1), m.group(2), float(m.group(3))
        return f"{tool}-{flt} {'up' if s > 1 else 'down'}"
    if kind.startswith("chromium-"):
        return kind
    m = re.match(r"(jpeg|capture)-", kind)
    if m:
        if kind.startswith("capture-") and kind not in ("capture-two", "capture-gallery"):
            return "capture-" + kind.split("-")[2]
        return kind if kind.startswith("capture") else "jpeg"
    if kind.startswith("cut"):
        return "cut1" if kind == "cut1" else "crop"
    if kind in ("turn90", "turn180", "turn270", "transpose", "flip"):
        return "turn/flip"
    return kind


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("--slice", choices=["fast", "full"], default="full")
    parser.add_argument("--work")
    parser.add_argument("--only", help="only kinds matching this regular expression")
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--show", type=int, default=12, help="wrong readings listed")
    parser.add_argument("--keep", action="store_true", help="keep the pictures")
    parser.add_argument("--reuse", action="store_true",
                        help="read the pictures an earlier run left in --work again")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    np.random.seed(args.seed % (1 << 32))
    work = args.work or tempfile.mkdtemp(prefix="sweep.")
    os.makedirs(work, exist_ok=True)
    fast = args.slice == "fast"
    resolutions = [1, 2, 3, 4, 5, 6, 7, 8]
    count = 16 if fast else 96
    scales = [0.5, 0.75, 1.25, 1.5, 2.0, 3.0] if fast else SCALES
    only = re.compile(args.only) if args.only else None

    made = originals(count, rng, resolutions)
    texts = {oid: text for oid, text, *_ in made}
    manifest_path = os.path.join(work, "manifest.tsv")
    if args.reuse and os.path.exists(manifest_path):
        with open(manifest_path) as f:
            manifest = [tuple(line.rstrip("\n").split("\t")) for line in f]
        return report(args, made, texts, manifest, only, work)
    manifest = []
    images = {}
    for oid, text, r, k, kind in made:
        text_path = os.path.join(work, f"{oid}.txt")
        with open(text_path, "wb") as f:
            f.write(text)
        path = os.path.join(work, f"{oid}.png")
        subprocess.run([args.cli, "encode", "-r", str(r), "-k", str(k), "-o", path, text_path],
                       check=True)
        images[oid] = Image.open(path).convert("RGB")
        manifest.append((f"{oid}:asmade", path, "asmade", "text"))
    others = list(images.values())
    # With --only, only the generators whose kinds it can match run.
    wanted = (lambda name: only is None or only.search(name) is not None)
    for oid, text, r, k, kind in made:
        path = os.path.join(work, f"{oid}.png")
        image = images[oid]
        alt = Alterations(work, oid, manifest)
        if wanted("pil-jpeg-pixel-block-line-cut-pad-mirror-flip-turn-grey-quant-patch"):
            pillow_kinds(alt, image, scales, rng, r, len(text))
        if wanted("capture-two-gallery"):
            capture_kinds(alt, image, rng, others)
        lie = os.path.join(work, f"{oid}_palette-lie.png")
        if wanted("palette-lie") and palette_lie(path, lie):
            alt.add_file("palette-lie", lie, expect="refused")
        if not fast and wanted("im-colors"):
            imagemagick_kinds(alt, path, SCALES)
        if not fast and wanted("ff-"):
            ffmpeg_kinds(alt, path, image, FF_SCALES)
    if not fast and wanted("chromium-"):
        chromium_kinds([(oid, os.path.join(work, f"{oid}.png"), images[oid]) for oid, *_ in made],
                       work, rng, manifest)
    with open(manifest_path, "w") as f:
        f.writelines("\t".join(m) + "\n" for m in manifest)
    return report(args, made, texts, manifest, only, work)


def report(args, made, texts, manifest, only, work):
    """Reads every picture of the manifest and prints the table; 1 when any reads wrong."""
    if only:
        manifest = [m for m in manifest if only.search(m[2])]

    info = {oid: (r, k, kind, len(text)) for oid, text, r, k, kind in made}
    listing = "".join(f"{i}\t{path}\n" for i, path, _, _ in manifest)
    result = subprocess.run([args.decoder], input=listing.encode(), capture_output=True,
                            check=True)
    outcome = {}
    for line in result.stdout.decode().splitlines():
        parts = line.split("\t")
        outcome[parts[0]] = parts[1:]

    table = defaultdict(lambda: [0, 0, 0, 0, 0])  # total, exact, refused, wrong, as made
    wrong = []
    for alt_id, path, kind, expect in manifest:
        oid = alt_id.split(":")[0]
        row = table[family(kind)]
        row[0] += 1
        got = outcome.get(alt_id, ["refused", "no answer"])
        if got[0] == "refused":
            row[2] += 1
            if kind == "asmade":
                wrong.append((alt_id, path, "refused: " + got[1]))
            continue
        read = bytes.fromhex(got[1])
        if expect == "text" and read == texts[oid]:
            row[1] += 1
            continue
        if got[2] == "1" and kind != "asmade":
            row[4] += 1
            continue
        row[3] += 1
        wrong.append((alt_id, path, f"{len(read)} bytes for {len(texts[oid])}"))

    total = [0, 0, 0, 0, 0]
    print(f"{'kind':<24}{'total':>7}{'exact':>7}{'refused':>9}{'wrong':>7}{'as made':>9}")
    for name in sorted(table):
        row = table[name]
        total = [a + b for a, b in zip(total, row)]
        print(f"{name:<24}{row[0]:>7}{row[1]:>7}{row[2]:>9}{row[3]:>7}{row[4]:>9}")
    print(f"{'all':<24}{total[0]:>7}{total[1]:>7}{total[2]:>9}{total[3]:>7}{total[4]:>9}")
    for alt_id, path, why in wrong[:args.show]:
        oid = alt_id.split(":")[0]
        r, k, kind, length = info[oid]
        print(f"wrong: {alt_id} (r {r}, k {k}, {kind}, {length} bytes): {why}  {path}")
    if not args.keep and not args.work:
        shutil.rmtree(work)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
