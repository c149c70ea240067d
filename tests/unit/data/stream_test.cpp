/*
 * Tests the steps that turn a stream's bytes into the state the program reads. A splitter cuts
 * chunks into lines; accept_snapshot folds a parsed value into a StreamState, setting its snapshot
 * and smoothing its clock offset; the status text, the base for posts and the frame are then read
 * from that state. The splitter and the state are tested apart.
 */
#include "data/stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/line_splitter.h"

using namespace plinq;

namespace {

Json match(double t) { return {{"st", "play"}, {"t", t}, {"h", Json::array({Json::object()})}}; }

}  // namespace

TEST(AcceptSnapshot, ClockOffsetSmoothing) {
  {
    StreamState s;
    accept_snapshot(s, match(1000.0), 10.0);
    ASSERT_TRUE(s.clock_offset);
    EXPECT_DOUBLE_EQ(*s.clock_offset, 990.0);
  }
  // The raw offset is the snapshot's time minus the local time. From 100, a step up moves 0.35 of
  // the way (101 gives 100.35) and a step down 0.03 (99 gives 99.97). A difference of 3 is still
  // smoothed; 3.5 down and 4 up are taken over at once.
  struct Case {
    double raw, offset;
  } cases[] = {{101.0, 100.35}, {99.0, 99.97}, {103.0, 101.05}, {104.0, 104.0}, {96.5, 96.5}, {97.0, 99.91}};
  for (const Case& c : cases) {
    StreamState s;
    s.clock_offset = 100.0;
    accept_snapshot(s, match(c.raw + 20.0), 20.0);
    ASSERT_TRUE(s.clock_offset);
    EXPECT_NEAR(*s.clock_offset, c.offset, 1e-9) << "raw " << c.raw;
    EXPECT_TRUE(s.snapshot);
  }
}

TEST(AcceptSnapshot, WithoutTimeCountsAsZero) {
  StreamState s;
  s.clock_offset = 100.0;
  accept_snapshot(s, {{"h", Json::array({Json::object()})}}, 50.0);
  // The raw offset of 0 - 50 is 150 away from 100, so it replaces the old one unsmoothed.
  EXPECT_EQ(s.clock_offset, -50.0);
  EXPECT_TRUE(s.snapshot);
}

TEST(AcceptSnapshot, NoMatchClearsTheSnapshotOnly) {
  const char* values[] = {R"(null)", R"({"st":"idle","t":5,"h":[{}]})", R"({"st":"play","t":5,"h":[]})",
                          R"({"st":"play","t":5})", R"(7)"};
  for (const char* v : values) {
    StreamState s;
    accept_snapshot(s, match(1000.0), 10.0);
    s.served_base = "https://b/api/plinq";
    s.connected = true;
    // Where "t" is 5, using it at 11.0 would move the offset to -6, so the 990 kept shows that the
    // clock is left alone.
    accept_snapshot(s, *parse_json(v), 11.0);
    EXPECT_FALSE(s.snapshot) << v;
    EXPECT_EQ(s.clock_offset, 990.0) << v;
    EXPECT_EQ(s.served_base, "https://b/api/plinq") << v;
    EXPECT_TRUE(s.connected) << v;
  }
}

TEST(AcceptSnapshot, ReplacesWithANewSharedObjectAndLeavesHoldersTheirs) {
  StreamState s;
  accept_snapshot(s, match(1.0), 0.0);
  SnapshotRef held = s.snapshot;
  accept_snapshot(s, match(1.0), 0.0);
  // Equal content still makes a new object, so the pointer changes with each accepted match and
  // what a holder has is not edited under it.
  EXPECT_NE(held, s.snapshot);
  EXPECT_EQ((*held)["t"], 1.0);
}

// The second base is chosen only when the address continues it with "/watch?"; the other
// addresses, a foreign host included, give the first.
TEST(ServedBase, OnlyTheSecondBaseOrTheJobsOwn) {
  const std::string base = "https://one.example/api/plinq";
  const std::string second = "https://two.example/api/plinq";
  struct Case {
    const char* final_url;
    const std::string& expected;
  } cases[] = {
      {"https://two.example/api/plinq/watch?code=ABC123", second},
      {"https://one.example/api/plinq/watch?code=ABC123", base},
      {"https://three.example/api/plinq/watch?code=ABC123", base},  // never the redirect target
      {"https://two.example/api/plinq/other?code=ABC123", base},
      {"https://two.example/api/plinq/watch", base},
      {"https://two.example/api/plinqx/watch?code=1", base},
  };
  for (const Case& c : cases) EXPECT_EQ(served_base_for(c.final_url, base, second), c.expected) << c.final_url;
  EXPECT_EQ(served_base_for("/watch?code=1", base, ""), base);
}

TEST(StreamStatus, TextAndPostsBase) {
  StreamState s;
  const std::string fallback = "https://one.example/api/plinq";
  EXPECT_EQ(stream_status_text(s), "Нет связи");
  EXPECT_EQ(posts_base(s, fallback), fallback);
  s.connected = true;
  s.served_base = "https://two.example/api/plinq";
  EXPECT_EQ(stream_status_text(s), "Ждёт матча");
  EXPECT_EQ(posts_base(s, fallback), "https://two.example/api/plinq");
  accept_snapshot(s, match(5.0), 1.0);
  EXPECT_EQ(stream_status_text(s), "В матче");
  s.connected = false;  // a snapshot alone says "in a match"
  EXPECT_EQ(stream_status_text(s), "В матче");

  StreamFrame f = take_stream_frame(s);
  EXPECT_EQ(f.snapshot, s.snapshot);
  EXPECT_EQ(f.clock_offset, 4.0);
  s.clear();
  EXPECT_EQ(take_stream_frame(s).clock_offset, 0.0);
}

TEST(LineSplitter, LinesAcrossChunks) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;  // the last one from finish()
  } cases[] = {
      {{"a\nb\n"}, {"a", "b"}},
      {{"a\r\nb\r\n"}, {"a", "b"}},
      {{"a\r", "\nb"}, {"a", "b"}},  // "\r" and "\n" in different chunks
      {{"da", "ta: x", "\n\n"}, {"data: x", ""}},
      {{"a\r\r\n"}, {"a\r"}},  // one "\r" only
      {{"tail"}, {"tail"}},
      {{"x\n", "", "y"}, {"x", "y"}},
  };
  for (const Case& c : cases) {
    LineSplitter s(64);
    std::vector<std::string> got;
    auto take = [&](std::string_view l) {
      got.emplace_back(l);
      return true;
    };
    for (const auto& chunk : c.chunks) EXPECT_EQ(s.feed(chunk, take), LineFeed::More);
    // finish hands over a last line with no line end, such as "tail", but adds nothing after a
    // closing "\n".
    EXPECT_EQ(s.finish(take), LineFeed::More);
    EXPECT_EQ(got, c.lines) << c.chunks[0];
  }
}

TEST(LineSplitter, CapAndStop) {
  auto ok = [](std::string_view) { return true; };
  {
    LineSplitter s(4);
    EXPECT_EQ(s.feed("abcd\r", ok), LineFeed::More);  // exactly at the cap, "\r" still pending
    EXPECT_EQ(s.feed("\n", ok), LineFeed::More);
    // The cap applies to each line afresh: these five bytes are refused even though their "\n" is
    // in the same chunk.
    EXPECT_EQ(s.feed("abcde\n", ok), LineFeed::TooLong);
  }
  {
    LineSplitter s(4);
    EXPECT_EQ(s.feed("ab", ok), LineFeed::More);
    EXPECT_EQ(s.feed("cd", ok), LineFeed::More);
    // Six bytes exceed four plus a possible "\r", so no later input could make the line fit.
    EXPECT_EQ(s.feed("ef", ok), LineFeed::TooLong);  // no end in sight: refused before it grows
  }
  {
    LineSplitter s(4);
    EXPECT_EQ(s.feed("abcde", ok), LineFeed::More);  // may still be "abcd\r"
    EXPECT_EQ(s.finish(ok), LineFeed::TooLong);
  }
  {
    LineSplitter s(64);
    int seen = 0;
    // The callback returns true for "a" and false for "b", so "c" is never handed over.
    EXPECT_EQ(s.feed("a\nb\nc\n", [&](std::string_view) { return ++seen < 2; }), LineFeed::Stopped);
    EXPECT_EQ(seen, 2);
  }
}
