// Address suggestions and details for the store's address field.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

#include "app/service/api_client.h"
#include "core/protocol/wire_records.h"

namespace lumaro::app::service {

// A random version-4 UUID: made when the address field is created and
// replaced after each picked suggestion's details were fetched.
QString newPlacesSessionToken();

QCoro::Task<std::vector<protocol::PlaceSuggestion>> apiPlacesAutocomplete(ApiClient& api, QString query,
                                                                          QString sessionToken);
QCoro::Task<protocol::PlaceDetails> apiPlaceDetails(ApiClient& api, QString placeId, QString sessionToken);

}  // namespace lumaro::app::service
