/*
 * Tests how four address strings become one configuration or are refused as a whole. The mirrors
 * come as a single string split at spaces, and the refusal of a plain http address must name that
 * address.
 */
#include "data/service_config.h"

#include <gtest/gtest.h>

#include "support/env.h"

using namespace plinq;

TEST(ServiceConfig, NormalisesSlashes) {
  auto c = ServiceConfig::make("https://a.example/api/plinq/", "https://b.example/api/plinq", "https://a.example/assets",
                               "https://m1.example/app/  https://m2.example/app");
  ASSERT_TRUE(c);
  // Service bases lose a trailing slash and the asset base gains one; the two spaces between the
  // mirrors must not make an empty entry at index 1.
  EXPECT_EQ(c->default_base, "https://a.example/api/plinq");
  EXPECT_EQ(c->asset_base, "https://a.example/assets/");
  EXPECT_EQ(c->update_mirrors[0], "https://m1.example/app");
  EXPECT_EQ(c->update_mirrors[1], "https://m2.example/app");
}

TEST(ServiceConfig, RefusesPlainHttpToOtherHostsAndWrongMirrorCount) {
  std::string why;
  EXPECT_FALSE(ServiceConfig::make("http://a.example/api/plinq", "https://b/api/plinq", "https://a/assets/",
                                   "https://m1/app https://m2/app", &why));
  EXPECT_NE(why.find("http://a.example"), std::string::npos);
  EXPECT_FALSE(ServiceConfig::make("https://a/api/plinq", "https://b/api/plinq", "https://a/assets/", "https://m1/app", &why));
  // Loopback hosts may use plain http.
  EXPECT_TRUE(ServiceConfig::make("http://127.0.0.1:1/api/plinq", "http://localhost:2/api/plinq",
                                  "http://127.0.0.1:1/assets/", "http://127.0.0.1:1/app http://127.0.0.1:1/m2/app"));
}

TEST(ServiceConfig, CompiledDefaultsAreValid) {
  plinq::testing::EnvGuard keep("PLINQ_SERVICE_BASE");
  // A value left in the shell would be read instead of the compiled base.
  plinq::testing::unset_env("PLINQ_SERVICE_BASE");
  auto c = ServiceConfig::from_environment();
  EXPECT_EQ(c.default_base.rfind("https://", 0), 0u);
  EXPECT_EQ(c.default_base.substr(c.default_base.size() - 10), "/api/plinq");
}
