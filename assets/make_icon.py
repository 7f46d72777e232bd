#!/usr/bin/env python3
import struct
import zlib

# Draws the program icon (a flask with blue liquid) as a 32 x 32 XPM in the 16 classic colours.
# Run it from this folder after changing the drawing; the XPM (the program's own icon) and a
# PNG of it (for the desktop's icon theme) are committed.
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


def png(path):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b''
    for r in rows:
        raw += b'\0'
        for c in r:
            raw += b'\0\0\0\0' if pal[c] == 'None' else bytes.fromhex(pal[c][1:]) + b'\xff'
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)


png('miretona.png')
