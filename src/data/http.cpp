/*
 * Runs HTTP requests on one reused libcurl handle and follows redirects itself, so that the
 * address of each hop passes url_allowed before that hop is sent. Impl::run loops over the hops,
 * gives the libcurl callbacks a fresh Transfer as their shared state and blocks until the hop
 * ends. A callback that wants to stop sets a flag there and returns a value that makes libcurl
 * fail; run then reads the flags to pick the HttpErrorKind. fetch and stream share this path:
 * without handlers the body is collected under a cap, with them it is passed on and not kept.
 */
#include "data/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace plinq {
namespace {

// Hops count from 0 to 10, so at most 11 requests go out; if the eleventh is also answered with a
// redirect, the chain fails.
constexpr int MAX_REDIRECTS = 10;
constexpr const char* USER_AGENT = "quorbel-plinq/2.0.3";

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool has_header(const HttpRequest& r, std::string_view name) {
  std::string want = lower(name);
  return std::any_of(r.headers.begin(), r.headers.end(), [&](const auto& h) { return lower(h.first) == want; });
}

HttpError error(HttpErrorKind kind, std::string message, long status = 0) {
  return HttpError{kind, status, std::move(message)};
}

using Clock = std::chrono::steady_clock;

// What one transfer (one hop of a redirect chain) collects.
struct Transfer {
  const HttpRequest* request = nullptr;
  const HttpStreamHandlers* handlers = nullptr;  // streaming when set
  size_t body_cap = HTTP_BODY_CAP;
  // Set anew for each hop, so headers_timeout starts again after a redirect, while request.timeout
  // spans the whole chain.
  Clock::time_point started = Clock::now();
  Clock::time_point last_byte = started;
  bool timed_out = false;   // the headers or the next byte did not come in time
  HttpResponse response;
  bool head_done = false;   // the final block of headers has been seen
  // A 3xx reply without a Location header, such as a 304, does not set this and is returned as an
  // ordinary reply.
  bool redirect = false;    // a 3xx reply whose body is skipped
  bool failed_status = false;
  bool too_large = false;
  bool aborted = false;
  CURL* curl = nullptr;
};

// libcurl passes one complete header line per call. Returning anything but n makes
// curl_easy_perform fail, which is how a transfer is ended from here.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->last_byte = Clock::now();
  std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {  // a new reply (after 1xx, or the first)
    // Drops what an interim 1xx block left behind, so its headers do not mix with those of the
    // final reply.
    t->response.headers.clear();
    t->head_done = false;
    return n;
  }
  // The empty line closes a block of headers; only now is it known whether this is the final reply
  // and what to do with its body.
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return n;  // 100 Continue and the like: another block follows
    t->response.status = status;
    t->head_done = true;
    // Tested before the handlers, so on_headers is not called for a redirect that will be
    // followed.
    if (status >= 300 && status < 400 && t->response.headers.count("location")) {
      t->redirect = true;
    } else if (status >= 400) {
      t->failed_status = true;
      return 0;  // no need for the error body
    } else if (t->handlers && t->handlers->on_headers && !t->handlers->on_headers(t->response)) {
      t->aborted = true;
      return 0;
    }
    return n;
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    // Names are stored in lower case because HttpResponse::header looks them up that way:
    // "Location: /a\r\n" becomes "location" with the value "/a".
    t->response.headers[lower(line.substr(0, colon))] = std::string(value);
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->last_byte = Clock::now();
  // The body of a redirect is swallowed rather than refused: returning 0 would make the transfer
  // fail, and run would report an error instead of going to the next hop.
  if (t->redirect) return n;
  if (t->handlers) {
    if (t->handlers->on_data && !t->handlers->on_data(std::string_view(data, n))) {
      t->aborted = true;
      return 0;
    }
    return n;
  }
  // Checked before appending, so the stored body never passes the cap; a body of exactly body_cap
  // bytes is accepted. With gzip decoding on, the decoded bytes are counted.
  if (t->response.body.size() + n > t->body_cap) {
    t->too_large = true;
    return 0;
  }
  t->response.body.append(data, n);
  return n;
}

// libcurl calls this about once a second while a transfer idles, so the limits on waiting hold
// against a peer that accepted and never answers, or one that stopped in mid-reply.
bool waited_too_long(const Transfer& t) {
  // Until the final headers are complete the wait is measured from the start of the hop, so
  // interim replies do not extend it. After that it is measured from the last byte received. A
  // limit that is not set never expires.
  const Clock::time_point now = Clock::now();
  if (!t.head_done) return t.request->headers_timeout && now - t.started > *t.request->headers_timeout;
  return t.request->silence_timeout && now - t.last_byte > *t.request->silence_timeout;
}

// A non-zero return makes libcurl end the transfer. The time limits are tested first, so a
// time-out wins over an abort that falls due in the same call.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (waited_too_long(*t)) {
    t->timed_out = true;
    return 1;
  }
  if (t->handlers && t->handlers->should_abort && t->handlers->should_abort()) {
    t->aborted = true;
    return 1;
  }
  return 0;
}

}  // namespace

void http_global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool url_allowed(std::string_view url) {
  http_global_init();
  CURLU* u = curl_url();
  if (u == nullptr) return false;
  std::string text(url);
  bool ok = false;
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    std::string s = lower(scheme), h = lower(host);
    ok = s == "https" || (s == "http" && (h == "127.0.0.1" || h == "[::1]" || h == "localhost"));
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(u);
  return ok;
}

// Works on bytes, so a multi-byte character yields one escape per byte: a space becomes %20, and
// "é" in UTF-8 becomes %C3%A9. The loop variable is unsigned so that c >> 4 stays within 0 to 15.
std::string url_encode_query(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

namespace {
// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one (overlong forms,
// surrogates and values past U+10FFFF included).
size_t utf8_sequence(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  // The leading bits give the length: 110 for two bytes, 1110 for three, 11110 for four. A
  // continuation byte in first place matches none of them and gives 0.
  size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  // Keeps the payload bits of the first byte; each further byte adds six. E2 82 AC gives 0x2, then
  // 0x82, then 0x20AC, the euro sign.
  uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < len; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Smallest code point that needs each length; a lower one is an overlong form. C0 80 decodes to
  // 0, below 0x80, and is rejected.
  static const uint32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}
}  // namespace

std::string sanitize_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t len = utf8_sequence(s, i);
    if (len > 0) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Moves on by a single byte, so valid text right after a bad byte is kept. A cut-off E2 82
      // therefore gives two replacement characters, one per byte.
      ++i;
    }
  }
  return out;
}

bool utf8_valid(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t len = utf8_sequence(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  auto it = headers.find(lower(name));
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::string HttpResponse::text() const { return sanitize_utf8(body); }

struct HttpClient::Impl {
  CURL* curl = nullptr;
  char error_buffer[CURL_ERROR_SIZE] = {};

  HttpResult<HttpResponse> run(const HttpRequest& request, const HttpStreamHandlers* handlers, size_t body_cap) {
    HttpResult<HttpResponse> result;
    std::optional<Clock::time_point> deadline;
    // Fixed once before the loop, so all hops share one time budget.
    if (request.timeout) deadline = Clock::now() + *request.timeout;

    // Working copies, because a redirect can change all three while the caller's request stays as
    // it is.
    std::string url = request.url;
    std::string method = request.method;
    std::optional<std::string> body = request.body;
    for (int hop = 0; hop <= MAX_REDIRECTS; ++hop) {
      if (!url_allowed(url)) {
        result.error = error(HttpErrorKind::BadUrl, "refused url: " + url);
        return result;
      }
      Transfer t;
      t.request = &request;
      t.handlers = handlers;
      t.body_cap = body_cap;
      t.curl = curl;
      t.response.final_url = url;
      // Clears the options of the previous hop or request, such as its POST body or custom method,
      // but keeps open connections for reuse.
      curl_easy_reset(curl);
      error_buffer[0] = '\0';
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, under url_allowed
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      // Keeps libcurl from using signals for its time-outs, which is unsuitable in a program with
      // several threads.
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_USERAGENT, USER_AGENT);
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
      curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
      curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
      // The progress callback is off by default; without this line on_progress would not run, and
      // neither the waiting limits nor should_abort would take effect.
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
      if (request.keepalive) {
        curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, 30L);
        curl_easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, 10L);
      }
      // A caller that sets its own Accept-Encoding gets the body as sent, since libcurl then does
      // not decode it.
      if (!has_header(request, "Accept-Encoding")) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
      if (deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        // Must return here: libcurl takes a time-out of 0 as no limit at all.
        if (left <= 0) {
          result.error = error(HttpErrorKind::Network, "timed out");
          return result;
        }
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
      }
      // libcurl uses this list without copying it, so it may be freed only after curl_easy_perform
      // has returned.
      curl_slist* header_list = nullptr;
      for (const auto& [name, value] : request.headers)
        header_list = curl_slist_append(header_list, (name + ": " + value).c_str());
      if (header_list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);
      if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      } else if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
      } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
      }
      if (body) {
        // The explicit size lets a body contain zero bytes. libcurl does not copy the data, so
        // body must stay unchanged until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
      }

      CURLcode code = curl_easy_perform(curl);
      curl_slist_free_all(header_list);

      // The flags are read before code, because a callback that stops the transfer also makes code
      // an error, and the precise reason would be lost as a plain Network failure.
      if (t.failed_status) {
        result.error = error(HttpErrorKind::Status, "status " + std::to_string(t.response.status), t.response.status);
        return result;
      }
      if (t.timed_out) {
        result.error = error(HttpErrorKind::Network, t.head_done ? "the reply fell silent" : "no reply in time");
        return result;
      }
      if (t.too_large) {
        result.error = error(HttpErrorKind::TooLarge, "body over " + std::to_string(body_cap) + " bytes");
        return result;
      }
      if (t.aborted) {
        result.error = error(HttpErrorKind::Aborted, "aborted");
        return result;
      }
      if (code != CURLE_OK) {
        result.error = error(HttpErrorKind::Network, error_buffer[0] ? error_buffer : curl_easy_strerror(code));
        return result;
      }
      if (t.redirect) {
        char* next = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
        if (next == nullptr) {
          result.error = error(HttpErrorKind::Network, "redirect without a usable location");
          return result;
        }
        url = next;
        long status = t.response.status;
        // After a 303, or a 301 or 302 answering a POST, the next hop is a GET without a body.
        // Other redirects, such as 307 and 308, repeat the method and body.
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
          method = "GET";
          body.reset();
        }
        continue;
      }
      result.value = std::move(t.response);
      return result;
    }
    result.error = error(HttpErrorKind::Network, "too many redirects");
    return result;
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  // Has to come before curl_easy_init. If no handle can be made the constructor does not throw;
  // fetch and stream then return a Network error.
  http_global_init();
  impl_->curl = curl_easy_init();
}

HttpClient::~HttpClient() {
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

HttpResult<HttpResponse> HttpClient::fetch(const HttpRequest& request, size_t body_cap) {
  if (!impl_->curl) return {std::nullopt, error(HttpErrorKind::Network, "curl_easy_init failed")};
  return impl_->run(request, nullptr, body_cap);
}

HttpResult<HttpResponse> HttpClient::stream(const HttpRequest& request, const HttpStreamHandlers& handlers) {
  if (!impl_->curl) return {std::nullopt, error(HttpErrorKind::Network, "curl_easy_init failed")};
  return impl_->run(request, &handlers, SIZE_MAX);
}

}  // namespace plinq
