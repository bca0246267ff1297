// Price reviews: prices pushed by the integration wait here for the
// operator, who approves all or some of them (they become pending changes
// of the catalogue) or rejects them.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/store/store_ops.h"
#include "server/catalogue_lookup.h"
#include "server/integration_data.h"

namespace lumaro::server {

// The `PriceReview` the program reads; products that left the catalogue are left out.
boost::json::object priceReviewJson(const PendingReview& review, const CatalogueLookup& catalogue);

// The review with `pushed` added: a product pushed again keeps its place with the later price.
PendingReview extendReview(std::optional<PendingReview> pending, const std::vector<PushedPrice>& pushed,
                           const std::string& newReviewId);

// The operations that make the approved prices pending changes: `price` the
// new one, `priceOriginal` the current one, `priceChangedAt` now. `selected`
// none approves everything; a product whose price is already the new one is skipped.
std::vector<store::StoreOp> approvalOps(const PendingReview& review, const CatalogueLookup& catalogue,
                                        const std::optional<std::vector<std::string>>& selected,
                                        const std::string& now);

}  // namespace lumaro::server
