// Text between the core (UTF-8 std::string) and Qt (QString): the one pair of
// conversions the program uses.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace lumaro::app {

inline QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString& text) { return text.toStdString(); }

}  // namespace lumaro::app
