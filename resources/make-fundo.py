# Writes a pale paper texture as a small GIF (LZW kept at 3-bit codes by frequent clear codes).
import random, struct
W = H = 96
pal = [(250,248,240),(246,243,232),(242,238,226),(236,232,220)]
random.seed(7)
px = []
for y in range(H):
    for x in range(W):
        v = random.random()
        # soft diagonal weave plus noise
        w = ((x + y) % 12 < 2) * 0.35 + ((x - y) % 16 < 1) * 0.25
        s = v * 0.6 + w
        px.append(0 if s < 0.3 else 1 if s < 0.5 else 2 if s < 0.7 else 3)
codes = []
CLEAR, END = 4, 5
for i, p in enumerate(px):
    if i % 2 == 0:
        codes.append(CLEAR)
    codes.append(p)
codes.append(END)
bits = 0; nb = 0; out = bytearray()
for c in codes:
    bits |= c << nb; nb += 3
    while nb >= 8:
        out.append(bits & 0xFF); bits >>= 8; nb -= 8
if nb: out.append(bits & 0xFF)
data = bytearray(b'GIF89a') + struct.pack('<HHBBB', W, H, 0x81, 0, 0)
for r,g,b in pal: data += bytes((r,g,b))
data += b',' + struct.pack('<HHHHB', 0, 0, W, H, 0) + bytes((2,))
for i in range(0, len(out), 255):
    chunk = out[i:i+255]; data += bytes((len(chunk),)) + chunk
data += b'\x00;'
open(__import__('sys').argv[1] if len(__import__('sys').argv) > 1 else 'fundo.gif', 'wb').write(data)
