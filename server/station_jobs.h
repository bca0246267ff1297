// Station jobs: one write of a store's queue by its (simulated) Base Station.
// A job runs the phases assembling → warming → connecting → sending → saving,
// each `stepMs` long, computed from the clock whenever the job is looked at
// (and once more, by the scheduler, when it is due to end). When it ends the
// written products leave the queue with their price as the new original,
// failed ones stay, the starting account's label count grows, the revision
// bumps and an event goes out. Jobs live in memory: a restart forgets them.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/http_json.h"
#include "server/service_context.h"
#include "server/simulated_station.h"

namespace lumaro::server {

class StationJobs {
 public:
  StationJobs(ServiceContext& context, std::int64_t stepMs);

  // The new job's id, or why the store cannot start one.
  std::variant<std::string, Refusal> start(const std::string& storeId, const std::string& userId,
                                           std::string clientId);
  // The job's `StationJob` members; none when the store has no such job.
  std::optional<boost::json::object> job(const std::string& storeId, const std::string& jobId);
  // Ends a running job as "Annullato"; labels already written stay written.
  // False when the store has no such job.
  bool cancel(const std::string& storeId, const std::string& jobId);
  // Moves every job to where the clock says it is.
  void advanceAll();

 private:
  struct Job {
    std::string id;
    std::string storeId;
    std::string userId;
    std::string clientId;  // the program instance that started it
    std::int64_t startedAt = 0;
    std::vector<StationWrite> writes;
    std::size_t reported = 0;  // writes whose outcome the job shows so far
    bool ended = false;
    std::optional<std::string> error;
  };

  void advance(Job& job);
  void end(Job& job, std::optional<std::string> error);
  boost::json::object describe(const Job& job) const;

  ServiceContext& context_;
  std::int64_t stepMs_;
  std::map<std::string, Job> lastJobOf_;  // store id → its latest job
};

}  // namespace lumaro::server
