#!/usr/bin/env python3
"""Writes the seed scenes of the scene_executor fuzz target into
corpus/scene_executor/: the commands of a scene (without its 8-byte header)
in the layouts the pass walk packs, 4-byte native little-endian elements."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "scene_executor")


class Scene:
    def __init__(self):
        self.b = bytearray()

    def u(self, v):
        self.b += struct.pack("<I", v & 0xFFFFFFFF)
        return self

    def i(self, v):
        self.b += struct.pack("<i", v)
        return self

    def f(self, v):
        self.b += struct.pack("<f", v)
        return self

    def buf(self, data):
        if data is None:
            return self.u(0xFFFFFFFF)
        self.u(len(data))
        self.b += data + b"\0"
        while len(self.b) % 4:
            self.b += b"\0"
        return self

    def s(self, text):
        return self.buf(None if text is None else text.encode())

    def grid(self, x=0.0, y=180.0, y_scale=-1):
        return self.u(7).f(x).f(y).i(y_scale)

    def passes(self, count, screenshot=0):
        return self.u(8).u(count).u(screenshot)

    def pass_(self, rgba=(0, 0, 0, 255), target=None, w=0, h=0, transient=0, clear=1):
        for c in rgba:
            self.i(c)
        return self.s(target).i(w).i(h).u(transient).u(clear)

    def end_pass(self):
        return self.u(9)

    def solid(self, x, y, w, h, rgba=(255, 0, 0, 255), blend=1, border=False):
        self.u(5 if border else 1).f(x).f(y).u(0).f(w).f(h)
        for c in rgba:
            self.i(c)
        return self.i(blend)

    def line(self, x, y, x2, y2, rgba=(0, 255, 0, 255)):
        self.u(4).f(x).f(y).u(0).f(x2).f(y2)
        for c in rgba:
            self.i(c)
        return self.i(1)

    def sprite(self, path, x, y, w, h, angle=0.0, rgba=(255, 255, 255, 255), tile=(0, 0, -1, -1),
               source=(0, 0, -1, -1), flip=(0, 0), anchor=(0.5, 0.5), blend=1):
        self.u(2).s(path).f(x).f(y).u(0).f(w).f(h).u(0).u(0).f(angle)
        for c in rgba:
            self.i(c)
        for v in tile + source:
            self.f(v)
        self.u(flip[0]).u(flip[1]).f(anchor[0]).f(anchor[1])
        return self.i(blend)

    def label(self, x, y, text, font=None, size_enum=0.0, align=0, rgba=(0, 0, 0, 255), valign=2, blend=1):
        self.u(3).f(x).f(y).u(0).s(text).s(font).f(size_enum).i(align)
        for c in rgba:
            self.i(c)
        return self.i(valign).i(blend)

    def triangle(self, xy, rgba, path, source, blend=1):
        self.u(17)
        for k in range(3):
            self.f(xy[2 * k]).f(xy[2 * k + 1]).u(0)
        for c in rgba:
            self.i(c)
        self.s(path)
        for v in source:
            self.f(v)
        return self.i(blend)

    def screenshot(self, path, x, y, w, h, tolerance=0, rgba=(0, 0, 0, 0)):
        self.u(6).s(path).f(x).f(y).f(w).f(h).i(tolerance)
        for c in rgba:
            self.i(c)
        return self

    def pixel_array(self, name, w, h, pixels):
        return self.u(13).s(name).u(w).u(h).buf(b"".join(struct.pack("<I", p) for p in pixels))

    def write(self, name):
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(bytes(self.b))


def main():
    os.makedirs(OUT, exist_ok=True)
    s = Scene().grid().passes(1).pass_((30, 30, 60, 255))
    s.solid(10, 10, 50, 30).solid(70, 10, 50, 30, border=True).line(0, 0, 319, 179)
    s.sprite("a.tga", 100, 50, 32, 32).sprite("b.tga", 150, 50, 64, 32, angle=33.0, rgba=(255, 128, 0, 200),
                                               flip=(1, 0), blend=2)
    s.sprite("b.tga", 20, 100, 48, 48, tile=(2, 1, 8, 4), source=(0, 0, 16, 8), flip=(0, 1), anchor=(0, 1), blend=3)
    s.label(10, 170, "Score: 42", size_enum=2.0).label(300, 170, "\u00e9\u20ac!", align=2, valign=0, blend=4)
    s.triangle((0, 0, 40, 0, 20, 30), (255, 255, 255, 255), "a.tga", (0, 0, 4, 0, 2, 4))
    s.triangle((50, 0, 90, 0, 70, 30), (0, 0, 255, 128), None, (0, 0, 0, 0, 0, 0))
    s.end_pass().write("primitives")

    s = Scene().grid(0, 0, 1).passes(2).pass_((0, 0, 0, 0), "target", 64, 32, transient=0, clear=1)
    s.solid(0, 0, 32, 16, (0, 255, 0, 255)).sprite("a.tga", 8, 8, 16, 16).end_pass()
    s.pass_((10, 10, 10, 255)).sprite("target", 0, 0, 128, 64).sprite("target", 128, 0, 64, 32, source=(0, 0, 32, 16))
    s.end_pass().write("render_target")

    s = Scene().grid().passes(1, screenshot=1).pass_((5, 5, 5, 255)).solid(0, 0, 40, 40, (255, 0, 255, 255)).end_pass()
    s.screenshot("shots/shot.png", 0, 0, 40, 40, tolerance=10, rgba=(255, 0, 255, 0)).write("screenshot")

    s = Scene().pixel_array("pix", 2, 2, [0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF])
    s.grid().passes(1).pass_().sprite("pix", 10, 10, 20, 20).end_pass()
    s.u(10).s("a.tga").u(11).u(0).u(12).u(0).u(15).s("a.tga").i(1).i(1).u(16).s("hand").u(14).s("")
    s.write("one_shots")

    # Commands where they do not belong: drawing outside a pass, a one-shot inside one, an unknown id.
    s = Scene().solid(1, 1, 2, 2).label(0, 0, "x").grid().passes(1).pass_().u(10).s("a.tga").grid(5, 5, 1)
    s.u(0).end_pass().u(9).u(0).u(99).write("misplaced")


if __name__ == "__main__":
    main()
