/*
 * Keeps one process-wide pointer to the current social service, without owning it, and logs the
 * desktop service's activation.
 */
#include "platform/services/social.h"

#include "platform/base/log.h"

namespace strilka {
namespace {
SocialService* instance = nullptr;
}  // namespace

void SocialService::SetInstance(SocialService* service) {
  instance = service;
}

SocialService* SocialService::Instance() {
  return instance;
}

void LocalSocialService::ActivateApp() {
  Log::D("[Social] app activated");
}

}  // namespace strilka
