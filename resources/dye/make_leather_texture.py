#!/usr/bin/env python3
"""Makes leather_natural.png, the photograph-like picture of natural
vegetable-tanned leather that the dye simulator tints. Procedural and
deterministic (fixed seed), standard library only:

    python3 resources/dye/make_leather_texture.py resources/dye/leather_natural.png

Layers: a warm tan base with soft blotches (low-frequency value noise), a
fine crease network (ridged noise, stretched along the hide's grain
direction), pores (small dark specks) and per-pixel grain.
"""
import math
import random
import struct
import sys
import zlib

WIDTH, HEIGHT = 300, 200
SEED = 20240611


def value_noise(width, height, cell, rng, stretch_x=1.0):
    """Smooth noise in [0, 1]: random values on a grid of `cell` pixels,
    interpolated with smoothstep; stretch_x widens the cells across x."""
    cx = cell * stretch_x
    gw = int(width / cx) + 3
    gh = int(height / cell) + 3
    grid = [[rng.random() for _ in range(gw)] for _ in range(gh)]
    out = []
    for y in range(height):
        fy = y / cell
        iy = int(fy)
        ty = fy - iy
        ty = ty * ty * (3 - 2 * ty)
        row = []
        g0, g1 = grid[iy], grid[iy + 1]
        for x in range(width):
            fx = x / cx
            ix = int(fx)
            tx = fx - ix
            tx = tx * tx * (3 - 2 * tx)
            a = g0[ix] + (g0[ix + 1] - g0[ix]) * tx
            b = g1[ix] + (g1[ix + 1] - g1[ix]) * tx
            row.append(a + (b - a) * ty)
        out.append(row)
    return out


def octaves(width, height, cells, rng, stretch_x=1.0):
    layers = [value_noise(width, height, c, rng, stretch_x) for c in cells]
    weights = [0.5 ** i for i in range(len(cells))]
    total = sum(weights)
    return [[sum(w * l[y][x] for w, l in zip(weights, layers)) / total for x in range(width)]
            for y in range(height)]


def main(path):
    rng = random.Random(SEED)
    blotch = octaves(WIDTH, HEIGHT, [90, 45, 22], rng)
    crease_a = octaves(WIDTH, HEIGHT, [14, 7], rng, stretch_x=1.8)
    crease_b = octaves(WIDTH, HEIGHT, [9, 4.5], rng, stretch_x=1.3)

    # Pores: small dark specks, a little denser in the darker blotches.
    pores = [[0.0] * WIDTH for _ in range(HEIGHT)]
    for _ in range(WIDTH * HEIGHT // 40):
        px, py = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)
        radius = rng.uniform(0.45, 1.15)
        depth = rng.uniform(0.25, 0.8)
        for y in range(max(0, int(py - 2)), min(HEIGHT, int(py + 3))):
            for x in range(max(0, int(px - 2)), min(WIDTH, int(px + 3))):
                d = math.hypot(x + 0.5 - px, y + 0.5 - py)
                if d < radius + 0.5:
                    pores[y][x] = max(pores[y][x], depth * min(1.0, radius + 0.5 - d))

    base = (214.0, 170.0, 124.0)
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])  # filter: none
        for x in range(WIDTH):
            # Ridges of two noises meet in a fine, irregular crease network.
            ra = 1.0 - abs(2.0 * crease_a[y][x] - 1.0)
            rb = 1.0 - abs(2.0 * crease_b[y][x] - 1.0)
            crease = max(0.0, (ra - 0.86) / 0.14) * 0.7 + max(0.0, (rb - 0.9) / 0.1) * 0.45
            shade = (1.0 + 0.22 * (blotch[y][x] - 0.5) - 0.10 * crease - 0.17 * pores[y][x]
                     + rng.gauss(0.0, 0.018))
            # Darker places of tanned hide turn a little redder.
            warm = 1.0 + 0.05 * (1.0 - shade)
            r = base[0] * shade * warm
            g = base[1] * shade
            b = base[2] * shade * (2.0 - warm)
            for c in (r, g, b):
                row.append(max(0, min(255, int(round(c)))))
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "leather_natural.png")
