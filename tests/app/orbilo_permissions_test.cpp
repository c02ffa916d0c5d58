// What Orbilo's pages may ask for: the hosted client shows notifications and
// asks before the camera and microphone, in French; every other kind, and
// every other origin (another scheme or port of the same host included), is
// refused.
#include <gtest/gtest.h>

#include "app/orbilo.hpp"

namespace {

using veloro::runtime::PermissionKind;
using veloro::runtime::PermissionRule;

TEST(OrbiloPermissions, TheHostedClientShowsNotificationsAndAsksForTheCamera) {
  struct Case {
    const char* origin;
    PermissionKind kind;
    PermissionRule rule;
  };
  const Case cases[] = {
      {"https://app.orbilo.fr", PermissionKind::Notifications, PermissionRule::Grant},
      {"https://app.orbilo.fr", PermissionKind::UserMedia, PermissionRule::Ask},
      {"https://app.orbilo.fr", PermissionKind::Geolocation, PermissionRule::Deny},
      {"https://app.orbilo.fr", PermissionKind::ClipboardRead, PermissionRule::Deny},
      {"https://app.orbilo.fr", PermissionKind::WebsiteDataAccess, PermissionRule::Deny},
      {"http://app.orbilo.fr", PermissionKind::Notifications, PermissionRule::Deny},
      {"https://app.orbilo.fr:8443", PermissionKind::Notifications, PermissionRule::Deny},
      {"https://orbilo.fr", PermissionKind::Notifications, PermissionRule::Deny},
      {"https://evil.example", PermissionKind::UserMedia, PermissionRule::Deny},
  };
  auto policy = orbilo::permission_policy();
  for (const auto& item : cases) {
    EXPECT_EQ(policy.rule(item.origin, item.kind), item.rule)
        << item.origin << " " << veloro::runtime::kind_name(item.kind);
  }
}

TEST(OrbiloPermissions, TheQuestionIsAskedInFrench) {
  auto policy = orbilo::permission_policy();
  ASSERT_TRUE(policy.texts.question);
  EXPECT_EQ(policy.texts.question("app.orbilo.fr", PermissionKind::Notifications),
            "app.orbilo.fr veut afficher des notifications");
  EXPECT_EQ(policy.texts.question("app.orbilo.fr", PermissionKind::UserMedia),
            "app.orbilo.fr veut utiliser ta caméra et ton micro");
  EXPECT_EQ(policy.texts.allow, "Autoriser");
  EXPECT_EQ(policy.texts.deny, "Refuser");
}

}  // namespace
