#pragma once
#include <string>

namespace Quillon {

class Quillon {
 public:
  /// A log hook for the publisher's other code; takes the message and does nothing.
  static void WriteLogMessage(const std::string& message) { (void)message; }
};

}  // namespace Quillon
