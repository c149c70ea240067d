// The service's replies to the code check, the problem report and the dodge post: each reader
// gives one of its fixed answers for any body, as sent and as the client hands it on (invalid
// UTF-8 replaced).
#include <string>

#include "data/http.h"
#include "data/requests.h"
#include "fuzz_support.h"

using namespace plinq;

namespace {

bool one_of(const std::optional<std::string>& outcome, std::initializer_list<std::string_view> messages) {
  if (!outcome) return true;
  for (std::string_view m : messages)
    if (*outcome == m) return true;
  return false;
}

void read_all(std::string_view body) {
  fuzz::check(one_of(read_code_check_reply(body), {MSG_CODE_NOT_FOUND, MSG_NO_CONNECTION}),
              "code check answer is not one of its messages");
  fuzz::check(one_of(read_report_reply(body), {MSG_NO_CONNECTION, MSG_REPORT_BUSY, MSG_REPORT_LIMIT,
                                               MSG_REPORT_BANNED, MSG_REPORT_NO_SESSION, MSG_REPORT_FAILED}),
              "report answer is not one of its messages");
  read_dodge_reply(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body = fuzz::as_text(data, size);
  read_all(body);
  read_all(sanitize_utf8(body));
  return 0;
}
