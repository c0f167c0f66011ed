#pragma once
// This machine's network address as other machines would reach it: the
// first IPv4 address of an interface other than "lo" that is not 127.0.0.1,
// else the first such IPv6 address that is not ::1. No state; any thread.
#include <stddef.h>

// Writes the address's numeric text (NUL-terminated) into buffer; 1 on success, 0 when there
// is none, size is 0 or the text does not fit.
int network_get_local_address(char *buffer, size_t size);
