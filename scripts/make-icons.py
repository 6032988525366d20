#!/usr/bin/env python3
"""Writes the embedded SVG icons: the theme icons in their four colour sets under
src/resources/theme-icons/<set>/ and the fixed-colour icons under src/resources/icons/.
Each theme icon is one drawing in `currentColor`-style placeholders, filled per set."""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "resources")
SETS = {"white": "#FFFFFF", "primary": "#CEF53A", "disabled": "#5C5C5C", "gray100": "#D9D9D9"}
DARK = "#1F1F1F"


def svg(size, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">{body}</svg>\n')


def stroke(c, w=2):
    return f'fill="none" stroke="{c}" stroke-width="{w}" stroke-linecap="round" stroke-linejoin="round"'


# name -> (size, body with {c} for the set colour and {d} for the dark colour)
THEME = {
    "checkbox_unchecked": (18, '<rect x="1.5" y="1.5" width="15" height="15" rx="3" ' + stroke("{c}", 1.5) + '/>'),
    "checkbox_checked": (18, '<rect x="1" y="1" width="16" height="16" rx="3" fill="{c}"/>'
                         '<path d="M4.5 9.2l3 3 6-6.4" ' + stroke("{d}", 2) + '/>'),
    "checkbox_indeterminate": (18, '<rect x="1" y="1" width="16" height="16" rx="3" fill="{c}"/>'
                               '<path d="M5 9h8" ' + stroke("{d}", 2) + '/>'),
    "radiobutton_unchecked": (18, '<circle cx="9" cy="9" r="7.25" ' + stroke("{c}", 1.5) + '/>'),
    "radiobutton_checked": (18, '<circle cx="9" cy="9" r="7.25" ' + stroke("{c}", 1.5) + '/>'
                            '<circle cx="9" cy="9" r="4" fill="{c}"/>'),
    "caret-open": (16, '<path d="M4 6l4 4 4-4" ' + stroke("{c}", 1.6) + '/>'),
    "caret-close": (16, '<path d="M6 4l4 4-4 4" ' + stroke("{c}", 1.6) + '/>'),
    "ic_holvik_spinbox_right_arrow": (16, '<path d="M6.5 4.5l3.5 3.5-3.5 3.5" ' + stroke("{c}", 1.6) + '/>'),
    "ic_holvik_spinbox_left_arrow": (16, '<path d="M9.5 4.5L6 8l3.5 3.5" ' + stroke("{c}", 1.6) + '/>'),
    "arrow-left": (16, '<path d="M10 3.5L5.5 8l4.5 4.5" ' + stroke("{c}", 1.6) + '/>'),
    "arrow-right": (16, '<path d="M6 3.5l4.5 4.5L6 12.5" ' + stroke("{c}", 1.6) + '/>'),
    "arrow-up": (16, '<path d="M3.5 10L8 5.5l4.5 4.5" ' + stroke("{c}", 1.6) + '/>'),
    "arrow-down": (16, '<path d="M3.5 6L8 10.5 12.5 6" ' + stroke("{c}", 1.6) + '/>'),
    "close": (16, '<path d="M4.5 4.5l7 7M11.5 4.5l-7 7" ' + stroke("{c}", 1.6) + '/>'),
    "lock": (18, '<rect x="3.5" y="8" width="11" height="8" rx="1.5" fill="{c}"/>'
             '<path d="M6 8V5.5a3 3 0 0 1 6 0V8" ' + stroke("{c}", 1.6) + '/>'),
    "unlock": (18, '<rect x="3.5" y="8" width="11" height="8" rx="1.5" fill="{c}"/>'
               '<path d="M6 8V5.5a3 3 0 0 1 5.8-1.1" ' + stroke("{c}", 1.6) + '/>'),
    "flip_ar": (18, '<rect x="2" y="5" width="9" height="8" rx="1" ' + stroke("{c}", 1.4) + '/>'
                '<rect x="11" y="2.5" width="5" height="13" rx="1" ' + stroke("{c}", 1.4) + '/>'),
    "slider": (16, '<circle cx="8" cy="8" r="7" fill="{c}"/><circle cx="8" cy="8" r="2.5" fill="{d}"/>'),
    "sizegrip": (16, '<path d="M14 6L6 14M14 10l-4 4" ' + stroke("{c}", 1.4) + '/>'),
    "csd_reduce": (16, '<path d="M3 8.5h10" ' + stroke("{c}", 1.2) + '/>'),
    "csd_maximize": (16, '<rect x="3.5" y="3.5" width="9" height="9" rx="1" ' + stroke("{c}", 1.2) + '/>'),
    "csd_minimize": (16, '<rect x="3.5" y="5.5" width="7" height="7" rx="1" ' + stroke("{c}", 1.2) + '/>'
                     '<path d="M5.5 5.5V4.5a1 1 0 0 1 1-1h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1h-1" ' + stroke("{c}", 1.2) + '/>'),
    "csd_close": (16, '<path d="M3.5 3.5l9 9M12.5 3.5l-9 9" ' + stroke("{c}", 1.2) + '/>'),
    "checklist": (16, '<path d="M3 8.5l3.2 3.2L13 4.8" ' + stroke("{c}", 1.8) + '/>'),
}
INVERTED = ["checkbox_checked", "checkbox_unchecked", "checkbox_indeterminate",
            "radiobutton_checked", "radiobutton_unchecked"]

FIXED = {
    "ic_holvik_play_colored_28_regular": (28, '<rect x="1" y="1" width="26" height="26" rx="7" fill="#CEF53A"/>'
                                          '<path d="M11 8.5v11l9-5.5z" fill="#1F1F1F"/>'),
    "ic_holvik_close_8_regular": (8, '<path d="M1 1l6 6M7 1L1 7" ' + stroke("#D9D9D9", 1.2) + '/>'),
    "ic_holvik_caret_right_8_regular": (8, '<path d="M2.5 1l3 3-3 3" ' + stroke("#D9D9D9", 1.2) + '/>'),
}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


for set_name, colour in SETS.items():
    for name, (size, body) in THEME.items():
        write(os.path.join(ROOT, "theme-icons", set_name, name + ".svg"),
              svg(size, body.format(c=colour, d=DARK)))
    for name in INVERTED:
        size, body = THEME[name]
        write(os.path.join(ROOT, "theme-icons", set_name, name + "_invert.svg"),
              svg(size, body.format(c=DARK, d=colour)))
for name, (size, body) in FIXED.items():
    write(os.path.join(ROOT, "icons", name + ".svg"), svg(size, body))


# Interface icons of the icon path table: one colour each, drawn as functions.
WHITE = "#FFFFFF"
ACCENT = "#CEF53A"
RED = "#E5484D"


def svg_wh(size, body):
    return svg(size, body)


def speaker(c, waves):
    body = f'<path d="M3 8h3l4-4v12l-4-4H3z" fill="{c}"/>'
    if waves >= 1:
        body += f'<path d="M13 8a3 3 0 0 1 0 4" {stroke(c)}/>'
    if waves >= 2:
        body += f'<path d="M15 6a6 6 0 0 1 0 8" {stroke(c)}/>'
    return svg_wh(20, body)


def crosshair(c):
    return svg_wh(20, f'<circle cx="10" cy="10" r="6" {stroke(c)}/>'
                   f'<path d="M10 1v5M10 14v5M1 10h5M14 10h5" {stroke(c)}/><circle cx="10" cy="10" r="1" fill="{c}"/>')


# Sized interface icons, one colour each (file name without prefix and suffix).
ICONS = {
    "adjust_20": lambda: svg_wh(20, f'<path d="M4 3v14M10 3v14M16 3v14" {stroke(WHITE)}/>'
                                 f'<circle cx="4" cy="7" r="2" fill="{WHITE}"/><circle cx="10" cy="13" r="2" fill="{WHITE}"/>'
                                 f'<circle cx="16" cy="9" r="2" fill="{WHITE}"/>'),
    "analyse_20": lambda: svg_wh(20, f'<circle cx="8.5" cy="8.5" r="5.5" {stroke(WHITE)}/><path d="M12.5 12.5L18 18" {stroke(WHITE, 2)}/>'),
    "annotate_20": lambda: svg_wh(20, f'<rect x="2.5" y="3.5" width="15" height="11" rx="2" {stroke(WHITE)}/>'
                                   f'<path d="M6 17.5l3-3M6 7.5h8M6 10.5h5" {stroke(WHITE)}/>'),
    "caret_down_8": lambda: svg_wh(8, f'<path d="M1 2.5h6L4 6.5z" fill="{WHITE}"/>'),
    "clock_16": lambda: svg_wh(16, f'<circle cx="8" cy="8" r="6.5" {stroke(WHITE)}/><path d="M8 4v4l3 2" {stroke(WHITE)}/>'),
    "crosshair_red_20": lambda: crosshair(RED),
    "crosshair_white_20": lambda: crosshair(WHITE),
    "edit_20": lambda: svg_wh(20, f'<path d="M13.5 3.5l3 3L7 16l-4 1 1-4z" {stroke(WHITE)}/>'),
    "fast_backward_16": lambda: svg_wh(16, f'<path d="M8 3v10L2 8zM14 3v10L8 8z" fill="{WHITE}"/>'),
    "fast_forward_16": lambda: svg_wh(16, f'<path d="M2 3v10l6-5zM8 3v10l6-5z" fill="{WHITE}"/>'),
    "frame_backward_16": lambda: svg_wh(16, f'<path d="M3 3v10" {stroke(WHITE, 2)}/><path d="M13 3v10L5 8z" fill="{WHITE}"/>'),
    "frame_forward_16": lambda: svg_wh(16, f'<path d="M13 3v10" {stroke(WHITE, 2)}/><path d="M3 3v10l8-5z" fill="{WHITE}"/>'),
    "pause_24": lambda: svg_wh(24, f'<rect x="6" y="4" width="4" height="16" rx="1" fill="{WHITE}"/>'
                                f'<rect x="14" y="4" width="4" height="16" rx="1" fill="{WHITE}"/>'),
    "process_20": lambda: svg_wh(20, f'<circle cx="10" cy="10" r="3" {stroke(WHITE)}/>'
                                  f'<path d="M10 1.5v3M10 15.5v3M1.5 10h3M15.5 10h3M4 4l2 2M14 14l2 2M4 16l2-2M14 6l2-2" {stroke(WHITE)}/>'),
    "render_20": lambda: svg_wh(20, f'<rect x="2.5" y="4.5" width="15" height="11" rx="1.5" {stroke(WHITE)}/>'
                                 f'<path d="M8 7.5v5l4.5-2.5z" fill="{WHITE}"/>'),
    "speaker_0_20": lambda: speaker(WHITE, 0),
    "speaker_1_20": lambda: speaker(WHITE, 1),
    "speaker_2_20": lambda: speaker(WHITE, 2),
    "speaker_mute_20": lambda: svg_wh(20, f'<path d="M3 8h3l4-4v12l-4-4H3z" fill="{WHITE}"/><path d="M13 8l4 4M17 8l-4 4" {stroke(WHITE)}/>'),
}


# Theme icons drawn as functions of the set colour.
EXTRA_THEME = {
    "checklist_menu.svg": lambda c: svg_wh(12, f'<path d="M2 6.5l2.5 2.5L10 3" {stroke(c, 1.5)}/>'),
    "ic_holvik_plus_16_regular.svg": lambda c: svg_wh(16, f'<path d="M8 2.5v11M2.5 8h11" {stroke(c)}/>'),
    "ic_holvik_trash_16_regular.svg": lambda c: svg_wh(16, f'<path d="M2.5 4h11M6 4V2.5h4V4M4 4l.8 9.5h6.4L12 4M6.5 6.5v4.5M9.5 6.5v4.5" {stroke(c, 1.2)}/>'),
    "ic_holvik_edit_20_regular.svg": lambda c: svg_wh(20, f'<path d="M13.5 3.5l3 3L7 16l-4 1 1-4z" {stroke(c)}/>'),
}


for name, draw in ICONS.items():
    write(os.path.join(ROOT, "icons", f"ic_holvik_{name}_regular.svg"), draw())
for set_name, colour in SETS.items():
    for name, draw in EXTRA_THEME.items():
        write(os.path.join(ROOT, "theme-icons", set_name, name), draw(colour))


# The levels viewer's handles: an upward marker 16 x 21 with a flat, slightly rounded foot.
# The white one is plain; the black and mid ones have a one-pixel white border inside the
# outline, drawn as the white marker under a marker inset by one pixel.
MARKER = "M8 0L16 13.2V20Q16 21 15 21H1Q0 21 0 20V13.2Z"
MARKER_INSET = "M8 1.93L15 13.48V19.5Q15 20 14.5 20H1.5Q1 20 1 19.5V13.48Z"


def level_handle(fill):
    body = f'<path d="{MARKER}" fill="#FFFFFF"/>'
    if fill != "#FFFFFF":
        body += f'<path d="{MARKER_INSET}" fill="{fill}"/>'
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="21" viewBox="0 0 16 21">'
            f'{body}</svg>\n')


for name, fill in {"black": "#000000", "mid": "#828282", "white": "#FFFFFF"}.items():
    write(os.path.join(ROOT, "icons", f"ic_holvik_level_{name}_handle.svg"), level_handle(fill))
