/*
 * Keeps a phone's notification schedule and plays the store's review flow. The schedule is read
 * once when the service is made, held in memory, and written back whole after each change;
 * delivery is not an event but a comparison of fire time with the wall clock whenever a status is
 * asked for. The review flow has two steps, each returning an object at once that a delayed
 * delivery completes: the info from a successful request must be passed to the launch.
 */
#include "platform/services/LocalDeviceServices.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/WallClock.h"

namespace platform {

LocalNotifications& LocalNotifications::Of(World& world) { return world.Service<LocalNotificationService>(); }
StoreReview& StoreReview::Of(World& world) { return world.Service<LocalStoreReview>(); }

namespace {
using Clock = std::chrono::system_clock;

// Drops fractions of a second, so a fire time of 12.9 s after the epoch is saved as 12 and comes
// back slightly earlier in the next run.
int64_t ToSeconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}
Clock::time_point FromSeconds(int64_t s) { return Clock::time_point(std::chrono::seconds(s)); }

const char* StatusName(NotificationStatus s) {
  switch (s) {
    case NotificationStatus::Scheduled: return "scheduled";
    case NotificationStatus::Delivered: return "delivered";
    default: return "unknown";
  }
}
}  // namespace

// Local notifications.

LocalNotificationService::LocalNotificationService(World& world) : StandIn(world, "notifications") { Read(); }

// An empty path means there is no data directory. Read and Write both take it as the sign to leave
// the disk alone.
std::filesystem::path LocalNotificationService::File() const {
  const auto& dir = world_.DataDirectory();
  return dir.empty() ? std::filesystem::path() : dir / "notifications.json";
}

NotificationStatus LocalNotificationService::StatusOf(const Scheduled& s) const {
  // The status is worked out on each call and not stored, so there is nothing to update when time
  // passes. A notification counts as delivered from the exact moment of its fire time.
  return s.notification.fireTime <= world_.Service<WallClock>().Now() ? NotificationStatus::Delivered
                                                                      : NotificationStatus::Scheduled;
}

NotificationChannel LocalNotificationService::GetChannel(const std::string& id) {
  // An unknown id gives back a default channel. RegisterChannel turns away empty ids, so an empty
  // id in the answer means that nothing was found.
  NotificationChannel found;
  for (const auto& c : channels_)
    if (c.id == id) found = c;
  Record("getChannel", {{"id", id}, {"found", !found.id.empty()}});
  return found;
}

void LocalNotificationService::RegisterChannel(const NotificationChannel& channel) {
  Record("registerChannel", {{"id", channel.id}, {"name", channel.name}, {"importance", channel.importance},
                             {"description", channel.description}});
  if (channel.id.empty()) return;
  // Registering a known id replaces the old channel, which keeps ids unique; the new one goes to
  // the end of the list.
  std::erase_if(channels_, [&](const NotificationChannel& c) { return c.id == channel.id; });
  channels_.push_back(channel);
  Write();
}

NotificationStatus LocalNotificationService::CheckScheduledNotificationStatus(int id) {
  NotificationStatus status = NotificationStatus::Unknown;
  for (const auto& s : scheduled_)
    if (s.id == id) status = StatusOf(s);
  Record("checkScheduledNotificationStatus", {{"id", id}, {"status", static_cast<int>(status)}, {"name", StatusName(status)}});
  return status;
}

int LocalNotificationService::SendNotification(const LocalNotification& notification, const std::string& channelId) {
  // The counter is saved with the schedule, so ids go on across runs and cancelled ones are not
  // handed out again: if this run gave out 1 and 2, the next one starts at 3.
  const int id = nextId_++;
  Record("sendNotification", {{"title", notification.title}, {"text", notification.text},
                              {"fireTime", WallClock::FormatIso(notification.fireTime)}, {"channel", channelId},
                              {"id", id}});
  // The channel id is stored as given, without checking that such a channel is registered.
  scheduled_.push_back({id, channelId, notification});
  Write();
  return id;
}

void LocalNotificationService::CancelNotification(int id) {
  Record("cancelNotification", {{"id", id}});
  const size_t before = scheduled_.size();
  // Only a notification still waiting can be cancelled. A delivered one stays in the list and
  // keeps answering Delivered.
  std::erase_if(scheduled_, [&](const Scheduled& s) { return s.id == id && StatusOf(s) == NotificationStatus::Scheduled; });
  // An unknown or already delivered id removes nothing, so the file is not rewritten.
  if (scheduled_.size() != before) Write();
}

void LocalNotificationService::Read() {
  const auto file = File();
  std::error_code ec;
  // A missing file is the normal first run and not an error. Passing ec keeps the check from
  // throwing.
  if (file.empty() || !std::filesystem::exists(file, ec)) return;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    const auto doc = nlohmann::json::parse(text.str());
    // Everything is first read into locals and moved to the members only once the whole document
    // has proved good. A missing key or wrong type halfway through throws, and the members keep
    // their initial values instead of a mix.
    int nextId = doc.at("nextId").get<int>();
    std::vector<NotificationChannel> channels;
    for (const auto& c : doc.at("channels"))
      channels.push_back({c.at("id").get<std::string>(), c.at("name").get<std::string>(), c.at("importance").get<int>(),
                          c.at("description").get<std::string>()});
    std::vector<Scheduled> scheduled;
    for (const auto& s : doc.at("notifications"))
      scheduled.push_back({s.at("id").get<int>(), s.at("channel").get<std::string>(),
                           {s.at("title").get<std::string>(), s.at("text").get<std::string>(),
                            FromSeconds(s.at("fireTime").get<int64_t>())}});
    nextId_ = nextId;
    channels_ = std::move(channels);
    scheduled_ = std::move(scheduled);
  } catch (const nlohmann::json::exception& e) {
    Log::Error("{}: cannot read the notification schedule: {}", file.string(), e.what());
  }
}

void LocalNotificationService::Write() const {
  const auto file = File();
  if (file.empty()) return;
  nlohmann::json doc = {{"nextId", nextId_}, {"channels", nlohmann::json::array()}, {"notifications", nlohmann::json::array()}};
  for (const auto& c : channels_)
    doc["channels"].push_back({{"id", c.id}, {"name", c.name}, {"importance", c.importance}, {"description", c.description}});
  for (const auto& s : scheduled_)
    doc["notifications"].push_back({{"id", s.id}, {"channel", s.channel}, {"title", s.notification.title},
                                    {"text", s.notification.text}, {"fireTime", ToSeconds(s.notification.fireTime)}});
  // Written beside and renamed over, so a killed run never leaves half a schedule.
  std::error_code ec;
  // The result is not checked here: if the directory can't be made, opening the temporary file
  // fails and is reported below.
  std::filesystem::create_directories(file.parent_path(), ec);
  const auto temporary = file.string() + ".tmp";
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // Titles and texts come from the caller. With the replace handler, bytes that are not valid
    // UTF-8 become replacement characters; the default handler would throw.
    out << doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (!out) {
      Log::Error("Cannot write the notification schedule {}: {}", temporary, std::strerror(errno));
      // Leaves before the rename, so the previous schedule file stays as it was. The change still
      // holds in memory.
      return;
    }
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) Log::Error("Cannot write the notification schedule {}: {}", file.string(), ec.message());
}

// Store review.

std::shared_ptr<ReviewFlowRequest> LocalStoreReview::RequestReviewFlow() {
  Record("requestReviewFlow");
  auto request = std::make_shared<ReviewFlowRequest>();
  const ReviewBehaviour& behaviour = world_.Service<ServiceSettings>().Behaviour().review;
  const int error = behaviour.requestError;
  // Flow 0 stands for no flow. A failed request takes no number, so a failure followed by a
  // success gives 0 and then 1.
  const int flow = error == 0 ? nextFlow_++ : 0;
  Later(behaviour.requestDelay, [this, request, error, flow] {
    request->error = error;
    request->info.flow = flow;
    // Set after the error and the flow, so a caller that waits for isDone finds both filled in.
    request->isDone = true;
    Record("onReviewFlowRequested", {{"error", error}, {"flow", flow}});
  });
  return request;
}

std::shared_ptr<ServiceOperation> LocalStoreReview::LaunchReviewFlow(const ReviewInfo& info) {
  Record("launchReviewFlow", {{"flow", info.flow}});
  auto launch = std::make_shared<ServiceOperation>();
  const ReviewBehaviour& behaviour = world_.Service<ServiceSettings>().Behaviour().review;
  // An info without a flow, as a failed request leaves it, fails with kNoReviewInfo whatever
  // launchError says. That failure also arrives after the launch delay.
  const int error = info.flow == 0 ? kNoReviewInfo : behaviour.launchError;
  Later(behaviour.launchDelay, [this, launch, error] {
    launch->error = error;
    launch->isDone = true;
    // Counts launches that succeeded, at the time they complete. Launching the same info twice
    // counts twice.
    if (error == 0) ++launched_;
    Record("onReviewFlowLaunched", {{"error", error}});
  });
  return launch;
}

}  // namespace platform
