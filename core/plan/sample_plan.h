// The built-in sample plan ("Marelo Market"): the plan of a new store and the
// replacement for plans seeded by early versions.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/plan/plan_geometry.h"
#include "core/plan/store_plan.h"

namespace lumaro::plan {

// The board the sample was drawn on, board units.
inline constexpr double FIGMA_W = 908;
inline constexpr double FIGMA_H = 465;
// Free border around the fitted board inside the reference plan, plan units.
inline constexpr double SAMPLE_PLAN_MARGIN = 36;
// Shortest fixture the sample gets, plan units.
inline constexpr double SAMPLE_MIN_FIXTURE_WIDTH = 48;

// One shelf rectangle of the board: top-left corner, size and, when drawn
// turned, its angle in degrees.
struct FigmaShelf {
  std::string_view id;  // "1:3"
  std::string_view name;
  double x;
  double y;
  double w;
  double h;
  std::optional<double> rotationDegrees;
};

inline constexpr std::array<FigmaShelf, 31> FIGMA_SHELVES{{
    {"1:3", "Biscotti-1", 126, 0, 356, 24, std::nullopt},
    {"1:8", "Dolci", 126, 0, 24, 321, std::nullopt},
    {"1:7", "Biscotti", 482, 23, 24, 103, std::nullopt},
    {"1:11", "Forno-2", 170, 79, 231, 24, std::nullopt},
    {"1:38", "Pulizia", 170, 106, 231, 24, std::nullopt},
    {"1:19", "Forno-3", 530, 102, 118, 24, std::nullopt},
    {"1:15", "Gondola-A1", 170, 174, 145, 24, std::nullopt},
    {"1:16", "Gondola-A2", 316, 174, 145, 24, std::nullopt},
    {"1:17", "Gondola-A3", 462, 174, 145, 24, std::nullopt},
    {"1:39", "Gondola-B1", 170, 201, 291, 24, std::nullopt},
    {"1:40", "Gondola-B2", 462, 201, 145, 24, std::nullopt},
    {"1:35", "Gondola-C1", 170, 267, 122, 24, std::nullopt},
    {"1:23", "Gondola-C2", 333, 267, 89, 24, std::nullopt},
    {"1:24", "Gondola-C3", 452, 267, 155, 24, std::nullopt},
    {"1:42", "Gondola-D2", 333, 294, 89, 24, std::nullopt},
    {"1:41", "Gondola-D3", 452, 294, 155, 24, std::nullopt},
    {"1:26", "Bancone", 715, 156, 24, 154, std::nullopt},
    {"1:31", "Alcolici-top", 715, 286, 189, 24, std::nullopt},
    {"1:34", "Entrata-L", 280, 360, 52, 24, std::nullopt},
    {"1:28", "Entrata-R1", 422, 360, 117, 24, std::nullopt},
    {"1:29", "Entrata-R2", 540, 360, 169, 24, std::nullopt},
    {"1:32", "Alcolici", 738, 360, 24, 104, std::nullopt},
    {"1:49", "Cassa-L", 241, 389, 91, 24, std::nullopt},
    {"1:50", "Cassa-R", 422, 389, 263, 24, std::nullopt},
    {"1:52", "Alcolici-inner", 709, 389, 24, 75, std::nullopt},
    {"1:43", "Angolo-L", 154, 380, 24, 59, std::nullopt},
    {"1:45", "Parete-L", 0, 389, 24, 74, std::nullopt},
    {"1:44", "Fronte-L", 24, 439, 154, 24, std::nullopt},
    {"1:51", "Fronte-R", 478, 440, 207, 24, std::nullopt},
    {"1:36", "Diagonale-L", 126.24, 320.73, 70.84, 87.08, 124.89},
    {"1:33", "Alcolici-diag", 728.86, 400.09, 176.92, 64.06, 76.64},
}};

// Board point → plan point, with the board fitted and centred in the
// reference plan inside the margin.
PlanPoint mapPoint(double x, double y);
// Board length → plan length.
double mapLen(double length);

// The fixture drawn for one board row; `index` is its place in the table.
Gondola shelfToGondola(const FigmaShelf& shelf, std::size_t index);

// A fresh copy of the sample plan.
StorePlan createSamplePlan();

}  // namespace lumaro::plan
