#include "services/net_failure.h"

#include <cerrno>

NetFailure NetFailureOf(platform::HttpFailure failure) {
  using F = platform::HttpFailure;
  switch (failure) {
    case F::kNone: return NetFailure::kNone;
    case F::kResolve: return NetFailure::kHostNotFound;
    case F::kConnect: return NetFailure::kRefused;
    case F::kCertificate: return NetFailure::kCertificate;
    case F::kTls: return NetFailure::kTls;
    case F::kTimeout: return NetFailure::kTimeout;
    case F::kStatus: return NetFailure::kAnswer;
    case F::kDowngrade: return NetFailure::kDowngrade;
    case F::kCancelled: return NetFailure::kCancelled;
    default: return NetFailure::kOther;
  }
}

NetFailure NetFailureOfErrno(int err) {
  switch (err) {
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case EADDRNOTAVAIL: return NetFailure::kRefused;
    case ETIMEDOUT: return NetFailure::kTimeout;
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED: return NetFailure::kClosed;
    case ECANCELED: return NetFailure::kCancelled;
    default: return NetFailure::kOther;
  }
}
