// Image storage. The service is its own object storage: POST /api/media/presign
// hands out a signed, expiring upload URL (PUT /objects/{id}?…) and the public
// URL the image will have (GET /objects/{id}); POST /api/media/local takes the
// image as Base64 instead, for clients whose presign was refused (the service
// runs without object storage). Only JPEG images up to 400 KiB are kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_server.h"
#include "server/service_context.h"

namespace lumaro::server {

inline constexpr std::size_t MAX_IMAGE_BYTES = 400 * 1024;
inline constexpr std::int64_t UPLOAD_URL_LIFETIME_MS = 15 * 60 * 1000;

class MediaStorage {
 public:
  // `objectStorage` false: presign answers 503, the local upload still works.
  MediaStorage(ServiceContext& context, const std::string& secretKey, bool objectStorage);

  // The address clients reach the service at, without a trailing slash.
  void setPublicUrl(std::string url) { publicUrl_ = std::move(url); }

  // /api/media/{presign|local} for a signed-in user.
  HttpReply routeApi(const HttpRequest& request, const std::string& userId, const std::vector<std::string>& rest);
  // /objects/{id}: the signed PUT and the public GET.
  HttpReply routeObjects(const HttpRequest& request, const std::vector<std::string>& rest);

 private:
  HttpReply presign(const HttpRequest& request, const std::string& userId);
  HttpReply uploadLocal(const HttpRequest& request, const std::string& userId);
  HttpReply put(const HttpRequest& request, const std::string& objectId);
  HttpReply get(const std::string& objectId);
  std::string signature(const std::string& objectId, std::int64_t length, std::int64_t expires) const;
  std::string objectUrl(const std::string& objectId) const;
  void store(const std::string& objectId, const std::string& userId, std::string_view bytes);

  ServiceContext& context_;
  std::string signingKey_;
  bool objectStorage_;
  std::string publicUrl_;
};

}  // namespace lumaro::server
