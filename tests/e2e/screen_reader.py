"""What a screen reader finds in the real program through AT-SPI (pyatspi), for screen_reader.sh.

Usage: screen_reader.py FACE PRESS ORIGIN
  FACE   zh or en: the names looked for
  PRESS  the name of the button whose press action is done last ("" none)
  ORIGIN "x y": the window's top-left corner on the screen, as the X server has it
Between the two, as a screen reader user would:
- profile 2 is applied by another program on the session bus (gdbus): the reader hears
  profile 2 become checked;
- button 5's field is pressed: the function menu appears as a popup menu of ten rows, its
  shortcut category's row is pressed, the sub-menu named after it appears, and its first row
  (copy) is pressed: the reader hears the field's function change.
Prints one line per check that failed and ends with status 1 then; 0 when all were found.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

NAMES = {
    "zh": {
        "tabs": ["按键设置", "宏编辑", "灯光设置"],
        "profile": "配置 {}",
        "field": "按键{}",
        "level": "档位 {}",
        "buttons": ["保存", "应用", "取消"],
        "menu": "功能菜单",
        "shortcuts": "快捷键",
        "copy": "复制",
    },
    "en": {
        "tabs": ["Buttons", "Macros", "Lighting"],
        "profile": "Profile {}",
        "field": "Btn {}",
        "level": "Level {}",
        "buttons": ["Save", "Apply", "Cancel"],
        "menu": "Function menu",
        "shortcuts": "Shortcuts",
        "copy": "Copy",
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


class Heard:
    """The events the reader hears from the program, pumped from GLib's main loop: each kept as
    (type, the name of its source, detail1), read when it arrives."""

    def __init__(self):
        self.events = []
        for kind in ("object:state-changed:checked", "object:property-change:accessible-name",
                     "object:property-change:accessible-value", "object:value-changed",
                     "object:selection-changed", "object:state-changed:focused", "focus:"):
            pyatspi.Registry.registerEventListener(self.keep, kind)
        # The program learns of the listeners through the registry's signals.
        self.wait(time.monotonic() + 1, lambda e: False)

    def keep(self, event):
        try:
            name = event.source.name if event.source is not None else ""
        except Exception:  # the object may be gone
            name = ""
        self.events.append((str(event.type), name, event.detail1))

    def wait(self, deadline, found):
        """Pumps events until found((type, name, detail1)) holds for one (returned) or the
        deadline."""
        while True:
            while GLib.MainContext.default().iteration(False):
                pass
            for event in self.events:
                if found(event):
                    return event
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.05)

    def said(self):
        """What was heard last, for a failure's message."""
        return ", ".join(f"{t}({n!r},{d})" for t, n, d in self.events[-12:])


def popup(name, deadline):
    """The program's showing popup menu of that name, waited for."""
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name not in ("org.rivelo.Rivelo", "rivelo"):
                continue
            for window in app:
                if (window is not None and window.getRole() == pyatspi.ROLE_POPUP_MENU
                        and window.name == name
                        and window.getState().contains(pyatspi.STATE_SHOWING)):
                    return window
        time.sleep(0.1)
    return None


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    if "press" not in names:
        return f"\"{accessible.name}\" has no press action ({names})"
    action.doAction(names.index("press"))
    return None


def menu_tour(names, found, heard):
    """Profile 2 from the bus, then button 5 given copy through the menus; the failures."""
    failed = []
    profile2 = found.get((pyatspi.ROLE_RADIO_BUTTON, names["profile"].format(2)))
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.rivelo.Rivelo1", "--object-path",
                    "/org/rivelo/Rivelo1", "--method", "org.rivelo.Rivelo1.ApplyProfile", "2"],
                   check=True, stdout=subprocess.DEVNULL, timeout=30)
    profile2_name = names["profile"].format(2)
    if heard.wait(time.monotonic() + 15, lambda e: e == (
            "object:state-changed:checked", profile2_name, 1)) is None:
        failed.append(f"profile 2 applied on the bus: no checked state heard ({heard.said()})")
    if profile2 is None or not profile2.getState().contains(pyatspi.STATE_CHECKED):
        failed.append("profile 2 applied on the bus is not checked")
    field = found.get((pyatspi.ROLE_COMBO_BOX, names["field"].format(5)))
    if field is None:
        return failed + ["no field of button 5"]
    problem = press(field)
    if problem:
        return failed + [problem]
    menu = popup(names["menu"], time.monotonic() + 15)
    if menu is None:
        return failed + [f"no popup menu \"{names['menu']}\" after pressing button 5's field"]
    rows = [menu.getChildAtIndex(i) for i in range(menu.childCount)]
    if len(rows) != 10 or any(r is None or r.getRole() != pyatspi.ROLE_MENU_ITEM for r in rows):
        return failed + [f"the function menu's rows: {[(r.getRoleName(), r.name) for r in rows]}"]
    if rows[9].name != names["shortcuts"]:
        failed.append(f"the function menu's last row is \"{rows[9].name}\"")
    problem = press(rows[9])
    if problem:
        return failed + [problem]
    sub = popup(names["shortcuts"], time.monotonic() + 15)
    if sub is None or sub.childCount < 1:
        return failed + [f"no sub-menu \"{names['shortcuts']}\" with rows"]
    first = sub.getChildAtIndex(0)
    if first.name != names["copy"]:
        failed.append(f"the shortcuts' first row is \"{first.name}\"")
    problem = press(first)
    if problem:
        return failed + [problem]
    field_name = names["field"].format(5)
    if heard.wait(time.monotonic() + 15, lambda e: e[1] == field_name and e[0] in (
            "object:property-change:accessible-name", "object:selection-changed")) is None:
        failed.append(f"button 5 given copy: its change was not heard ({heard.said()})")
    return failed


def placed(window, children, origin):
    """The window's extents start where the X server has it, and hold every area; the failures."""
    x, y, w, h = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    failed = []
    if f"{x} {y}" != origin:
        failed.append(f"the window's extents start at {x} {y}, the window at {origin}")
    for c in children:
        cx, cy, cw, ch = c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if cx < x or cy < y or cx + cw > x + w or cy + ch > y + h:
            failed.append(f"\"{c.name}\" at {cx},{cy} {cw}x{ch} is outside the window "
                          f"{x},{y} {w}x{h}")
    return failed

def role_name(role):
    """A role as the tests name it (the AT-SPI 2.46 name, whatever the library's own)."""
    return {
        pyatspi.ROLE_PAGE_TAB: "page tab",
        pyatspi.ROLE_RADIO_BUTTON: "radio button",
        pyatspi.ROLE_COMBO_BOX: "combo box",
        pyatspi.ROLE_PUSH_BUTTON: "push button",
    }.get(role, str(role))


def main():
    face, press_last, origin = sys.argv[1], sys.argv[2], sys.argv[3]
    names = NAMES[face]
    heard = Heard()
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
    failed += placed(window, children, origin)
    failed += menu_tour(names, found, heard)
    for line in failed:
        print(line)
    if press_last:
        button = found.get((pyatspi.ROLE_PUSH_BUTTON, press_last))
        if button is None:
            print(f"no button \"{press_last}\" to press")
            return 1
        problem = press(button)
        if problem:
            print(problem)
            return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
