#!/usr/bin/python3
"""Draws the tool and ribbon pictures into png/: NAME (32 px), NAME_2X (64 px) and the greyed
NAME_D, NAME_D_2X; and the channel-list pictures LIST_* (16 px, LIST_*_2X 32 px), whose order
is the image lists' (an index is stored with what it marks, so the order never changes). Run it
again after changing a picture and commit the files; the build embeds whatever png/ holds.
Needs python3-pil."""
import os
import sys

from PIL import Image, ImageDraw

OVERSAMPLE = 4
# Tools whose greyed picture the tool bar derives itself.
NO_DISABLED = {"SAVE_ALL", "DIAGRAM_SETTINGS", "FULLSCREEN"}

INK = (40, 48, 60, 255)
BLUE = (38, 110, 200, 255)
PAPER = (252, 252, 250, 255)
YELLOW = (240, 190, 60, 255)
GREEN = (40, 160, 70, 255)
RED = (210, 40, 40, 255)
GREY = (150, 156, 164, 255)


class Pen:
    """Draws on a 32-unit grid whatever the picture's size."""

    def __init__(self, draw, unit):
        self.d = draw
        self.u = unit

    def p(self, pts):
        return [(x * self.u, y * self.u) for x, y in pts]

    def w(self, width):
        return max(1, int(round(width * self.u)))

    def line(self, pts, colour=INK, width=2):
        self.d.line(self.p(pts), fill=colour, width=self.w(width), joint="curve")

    def poly(self, pts, fill=None, outline=INK, width=2):
        self.d.polygon(self.p(pts), fill=fill)
        if outline:
            self.line(list(pts) + [pts[0]], outline, width)

    def rect(self, x0, y0, x1, y1, fill=None, outline=INK, width=2):
        self.d.rectangle(self.p([(x0, y0), (x1, y1)]), fill=fill, outline=outline, width=self.w(width) if outline else 0)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=INK, width=2):
        self.d.ellipse(self.p([(x0, y0), (x1, y1)]), fill=fill, outline=outline, width=self.w(width) if outline else 0)

    def dashed(self, x0, y0, x1, y1, colour=INK):
        step = 3
        for x in range(int(x0), int(x1), step * 2):
            self.line([(x, y0), (min(x + step, x1), y0)], colour, 1.5)
            self.line([(x, y1), (min(x + step, x1), y1)], colour, 1.5)
        for y in range(int(y0), int(y1), step * 2):
            self.line([(x0, y), (x0, min(y + step, y1))], colour, 1.5)
            self.line([(x1, y), (x1, min(y + step, y1))], colour, 1.5)


def page(p, x=7, y=3, w=18, h=26):
    fold = 6
    p.poly([(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)], fill=PAPER)
    p.line([(x + w - fold, y), (x + w - fold, y + fold), (x + w, y + fold)], INK, 1.5)


def plus(p, cx, cy, r=5, colour=GREEN):
    p.line([(cx - r, cy), (cx + r, cy)], colour, 3)
    p.line([(cx, cy - r), (cx, cy + r)], colour, 3)


def axes(p, x0=5, y0=27, x1=28, y1=4):
    p.line([(x0, y1), (x0, y0), (x1, y0)], INK, 2)


def chart(p):
    p.rect(4, 5, 28, 27, fill=PAPER)
    p.line([(7, 22), (11, 17), (15, 19), (19, 10), (23, 14), (26, 8)], BLUE, 2)


def floppy(p, x=5, y=5, s=22, colour=BLUE):
    p.poly([(x, y), (x + s - 4, y), (x + s, y + 4), (x + s, y + s), (x, y + s)], fill=colour)
    p.rect(x + 5, y + 2, x + s - 6, y + 8, fill=PAPER, outline=None)
    p.rect(x + 4, y + s - 9, x + s - 4, y + s - 2, fill=PAPER, outline=None)


def magnifier(p, cx, cy, r):
    p.ellipse(cx - r, cy - r, cx + r, cy + r, fill=(220, 235, 250, 255), outline=INK, width=2.5)
    p.line([(cx + r * 0.7, cy + r * 0.7), (cx + r * 1.7, cy + r * 1.7)], INK, 3.5)


def gear(p, cx, cy, r):
    import math
    pts = []
    for i in range(16):
        a = i * math.pi / 8
        rr = r if i % 2 == 0 else r * 0.72
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    p.poly(pts, fill=GREY, outline=INK, width=1.5)
    p.ellipse(cx - r * 0.3, cy - r * 0.3, cx + r * 0.3, cy + r * 0.3, fill=PAPER, outline=INK, width=1.5)


def pencil(p):
    p.poly([(22, 4), (28, 10), (12, 26), (6, 26), (6, 20)], fill=YELLOW, width=1.5)
    p.line([(6, 20), (12, 26)], INK, 1.5)


def lock(p, closed):
    p.rect(8, 15, 24, 28, fill=YELLOW)
    if closed:
        p.line([(11, 15), (11, 9), (13, 6), (19, 6), (21, 9), (21, 15)], INK, 2.5)
    else:
        p.line([(11, 15), (11, 9), (13, 6), (19, 6), (21, 9), (21, 11)], INK, 2.5)


def arrow_h(p, y, x0, x1, colour=BLUE):
    p.line([(x0, y), (x1, y)], colour, 2)
    p.poly([(x0, y), (x0 + 4, y - 3), (x0 + 4, y + 3)], fill=colour, outline=None)
    p.poly([(x1, y), (x1 - 4, y - 3), (x1 - 4, y + 3)], fill=colour, outline=None)


def arrow_v(p, x, y0, y1, colour=BLUE):
    p.line([(x, y0), (x, y1)], colour, 2)
    p.poly([(x, y0), (x - 3, y0 + 4), (x + 3, y0 + 4)], fill=colour, outline=None)
    p.poly([(x, y1), (x - 3, y1 - 4), (x + 3, y1 - 4)], fill=colour, outline=None)


def zero(p, x, y):
    p.ellipse(x - 2.5, y - 3.5, x + 2.5, y + 3.5, outline=RED, width=1.5)


def cursor(p, x, colour=RED):
    p.line([(x, 4), (x, 26)], colour, 2)
    p.poly([(x - 3, 3), (x + 3, 3), (x, 7)], fill=colour, outline=None)


def corners(p, inward):
    for cx, cy, dx, dy in ((4, 4, 1, 1), (28, 4, -1, 1), (4, 28, 1, -1), (28, 28, -1, -1)):
        if inward:
            cx, cy = cx + dx * 8, cy + dy * 8
            dx, dy = -dx, -dy
        p.line([(cx + dx * 8, cy), (cx, cy), (cx, cy + dy * 8)], INK, 2.5)


def hand(p):
    p.rect(9, 14, 23, 26, fill=(250, 214, 180, 255), width=1.5)
    for i, x in enumerate((9, 13, 17, 21)):
        top = (8, 5, 6, 9)[i]
        p.rect(x, top, x + 3, 15, fill=(250, 214, 180, 255), width=1.5)
    p.poly([(9, 20), (4, 14), (6, 12), (10, 16)], fill=(250, 214, 180, 255), width=1.5)


DRAWINGS = {
    "OPEN": lambda p: (p.poly([(3, 8), (12, 8), (14, 11), (27, 11), (27, 27), (3, 27)], fill=YELLOW),
                       p.poly([(7, 15), (30, 15), (27, 27), (3, 27)], fill=(250, 215, 110, 255))),
    "SAVE": lambda p: floppy(p),
    "SAVE_ALL": lambda p: (floppy(p, 9, 3, 19, GREY), floppy(p, 3, 10, 19)),
    "COPY": lambda p: (page(p, 4, 3, 15, 20), page(p, 13, 9, 15, 20)),
    "PASTE": lambda p: (p.rect(5, 5, 23, 28, fill=(190, 140, 80, 255)), p.rect(10, 3, 18, 8, fill=GREY),
                        page(p, 13, 12, 15, 18)),
    "PRINT": lambda p: (page(p, 9, 3, 14, 12), p.rect(4, 13, 28, 24, fill=GREY),
                        p.rect(9, 20, 23, 29, fill=PAPER)),
    "PRINT_PREVIEW": lambda p: (page(p, 4, 3, 18, 25), magnifier(p, 17, 17, 6)),
    "CONFIGURE_FILE": lambda p: (page(p, 4, 3, 18, 25), gear(p, 21, 21, 8)),
    "ADD_FILE": lambda p: (page(p, 4, 3, 18, 25), p.ellipse(15, 15, 29, 29, fill=PAPER, outline=GREEN),
                           plus(p, 22, 22, 4)),
    "NEW": lambda p: (page(p), plus(p, 16, 18, 5)),
    "DIAGRAM_SETTINGS": lambda p: (chart(p), gear(p, 22, 22, 8)),
    "EDIT_DIAGRAM": lambda p: (chart(p), pencil(p)),
    "PLAY": lambda p: p.poly([(8, 4), (27, 16), (8, 28)], fill=GREEN),
    "STOP": lambda p: p.rect(6, 6, 26, 26, fill=RED),
    "RECORD": lambda p: p.ellipse(5, 5, 27, 27, fill=RED),
    "RECORDING": lambda p: (p.ellipse(3, 3, 29, 29, fill=None, outline=RED, width=2),
                            p.ellipse(9, 9, 23, 23, fill=RED)),
    "ZOOM_LOCK": lambda p: (arrow_h(p, 6, 3, 29), lock(p, False)),
    "ZOOM_LOCKED": lambda p: (arrow_h(p, 6, 3, 29), lock(p, True)),
    "RESCALE_X": lambda p: (axes(p), arrow_h(p, 16, 7, 28)),
    "RESCALE_X_TO_ZERO": lambda p: (axes(p), arrow_h(p, 16, 11, 28), zero(p, 7, 22)),
    "RESCALE_Y": lambda p: (axes(p), arrow_v(p, 17, 4, 24)),
    "RESCALE_Y_TO_ZERO": lambda p: (axes(p), arrow_v(p, 17, 4, 20), zero(p, 10, 22)),
    "RESCALE_XY": lambda p: (axes(p), arrow_h(p, 20, 8, 28), arrow_v(p, 12, 4, 24)),
    "LOG_X_AXIS": lambda p: (axes(p), [p.line([(x, 24), (x, 29)], BLUE, 1.5) for x in (8, 17, 22, 25, 27)],
                             p.line([(7, 21), (12, 14), (18, 11), (28, 9)], RED, 2)),
    "LOG_Y_AXIS": lambda p: (axes(p), [p.line([(2, y), (7, y)], BLUE, 1.5) for y in (24, 15, 10, 7, 5)],
                             p.line([(7, 24), (14, 21), (20, 15), (28, 5)], RED, 2)),
    "SINGLE_CURSOR": lambda p: (axes(p), p.line([(6, 20), (12, 12), (18, 16), (28, 8)], BLUE, 2), cursor(p, 16)),
    "TWIN_CURSOR": lambda p: (axes(p), p.line([(6, 20), (12, 12), (18, 16), (28, 8)], BLUE, 2),
                              cursor(p, 12), cursor(p, 23, GREEN)),
    "ZOOM_BETWEEN_CURSORS": lambda p: (cursor(p, 5), cursor(p, 27, GREEN), magnifier(p, 14, 14, 6)),
    "HAND_TOOL": hand,
    "MARQUEE_ZOOM": lambda p: (p.dashed(3, 3, 22, 22), magnifier(p, 17, 17, 6)),
    "FULLSCREEN": lambda p: corners(p, False),
    "EXIT_FULLSCREEN": lambda p: corners(p, True),
}


NAVY = (30, 40, 110, 255)
ORANGE = (240, 140, 30, 255)
PURPLE = (130, 60, 170, 255)
BLACK = (20, 20, 20, 255)
WHITE = (255, 255, 255, 255)


def clock_face(p):
    p.ellipse(3, 3, 29, 29, fill=WHITE, outline=BLACK, width=3)
    p.line([(16, 16), (16, 7)], BLACK, 2.5)
    p.line([(16, 16), (23, 20)], RED, 2.5)


def bullet_page(p):
    page(p, 5, 2, 22, 28)
    for y in (9, 14, 19, 24):
        p.ellipse(8, y - 1.5, 11, y + 1.5, fill=BLACK, outline=None)
        p.line([(13, y), (23, y)], INK, 2)


def angle_sign(p, filled):
    if filled:
        p.poly([(4, 27), (28, 27), (22, 8)], fill=RED, outline=RED, width=2)
    else:
        p.line([(28, 27), (4, 27), (22, 8)], RED, 3)
        p.d.arc(p.p([(-2, 15), (22, 39)]), 300, 360, fill=RED, width=p.w(2.5))


def circular_arrow(p):
    p.d.arc(p.p([(5, 5), (27, 27)]), 40, 330, fill=BLUE, width=p.w(4))
    p.poly([(29, 7), (29, 17), (20, 12)], fill=BLUE, outline=None)


def folder(p):
    p.poly([(2, 8), (12, 8), (14, 11), (30, 11), (30, 27), (2, 27)], fill=YELLOW, width=1.5)
    p.poly([(2, 14), (30, 14), (30, 27), (2, 27)], fill=(250, 215, 110, 255), width=1.5)


def framed_triangle(p):
    p.rect(3, 3, 29, 29, fill=WHITE, outline=GREY, width=2)
    p.poly([(11, 8), (24, 16), (11, 24)], fill=RED, outline=None)


def shaded_disc(p):
    for i, shade in enumerate((110, 140, 170, 200, 225)):
        r = 13 - i * 2.2
        c = 16 - i * 0.8
        p.ellipse(c - r, c - r, c + r, c + r, fill=(shade, shade, shade + 5, 255), outline=None)


def cylinder(p):
    p.rect(7, 8, 25, 26, fill=YELLOW, outline=None)
    p.ellipse(7, 22, 25, 30, fill=YELLOW, outline=GREY, width=2)
    p.rect(8, 9, 24, 26, fill=YELLOW, outline=None)
    p.line([(7, 6), (7, 26)], GREY, 2)
    p.line([(25, 6), (25, 26)], GREY, 2)
    p.ellipse(7, 2, 25, 10, fill=(250, 220, 120, 255), outline=GREY, width=2)


def diagonal_arrow(p):
    p.line([(4, 28), (14, 18)], GREY, 4)
    p.line([(14, 18), (24, 8)], NAVY, 4)
    p.poly([(28, 4), (27, 16), (16, 5)], fill=NAVY, outline=None)


def glyph(p):
    p.rect(6, 6, 16, 16, fill=GREEN, outline=None)
    p.ellipse(14, 14, 27, 27, fill=ORANGE, outline=None)


def pulse_train(p):
    p.rect(3, 4, 29, 9, fill=NAVY, outline=None)
    p.line([(2, 26), (6, 26), (6, 15), (10, 15), (10, 26), (14, 26), (14, 15), (18, 15), (18, 26), (22, 26),
            (22, 15), (26, 15), (26, 26), (30, 26)], NAVY, 2)


def coloured_picture(p):
    p.rect(3, 4, 29, 28, fill=WHITE, outline=INK, width=1.5)
    for (x0, y0, x1, y1), colour in (((6, 7, 16, 16), RED), ((16, 7, 26, 16), GREEN), ((6, 16, 16, 25), BLUE),
                                     ((16, 16, 26, 25), YELLOW)):
        p.rect(x0, y0, x1, y1, fill=colour, outline=None)


def instrument(p, display):
    p.rect(3, 6, 29, 27, fill=BLACK, outline=GREY, width=1.5)
    p.rect(7, 10, 25, 18, fill=display, outline=None)
    for x in (9, 16, 23):
        p.ellipse(x - 2, 21, x + 2, 25, fill=GREY, outline=None)


def keypad(p):
    p.rect(4, 3, 28, 29, fill=(200, 202, 206, 255), outline=GREY, width=1.5)
    for row in range(4):
        for col in range(3):
            x, y = 7 + col * 7, 6 + row * 6
            p.rect(x, y, x + 4.5, y + 4, fill=(120, 124, 130, 255), outline=None)


def hierarchy(p):
    p.line([(16, 10), (16, 15), (7, 15), (7, 20)], RED, 2)
    p.line([(16, 15), (25, 15), (25, 20)], RED, 2)
    for x0, y0 in ((11, 3), (2, 20), (20, 20)):
        p.rect(x0, y0, x0 + 10, y0 + 8, fill=RED, outline=(140, 20, 20, 255), width=1.5)


def signal(p):
    p.line([(2, 27), (7, 27), (7, 19), (14, 19), (14, 27), (21, 27), (21, 19), (28, 19), (28, 27), (30, 27)], BLUE, 2)
    p.line([(2, 14), (6, 6), (10, 4), (14, 9), (18, 14), (22, 10), (26, 5), (30, 8)], RED, 2.5)


def swirl(p):
    p.d.arc(p.p([(3, 3), (29, 29)]), 180, 450, fill=PURPLE, width=p.w(4))
    p.d.arc(p.p([(9, 9), (23, 23)]), 0, 270, fill=GREEN, width=p.w(4))
    p.ellipse(14, 14, 18, 18, fill=PURPLE, outline=None)


def bar_chart(p):
    axes(p, 3, 29, 30, 3)
    for x0, top, colour in ((7, 18, BLUE), (13, 8, GREEN), (19, 13, ORANGE), (25, 21, RED)):
        p.rect(x0, top, x0 + 4.5, 28, fill=colour, outline=None)


# The channel lists' pictures, in the order of their image lists.
LIST_DRAWINGS = {
    "LIST_TIME": clock_face,
    "LIST_PARAMETERS": bullet_page,
    "LIST_ANGLE_OUTLINE": lambda p: angle_sign(p, False),
    "LIST_CYCLE": circular_arrow,
    "LIST_FOLDER": folder,
    "LIST_ANGLE": lambda p: angle_sign(p, True),
    "LIST_PLAY": framed_triangle,
    "LIST_DISC": shaded_disc,
    "LIST_CYLINDER": cylinder,
    "LIST_ARROW": diagonal_arrow,
    "LIST_GLYPH": glyph,
    "LIST_PULSES": pulse_train,
    "LIST_VISION": coloured_picture,
    "LIST_INSTRUMENT_ON": lambda p: instrument(p, GREEN),
    "LIST_INSTRUMENT_ALARM": lambda p: instrument(p, RED),
    "LIST_KEYPAD": keypad,
    "LIST_HIERARCHY": hierarchy,
    "LIST_SIGNAL": signal,
    "LIST_SWIRL": swirl,
    "LIST_HISTOGRAM": bar_chart,
}


def render(name, size):
    big = Image.new("RGBA", (size * OVERSAMPLE, size * OVERSAMPLE), (0, 0, 0, 0))
    drawing = DRAWINGS.get(name) or LIST_DRAWINGS[name]
    drawing(Pen(ImageDraw.Draw(big), size * OVERSAMPLE / 32.0))
    return big.resize((size, size), Image.LANCZOS)


def greyed(image):
    """A pale grey version, as a disabled tool shows it."""
    out = Image.new("RGBA", image.size)
    src = image.load()
    dst = out.load()
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            r, g, b, a = src[x, y]
            lum = int(0.299 * r + 0.587 * g + 0.114 * b)
            v = 150 + lum * 90 // 255
            dst[x, y] = (v, v, v, a * 2 // 3)
    return out


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")
    os.makedirs(folder, exist_ok=True)
    for name in DRAWINGS:
        for size, suffix in ((32, ""), (64, "_2X")):
            image = render(name, size)
            image.save(os.path.join(folder, name + suffix + ".png"), optimize=True)
            if name not in NO_DISABLED:
                greyed(image).save(os.path.join(folder, name + "_D" + suffix + ".png"), optimize=True)
    for name in LIST_DRAWINGS:
        for size, suffix in ((16, ""), (32, "_2X")):
            render(name, size).save(os.path.join(folder, name + suffix + ".png"), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
