#pragma once
// The drawing code's failure beep. There is no sound device behind it: the beep is
// a line in the program log (services/registra.h, made by the first beep when the
// program has not made it yet) naming the sound type and the reason.
void MessageBeepIG(int type, const char* reason);
