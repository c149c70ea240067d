/*
 * Tests HttpClient against a loopback server, along with the helpers for URLs and UTF-8. Each
 * route of the Http fixture stands for one behaviour of a peer, such as a redirect, an oversized
 * body or a reply that stalls, and the tests fetch or stream it and check the body or the kind of
 * error. Whole replies go through fetch; the slow and chunked routes are mostly read with stream,
 * whose handlers see the data as it arrives.
 */
#include "data/http.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <thread>

#include "support/loopback_server.h"

using namespace plinq;
using namespace std::chrono_literals;
using plinq::testing::LoopbackServer;

namespace {

// Compresses in a single deflate call, so the output must have room for the whole result from the
// start; the extra 128 bytes cover the wrapper and short or poorly compressing input.
std::string gzip(const std::string& in) {
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib write a gzip wrapper instead of its own.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(in.size() + 128, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Registers all routes in SetUp and starts the server last, so no request can arrive before its
// route exists.
class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    server.http.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      // Sends the request's Accept-Encoding back as a header, so a test can see what the client
      // really sent.
      res.set_header("X-Seen-Encoding", req.get_header_value("Accept-Encoding"));
      res.set_content("hello", "text/plain");
    });
    server.http.Get("/gz", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(gzip(std::string(5000, 'z')), "text/plain");
    });
    server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.http.Get("/to-hello", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server.http.Get("/to-plain-http", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://example.com/hello");
    });
    server.http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // One byte more than the default cap allows.
      res.set_content(std::string(HTTP_BODY_CAP + 1, 'x'), "application/octet-stream");
    });
    server.http.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(1500ms);
      res.set_content("late", "text/plain");
    });
    server.http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server.http.Get("/bad-utf8", [](const httplib::Request&, httplib::Response& res) {
      // The literal is split because a hex escape takes every hex digit that follows, and "b" is
      // one.
      res.set_content("a\xff" "b", "text/plain");
    });
    server.http.Get("/drip", [](const httplib::Request&, httplib::Response& res) {
      // The offset is the number of body bytes sent so far, so it serves as the counter: three
      // single bytes, 50 ms apart, then the end.
      res.set_chunked_content_provider("text/event-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 3) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(50ms);
        sink.write("x", 1);
        return true;
      });
    });
    // Headers after four seconds.
    server.http.Get("/late", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(4s);
      res.set_content("late", "text/plain");
    });
    // One byte, then nothing for five seconds.
    server.http.Get("/falls-silent", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/event-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("x", 1);
        // Waits in short steps and stops once the client has hung up, so the server is not held
        // for the full five seconds.
        for (int i = 0; i < 50 && sink.is_writable(); ++i) std::this_thread::sleep_for(100ms);
        sink.done();
        return true;
      });
    });
    // A byte every 300 ms, five in all.
    server.http.Get("/steady", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/event-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 5) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(300ms);
        return sink.write("x", 1);
      });
    });
    server.http.Get("/forever", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/event-stream", [](size_t, httplib::DataSink& sink) {
        // Sends no body byte at all and ends only when the client is gone, so a client has to
        // leave by its own decision.
        std::this_thread::sleep_for(100ms);
        return sink.is_writable();
      });
    });
    server.start();
  }
  LoopbackServer server;
  HttpClient client;
};

}  // namespace

TEST_F(Http, FetchesWholeBodyAndAsksForGzip) {
  auto r = client.fetch({.url = server.base() + "/hello"});
  ASSERT_TRUE(r.ok()) << r.error.message;
  EXPECT_EQ(r.value->status, 200);
  EXPECT_EQ(r.value->body, "hello");
  // The lookup ignores case: the server wrote this header as X-Seen-Encoding.
  EXPECT_EQ(r.value->header("x-seen-encoding"), "gzip");
  EXPECT_EQ(r.value->header("Content-Type"), "text/plain");
}

TEST_F(Http, OwnAcceptEncodingIsSentAndNotDecoded) {
  auto r = client.fetch({.url = server.base() + "/hello", .headers = {{"Accept-Encoding", "identity"}}});
  ASSERT_TRUE(r.ok());
  // The caller's value takes the place of the default gzip and is not added to it.
  EXPECT_EQ(r.value->header("x-seen-encoding"), "identity");
}

TEST_F(Http, DecodesGzip) {
  auto r = client.fetch({.url = server.base() + "/gz"});
  ASSERT_TRUE(r.ok()) << r.error.message;
  // The body comes back already decompressed, at its full 5000 characters.
  EXPECT_EQ(r.value->body, std::string(5000, 'z'));
}

TEST_F(Http, ErrorStatusIsAFailure) {
  auto r = client.fetch({.url = server.base() + "/missing"});
  ASSERT_FALSE(r.ok());
  // An error status arrives as a failure that carries the code, not as a value with a 404 in it.
  EXPECT_EQ(r.error.kind, HttpErrorKind::Status);
  EXPECT_EQ(r.error.status, 404);
}

TEST_F(Http, FollowsRedirectsWithinTheRules) {
  auto r = client.fetch({.url = server.base() + "/to-hello"});
  ASSERT_TRUE(r.ok()) << r.error.message;
  EXPECT_EQ(r.value->body, "hello");
  EXPECT_EQ(r.value->final_url, server.base() + "/hello");

  auto refused = client.fetch({.url = server.base() + "/to-plain-http"});
  ASSERT_FALSE(refused.ok());
  // A redirect's target must pass the URL rules too, and plain http is refused outside loopback.
  EXPECT_EQ(refused.error.kind, HttpErrorKind::BadUrl);
}

TEST_F(Http, BodyCap) {
  auto r = client.fetch({.url = server.base() + "/big"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.kind, HttpErrorKind::TooLarge);
  // The cap can be set for a single call: "hello" has 5 bytes against 3 allowed.
  auto small = client.fetch({.url = server.base() + "/hello"}, 3);
  EXPECT_EQ(small.error.kind, HttpErrorKind::TooLarge);
}

TEST_F(Http, TimeoutCoversTheWholeExchange) {
  // The server holds the whole reply back for 1500 ms, five times the limit.
  auto r = client.fetch({.url = server.base() + "/slow", .timeout = 300ms});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.kind, HttpErrorKind::Network);
}

TEST_F(Http, PostsBodyWithHeaders) {
  auto r = client.fetch({.method = "POST", .url = server.base() + "/echo",
                         .headers = {{"Content-Type", "text/plain"}}, .body = std::string("{\"a\":1}")});
  ASSERT_TRUE(r.ok()) << r.error.message;
  EXPECT_EQ(r.value->body, "text/plain|{\"a\":1}");
}

TEST_F(Http, TextReplacesInvalidUtf8) {
  auto r = client.fetch({.url = server.base() + "/bad-utf8"});
  ASSERT_TRUE(r.ok());
  // The single byte FF becomes the replacement character U+FFFD, three bytes in UTF-8, and its
  // neighbours are kept.
  EXPECT_EQ(r.value->text(), "a\xEF\xBF\xBD" "b");
}

TEST_F(Http, StreamDeliversHeadersBeforeBody) {
  // Both handlers write into one string, so it shows their order as well as their content, however
  // the body is split into chunks.
  std::string events;
  HttpStreamHandlers h;
  h.on_headers = [&](const HttpResponse& head) {
    events += "H" + std::to_string(head.status);
    return true;
  };
  h.on_data = [&](std::string_view chunk) {
    events += std::string(chunk);
    return true;
  };
  auto r = client.stream({.url = server.base() + "/drip"}, h);
  ASSERT_TRUE(r.ok()) << r.error.message;
  EXPECT_EQ(events, "H200xxx");
}

TEST_F(Http, StreamAbortsFromTheProgressCheck) {
  std::atomic<bool> stop{false};
  HttpStreamHandlers h;
  // The route sends no body, so this handler cannot end the stream; only should_abort can.
  h.on_data = [](std::string_view) { return true; };
  h.should_abort = [&] { return stop.load(); };
  // stream blocks the test's own thread, so another one has to raise the flag, which is atomic for
  // that reason.
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    stop = true;
  });
  auto r = client.stream({.url = server.base() + "/forever", .keepalive = true}, h);
  // Joined before the first ASSERT, since returning from the test with a joinable thread would
  // terminate the program.
  stopper.join();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.kind, HttpErrorKind::Aborted);
}

// A peer that accepts and answers late, or stops in mid-reply, ends a stream held to the limits
// on waiting; one slower in all than those limits but never silent for long does not.
TEST_F(Http, StreamEndsWhenTheReplyIsLateOrFallsSilent) {
  struct Case {
    const char* path;
    bool ok;
    std::string body;
  };
  // The first passes the 1000 ms limit for headers, and the second is silent for 5 s against 1500
  // ms. The third needs at least 5 x 300 = 1500 ms in all, but no gap comes near the limit.
  const Case cases[] = {{"/late", false, ""}, {"/falls-silent", false, "x"}, {"/steady", true, "xxxxx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string body;
    HttpStreamHandlers h;
    h.on_data = [&](std::string_view chunk) {
      body += chunk;
      return true;
    };
    auto r = client.stream({.url = server.base() + c.path, .headers_timeout = 1000ms, .silence_timeout = 1500ms}, h);
    EXPECT_EQ(r.ok(), c.ok) << r.error.message;
    if (!c.ok) {
      EXPECT_EQ(r.error.kind, HttpErrorKind::Network);
    }
    // Data received before the failure has still been handed over, hence the "x" of the second
    // case.
    EXPECT_EQ(body, c.body);
  }
}

// Plain http is allowed for loopback hosts alone, and the host has to match as a whole: a longer
// name that merely begins with a loopback address is refused.
TEST(HttpRules, UrlsAndEncoding) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com/a", true},  {"http://127.0.0.1:8080/a", true}, {"http://localhost/a", true},
      {"http://[::1]:9/a", true},       {"http://example.com/a", false},   {"ftp://example.com/a", false},
      {"file:///etc/passwd", false},    {"not a url", false},              {"http://127.0.0.1.evil.com/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_allowed(c.url), c.allowed) << c.url;
  EXPECT_EQ(url_encode_query("AB12cd"), "AB12cd");
  // A space becomes %20 and not a plus sign, and é is escaped byte by byte as its two UTF-8 bytes.
  EXPECT_EQ(url_encode_query("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

// The number of replacement characters matters: a lone lead byte gives one, the two-byte overlong
// form two and the three-byte surrogate three, while valid text of up to four bytes a character
// passes unchanged.
TEST(HttpRules, SanitizeUtf8) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"Рошан", "Рошан"},
      {"\xc3", "\xEF\xBF\xBD"},
      {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},   // overlong
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_utf8(c.in), c.out);
}
