#pragma once
// Parts of Qt's AT-SPI bridge (Linux) that Qt does not publish. This file is
// the only place that knows them; they were read from the Qt version below,
// and the code that reaches them is built for that Qt minor version only.
//
// Why: this Qt's bridge asks the desktop once, as the program starts, whether
// assistive technologies are on, and never again (its source says Qt's D-Bus
// module cannot follow the property yet). A screen reader started after the
// window would find no program at all. The desktop's accessibility service
// announces the switch with a PropertiesChanged signal; on it, the bridge is
// asked to look again, which connects it to the accessibility bus, turns
// QAccessible active, and so readies the panes through their activation
// observer. Turning the switch off makes the bridge inactive again.

// The Qt version whose bridge the names were read from.
inline constexpr char kQtAccessibilityBridgeCheckedAgainst[] = "6.4.2";

// Makes the bridge follow the desktop's accessibility switch from now on.
// Returns false, changing nothing, where there is no such bridge: another
// platform (offscreen, Windows), no session bus, or another Qt version.
bool followAccessibilitySwitch();

// Makes a change of description reach assistive technologies with its text.
// This bridge sends one with a reference to the object where the text
// belongs, which Orca 43 cannot speak (it logs "bad content sent to
// speak()"), so a description changed for the control that has the focus went
// unheard. From now on such a change is sent in the form the bridge sends a
// change of name; every other event goes to the bridge as before. Returns
// false, changing nothing, where there is no such bridge.
bool sendDescriptionsWithText();
