#pragma once
// NetFailure: what ended a network exchange, in the terms a user can act on
// (the name, the connection, the certificate, the wait, the answer). The
// error text of the call keeps its own wording; the kind and the system's or
// library's own reason (errno text, TLS library text) sit beside it.
#include "core/dstring.h"
#include "platform/http.h"

enum class NetFailure {
  kNone,
  kHostNotFound,  // the name did not resolve
  kRefused,       // no connection: refused, or no route to the host
  kCertificate,   // the peer's certificate or host name did not verify
  kTls,           // no TLS handshake (a peer that speaks no TLS)
  kTimeout,       // no connection or no answer within the time-out
  kClosed,        // the peer closed or cut the connection before answering
  kAnswer,        // the peer answered, but not as asked (an HTTP error status)
  kUnavailable,   // the peer answered that it cannot serve now (an HTTP 5xx status)
  kForeignAnswer, // the answer is not the service's (a network's sign-in page in its place)
  kDowngrade,     // an https exchange was sent on to plain http, and refused
  kCancelled,     // the caller stopped it
  kOther,
};

// The last failure of a connection and the system's words for it.
struct NetFailureRecord {
  NetFailure kind = NetFailure::kNone;
  DString detail;
  void Set(NetFailure k, const DString& why) {
    kind = k;
    detail = why;
  }
};

// The kind of an HTTP library failure, and of a socket call's errno.
NetFailure NetFailureOf(platform::HttpFailure failure);
NetFailure NetFailureOfErrno(int err);
