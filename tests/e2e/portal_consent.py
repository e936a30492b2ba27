"""The desktop portal's consent dialog as the keyboard walks it, through the accessibility bus
(pyatspi), for gnome_portal.sh, which presses Tab and Space there as a person would (a click or the
toolkit's own press action does nothing on a button that is not sensitive yet).

Usage: portal_consent.py SECONDS
Prints, once the dialog is there (within SECONDS), what has the keyboard focus in it:
  interaction checked|unchecked   the "Allow remote interaction" switch
  accept sensitive|insensitive    the accepting button ("Share")
  cancel                          the refusing button ("Cancel")
  other                           anything else
Status 0 when the dialog was found, 1 otherwise.
"""
import sys
import time

import pyatspi

# The words xdg-desktop-portal-gnome uses (the test runs it in English); a button's name may
# carry its mnemonic ("_Share Share").
ACCEPT = ("Share", "Allow", "Accept")
CANCEL = ("Cancel", "Deny")
INTERACTION = "Allow remote interaction"


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:  # gone meanwhile
            continue
        yield from walk(child, depth + 1)


def focused(app):
    for n in walk(app):
        states = n.getState()
        if not states.contains(pyatspi.STATE_FOCUSED):
            continue
        role = n.getRole()
        if role in (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON) and INTERACTION in (
            n.name or ""
        ):
            return "interaction " + (
                "checked" if states.contains(pyatspi.STATE_CHECKED) else "unchecked"
            )
        words = (n.name or "").replace("_", "").split()
        if role == pyatspi.ROLE_PUSH_BUTTON and any(w in ACCEPT for w in words):
            return "accept " + (
                "sensitive" if states.contains(pyatspi.STATE_SENSITIVE) else "insensitive"
            )
        if role == pyatspi.ROLE_PUSH_BUTTON and any(w in CANCEL for w in words):
            return "cancel"
        return "other"
    return "other"


def main():
    deadline = time.monotonic() + float(sys.argv[1])
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and "portal" in (app.name or "") and app.childCount > 0:
                    print(focused(app))
                    return 0
            except Exception:  # the dialog went away while it was looked at
                continue
        time.sleep(0.2)
    return 1


sys.exit(main())
