"""What a screen reader finds in the real program through AT-SPI (pyatspi), for screen_reader.sh.

Usage: screen_reader.py FACE PRESS
  FACE   zh or en: the names looked for
  PRESS  the name of the button whose press action is then done ("" none)
Prints one line per check that failed and ends with status 1 then; 0 when all were found.
"""
import sys
import time

import pyatspi

NAMES = {
    "zh": {
        "tabs": ["按键设置", "宏编辑", "灯光设置"],
        "profile": "配置 {}",
        "field": "按键{}",
        "level": "档位 {}",
        "buttons": ["保存", "应用", "取消"],
    },
    "en": {
        "tabs": ["Buttons", "Macros", "Lighting"],
        "profile": "Profile {}",
        "field": "Btn {}",
        "level": "Level {}",
        "buttons": ["Save", "Apply", "Cancel"],
    },
}


def program_window(deadline):
    """The program's window on the accessibility bus, waited for."""
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.name not in ("org.rivelo.Rivelo", "rivelo"):
                continue
            for window in app:
                if window is not None and window.childCount > 10:
                    return window
        time.sleep(0.2)
    return None


def role_name(role):
    """A role as the tests name it (the AT-SPI 2.46 name, whatever the library's own)."""
    return {
        pyatspi.ROLE_PAGE_TAB: "page tab",
        pyatspi.ROLE_RADIO_BUTTON: "radio button",
        pyatspi.ROLE_COMBO_BOX: "combo box",
        pyatspi.ROLE_PUSH_BUTTON: "push button",
    }.get(role, str(role))


def main():
    face, press = sys.argv[1], sys.argv[2]
    names = NAMES[face]
    window = program_window(time.monotonic() + 30)
    if window is None:
        print("no window of the program with its areas on the accessibility bus")
        return 1
    children = [window.getChildAtIndex(i) for i in range(window.childCount)]
    # By the role itself: its name is the library's (AT-SPI 2.46 says "push button", later ones
    # "button").
    found = {(c.getRole(), c.name): c for c in children if c is not None}
    wanted = [(pyatspi.ROLE_PAGE_TAB, t) for t in names["tabs"]]
    wanted += [(pyatspi.ROLE_RADIO_BUTTON, names["profile"].format(p)) for p in range(1, 6)]
    wanted += [(pyatspi.ROLE_COMBO_BOX, names["field"].format(b)) for b in range(1, 8)]
    wanted += [(pyatspi.ROLE_RADIO_BUTTON, names["level"].format(level)) for level in range(1, 5)]
    wanted += [(pyatspi.ROLE_PUSH_BUTTON, b) for b in names["buttons"]]
    missing = [(role, name) for role, name in wanted if (role, name) not in found]
    failed = [f"not found: {role_name(role)} \"{name}\"" for role, name in missing]
    for line in failed:
        print(line)
    if press:
        button = found.get((pyatspi.ROLE_PUSH_BUTTON, press))
        if button is None:
            print(f"no button \"{press}\" to press")
            return 1
        action = button.queryAction()
        if action.nActions < 1 or action.getName(0).lower() != "press":
            print(f"\"{press}\" has no press action ({[action.getName(i) for i in range(action.nActions)]})")
            return 1
        action.doAction(0)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
