#!/usr/bin/env python3
"""Writes the program's SVG icons into src/resources/icons and src/resources/theme-icons.

Each icon is a small drawing in `currentColor` style; the sized interface icons get one fixed
colour, the theme icons one file per colour set. Run after changing a drawing or a colour:
    scripts/make-icons.py
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent / "src" / "resources"

WHITE = "#FFFFFF"
ACCENT = "#CEF53A"
RED = "#E5484D"

# Theme colour sets: the style sheet picks one by folder name.
THEME_SETS = {
    "white": "#FFFFFF",
    "primary": "#CEF53A",
    "disabled": "#6E6E6E",
    "gray100": "#C8C8C8",
}


def svg(size, body, w=None, h=None):
    w = w or size
    h = h or size
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f"{body}</svg>\n")


def stroke(c, width=1.5):
    return f'fill="none" stroke="{c}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"'


def speaker(c, waves):
    body = f'<path d="M3 8h3l4-4v12l-4-4H3z" fill="{c}"/>'
    if waves >= 1:
        body += f'<path d="M13 8a3 3 0 0 1 0 4" {stroke(c)}/>'
    if waves >= 2:
        body += f'<path d="M15 6a6 6 0 0 1 0 8" {stroke(c)}/>'
    return svg(20, body)


def crosshair(c):
    return svg(20, f'<circle cx="10" cy="10" r="6" {stroke(c)}/>'
                   f'<path d="M10 1v5M10 14v5M1 10h5M14 10h5" {stroke(c)}/><circle cx="10" cy="10" r="1" fill="{c}"/>')


# Sized interface icons, one colour each (file name without prefix and suffix).
ICONS = {
    "adjust_20": lambda: svg(20, f'<path d="M4 3v14M10 3v14M16 3v14" {stroke(WHITE)}/>'
                                 f'<circle cx="4" cy="7" r="2" fill="{WHITE}"/><circle cx="10" cy="13" r="2" fill="{WHITE}"/>'
                                 f'<circle cx="16" cy="9" r="2" fill="{WHITE}"/>'),
    "analyse_20": lambda: svg(20, f'<circle cx="8.5" cy="8.5" r="5.5" {stroke(WHITE)}/><path d="M12.5 12.5L18 18" {stroke(WHITE, 2)}/>'),
    "annotate_20": lambda: svg(20, f'<rect x="2.5" y="3.5" width="15" height="11" rx="2" {stroke(WHITE)}/>'
                                   f'<path d="M6 17.5l3-3M6 7.5h8M6 10.5h5" {stroke(WHITE)}/>'),
    "caret_down_8": lambda: svg(8, f'<path d="M1 2.5h6L4 6.5z" fill="{WHITE}"/>'),
    "caret_right_8": lambda: svg(8, f'<path d="M2.5 1v6L6.5 4z" fill="{WHITE}"/>'),
    "clock_16": lambda: svg(16, f'<circle cx="8" cy="8" r="6.5" {stroke(WHITE)}/><path d="M8 4v4l3 2" {stroke(WHITE)}/>'),
    "close_8": lambda: svg(8, f'<path d="M1 1l6 6M7 1L1 7" {stroke(WHITE, 1.2)}/>'),
    "crosshair_red_20": lambda: crosshair(RED),
    "crosshair_white_20": lambda: crosshair(WHITE),
    "edit_20": lambda: svg(20, f'<path d="M13.5 3.5l3 3L7 16l-4 1 1-4z" {stroke(WHITE)}/>'),
    "fast_backward_16": lambda: svg(16, f'<path d="M8 3v10L2 8zM14 3v10L8 8z" fill="{WHITE}"/>'),
    "fast_forward_16": lambda: svg(16, f'<path d="M2 3v10l6-5zM8 3v10l6-5z" fill="{WHITE}"/>'),
    "frame_backward_16": lambda: svg(16, f'<path d="M3 3v10" {stroke(WHITE, 2)}/><path d="M13 3v10L5 8z" fill="{WHITE}"/>'),
    "frame_forward_16": lambda: svg(16, f'<path d="M13 3v10" {stroke(WHITE, 2)}/><path d="M3 3v10l8-5z" fill="{WHITE}"/>'),
    "pause_24": lambda: svg(24, f'<rect x="6" y="4" width="4" height="16" rx="1" fill="{WHITE}"/>'
                                f'<rect x="14" y="4" width="4" height="16" rx="1" fill="{WHITE}"/>'),
    "play_colored_28": lambda: svg(28, f'<circle cx="14" cy="14" r="13" fill="{ACCENT}"/><path d="M11 8v12l9-6z" fill="#222222"/>'),
    "process_20": lambda: svg(20, f'<circle cx="10" cy="10" r="3" {stroke(WHITE)}/>'
                                  f'<path d="M10 1.5v3M10 15.5v3M1.5 10h3M15.5 10h3M4 4l2 2M14 14l2 2M4 16l2-2M14 6l2-2" {stroke(WHITE)}/>'),
    "render_20": lambda: svg(20, f'<rect x="2.5" y="4.5" width="15" height="11" rx="1.5" {stroke(WHITE)}/>'
                                 f'<path d="M8 7.5v5l4.5-2.5z" fill="{WHITE}"/>'),
    "speaker_0_20": lambda: speaker(WHITE, 0),
    "speaker_1_20": lambda: speaker(WHITE, 1),
    "speaker_2_20": lambda: speaker(WHITE, 2),
    "speaker_mute_20": lambda: svg(20, f'<path d="M3 8h3l4-4v12l-4-4H3z" fill="{WHITE}"/><path d="M13 8l4 4M17 8l-4 4" {stroke(WHITE)}/>'),
}

# Theme icons, drawn once per colour set.
THEME = {
    "checklist.svg": lambda c: svg(16, f'<path d="M3 8.5l3.5 3.5L13 4.5" {stroke(c, 2)}/>'),
    "checklist_menu.svg": lambda c: svg(12, f'<path d="M2 6.5l2.5 2.5L10 3" {stroke(c, 1.5)}/>'),
    "csd_close.svg": lambda c: svg(10, f'<path d="M1 1l8 8M9 1L1 9" {stroke(c, 1)}/>'),
    "csd_maximize.svg": lambda c: svg(10, f'<rect x="0.5" y="0.5" width="9" height="9" {stroke(c, 1)}/>'),
    "csd_minimize.svg": lambda c: svg(10, f'<rect x="0.5" y="2.5" width="7" height="7" {stroke(c, 1)}/>'
                                          f'<path d="M2.5 0.5h7v7" {stroke(c, 1)}/>'),
    "csd_reduce.svg": lambda c: svg(10, f'<path d="M0.5 5h9" {stroke(c, 1)}/>'),
    "lock.svg": lambda c: svg(16, f'<rect x="3" y="7" width="10" height="7" rx="1.5" fill="{c}"/>'
                                  f'<path d="M5 7V5a3 3 0 0 1 6 0v2" {stroke(c)}/>'),
    "unlock.svg": lambda c: svg(16, f'<rect x="3" y="7" width="10" height="7" rx="1.5" fill="{c}"/>'
                                    f'<path d="M5 7V5a3 3 0 0 1 5.8-1" {stroke(c)}/>'),
    "sizegrip.svg": lambda c: svg(16, "".join(f'<circle cx="{x}" cy="{y}" r="1" fill="{c}"/>'
                                              for x, y in [(13, 5), (13, 9), (9, 9), (13, 13), (9, 13), (5, 13)])),
    "slider.svg": lambda c: svg(16, f'<circle cx="8" cy="8" r="7" fill="{c}"/>'),
    "caret-open.svg": lambda c: svg(10, f'<path d="M1.5 3.5h7L5 7.5z" fill="{c}"/>'),
    "flip_ar.svg": lambda c: svg(18, f'<path d="M4 6h10l-3-3M14 12H4l3 3" {stroke(c)}/>'),
    "ic_holvik_spinbox_left_arrow.svg": lambda c: svg(8, f'<path d="M5.5 1.5L3 4l2.5 2.5" {stroke(c, 1.2)}/>'),
    "ic_holvik_spinbox_right_arrow.svg": lambda c: svg(8, f'<path d="M2.5 1.5L5 4 2.5 6.5" {stroke(c, 1.2)}/>'),
    "ic_holvik_plus_16_regular.svg": lambda c: svg(16, f'<path d="M8 2.5v11M2.5 8h11" {stroke(c)}/>'),
    "ic_holvik_trash_16_regular.svg": lambda c: svg(16, f'<path d="M2.5 4h11M6 4V2.5h4V4M4 4l.8 9.5h6.4L12 4M6.5 6.5v4.5M9.5 6.5v4.5" {stroke(c, 1.2)}/>'),
    "ic_holvik_edit_20_regular.svg": lambda c: svg(20, f'<path d="M13.5 3.5l3 3L7 16l-4 1 1-4z" {stroke(c)}/>'),
}


def main():
    icons = ROOT / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    for name, draw in ICONS.items():
        (icons / f"ic_holvik_{name}_regular.svg").write_text(draw())
    for colour_set, colour in THEME_SETS.items():
        folder = ROOT / "theme-icons" / colour_set
        folder.mkdir(parents=True, exist_ok=True)
        for name, draw in THEME.items():
            (folder / name).write_text(draw(colour))


if __name__ == "__main__":
    main()
