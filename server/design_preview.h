// Previews of label designs: a PNG at the tag type's size (from the store's
// device profile) that sketches the design's layout — name lines, the price
// in large digits, a promo band or a barcode — in the tag's colours.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/store/snapshot.h"

namespace lumaro::server {

struct PreviewSpec {
  int width = 384;
  int height = 184;
  std::string layoutKey;
  std::string colorMode = "bwry";
};

// The design's spec in the snapshot; none when the store has no design with the id.
std::optional<PreviewSpec> previewSpec(const store::StoreSnapshot& snapshot, std::string_view designId);

std::string renderDesignPreview(const PreviewSpec& spec);

}  // namespace lumaro::server
