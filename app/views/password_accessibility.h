// What assistive technology may read of a password field: its name, its
// state and one mask character per typed character, never the text itself.
// Qt Quick 6.4 hands the clear text of a TextInput in a password echo mode to
// any accessibility client (as its value and through its text interface);
// this form of the field replaces Qt's own.
#pragma once

namespace lumaro::app::views {

// Makes every TextInput (and TextField) that is in a password echo mode when
// assistive technology first asks for it use the masked form. Called once,
// after the application object exists and before the window is shown.
void installPasswordAccessibility();

}  // namespace lumaro::app::views
