#!/usr/bin/env python3
"""Draws halvane-controller.png, the picture of the controller-mapping screen:
a 1280 x 720 RGBA image (transparent around the controller) whose buttons,
sticks, pads and triggers sit under the highlight boxes the screen draws
(pelk/controller_config.rb, PARTS: x, y of a 41 x 41 box, origin bottom-left).
Standard library only; run it to write the file given (default: beside the
engine's input code)."""
import struct
import sys
import zlib

W, H = 1280, 720


def centre(x, y):
    """Centre of a part's highlight box, in image coordinates (origin top-left)."""
    return x + 20.5, H - y - 20.5


class Canvas:
    def __init__(self):
        self.px = bytearray(W * H * 4)

    def put(self, x, y, colour):
        i = (y * W + x) * 4
        r, g, b, a = colour
        if a == 255:
            self.px[i:i + 4] = bytes(colour)
            return
        # Source over destination.
        da = self.px[i + 3] / 255.0
        sa = a / 255.0
        oa = sa + da * (1 - sa)
        if oa == 0:
            return
        for k, c in enumerate((r, g, b)):
            self.px[i + k] = int((c * sa + self.px[i + k] * da * (1 - sa)) / oa)
        self.px[i + 3] = int(oa * 255)

    def shape(self, inside, box, colour):
        """Fills the pixels of box (x0, y0, x1, y1) whose 4 sub-samples fall inside, weighted."""
        x0, y0, x1, y1 = (int(v) for v in box)
        for y in range(max(0, y0), min(H, y1 + 1)):
            for x in range(max(0, x0), min(W, x1 + 1)):
                hits = sum(inside(x + dx, y + dy) for dx in (0.25, 0.75) for dy in (0.25, 0.75))
                if hits:
                    r, g, b, a = colour
                    self.put(x, y, (r, g, b, a * hits // 4))

    def circle(self, cx, cy, radius, colour):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius,
                   (cx - radius - 1, cy - radius - 1, cx + radius + 1, cy + radius + 1), colour)

    def rounded(self, x0, y0, x1, y1, radius, colour):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            nx = min(max(x, x0 + radius), x1 - radius)
            ny = min(max(y, y0 + radius), y1 - radius)
            return (x - nx) ** 2 + (y - ny) ** 2 <= radius * radius
        self.shape(inside, (x0, y0, x1, y1), colour)

    def png(self):
        rows = b"".join(b"\0" + bytes(self.px[y * W * 4:(y + 1) * W * 4]) for y in range(H))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def draw():
    c = Canvas()
    outline = (60, 62, 70, 255)
    body = (196, 198, 206, 255)
    dark = (88, 90, 100, 255)
    # Shoulders and triggers behind the body.
    for x in (283.5, 997.5):
        c.rounded(x - 70, 176, x + 70, 218, 16, outline)
        c.rounded(x - 67, 179, x + 67, 215, 14, (150, 152, 160, 255))
        c.rounded(x - 80, 214, x + 80, 256, 18, outline)
        c.rounded(x - 77, 217, x + 77, 253, 16, (170, 172, 180, 255))
    # The body: a rounded middle and two grips, outlined.
    for grow, colour in ((4, outline), (0, body)):
        c.rounded(230 - grow, 240 - grow, 1050 + grow, 520 + grow, 90, colour)
        c.circle(330, 470, 122 + grow, colour)
        c.circle(950, 470, 122 + grow, colour)
    # Face buttons: A, B, X, Y.
    for (x, y), colour in (((919, 282), (70, 160, 80, 255)), ((960, 323), (200, 70, 60, 255)),
                           ((878, 323), (60, 110, 200, 255)), ((919, 365), (220, 190, 50, 255))):
        cx, cy = centre(x, y)
        c.circle(cx, cy, 19, outline)
        c.circle(cx, cy, 16, colour)
    # Sticks: a well and a cap over each stick button's box.
    for x, y in ((466, 246), (772, 246)):
        cx, cy = centre(x, y)
        c.circle(cx, cy, 56, outline)
        c.circle(cx, cy, 52, (150, 152, 160, 255))
        c.circle(cx, cy, 30, outline)
        c.circle(cx, cy, 27, dark)
    # The directional pad, its arms under the four boxes.
    cx, cy = centre(318, 322)
    c.rounded(cx - 64, cy - 20, cx + 64, cy + 20, 6, outline)
    c.rounded(cx - 20, cy - 64, cx + 20, cy + 64, 6, outline)
    c.rounded(cx - 61, cy - 17, cx + 61, cy + 17, 5, dark)
    c.rounded(cx - 17, cy - 61, cx + 17, cy + 61, 5, dark)
    # Back, guide and start.
    for x, y in ((570, 402), (669, 402)):
        bx, by = centre(x, y)
        c.rounded(bx - 18, by - 9, bx + 18, by + 9, 9, outline)
        c.rounded(bx - 15, by - 6, bx + 15, by + 6, 6, dark)
    gx, gy = centre(619, 448)
    c.circle(gx, gy, 22, outline)
    c.circle(gx, gy, 19, (230, 232, 238, 255))
    return c.png()


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "input/halvane-controller.png"
    with open(out, "wb") as f:
        f.write(draw())
