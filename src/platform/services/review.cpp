/*
 * Holds the process-wide review service as a borrowed pointer, null until one is set.
 */
#include "platform/services/review.h"

namespace strilka {
namespace {
ReviewService* instance = nullptr;
}  // namespace

void ReviewService::SetInstance(ReviewService* service) {
  instance = service;
}

ReviewService* ReviewService::Instance() {
  return instance;
}

}  // namespace strilka
