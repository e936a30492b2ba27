#pragma once
// The main window as screen readers see it (AT-SPI, through Qt's accessibility): the window is
// painted, with no widget for its areas, so each area a click uses on the page shown is a child
// of its own, with its role, its name in the face shown, its state (checked, focused), its
// rectangle on the screen and a press action that presses it as a click does. The keyboard's
// area is the focused child, and its moves are announced.
namespace rivelo {

class MainWindow;

// Installs Qt's accessibility factory for the main window, once.
void installMainWindowAccess();
// The keyboard moved to another area, or the page changed: screen readers are told.
void announceKeyFocus(MainWindow& window);
// The window was painted: the areas whose checked state or value changed since the last paint are
// announced, whatever changed them.
void announceChanges(MainWindow& window);

} // namespace rivelo
