#pragma once
// The HTTPS client every request of the program goes through (libcurl underneath). It enforces
// the outside-input rules in one place: TLS verification is always on, only HTTPS (or plain HTTP
// to a loopback host) is spoken, redirects are held to the same rule, bodies are capped, and a
// status of 400 or above is a failed request.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plinq {

inline constexpr size_t HTTP_BODY_CAP = 10u << 20;  // 10 MiB

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Whole exchange: connection, request and reading the reply. None: no limit.
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> body;
  // TCP keep-alive probes, so a connection that dies silently ends the request.
  bool keepalive = false;
  // The final reply's headers must come within headers_timeout, and after them no byte may be
  // missing for longer than silence_timeout: either ends the request as a time-out, however
  // long the whole may take. Checked about once a second. None: no limit.
  std::optional<std::chrono::milliseconds> headers_timeout;
  std::optional<std::chrono::milliseconds> silence_timeout;
};

enum class HttpErrorKind {
  BadUrl,    // not HTTPS (or loopback HTTP), or malformed; nothing was sent
  Network,   // connection, TLS, time-out or transfer error
  Status,    // the reply's status was 400 or above
  TooLarge,  // the body passed its cap
  Aborted,   // the caller's abort check or a handler asked to stop
};

struct HttpError {
  HttpErrorKind kind;
  long status = 0;  // with Status
  std::string message;
};

struct HttpResponse {
  long status = 0;
  std::string final_url;  // after redirects
  std::map<std::string, std::string> headers;  // names in lower case; last value wins
  std::string body;  // raw bytes (decoded from gzip when the client asked for it)

  // Header by name, any case.
  std::optional<std::string> header(std::string_view name) const;
  // The body as UTF-8 text, invalid sequences replaced by U+FFFD.
  std::string text() const;
};

template <class T>
struct HttpResult {
  std::optional<T> value;
  HttpError error{HttpErrorKind::Network, 0, {}};
  bool ok() const { return value.has_value(); }
};

// For streamed replies. Every handler may return false to end the request (Aborted).
struct HttpStreamHandlers {
  // Once the final reply's status line and headers have arrived (status below 400).
  std::function<bool(const HttpResponse& head)> on_headers;
  // Each piece of the body as it arrives.
  std::function<bool(std::string_view chunk)> on_data;
  // Polled while the transfer runs, also while it idles (about once a second); true aborts.
  std::function<bool()> should_abort;
};

// One client per thread; it keeps its connections for reuse. Not thread-safe itself.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The whole reply, its body at most `body_cap` bytes.
  HttpResult<HttpResponse> fetch(const HttpRequest& request, size_t body_cap = HTTP_BODY_CAP);
  // Body delivered piece by piece; the returned response has headers but no body.
  HttpResult<HttpResponse> stream(const HttpRequest& request, const HttpStreamHandlers& handlers);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// libcurl's global set-up; idempotent and thread-safe. Call once early in main.
void http_global_init();

// HTTPS, or HTTP to 127.0.0.1, ::1 or localhost.
bool url_allowed(std::string_view url);

// Percent-encodes a value for a URL query (unreserved characters pass unchanged).
std::string url_encode_query(std::string_view value);

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string sanitize_utf8(std::string_view bytes);
bool utf8_valid(std::string_view bytes);

}  // namespace plinq
