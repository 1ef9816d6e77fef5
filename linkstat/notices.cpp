/*
 * SendChangeNotices has an empty body, so calling it changes nothing.
 */
#include "linkstat/notices.h"

namespace linkstat {

void SendChangeNotices(LinkRun&) {}

}  // namespace linkstat
