#!/usr/bin/env python3
"""Writes the SVG sources of every skin image from one palette.

The skin is a dark window (fill 85, 85, 85, text 189, 189, 189) with light buttons that carry
dark text (39, 39, 43), a blue accent taken from the application icon, red for closing and
green for a finished removal. Each image is written as an ordinary SVG next to the PNG that
render.sh makes from it, so a single picture can still be edited by hand; running this
script again rewrites every SVG from the palette below.

Most images are stretched or drawn as nine-patches by the widgets that show them: corners
are copied at their natural size, edges are repeated and the centre is stretched. The shapes
below therefore keep every curve and highlight inside the margins each image is drawn with,
and keep the repeated and stretched parts flat, so that no size shows a seam.

Usage: python3 resources/skin.py   (then resources/render.sh)
"""

import base64
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# --- Palette -------------------------------------------------------------------------------

WINDOW = "#555555"          # the windows' fill
WINDOW_BAND = "#4c4c4f"     # the caption band at the top of a window
WINDOW_LINE = "#444447"     # the hairline under the caption band
TEXT = "#bdbdbd"            # light text and glyphs on the dark window
GLYPH_HOT = "#ffffff"       # glyphs over a hovered or pressed background

ACCENT_TOP = "#5aa9ff"      # the icon's blue, top of a gradient
ACCENT_BOTTOM = "#1f6fd1"   # and its bottom
ACCENT = "#4d9fff"          # focus rings, hovered borders
ACCENT_DARK = "#1a5fb8"

RED_TOP = "#ef6a5e"
RED_BOTTOM = "#d23f33"
RED_PRESSED = "#a9322a"

GREEN_TOP = "#63d483"
GREEN_BOTTOM = "#2e9e4f"

AMBER_TOP = "#ffcb5c"
AMBER_BOTTOM = "#e39a17"

# Light buttons, per state: gradient top, gradient bottom, border, top highlight opacity.
# Borders are opaque: the widgets lay state images over the normal one, and a see-through
# border would mix with the one below it.
BUTTON = {
    "normal":   ("#f5f5f6", "#d8d9dc", "#36363a", 0.85),
    "hover":    ("#ffffff", "#e7ebf1", ACCENT_DARK, 0.95),
    "pressed":  ("#c3c6cc", "#d5d7db", "#2a2a2e", 0.0),
    "focus":    ("#f5f5f6", "#d8d9dc", ACCENT_DARK, 0.85),
    # Disabled: a flat plate only a little lighter than the window, with a soft border, on
    # which the dark label fades to a low contrast; nothing about it invites a click.
    "disabled": ("#6f6f72", "#6f6f72", "#5d5d60", 0.0),
}

# Edit frames, per state: inner fill and border.
EDIT = {
    "normal":    ("#404044", "#727276"),
    "hover":     ("#434347", "#97979c"),
    "pressdown": ("#3a3a3e", ACCENT),
    "focus":     ("#3d3d41", ACCENT),
    "disable":   ("#4d4d50", "#5f5f62"),
}

# --- Writing -------------------------------------------------------------------------------


def svg(width, height, comment, body, defs=""):
    defs_block = f"  <defs>\n{defs}  </defs>\n" if defs else ""
    xlink = ' xmlns:xlink="http://www.w3.org/1999/xlink"' if "xlink:" in body else ""
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg"{xlink} width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">\n'
        f"  <!-- {comment} -->\n"
        f"{defs_block}{body}</svg>\n"
    )


def write(folder, name, text):
    path = os.path.join(HERE, folder, name + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def vgrad(ident, top, bottom, y1=None, y2=None, top_opacity=1.0, bottom_opacity=1.0):
    """A vertical gradient; in user space when y1 and y2 are given, else over the shape."""
    units = ""
    coords = 'x1="0" y1="0" x2="0" y2="1"'
    if y1 is not None:
        units = ' gradientUnits="userSpaceOnUse"'
        coords = f'x1="0" y1="{y1}" x2="0" y2="{y2}"'
    return (
        f'    <linearGradient id="{ident}" {coords}{units}>\n'
        f'      <stop offset="0" stop-color="{top}" stop-opacity="{top_opacity}"/>\n'
        f'      <stop offset="1" stop-color="{bottom}" stop-opacity="{bottom_opacity}"/>\n'
        f"    </linearGradient>\n"
    )


def bubble_path(x, y, w, h, r, tail_x, tail_w, tail_h):
    """The product's speech bubble: a rounded box with a tail below its left half. The tail's
    left side is vertical at tail_x; it meets the bottom edge again tail_w further right."""
    return (
        f"M{x + r} {y} H{x + w - r} A{r} {r} 0 0 1 {x + w} {y + r} V{y + h - r} "
        f"A{r} {r} 0 0 1 {x + w - r} {y + h} H{tail_x + tail_w} L{tail_x} {y + h + tail_h} "
        f"V{y + h} H{x + r} A{r} {r} 0 0 1 {x} {y + h - r} V{y + r} A{r} {r} 0 0 1 {x + r} {y} Z"
    )


def fmt(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


# --- Light text buttons of the uninstaller (margins 15, 0, 15, 0) ---------------------------


def text_button(w, h, r, state):
    """A light button whose height is never changed: only its centre is stretched sideways,
    so it may shade vertically but every column between the 15-pixel ends is the same.
    The widget lays each state image over the normal one, so all states share one outline
    with an opaque border, and the normal image never shows around another state."""
    top, bottom, border, highlight = BUTTON[state]
    defs = vgrad("fill", top, bottom, 0.5, h - 0.5)
    defs += vgrad("shine", "#ffffff", "#ffffff", 0.5, h * 0.6, highlight, 0)
    parts = [
        f'  <rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="{r}" '
        f'fill="url(#fill)" stroke="{border}"/>\n'
    ]
    if highlight > 0:
        parts.append(
            f'  <rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="{r - 1}" '
            f'fill="none" stroke="url(#shine)"/>\n'
        )
    if state == "pressed":
        # A faint shade along the inside of the top edge reads as pushed in.
        parts.append(
            f'  <path d="M{r} 1.5 H{w - r}" stroke="#000000" stroke-opacity="0.16"/>\n'
        )
    elif state != "disabled":
        parts.append(
            f'  <path d="M{r} {h - 1.5} H{w - r}" stroke="#000000" stroke-opacity="0.08"/>\n'
        )
    return defs, "".join(parts)


def write_text_buttons():
    sets = [
        # (names by state, width, height, corner radius, what)
        ({"normal": "button_normal", "hover": "button_hover", "pressed": "button_click",
          "disabled": "button_disable"}, 69, 30, 4, "prompt window OK button"),
        ({"normal": "cancel_normal", "hover": "cancel_hover", "pressed": "cancel_down",
          "disabled": "cancel_disable"}, 68, 29, 4, "prompt window Cancel button"),
        ({"normal": "button_mid_normal", "hover": "button_mid_hover",
          "pressed": "button_mid_down", "disabled": "button_mid_disable"}, 130, 41, 6,
         "progress window OK button"),
    ]
    for names, w, h, r, what in sets:
        for state, name in names.items():
            defs, body = text_button(w, h, r, state)
            comment = (f"{what}, {state}: a light button for dark text; drawn with margins "
                       f"15, 0, 15, 0, so everything round stays in the 15-pixel ends.")
            write("res", name, svg(w, h, comment, body, defs))


# --- Glyph buttons: close and minimise ----------------------------------------------------


def cross(cx, cy, half, width, color):
    return (
        f'  <path d="M{fmt(cx - half)} {fmt(cy - half)} L{fmt(cx + half)} {fmt(cy + half)} '
        f'M{fmt(cx + half)} {fmt(cy - half)} L{fmt(cx - half)} {fmt(cy + half)}" '
        f'stroke="{color}" stroke-width="{width}" stroke-linecap="round" fill="none"/>\n'
    )


def round_glyph_button(size, kind, state):
    """The uninstaller's caption buttons: a bare light glyph, and a round plate behind it
    while hovered (red for close) or pressed (darker)."""
    c = size / 2
    plate_r = size / 2 - 3.5
    defs = ""
    parts = []
    if state != "normal":
        if kind == "close":
            if state == "hover":
                defs = vgrad("plate", RED_TOP, RED_BOTTOM)
                fill = 'fill="url(#plate)"'
            else:
                fill = f'fill="{RED_PRESSED}"'
        else:
            fill = ('fill="#ffffff" fill-opacity="0.16"' if state == "hover"
                    else 'fill="#000000" fill-opacity="0.22"')
        parts.append(f'  <circle cx="{fmt(c)}" cy="{fmt(c)}" r="{fmt(plate_r)}" {fill}/>\n')
    color = TEXT if state == "normal" else GLYPH_HOT
    half = 4.5 if size < 31 else 5
    if kind == "close":
        parts.append(cross(c, c, half, 1.8, color))
    else:
        # A two-pixel bar on whole pixels stays crisp.
        y = math.floor(c) - 1
        parts.append(
            f'  <rect x="{fmt(c - half - 0.5)}" y="{y}" width="{fmt(2 * half + 1)}" height="2" '
            f'rx="1" fill="{color}"/>\n'
        )
    return defs, "".join(parts)


def write_round_glyph_buttons():
    sets = [
        ({"normal": "normal_close", "hover": "hover_close", "pressed": "press_close"}, 30,
         "close", "prompt window close button"),
        ({"normal": "normal_big_close", "hover": "hover_big_close",
          "pressed": "press_big_close"}, 31, "close", "progress window close button"),
        ({"normal": "min_normal", "hover": "min_hover", "pressed": "min_press"}, 30, "min",
         "prompt window minimise button"),
    ]
    for names, size, kind, what in sets:
        for state, name in names.items():
            defs, body = round_glyph_button(size, kind, state)
            write("res", name, svg(size, size, f"{what}, {state}.", body, defs))


def caption_glyph(kind, w, h, color):
    """Thin one-pixel caption glyphs, laid on whole pixels so that they stay sharp."""
    cx = w // 2
    cy = h // 2
    if kind == "min":
        return f'  <rect x="{cx - 5}" y="{cy}" width="10" height="1" fill="{color}"/>\n'
    if kind == "max":
        return (f'  <rect x="{cx - 4.5}" y="{cy - 4.5}" width="9" height="9" fill="none" '
                f'stroke="{color}"/>\n')
    if kind == "restore":
        return (
            f'  <rect x="{cx - 4.5}" y="{cy - 2.5}" width="7" height="7" fill="none" '
            f'stroke="{color}"/>\n'
            f'  <path d="M{cx - 2.5} {cy - 2.5} V{cy - 4.5} H{cx + 4.5} V{cy + 2.5} '
            f'H{cx + 2.5}" fill="none" stroke="{color}"/>\n'
        )
    return cross(cx, cy, 4.5, 1.2, color)


def write_caption_buttons():
    """The library's title bar buttons: 28 x 22 (44 x 22 for close), a bare glyph and a
    rounded plate behind it while hovered or held."""
    for kind, w in (("min", 28), ("max", 28), ("restore", 28), ("close", 44)):
        for state, suffix in (("normal", "normal"), ("hover", "hover"), ("down", "down")):
            name = f"{kind}_{suffix}"
            defs = ""
            parts = []
            if state != "normal":
                if kind == "close":
                    if state == "hover":
                        defs = vgrad("plate", RED_TOP, RED_BOTTOM)
                        fill = 'fill="url(#plate)"'
                    else:
                        fill = f'fill="{RED_PRESSED}"'
                else:
                    fill = ('fill="#ffffff" fill-opacity="0.15"' if state == "hover"
                            else 'fill="#000000" fill-opacity="0.25"')
                parts.append(f'  <rect x="1" y="1" width="{w - 2}" height="20" rx="3" {fill}/>\n')
            color = TEXT if state == "normal" else GLYPH_HOT
            parts.append(caption_glyph(kind, w, 22, color))
            write("theme/gui", name,
                  svg(w, 22, f"title bar {kind} button, {state}.", "".join(parts), defs))


# --- The library's nine-patch skins (margins 3 and more on every side) ---------------------


def flat_frame(w, h, fill, border, border_opacity=1.0, extra=""):
    """A rounded frame whose corners fit in 3 pixels and whose inside is one flat colour, so
    that it can be drawn at any size with margins of 3 or more without a seam."""
    return (
        f'  <rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="2.5" fill="{fill}" '
        f'stroke="{border}" stroke-opacity="{border_opacity}"/>\n{extra}'
    )


def write_edit_frames():
    for state, (fill, border) in EDIT.items():
        w, h = (28, 16) if state == "normal" else (17, 24)
        extra = ""
        if state == "focus":
            # A soft second ring inside the border; it stays within the 3-pixel margins.
            extra = (f'  <rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="1.5" '
                     f'fill="none" stroke="{ACCENT}" stroke-opacity="0.35"/>\n')
        write("theme/gui", f"edit_{state}",
              svg(w, h, f"edit frame, {state}: drawn as a nine-patch with margins of 3 or 6.",
                  flat_frame(w, h, fill, border, 1.0, extra)))


def theme_button_body(w, h, state):
    """A light nine-patch button: the rounded border (3 pixels), the top highlight and the
    bottom shade lie in the outer 3 pixels; everything inside them is flat."""
    top, _bottom, border, highlight = BUTTON[state]
    flat = {"normal": "#e3e4e7", "hover": "#f2f4f7", "pressed": "#c7c9ce",
            "focus": "#e3e4e7", "disabled": "#6e6e71"}[state]
    parts = [f'  <rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="2.5" '
             f'fill="{flat}" stroke="{border}"/>\n']
    if highlight > 0:
        parts.append(f'  <path d="M2 1.5 H{w - 2}" stroke="{top}" stroke-opacity="{highlight}"/>\n')
    if state == "pressed":
        # Pressed in: shade along the top instead of light.
        parts.append(f'  <path d="M2 1.5 H{w - 2}" stroke="#000000" stroke-opacity="0.16"/>\n')
    elif state != "disabled":
        parts.append(f'  <path d="M2 {h - 1.5} H{w - 2}" stroke="#000000" '
                     f'stroke-opacity="0.12"/>\n')
    if state == "focus":
        parts.append(f'  <rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="1.5" '
                     f'fill="none" stroke="{ACCENT}" stroke-opacity="0.6"/>\n')
    return "".join(parts)


def write_theme_buttons():
    for suffix, state in (("normal", "normal"), ("hover", "hover"), ("pushed", "pressed")):
        write("theme/gui", f"btn_4word_{suffix}",
              svg(60, 20, f"default push button, {state}: a nine-patch with margins 3.",
                  theme_button_body(60, 20, state)))
    for suffix, state in (("normal", "normal"), ("hover", "hover"), ("pressdown", "pressed"),
                          ("focus", "focus"), ("disable", "disabled")):
        write("theme/gui", f"button_{suffix}",
              svg(15, 22, f"small push button, {state}: a nine-patch with margins of 3 or more.",
                  theme_button_body(15, 22, state)))


def write_checkboxes():
    check = "M4.5 8.6 L7.4 11.5 L12.6 5.6"
    unchecked = {
        "normal": ("#3c3c40", "#9a9a9f"),
        "hover": ("#424247", ACCENT),
        "pressdown": ("#2f2f33", ACCENT_DARK),
        # Disabled boxes keep a clear outline and the mark a clear contrast, in greys
        # instead of the accent: plainly there, plainly not to be clicked.
        "disable": ("#48484b", "#7e7e82"),
    }
    checked = {
        "normal": (ACCENT_TOP, ACCENT_BOTTOM, ACCENT_DARK, "#ffffff"),
        "hover": ("#7bbcff", "#3686e6", ACCENT, "#ffffff"),
        "pressdown": ("#3d8be6", "#1a57a6", "#154a8e", "#e6eefa"),
        "disable": ("#8d8d91", "#7f7f83", "#6e6e72", "#e6e6e9"),
    }

    def box_unchecked(state):
        fill, border = unchecked[state]
        return (f'  <rect x="1.5" y="1.5" width="14" height="14" rx="2.5" fill="{fill}" '
                f'stroke="{border}"/>\n')

    def box_checked(state):
        top, bottom, border, mark = checked[state]
        defs = vgrad("fill", top, bottom)
        body = (f'  <rect x="1.5" y="1.5" width="14" height="14" rx="2.5" fill="url(#fill)" '
                f'stroke="{border}"/>\n'
                f'  <path d="{check}" fill="none" stroke="{mark}" stroke-width="2" '
                f'stroke-linecap="round" stroke-linejoin="round"/>\n')
        return defs, body

    for state in unchecked:
        write("theme/gui", f"checkbox_default_{state}",
              svg(17, 17, f"check box, not checked, {state}.", box_unchecked(state)))
        defs, body = box_checked(state)
        write("theme/gui", f"checkbox_selected_{state}",
              svg(17, 17, f"check box, checked, {state}.", body, defs))
    write("theme/gui", "checkbox_normal",
          svg(17, 17, "check box, not checked.", box_unchecked("normal")))
    defs, body = box_checked("normal")
    write("theme/gui", "checkbox_selected", svg(17, 17, "check box, checked.", body, defs))


def write_scroll():
    # The track is a groove 8 pixels wide on whole pixels, so that its sides are crisp. The
    # bar is as wide as this image and centres the 7-pixel thumb in it, half a pixel off the
    # grid; rounded either way, the thumb stays inside the groove. The ends are round within
    # the 3-pixel margins the track is drawn with, and its middle rows are flat.
    write("theme/gui", "scroll_bk",
          svg(10, 11, "scroll bar track: drawn with margins 0, 3, 0, 3.",
              '  <rect x="1" y="0" width="8" height="11" rx="3" fill="#000000" '
              'fill-opacity="0.24"/>\n'))
    for state, fill, edge in (("normal", "#8c8c91", "#6c6c71"), ("hover", "#aeaeb4", "#8a8a90"),
                              ("pressdown", ACCENT, "#2f7fd8")):
        write("theme/gui", f"slider_{state}",
              svg(7, 45, f"scroll bar thumb, {state}: drawn with margins 0, 6, 0, 6.",
                  f'  <rect x="0.5" y="0.5" width="6" height="44" rx="3" fill="{fill}" '
                  f'stroke="{edge}"/>\n'))


def write_shadow():
    """The frame window's drop shadow, 66 x 66, drawn with margins 12 around content that
    starts 8 pixels in. The edges are straight gradients across their strips and the corners
    radial gradients around the point where the strips meet, both with the same stops, so
    each edge is identical along its whole length and meets its corners without a step; the
    centre, hidden under the content, carries the shadow's full strength."""
    size, m, inset = 66, 12, 8
    strength = 0.4
    # Stops by distance from the strips' inner side (which is also the centre of the corner
    # gradients): full strength up to the content's edge, m - inset = 4 pixels out, then a
    # soft fall that ends a little inside the outer border, so the border pixels are clear.
    stops = []
    reach = inset - 0.75
    steps = 8
    for i in range(steps + 1):
        t = i / steps
        distance = (m - inset) + t * reach
        opacity = strength * (1 - t) ** 2.2
        stops.append((distance / m, opacity))

    def stop_list():
        lines = [f'      <stop offset="0" stop-color="#000000" stop-opacity="{strength}"/>\n']
        for offset, opacity in stops:
            lines.append(f'      <stop offset="{offset:.4f}" stop-color="#000000" '
                         f'stop-opacity="{opacity:.4f}"/>\n')
        return "".join(lines)

    defs = ""
    # Corners: centred on the inner corner of each 12 x 12 square.
    corners = {"tl": (m, m), "tr": (size - m, m), "bl": (m, size - m), "br": (size - m, size - m)}
    for ident, (cx, cy) in corners.items():
        defs += (f'    <radialGradient id="{ident}" gradientUnits="userSpaceOnUse" cx="{cx}" '
                 f'cy="{cy}" r="{m}">\n{stop_list()}    </radialGradient>\n')
    # Edges: from the outer side (opacity 0) to the inner side (full).
    edges = {"top": (0, m, 0, 0), "bottom": (0, size - m, 0, size),
             "left": (m, 0, 0, 0), "right": (size - m, 0, size, 0)}
    for ident, (x1, y1, x2, y2) in edges.items():
        defs += (f'    <linearGradient id="{ident}" gradientUnits="userSpaceOnUse" x1="{x1}" '
                 f'y1="{y1}" x2="{x2}" y2="{y2}">\n{stop_list()}    </linearGradient>\n')
    c = size - 2 * m
    body = (
        f'  <rect x="0" y="0" width="{m}" height="{m}" fill="url(#tl)"/>\n'
        f'  <rect x="{size - m}" y="0" width="{m}" height="{m}" fill="url(#tr)"/>\n'
        f'  <rect x="0" y="{size - m}" width="{m}" height="{m}" fill="url(#bl)"/>\n'
        f'  <rect x="{size - m}" y="{size - m}" width="{m}" height="{m}" fill="url(#br)"/>\n'
        f'  <rect x="{m}" y="0" width="{c}" height="{m}" fill="url(#top)"/>\n'
        f'  <rect x="{m}" y="{size - m}" width="{c}" height="{m}" fill="url(#bottom)"/>\n'
        f'  <rect x="0" y="{m}" width="{m}" height="{c}" fill="url(#left)"/>\n'
        f'  <rect x="{size - m}" y="{m}" width="{m}" height="{c}" fill="url(#right)"/>\n'
        f'  <rect x="{m}" y="{m}" width="{c}" height="{c}" fill="#000000" '
        f'fill-opacity="{strength}"/>\n'
    )
    write("theme/gui", "shadow",
          svg(size, size, "frame window drop shadow: a nine-patch with margins 12 around "
              "content 8 pixels in.", body, defs))


def write_masks():
    # Dimming layers laid over a window, a dialog or a popup while something modal is up.
    for name, w, h, opacity in (("mask_dialog", 225, 225, 0.45), ("mask_mainframe", 210, 510, 0.4),
                                ("mask_popup", 150, 150, 0.35)):
        write("theme/gui", name,
              svg(w, h, f"{name[5:]} dimming mask: rounded within 6 pixels, flat inside.",
                  f'  <rect x="0" y="0" width="{w}" height="{h}" rx="6" fill="#000000" '
                  f'fill-opacity="{opacity}"/>\n'))


def write_small_icons():
    write("theme/gui", "icon_background_hover",
          svg(20, 20, "plate behind a hovered icon.",
              '  <rect x="0" y="0" width="20" height="20" rx="4" fill="#ffffff" '
              'fill-opacity="0.16"/>\n'))
    write("theme/gui", "icon_background_pressdown",
          svg(20, 20, "plate behind a pressed icon.",
              '  <rect x="0" y="0" width="20" height="20" rx="4" fill="#000000" '
              'fill-opacity="0.25"/>\n'
              '  <rect x="0.5" y="0.5" width="19" height="19" rx="3.5" fill="none" '
              'stroke="#000000" stroke-opacity="0.2"/>\n'))
    write("theme/gui", "icon_notice",
          svg(16, 16, "notice: an amber disc with an exclamation mark.",
              '  <circle cx="8" cy="8" r="7.5" fill="url(#disc)"/>\n'
              '  <rect x="7" y="3.5" width="2" height="6" rx="1" fill="#ffffff"/>\n'
              '  <circle cx="8" cy="11.8" r="1.2" fill="#ffffff"/>\n',
              vgrad("disc", AMBER_TOP, AMBER_BOTTOM)))
    # The small application mark: the speech bubble of the icon.
    write("theme/gui", "icon",
          svg(16, 16, "small application mark: the product's speech bubble.",
              f'  <path d="{bubble_path(0, 1, 16, 10, 4, 4, 4, 4)}" fill="url(#b)"/>\n'
              + pixel_dots((5, 8, 11), 6, "#ffffff"),
              vgrad("b", ACCENT_TOP, ACCENT_BOTTOM)))
    write("theme/gui", "head",
          svg(40, 40, "title bar picture: the speech bubble on a blue tile.",
              '  <rect x="0" y="0" width="40" height="40" rx="8" fill="url(#tile)"/>\n'
              '  <rect x="0.5" y="0.5" width="39" height="39" rx="7.5" fill="none" '
              'stroke="#ffffff" stroke-opacity="0.25"/>\n'
              f'  <path d="{bubble_path(7, 8, 26, 18, 6, 12, 6, 6)}" fill="#ffffff"/>\n'
              + dots(20, 17, 6, 2, ACCENT_BOTTOM),
              vgrad("tile", ACCENT_TOP, ACCENT_BOTTOM)))


def dots(cx, cy, gap, r, color):
    return "".join(f'  <circle cx="{fmt(cx + k * gap)}" cy="{fmt(cy)}" r="{fmt(r)}" '
                   f'fill="{color}"/>\n' for k in (-1, 0, 1))


# --- The uninstaller's pictures and backgrounds ---------------------------------------------


def title_mark(x, y):
    """The 19 x 14 product mark at (x, y): the speech bubble with its dots, which are square
    on whole pixels because round ones this small only blur."""
    return (f'  <g transform="translate({x} {y})">\n'
            f'    <path d="{bubble_path(0, 0, 18, 10, 4, 4, 4, 4)}" fill="url(#mark)"/>\n'
            + pixel_dots((5, 9, 13), 5, "#ffffff")
            + "  </g>\n")


def pixel_dots(centres, cy, color):
    return "".join(f'  <rect x="{c - 1}" y="{fmt(cy - 1)}" width="2" height="2" fill="{color}"/>\n'
                   for c in centres)


# Where the windows show these images. Each window's face is its native size less the 8-pixel
# drop shadow on every side, and its background image is stretched over the face. The caption
# buttons hang from the face's top edge and take their images' sizes; the prompt's title mark
# sits 10 pixels in from the face's top left corner.
PROMPT_FACE = (297 - 16, 187 - 16)
PROMPT_BK = (280, 170)
PROMPT_BUTTON = 30          # close and minimise, 30 x 30
PROGRESS_FACE = (716 - 16, 427 - 16)
PROGRESS_BK = (700, 410)
PROGRESS_BUTTON = 31        # close, 31 x 31
TITLE_AT = (10, 10)


def caption_band(button, image_height, face_height):
    """Rows of the caption band in a background image: as tall as the caption buttons once
    the image is stretched over the face, so that the buttons' glyphs, centred in their
    images, sit on the band's middle line."""
    return round(button * image_height / face_height)


def png_gray(width, height, rows):
    """An 8-bit greyscale PNG of the given rows (bytes objects), with no colour chunks, so a
    renderer copies its values unchanged."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# An 8 x 8 ordered-dither threshold matrix (Bayer): thresholds spread evenly over [0, 1).
BAYER8 = [[0, 32, 8, 40, 2, 34, 10, 42], [48, 16, 56, 24, 50, 18, 58, 26],
          [12, 44, 4, 36, 14, 46, 6, 38], [60, 28, 52, 20, 62, 30, 54, 22],
          [3, 35, 11, 43, 1, 33, 9, 41], [51, 19, 59, 27, 49, 17, 57, 25],
          [15, 47, 7, 39, 13, 45, 5, 37], [63, 31, 55, 23, 61, 29, 53, 21]]


def glow(box, centre, radius, base, peak):
    """A soft round light on a flat grey, as an embedded image covering box = (x, y, w, h).
    The light spans only some 15 grey levels over 300 pixels; drawn as a gradient, each
    level becomes a ring one can see. Here every pixel is dithered between the two levels
    around its exact value, so the rings dissolve into an even fall-off. The fall-off,
    (1 - d^2)^2 of the distance d, has no kink that could show as a ring of its own."""
    x0, y0, w, h = box
    cx, cy = centre
    rows = []
    for y in range(y0, y0 + h):
        row = bytearray(w)
        for i, x in enumerate(range(x0, x0 + w)):
            d2 = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) / radius ** 2
            v = base + (peak - base) * (1 - d2) ** 2 if d2 < 1 else base
            row[i] = min(255, int(v + (BAYER8[y % 8][x % 8] + 0.5) / 64))
        rows.append(bytes(row))
    data = base64.b64encode(png_gray(w, h, rows)).decode("ascii")
    return (f'  <image x="{x0}" y="{y0}" width="{w}" height="{h}" preserveAspectRatio="none" '
            f'image-rendering="optimizeSpeed" xlink:href="data:image/png;base64,{data}"/>\n')


def write_backgrounds():
    mark_defs = vgrad("mark", ACCENT_TOP, ACCENT_BOTTOM)
    write("res", "title",
          svg(19, 14, "prompt window title mark: the product's speech bubble.",
              title_mark(0, 0), mark_defs))
    # Both windows: the dark fill with a slightly darker caption band and a hairline under
    # it; the progress window adds a soft light behind its picture.
    w, h = PROMPT_BK
    band = caption_band(PROMPT_BUTTON, h, PROMPT_FACE[1])
    write("res", "prompt_bk",
          svg(w, h, "prompt window background, stretched over the window; the caption band "
              "is as tall as the caption buttons.",
              f'  <rect width="{w}" height="{h}" fill="{WINDOW}"/>\n'
              f'  <rect width="{w}" height="{band}" fill="{WINDOW_BAND}"/>\n'
              f'  <rect y="{band}" width="{w}" height="1" fill="{WINDOW_LINE}"/>\n'
              f'  <rect y="{band + 1}" width="{w}" height="1" fill="#ffffff" '
              f'fill-opacity="0.05"/>\n'))
    w, h = PROGRESS_BK
    band = caption_band(PROGRESS_BUTTON, h, PROGRESS_FACE[1])
    # The light sits behind the picture (88 to 189 pixels below the face's top) and the
    # message under it.
    centre, radius = (w / 2, 150), 300
    grey = int(WINDOW[1:3], 16)
    # From under the hairline down; the faint light line under it is laid over the glow.
    top = band + 1
    box = (round(centre[0] - radius), top, 2 * radius, h - top)
    # The baked mark sits where the prompt window's title item does, and so on the band's
    # middle line as well.
    mark = (round(TITLE_AT[0] * w / PROGRESS_FACE[0]), round(TITLE_AT[1] * h / PROGRESS_FACE[1]))
    write("res", "background",
          svg(w, h, "progress window background, stretched over the window; the light "
              "behind the picture is a dithered image, the caption band as tall as the "
              "close button.",
              f'  <rect width="{w}" height="{h}" fill="{WINDOW}"/>\n'
              + glow(box, centre, radius, grey, grey + (255 - grey) * 0.09)
              + f'  <rect width="{w}" height="{band}" fill="{WINDOW_BAND}"/>\n'
              f'  <rect y="{band}" width="{w}" height="1" fill="{WINDOW_LINE}"/>\n'
              f'  <rect y="{band + 1}" width="{w}" height="1" fill="#ffffff" '
              f'fill-opacity="0.05"/>\n'
              + title_mark(*mark), mark_defs))


def write_progress():
    """Track and fill, 600 x 12 each, shown in a bar of 601 x 13.

    The track is drawn as a nine-patch with margins 3 on every side, so its corners are
    rounded within 3 pixels and everything between them is flat: the extra column and row
    it gets repeat a flat one. A dark groove with a one-pixel outline, shaded along the
    inside of its top edge.

    The fill, 12 high, hangs from the bar's top and is drawn with left margins of 1 to 10
    and right margins of 3 to 10 as the bar grows. It therefore fills the groove inside the
    outline: its first column is clear (the outline lies there), every column from the
    second to the fourth from the right is the same, and its round right end lies in the
    last three columns, the very last one clear for the outline on the right when the bar
    is full. Its top and bottom rows are half covered, which softens its square left end
    where it meets the track's rounded corner."""
    w, h = 600, 12
    outline = f"M0.5 3 A2.5 2.5 0 0 1 3 0.5 H{w - 3} A2.5 2.5 0 0 1 {w - 0.5} 3 " \
              f"V{h - 3} A2.5 2.5 0 0 1 {w - 3} {h - 0.5} H3 A2.5 2.5 0 0 1 0.5 {h - 3} Z"
    track_defs = (f'    <clipPath id="inside">\n'
                  f'      <rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="2"/>\n'
                  f'    </clipPath>\n')
    write("res", "progressbar_bk",
          svg(w, h, "progress bar track: a nine-patch with margins 3.",
              f'  <rect x="0" y="0" width="{w}" height="{h}" rx="3" fill="#2e2e31"/>\n'
              f'  <g clip-path="url(#inside)">\n'
              f'    <rect x="0" y="1" width="{w}" height="1" fill="#000000" '
              f'fill-opacity="0.22"/>\n'
              f'    <rect x="0" y="2" width="{w}" height="1" fill="#000000" '
              f'fill-opacity="0.08"/>\n'
              f'  </g>\n'
              f'  <path d="{outline}" fill="none" stroke="#1e1e20" stroke-opacity="0.9"/>\n',
              track_defs))
    body = f"M1 1 H{w - 3} A2 2 0 0 1 {w - 1} 3 V{h - 2} A2 2 0 0 1 {w - 3} {h} H1 Z"
    fill_defs = vgrad("fill", "#6cb4ff", ACCENT_BOTTOM, 1, h)
    fill_defs += vgrad("shine", "#ffffff", "#ffffff", 1, 7, 0.4, 0)
    fill_defs += (f'    <clipPath id="body">\n      <path d="{body}"/>\n    </clipPath>\n'
                  f'    <mask id="soft" maskUnits="userSpaceOnUse" x="0" y="0" width="{w}" '
                  f'height="{h}">\n'
                  f'      <rect width="{w}" height="{h}" fill="#ffffff"/>\n'
                  f'      <rect y="1" width="{w}" height="1" fill="#808080"/>\n'
                  f'      <rect y="{h - 1}" width="{w}" height="1" fill="#808080"/>\n'
                  f'    </mask>\n')
    write("res", "progressbar",
          svg(w, h, "progress bar fill: fills the track's groove; flat from the second "
              "column to the fourth from the right.",
              f'  <g mask="url(#soft)">\n'
              f'    <path d="{body}" fill="url(#fill)"/>\n'
              f'    <rect x="0" y="1" width="{w}" height="6" fill="url(#shine)" '
              f'clip-path="url(#body)"/>\n'
              f'  </g>\n',
              fill_defs))


def picture_bubble(x, y, w, h, r, tail_x, tail_w, tail_h, ident="bubble"):
    return (f'  <path d="{bubble_path(x, y, w, h, r, tail_x, tail_w, tail_h)}" '
            f'fill="url(#{ident})"/>\n'
            f'  <path d="{bubble_path(x, y, w, h, r, tail_x, tail_w, tail_h)}" fill="none" '
            f'stroke="#ffffff" stroke-opacity="0.18"/>\n')


def badge(cx, cy, r, ident):
    return f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#{ident})"/>\n'


def cut_out(w, h, cx, cy, r):
    """A mask that cuts a ring of clear space around a badge out of the picture behind it,
    so the badge stands apart on any background."""
    return (f'    <mask id="cut" maskUnits="userSpaceOnUse" x="0" y="0" width="{w}" height="{h}">\n'
            f'      <rect width="{w}" height="{h}" fill="#ffffff"/>\n'
            f'      <circle cx="{cx}" cy="{cy}" r="{r}" fill="#000000"/>\n'
            f"    </mask>\n")


def behind_badge(content):
    return f'  <g mask="url(#cut)">\n{content}  </g>\n'


def turning_arrow(cx, cy, r, start_deg, end_deg, width, head, color="#ffffff"):
    """An arc turning clockwise on screen from start_deg to end_deg (degrees, 0 = right,
    90 = down), with an arrow head at its end pointing along the turn."""
    a0, a1 = math.radians(start_deg), math.radians(end_deg)
    # The line stops a little short so that its round cap hides under the head.
    a_line = a1 - (head * 0.45) / r
    sx, sy = cx + r * math.cos(a0), cy + r * math.sin(a0)
    ex, ey = cx + r * math.cos(a_line), cy + r * math.sin(a_line)
    large = 1 if (a_line - a0) > math.pi else 0
    px, py = cx + r * math.cos(a1), cy + r * math.sin(a1)
    tx, ty = -math.sin(a1), math.cos(a1)      # along the turn
    nx, ny = math.cos(a1), math.sin(a1)       # away from the centre
    tip = (px + tx * head * 0.75, py + ty * head * 0.75)
    back = (px - tx * head * 0.35, py - ty * head * 0.35)
    left = (back[0] + nx * head * 0.55, back[1] + ny * head * 0.55)
    right = (back[0] - nx * head * 0.55, back[1] - ny * head * 0.55)
    return (f'  <path d="M{fmt(sx)} {fmt(sy)} A{r} {r} 0 {large} 1 {fmt(ex)} {fmt(ey)}" '
            f'fill="none" stroke="{color}" stroke-width="{width}" stroke-linecap="round"/>\n'
            f'  <path d="M{fmt(tip[0])} {fmt(tip[1])} L{fmt(left[0])} {fmt(left[1])} '
            f'L{fmt(right[0])} {fmt(right[1])} Z" fill="{color}" stroke="{color}" '
            f'stroke-width="1" stroke-linejoin="round"/>\n')


def into_bin(cx, cy, rib, color="#ffffff"):
    """A small bin with its lid on and an arrow coming down into it, about 18 x 25 around
    (cx, cy): "being put away". The ribs on its front are drawn in the colour behind it."""
    return (
        # The arrow: a short shaft and a broad head that stops just above the lid.
        f'  <path d="M{cx} {cy - 14} V{cy - 8}" stroke="{color}" stroke-width="2.6" '
        f'stroke-linecap="round"/>\n'
        f'  <path d="M{cx - 4.8} {cy - 9} H{cx + 4.8} L{cx} {cy - 4} Z" fill="{color}" '
        f'stroke="{color}" stroke-width="1" stroke-linejoin="round"/>\n'
        # The lid, with its handle under the arrow's tip, and the body narrowing downwards.
        f'  <rect x="{cx - 9}" y="{cy - 2.5}" width="18" height="2.5" rx="1.25" fill="{color}"/>\n'
        f'  <path d="M{cx - 7.5} {cy + 1} H{cx + 7.5} L{cx + 6.2} {cy + 11} '
        f'Q{cx + 6} {cy + 12.5} {cx + 4.6} {cy + 12.5} H{cx - 4.6} '
        f'Q{cx - 6} {cy + 12.5} {cx - 6.2} {cy + 11} Z" fill="{color}"/>\n'
        + "".join(f'  <path d="M{fmt(cx + dx)} {cy + 3.5} L{fmt(cx + dx * 0.85)} {cy + 10}" '
                  f'stroke="{rib}" stroke-width="1.5" stroke-linecap="round"/>\n'
                  for dx in (-3.2, 0, 3.2)))


def write_pictures():
    bubble_defs = vgrad("bubble", ACCENT_TOP, ACCENT_BOTTOM)
    # Removing: the bubble with its dots, and a badge with a bin that an arrow points down
    # into; the turning arrow belongs to the retry picture.
    cx, cy = 68, 78
    write("res", "uninstalling",
          svg(90, 101, "removal in progress: the product's bubble and a bin taking it.",
              behind_badge(picture_bubble(3, 4, 84, 62, 16, 16, 14, 18)
                           + dots(45, 35, 16, 5.5, "#ffffff"))
              + badge(cx, cy, 18, "badge") + into_bin(cx, cy, "#66666c"),
              bubble_defs + vgrad("badge", "#86868c", "#59595e") + cut_out(90, 101, cx, cy, 21)))
    # Done: the bubble smiling, and a green badge with a check mark.
    write("res", "uninstall_done",
          svg(97, 105, "removal done: the product's bubble smiling, with a check badge.",
              behind_badge(picture_bubble(3, 4, 88, 64, 17, 17, 15, 19)
                           + '  <circle cx="33" cy="30" r="5" fill="#ffffff"/>\n'
                             '  <circle cx="61" cy="30" r="5" fill="#ffffff"/>\n'
                             '  <path d="M31 43 Q47 57 63 43" fill="none" stroke="#ffffff" '
                             'stroke-width="5" stroke-linecap="round"/>\n')
              + badge(75, 83, 19, "badge")
              + '  <path d="M66 83.5 L72.5 90 L84.5 77" fill="none" stroke="#ffffff" '
                'stroke-width="4.5" stroke-linecap="round" stroke-linejoin="round"/>\n',
              bubble_defs + vgrad("badge", GREEN_TOP, GREEN_BOTTOM) + cut_out(97, 105, 75, 83, 22)))
    # Asking: the bubble with a red removal badge, as on the application icon.
    write("res", "confirm_uninstall",
          svg(182, 157, "asking to remove: the product's bubble with a removal badge.",
              behind_badge(picture_bubble(12, 8, 140, 100, 26, 40, 22, 30)
                           + dots(82, 58, 28, 9, "#ffffff"))
              + badge(136, 112, 34, "badge")
              + '  <rect x="116" y="106" width="40" height="12" rx="6" fill="#ffffff"/>\n',
              bubble_defs + vgrad("badge", RED_TOP, RED_BOTTOM) + cut_out(182, 157, 136, 112, 39)))
    # Retry: a round blue plate with a turning arrow.
    write("res", "retry_icon",
          svg(64, 64, "retry: a turning arrow on a blue disc.",
              '  <circle cx="32" cy="32" r="30" fill="url(#disc)"/>\n'
              '  <circle cx="32" cy="32" r="29.5" fill="none" stroke="#ffffff" '
              'stroke-opacity="0.25"/>\n'
              + turning_arrow(32, 32, 16, 150, 420, 5, 13),
              vgrad("disc", ACCENT_TOP, ACCENT_BOTTOM)))
    # The recycle bin taking the bubble: the bubble sinks in behind the bin's front.
    bin_defs = (vgrad("bin", "#9a9aa0", "#606066") + vgrad("rim", "#c0c0c6", "#84848a")
                + bubble_defs)
    ribs = "".join(f'  <path d="M{x} 140 L{x + (x - 120) * 0.06:.2f} 226" stroke="#000000" '
                   f'stroke-opacity="0.22" stroke-width="6" stroke-linecap="round"/>\n'
                   for x in (88, 120, 152))
    write("res", "recycle",
          svg(240, 250, "recycle bin taking the product's bubble.",
              '  <g transform="rotate(-9 120 80)">\n'
              + picture_bubble(66, 36, 108, 74, 22, 90, 18, 26)
              + dots(120, 73, 24, 7.5, "#ffffff")
              + "  </g>\n"
              + '  <path d="M52 122 H188 L176 238 A10 10 0 0 1 166 247 H74 A10 10 0 0 1 64 238 Z" '
                'fill="url(#bin)"/>\n'
              + ribs
              + '  <rect x="44" y="112" width="152" height="16" rx="6" fill="url(#rim)"/>\n'
                '  <rect x="44.5" y="112.5" width="151" height="15" rx="5.5" fill="none" '
                'stroke="#ffffff" stroke-opacity="0.3"/>\n',
              bin_defs))


def main():
    write_text_buttons()
    write_round_glyph_buttons()
    write_caption_buttons()
    write_edit_frames()
    write_theme_buttons()
    write_checkboxes()
    write_scroll()
    write_shadow()
    write_masks()
    write_small_icons()
    write_backgrounds()
    write_progress()
    write_pictures()


if __name__ == "__main__":
    main()
