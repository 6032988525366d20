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
