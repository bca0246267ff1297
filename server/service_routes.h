// The service's answers to HTTP requests.
#pragma once

#include "server/http_server.h"

namespace lumaro::server {

HttpResponse handleServiceRequest(const HttpRequest& request);

}  // namespace lumaro::server
