// The window's layouts by width: up to 767 pixels wide the phone layout
// (the open store fills the window, the Hub's panels stack), above it the
// desktop one.
#pragma once

namespace lumaro::app::views {

inline constexpr double PHONE_LAYOUT_MAX_WIDTH = 767;

// A width not yet known (0) is not a phone.
constexpr bool isPhoneLayout(double windowWidth) {
  return windowWidth > 0 && windowWidth <= PHONE_LAYOUT_MAX_WIDTH;
}

}  // namespace lumaro::app::views
