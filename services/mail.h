#pragma once
// Hands a message with at most one attachment to the desktop's mail client,
// which shows it for the user to send or discard. The client is started
// directly (no shell) with every field as its own argument.
#include "core/dstring.h"

// The program that takes the message ("xdg-email" unless changed).
void SetMailProgram(const char* program);

// False with the reason in `error` when there is no mail client, a field
// cannot be passed safely, or the client reports a failure. The mail client
// chooses the sender itself: the sender fields are not passed on.
bool SendMapiMail(const char* senderAddress, const char* senderName, const char* recipient,
                  const char* subject, const char* noteText, const char* attachment,
                  DString& error);
