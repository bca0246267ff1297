// What assistive technology may read of a password field: its name, its
// state and one mask character per typed character, never the text itself.
// Qt Quick 6.4 hands the clear text of a TextInput in a password echo mode to
// any accessibility client (as its value and through its text interface);
// the form installed here replaces Qt's own for every text input, and shows
// the text itself only while the field shows it on screen.
#pragma once

namespace lumaro::app::views {

// Installs that form for every TextInput (and TextField). Called once, after
// the application object exists and before any QML is loaded: a field's
// interface is made with the field and kept.
void installPasswordAccessibility();

}  // namespace lumaro::app::views
