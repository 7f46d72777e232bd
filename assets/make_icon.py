#!/usr/bin/env python3
import struct
import zlib

# Draws the program icon (a flask with blue liquid) as a 32 x 32 XPM in the 16 classic colours.
# Run it from this folder after changing the drawing; the XPM (the program's own icon) and,
# from the same drawing, the desktop's icons in icons/ (PNGs of 16 to 128 pixels and a
# scalable SVG) are committed.
W = H = 32
pal = {'.': 'None', 'k': '#000000', 'b': '#0000FF', 'c': '#00FFFF', 'w': '#FFFFFF',
       'g': '#C0C0C0', 'y': '#FFFF00'}
img = [['.'] * W for _ in range(H)]


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        img[y][x] = c


for y in range(2, 30):
    if y < 4:
        left, right = 10, 21  # lip
    elif y < 12:
        left, right = 12, 19  # neck
    else:
        t = (y - 12) / 16
        left, right = round(12 - 8 * t), round(19 + 8 * t)
    for x in range(left, right + 1):
        edge = x in (left, right) or y in (2, 29) or (y == 3 and (x < 12 or x > 19))
        if edge:
            put(x, y, 'k')
        elif y >= 17:
            put(x, y, 'b' if x > left + 2 else 'c')
        else:
            put(x, y, 'w' if x < left + 3 else 'g')
for x in range(W):
    if img[17][x] in 'bc':
        img[17][x] = 'c'
for (x, y) in [(14, 21), (18, 24), (12, 26), (20, 20), (16, 14), (17, 10)]:
    put(x, y, 'w')
for (x, y) in [(23, 1), (24, 2), (25, 1), (24, 0), (24, 1)]:
    put(x, y, 'y')

rows = [''.join(r) for r in img]
used = sorted({c for r in rows for c in r})
out = ['/* XPM */', 'static const char* const miretona_xpm[] = {', '"%d %d %d 1",' % (W, H, len(used))]
out += ['"%s c %s",' % (c, pal[c]) for c in used]
out += ['"%s",' % r for r in rows[:-1]] + ['"%s"};' % rows[-1]]
open('miretona.xpm', 'w').write('\n'.join(out) + '\n')


def rgba(c):
    return (0, 0, 0, 0) if pal[c] == 'None' else tuple(bytes.fromhex(pal[c][1:])) + (255,)


def scaled(size):
    """The drawing at size x size pixels: each pixel is the area-weighted average of the grid
    cells it covers (exact at 64 and 128, smooth at 16 and 48)."""
    n = 8  # samples per pixel and axis
    out = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    gx = int((px + (sx + 0.5) / n) * W / size)
                    gy = int((py + (sy + 0.5) / n) * H / size)
                    r, g, b, a = rgba(rows[gy][gx])
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3]
            row.append((0, 0, 0, 0) if a == 0 else
                       (round(acc[0] / a), round(acc[1] / a), round(acc[2] / a), round(a / (n * n))))
        out.append(row)
    return out


def png(path, size):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b''
    for r in scaled(size):
        raw += b'\0' + b''.join(bytes(p) for p in r)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)


def svg(path):
    cells = []
    for y, r in enumerate(rows):
        x = 0
        while x < W:  # one rectangle per run of a colour along a row
            c = r[x]
            end = x
            while end < W and r[end] == c:
                end += 1
            if pal[c] != 'None':
                cells.append('<rect x="%d" y="%d" width="%d" height="1" fill="%s"/>' % (x, y, end - x, pal[c]))
            x = end
    open(path, 'w').write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
                          'shape-rendering="crispEdges">\n%s\n</svg>\n' % (W, H, W, H, '\n'.join(cells)))


for size in (16, 32, 48, 64, 128):
    png('icons/miretona-%d.png' % size, size)
svg('icons/miretona.svg')
