/*
 * Works out which department a fixture form names, which icon goes with it, and what gets written
 * to the plan. typeDepartment and chooseIcon update the form as the user acts, and iconAutomatic
 * records whether the icon may still follow the department. On saving, departmentToSave finds the
 * department or names the one to create, and assignFixture then builds the fixture that
 * withFixture puts into a copy of the plan.
 */
#include "core/workspace/fixture_department.h"

#include "core/store/case_fold.h"
#include "core/store/price.h"

namespace lumaro::workspace {

namespace {

using lumaro::store::Reparto;
using lumaro::store::trimWhitespace;

// A missing text and a blank one both come out empty, so callers need one test.
std::string trimmedText(const lumaro::store::OptionalText& text) {
  return text ? std::string(trimWhitespace(*text)) : std::string();
}

}  // namespace

// The pointer returned is into `repartos`, so it lasts no longer than that storage.
const Reparto* matchDepartment(std::string_view text, std::span<const Reparto> repartos) {
  const std::string_view wanted = trimWhitespace(text);
  for (const auto& reparto : repartos) {
    // Ids are tried across the whole list before any label. The text "bar" picks the department
    // with id "bar" even when an earlier one is labelled "Bar".
    if (reparto.id && std::string_view(*reparto.id) == text) return &reparto;
  }
  // Without this stop, blank text would match a department whose label is blank.
  if (wanted.empty()) return nullptr;
  for (const auto& reparto : repartos) {
    if (lumaro::store::equalsIgnoringCase(trimmedText(reparto.label), wanted)) return &reparto;
  }
  return nullptr;
}

FixtureDepartmentForm typeDepartment(FixtureDepartmentForm form, std::string_view text,
                                     std::span<const Reparto> repartos) {
  if (const auto* match = matchDepartment(text, repartos)) {
    form.department = match->id ? std::string(*match->id) : std::string();
    const std::string icon = trimmedText(match->icon);
    form.icon = icon.empty() ? std::string(NO_DEPARTMENT_ICON) : icon;
    form.iconAutomatic = true;
    return form;
  }
  form.department = std::string(text);
  // An icon picked by hand survives text that matches no department; a match above replaces it.
  if (form.iconAutomatic || trimWhitespace(form.icon).empty()) {
    form.icon = std::string(text.empty() ? NO_DEPARTMENT_ICON : NEW_DEPARTMENT_ICON);
    form.iconAutomatic = true;
  }
  return form;
}

FixtureDepartmentForm chooseIcon(FixtureDepartmentForm form, std::string_view icon) {
  form.icon = std::string(icon);
  form.iconAutomatic = false;
  return form;
}

std::optional<std::string> chosenIcon(const FixtureDepartmentForm& form) {
  const std::string_view icon = trimWhitespace(form.icon);
  if (form.iconAutomatic || icon.empty()) return std::nullopt;
  return std::string(icon);
}

DepartmentToSave departmentToSave(const FixtureDepartmentForm& form, std::span<const Reparto> repartos) {
  const std::string_view text = trimWhitespace(form.department);
  DepartmentToSave save;
  save.existing = matchDepartment(text, repartos);
  if (!save.existing && !text.empty()) {
    save.createLabel = std::string(text);
    save.createIcon = chosenIcon(form).value_or(std::string(NEW_DEPARTMENT_ICON));
  }
  return save;
}

FixtureAssignment assignFixture(const plan::Gondola& fixture, const FixtureDepartmentForm& form,
                                const Reparto* department) {
  FixtureAssignment result{fixture, std::nullopt};
  const std::string ownIcon = department ? trimmedText(department->icon) : std::string();
  std::string icon = chosenIcon(form).value_or(ownIcon);
  if (icon.empty()) icon = std::string(NO_DEPARTMENT_ICON);
  // With nothing chosen and a blank department icon, `icon` is "📍" and differs from the empty
  // `ownIcon`, so the department is updated too.
  if (department && icon != ownIcon) result.iconUpdate = icon;

  auto& written = result.fixture;
  const std::string id = department && department->id ? std::string(*department->id) : std::string();
  written.repartoId = id;
  const std::string label = department ? trimmedText(department->label) : std::string();
  written.label = !label.empty() ? label : fixture.id.value_or("");
  written.icon = icon;
  // An empty kind or side in the form keeps the fixture's own.
  if (!form.fixture.empty()) written.fixture = form.fixture;
  if (!form.side.empty()) written.side = form.side;
  return result;
}

const plan::Gondola* findFixture(const plan::StorePlan& plan, std::string_view fixtureId) {
  for (const auto& gondola : plan.gondolas) {
    if (gondola.id && *gondola.id == fixtureId) return &gondola;
  }
  return nullptr;
}

plan::StorePlan withFixture(const plan::StorePlan& plan, const plan::Gondola& fixture) {
  plan::StorePlan next = plan;
  for (auto& gondola : next.gondolas) {
    if (gondola.id == fixture.id) gondola = fixture;
  }
  return next;
}

}  // namespace lumaro::workspace
