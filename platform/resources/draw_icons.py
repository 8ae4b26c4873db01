#!/usr/bin/python3
"""Draws the tool and ribbon pictures into png/: NAME (32 px), NAME_2X (64 px) and the greyed
NAME_D, NAME_D_2X; and the channel list icons CHANNEL_LIST_NN_16 (16 px). Run it again after
changing a picture and commit the files; the build embeds whatever png/ holds. Needs
python3-pil."""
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


def render(name, size):
    big = Image.new("RGBA", (size * OVERSAMPLE, size * OVERSAMPLE), (0, 0, 0, 0))
    DRAWINGS[name](Pen(ImageDraw.Draw(big), size * OVERSAMPLE / 32.0))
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


# ---- Channel list icons -------------------------------------------------------------------
# The 23 pictures of the channel selection's tree and lists, 16 by 16 pixels, saved as
# CHANNEL_LIST_NN_16 where NN is the picture's index. A plot axis stores that index in project
# and settings files, so an entry is never moved or removed: new pictures go at the end.
# Coordinates are pixels; lines of odd width sit on half pixels so that they stay sharp.

BLACK = (20, 20, 24, 255)
NAVY = (24, 40, 120, 255)
ORANGE = (240, 140, 30, 255)
PURPLE = (130, 50, 170, 255)
DARK_GREY = (96, 100, 108, 255)
LIGHT_BLUE = (170, 210, 245, 255)
ANGLE = [(1.5, 14.5), (14.5, 14.5), (14.5, 11.5), (6.5, 11.5), (11.5, 3), (9, 1.5)]


def list_page(p, x0=2.5, y0=1.5, x1=13.5, y1=14.5):
    p.rect(x0, y0, x1, y1, fill=PAPER, outline=DARK_GREY, width=1)


def text_lines(p, x0, x1, ys, bullets=False):
    for y in ys:
        if bullets:
            p.rect(x0 - 2, y - 0.5, x0 - 1, y + 0.5, fill=BLACK, outline=None)
        p.line([(x0, y), (x1, y)], DARK_GREY, 1)


def clock(p):
    p.ellipse(1, 1, 15, 15, fill=PAPER, outline=BLACK, width=1.5)
    for x, y in ((8, 3), (13, 8), (8, 13), (3, 8)):
        p.rect(x - 0.5, y - 0.5, x + 0.5, y + 0.5, fill=BLACK, outline=None)
    p.line([(8, 8), (8, 4)], BLACK, 1)
    p.line([(8, 8), (11.5, 10.5)], RED, 1.5)


def circular_arrow(p, colour=BLUE):
    p.d.arc(p.p([(2.5, 2.5), (13.5, 13.5)]), 330, 625, fill=colour, width=p.w(2))
    p.poly([(7, -0.5), (11.5, 3), (7, 6.5)], fill=colour, outline=None)


def folder(p):
    p.poly([(1.5, 3.5), (6, 3.5), (7.5, 5), (14.5, 5), (14.5, 13.5), (1.5, 13.5)], fill=YELLOW, outline=DARK_GREY,
           width=1)
    p.poly([(1.5, 13.5), (3.5, 7.5), (15.5, 7.5), (14.5, 13.5)], fill=(250, 215, 110, 255), outline=DARK_GREY, width=1)


def framed_triangle(p):
    p.rect(1.5, 1.5, 14.5, 14.5, fill=PAPER, outline=DARK_GREY, width=1)
    p.poly([(5, 4), (12, 8), (5, 12)], fill=RED, outline=None)


def shaded_disc(p):
    for i in range(7):
        shade = 90 + i * 22
        r = 6.5 - i * 0.8
        c = 8 - i * 0.45
        p.ellipse(c - r, c - r, c + r, c + r, fill=(shade, shade, shade + 6, 255), outline=None)


def cylinder(p):
    p.rect(3.5, 4, 12.5, 12.5, fill=YELLOW, outline=None)
    p.ellipse(3.5, 10, 12.5, 14.5, fill=YELLOW, outline=DARK_GREY, width=1)
    p.rect(3.5, 4, 12.5, 12.2, fill=YELLOW, outline=None)
    p.line([(3.5, 4), (3.5, 12.2)], DARK_GREY, 1)
    p.line([(12.5, 4), (12.5, 12.2)], DARK_GREY, 1)
    p.ellipse(3.5, 1.5, 12.5, 6.5, fill=(250, 220, 120, 255), outline=DARK_GREY, width=1)


def diagonal_arrow(p):
    p.line([(1.5, 14.5), (7, 9)], GREY, 2.5)
    p.line([(7, 9), (11.5, 4.5)], NAVY, 2)
    p.poly([(14.5, 1.5), (13.5, 8), (8, 2.5)], fill=NAVY, outline=None)


def small_glyph(p):
    p.rect(2, 3, 9, 10, fill=GREEN, outline=None)
    p.ellipse(6, 6, 14, 14, fill=ORANGE, outline=None)


def pulses(p):
    p.rect(1.5, 1.5, 14.5, 4.5, fill=NAVY, outline=None)
    p.line([(1, 13.5), (3.5, 13.5), (3.5, 7.5), (6.5, 7.5), (6.5, 13.5), (9.5, 13.5), (9.5, 7.5), (12.5, 7.5),
            (12.5, 13.5), (15, 13.5)], NAVY, 1)


def picture(p):
    p.rect(1.5, 2.5, 14.5, 13.5, fill=LIGHT_BLUE, outline=DARK_GREY, width=1)
    p.ellipse(9.5, 4, 13, 7.5, fill=YELLOW, outline=None)
    p.poly([(2, 13), (2, 10), (6, 6.5), (10, 11), (14, 9), (14, 13)], fill=GREEN, outline=None)
    p.poly([(5, 13), (8, 9.5), (11, 13)], fill=RED, outline=None)


def instrument(p, display):
    p.rect(1, 3, 15, 13, fill=BLACK, outline=None)
    p.rect(3, 5, 13, 9, fill=display, outline=None)
    for x in (4, 8, 12):
        p.rect(x - 1, 10.5, x + 1, 11.5, fill=GREY, outline=None)


def keypad(p):
    p.rect(1.5, 1.5, 14.5, 14.5, fill=GREY, outline=DARK_GREY, width=1)
    for row in range(3):
        for col in range(3):
            x = 3 + col * 4
            y = 3 + row * 4
            p.rect(x, y, x + 2.5, y + 2.5, fill=(225, 228, 232, 255), outline=None)


def hierarchy(p):
    p.line([(8, 5), (8, 8), (3.5, 8), (3.5, 11)], DARK_GREY, 1)
    p.line([(8, 8), (12.5, 8), (12.5, 11)], DARK_GREY, 1)
    for x0, y0 in ((5.5, 0.5), (1, 10.5), (10, 10.5)):
        p.rect(x0, y0, x0 + 5, y0 + 4.5, fill=RED, outline=(140, 20, 20, 255), width=1)


def wave_over_square(p):
    import math
    p.line([(1, 14.5), (3.5, 14.5), (3.5, 10.5), (7.5, 10.5), (7.5, 14.5), (11.5, 14.5), (11.5, 10.5), (15, 10.5)],
           BLUE, 1)
    p.line([(x / 2.0, 5.5 - 3.5 * math.sin((x / 2.0 - 1) * math.pi / 7)) for x in range(2, 31)], RED, 1.5)


def swirl(p):
    p.d.arc(p.p([(1.5, 1.5), (14.5, 14.5)]), 180, 450, fill=PURPLE, width=p.w(2))
    p.d.arc(p.p([(4.5, 4.5), (11.5, 11.5)]), 0, 270, fill=GREEN, width=p.w(2))
    p.d.arc(p.p([(6.5, 6.5), (9.5, 9.5)]), 180, 450, fill=PURPLE, width=p.w(1.5))


def bar_chart(p):
    p.line([(1.5, 1), (1.5, 14.5), (15, 14.5)], BLACK, 1)
    for x, top, colour in ((3, 8, BLUE), (6.5, 4, RED), (10, 6, GREEN), (13.5, 10, YELLOW)):
        p.rect(x, top, x + 2, 13.5, fill=colour, outline=None)


def notebook(p):
    p.rect(3.5, 1.5, 13.5, 14.5, fill=PAPER, outline=DARK_GREY, width=1)
    for y, colour in ((2.5, RED), (5.5, YELLOW), (8.5, GREEN), (11.5, BLUE)):
        p.rect(13.5, y, 15.5, y + 2.5, fill=colour, outline=None)
    for y in (3.5, 6.5, 9.5, 12.5):
        p.line([(1.5, y), (4.5, y)], BLACK, 1)
    p.rect(6, 4, 11, 8, fill=ORANGE, outline=None)
    p.rect(6, 9, 11, 12, fill=PURPLE, outline=None)


def page_with_bar(p):
    p.rect(1, 1, 4, 15, fill=GREY, outline=None)
    list_page(p, 5.5, 1.5, 14.5, 14.5)
    text_lines(p, 7, 13, (4.5, 7.5, 10.5))


def folded_page(p):
    p.poly([(2.5, 1.5), (10, 1.5), (13.5, 5), (13.5, 14.5), (2.5, 14.5)], fill=PAPER, outline=DARK_GREY, width=1)
    p.poly([(10, 1.5), (10, 5), (13.5, 5)], fill=(215, 218, 224, 255), outline=DARK_GREY, width=1)


CHANNEL_LIST_ICONS = [
    clock,                                                       # 0 time group and channels
    lambda p: (list_page(p), text_lines(p, 6, 12, (4.5, 7.5, 10.5, 13), True)),  # 1 parameters
    lambda p: p.poly(ANGLE, fill=None, outline=RED, width=1),  # 2 crank-angle group
    circular_arrow,                                              # 3 cycle group and channels
    folder,                                                      # 4 root
    lambda p: p.poly(ANGLE, fill=RED, outline=None),             # 5 crank-angle channels
    framed_triangle,                                             # 6
    shaded_disc,                                                 # 7
    cylinder,                                                    # 8
    diagonal_arrow,                                              # 9
    small_glyph,                                                 # 10 acquisition source
    pulses,                                                      # 11 frequency
    picture,                                                     # 12 ATI VISION group
    lambda p: instrument(p, GREEN),                              # 13 VISION scalar
    lambda p: instrument(p, RED),                                # 14 VISION state variable
    keypad,                                                      # 15 VISION virtual
    hierarchy,                                                   # 16
    wave_over_square,                                            # 17 CAN cycle channels
    swirl,                                                       # 18 asynchronous (UTC)
    bar_chart,                                                   # 19 histogram
    notebook,                                                    # 20 Vobix and MDF 4 sources
    page_with_bar,                                               # 21 I-File sources
    folded_page,                                                 # 22 TDMS sources
]


def draw_channel_list_icons(folder_path):
    for index, drawing in enumerate(CHANNEL_LIST_ICONS):
        big = Image.new("RGBA", (16 * OVERSAMPLE, 16 * OVERSAMPLE), (0, 0, 0, 0))
        drawing(Pen(ImageDraw.Draw(big), OVERSAMPLE))
        image = big.resize((16, 16), Image.LANCZOS)
        image.save(os.path.join(folder_path, "CHANNEL_LIST_%02d_16.png" % index), optimize=True)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")
    os.makedirs(folder, exist_ok=True)
    for name in DRAWINGS:
        for size, suffix in ((32, ""), (64, "_2X")):
            image = render(name, size)
            image.save(os.path.join(folder, name + suffix + ".png"), optimize=True)
            if name not in NO_DISABLED:
                greyed(image).save(os.path.join(folder, name + "_D" + suffix + ".png"), optimize=True)
    draw_channel_list_icons(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
