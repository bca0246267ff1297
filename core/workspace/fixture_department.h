// Assigning a plan fixture to a department from the zone panel's form: the
// department typed or chosen, an icon that follows the department unless the
// user picked one, and the fixture's kind and side.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/plan/store_plan.h"
#include "core/store/snapshot.h"

namespace lumaro::workspace {

inline constexpr std::string_view NEW_DEPARTMENT_ICON = "📦";
inline constexpr std::string_view NO_DEPARTMENT_ICON = "📍";

struct FixtureDepartmentForm {
  std::string department;  // a department's id, or text as typed
  std::string icon;
  bool iconAutomatic = true;
  std::string fixture;  // the fixture kind ("scaffale", "frigo1", …)
  std::string side;     // "normal" or "invert"

  friend bool operator==(const FixtureDepartmentForm&, const FixtureDepartmentForm&) = default;
};

// The department whose id equals the text, or whose trimmed label equals the
// trimmed text ignoring case; nullptr when none does.
const lumaro::store::Reparto* matchDepartment(std::string_view text, std::span<const lumaro::store::Reparto> repartos);

// The form after typing or choosing `text`: a matching department gives its id
// and icon (or "📍"), automatic; other text is kept as typed, and an empty or
// automatic icon becomes "📦" (text) or "📍" (no text), automatic.
FixtureDepartmentForm typeDepartment(FixtureDepartmentForm form, std::string_view text,
                                     std::span<const lumaro::store::Reparto> repartos);

// An icon chosen by hand stops following the department.
FixtureDepartmentForm chooseIcon(FixtureDepartmentForm form, std::string_view icon);

// The icon the user picked: a non-blank icon that is not automatic.
std::optional<std::string> chosenIcon(const FixtureDepartmentForm& form);

// What saving needs before the fixture can be written: the department the
// text names, or the label of the one to create ("📦" when no icon was chosen).
struct DepartmentToSave {
  const lumaro::store::Reparto* existing = nullptr;
  std::optional<std::string> createLabel;
  std::string createIcon;
};
DepartmentToSave departmentToSave(const FixtureDepartmentForm& form,
                                  std::span<const lumaro::store::Reparto> repartos);

// The fixture written for the department found or created (none: no
// department): its id, label (else the fixture's id), icon (the chosen one,
// else the department's, else "📍"), kind and side. `iconUpdate` is set when
// the department's own icon must first become the fixture's.
struct FixtureAssignment {
  plan::Gondola fixture;
  std::optional<std::string> iconUpdate;
};
FixtureAssignment assignFixture(const plan::Gondola& fixture, const FixtureDepartmentForm& form,
                                const lumaro::store::Reparto* department);

// The plan's fixture of that id; nullptr when it has none.
const plan::Gondola* findFixture(const plan::StorePlan& plan, std::string_view fixtureId);

// The plan with the fixture of that id replaced; unchanged when it has none.
plan::StorePlan withFixture(const plan::StorePlan& plan, const plan::Gondola& fixture);

}  // namespace lumaro::workspace
