#pragma once
// The function menu panel and its sub-menu panel as screen readers see them (AT-SPI, through Qt's
// accessibility): each is a popup menu whose painted rows are children of their own, menu items
// named by their labels in the face shown, the row under the pointer or the keys focused, a
// category row marked as opening a sub-menu, and a press action that does what a release on the
// row does. A move of the panel's row is announced as the focus moving to it.
namespace rivelo {

class RowsPanel;

// The function menu panel's name for screen readers (the sub-menu takes its category's label).
inline constexpr const char* kAccessFunctionMenu = "功能菜单";

// Installs Qt's accessibility factory for both panels, once.
void installPanelAccess();
// The panel's row under the pointer or the keys changed: screen readers are told.
void announceRow(RowsPanel& panel);

} // namespace rivelo
