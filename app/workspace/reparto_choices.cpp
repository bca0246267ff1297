/*
 * Turns the core's department options into picker options, sorts them with the Italian collator
 * and, for WithIcon, then puts each department's icon before its label.
 */
#include "app/workspace/reparto_choices.h"

#include <QCollator>
#include <algorithm>

#include "app/service/text_conversion.h"
#include "core/store/price.h"
#include "core/workspace/product_list.h"

namespace lumaro::app::workspace {

std::vector<views::Option> repartoChoices(const lumaro::store::StoreSnapshot& snapshot, RepartoLabels labels) {
  std::vector<views::Option> options;
  for (const auto& option : lumaro::workspace::repartoOptions(snapshot)) {
    options.push_back({toQString(option.value), toQString(option.label), {}});
  }
  // Sorted by the label itself, whatever is shown before it.
  QCollator italian{QLocale(QLocale::Italian, QLocale::Italy)};
  // A stable sort keeps the core's order for labels that collate as equal. It must come before the
  // icons are added, or the list would be ordered by icon.
  std::stable_sort(options.begin(), options.end(),
                   [&](const views::Option& a, const views::Option& b) { return italian.compare(a.label, b.label) < 0; });
  if (labels == RepartoLabels::WithIcon) {
    for (auto& option : options) {
      std::string_view icon;
      if (snapshot.repartos) {
        for (const auto& reparto : *snapshot.repartos) {
          if (*reparto.id == option.value.toStdString()) icon = lumaro::store::trimWhitespace(*reparto.icon);
        }
      }
      // An icon that is empty once trimmed, or a department not found in the snapshot, gets the
      // default icon.
      option.label = toQString(icon.empty() ? lumaro::workspace::DEFAULT_REPARTO_ICON : icon) + ' ' + option.label;
    }
  }
  return options;
}

}  // namespace lumaro::app::workspace
