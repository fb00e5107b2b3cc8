#pragma once
// The outside services' settings, one world service:
// - the operator's accounts (SDK key, ad unit ids, attribution tokens, the probe address and
//   the application's identity), read from the content file "Quillon/Accounts" when the
//   service is made; they live in content only, never in code. The monetization layer reads
//   them here (`world.Service<ServiceSettings>().Accounts()`);
// - how each stand-in behaves (fill, latencies, error codes, revenue...), from --services
//   FILE; defaults: everything succeeds, fixed revenue;
// - the run's switches: --offline and --dev (a development build).
// The stand-ins read the behaviour at the moment of each call, so a test may change it
// between calls.
//
// A --services file has one section per service (each optional, each field optional):
//   {"probeUrl": "http://127.0.0.1:8080/",
//    "ads": {"initializeDelay": 1, "networkName": "...", "rewardLabel": "...", "rewardAmount": 1,
//            "clickRewarded": false,
//            "interstitial": {"fill": true, "failureCode": 204, "loadSequence": [204, 0],
//                             "latency": 0.5, "revenue": 0.01, "displayFailureCode": 0,
//                             "showSeconds": 1},
//            "rewarded": {...the same...}},
//    "eventAnalytics": {"dependencyStatus": 0, "dependencyCheckDelay": 0.2},
//    "review": {"requestError": 0, "requestDelay": 0.5, "launchError": 0, "launchDelay": 1},
//    "web": {"timeoutSeconds": 5}}
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class World;

/// One ad format's behaviour in the ad stand-in. Delays are real seconds.
struct AdFormatBehaviour {
  bool fill = true;              // a load beyond the scripted ones fills
  int failureCode = 204;         // the code of a load that does not fill
  std::vector<int> loadSequence; // results of the next loads in order: 0 fills, else that code
  double latency = 0.5;          // from load to its result
  double revenue = 0.01;         // US dollars per impression
  int displayFailureCode = 0;    // not 0: every show of a ready ad fails with this code
  double showSeconds = 1;        // on screen from the show until hidden (reward just before)
  template <class V> void Describe(V& v) {
    v("fill", fill); v("failureCode", failureCode); v("loadSequence", loadSequence); v("latency", latency);
    v("revenue", revenue); v("displayFailureCode", displayFailureCode); v("showSeconds", showSeconds);
  }
};

struct AdBehaviour {
  double initializeDelay = 1;
  std::string networkName = "LocalNetwork";
  std::string rewardLabel = "reward";
  int rewardAmount = 1;
  bool clickRewarded = false;  // the player taps every rewarded video
  AdFormatBehaviour interstitial;
  AdFormatBehaviour rewarded;
  template <class V> void Describe(V& v) {
    v("initializeDelay", initializeDelay); v("networkName", networkName); v("rewardLabel", rewardLabel);
    v("rewardAmount", rewardAmount); v("clickRewarded", clickRewarded); v("interstitial", interstitial);
    v("rewarded", rewarded);
  }
};

struct EventAnalyticsBehaviour {
  int dependencyStatus = 0;  // a DependencyStatus
  double dependencyCheckDelay = 0.2;
  template <class V> void Describe(V& v) { v("dependencyStatus", dependencyStatus); v("dependencyCheckDelay", dependencyCheckDelay); }
};

struct ReviewBehaviour {
  int requestError = 0;
  double requestDelay = 0.5;
  int launchError = 0;
  double launchDelay = 1;
  template <class V> void Describe(V& v) {
    v("requestError", requestError); v("requestDelay", requestDelay); v("launchError", launchError);
    v("launchDelay", launchDelay);
  }
};

struct WebBehaviour {
  double timeoutSeconds = 5;  // connect, and then read, each; at most a day
  template <class V> void Describe(V& v) { v("timeoutSeconds", timeoutSeconds); }
};

struct ServiceBehaviour {
  std::string probeUrl;  // empty: the accounts' probe address
  AdBehaviour ads;
  EventAnalyticsBehaviour eventAnalytics;
  ReviewBehaviour review;
  WebBehaviour web;
  template <class V> void Describe(V& v) {
    v("probeUrl", probeUrl); v("ads", ads); v("eventAnalytics", eventAnalytics); v("review", review); v("web", web);
  }
};

/// One attribution event key ("app_open", "retention", "playtime_5", "ad_revenue_05_usd",
/// "ecpm_5_usd", "ad_impressions_1"...) and its token.
struct AttributionToken {
  std::string key;
  std::string token;
  template <class V> void Describe(V& v) { v("key", key); v("token", token); }
};

/// The operator's accounts, from content ("Quillon/Accounts"); empty where the file says
/// nothing.
struct AccountSettings {
  std::string applicationIdentifier;  // e.g. "com.example.game"
  std::string productName;
  std::string version;
  std::string sdkKey;              // ad mediation: 86 letters, digits, "-" and "_"
  std::string interstitialAdUnit;  // ad unit ids: 16 lower-case hexadecimal digits
  std::string rewardedAdUnit;
  std::string bannerAdUnit;
  std::string attributionAppToken;  // 12 lower-case letters and digits
  std::vector<AttributionToken> attributionTokens;
  std::string probeUrl;
  template <class V> void Describe(V& v) {
    v("applicationIdentifier", applicationIdentifier); v("productName", productName); v("version", version);
    v("sdkKey", sdkKey); v("interstitialAdUnit", interstitialAdUnit); v("rewardedAdUnit", rewardedAdUnit);
    v("bannerAdUnit", bannerAdUnit); v("attributionAppToken", attributionAppToken);
    v("attributionTokens", attributionTokens); v("probeUrl", probeUrl);
  }
  /// The token of an event key; empty when the table has none.
  const std::string& TokenOf(std::string_view key) const;
};

class ServiceSettings {
 public:
  /// Reads the accounts through the world's content loader, if it has one.
  explicit ServiceSettings(World& world);

  /// Reads a --services file. On any problem: one error line naming the file and the place,
  /// false, and the behaviour stays as it was.
  bool LoadFile(const std::filesystem::path& file);
  /// Reads the accounts again from content; false (after an error line) when they cannot be
  /// read, leaving them as they were.
  bool LoadAccounts();

  const ServiceBehaviour& Behaviour() const { return behaviour_; }
  ServiceBehaviour& Behaviour() { return behaviour_; }
  const AccountSettings& Accounts() const { return accounts_; }
  AccountSettings& Accounts() { return accounts_; }
  /// The --services file's probeUrl, else the accounts'.
  const std::string& ProbeUrl() const { return behaviour_.probeUrl.empty() ? accounts_.probeUrl : behaviour_.probeUrl; }

  /// --offline: the web service fails every request without sending it; the ad stand-in's
  /// loads fail with AdError::kNoNetwork.
  bool offline = false;
  /// --dev: a development build.
  bool developmentBuild = false;

 private:
  World& world_;
  ServiceBehaviour behaviour_;
  AccountSettings accounts_;
};

}  // namespace platform
